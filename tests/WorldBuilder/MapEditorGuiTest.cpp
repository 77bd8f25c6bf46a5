/*
 * Runs the world builder's interface on a started GUI with real input events: clicks, wheel steps
 * and keys go through MyGUI to MapEditorGui, which acts on the tools, the world and the content
 * registry. The fixture lays out a private copy of the game's tiles and one user tile before the
 * GUI starts, then creates registry content, tools and editor in that order and takes them down in
 * reverse. Pop-ups and state requests are recorded rather than shown, so a test answers a question
 * by calling its onYes or onNo. Further tests check the shipped tile icons, the width of captions
 * and the language files.
 */
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <MyGUI.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "Content/ContentTestSupport.h"
#include "Game/GuiTestSupport.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Input/KeyBindings.h"
#include "game/Menu/MenuWidgets.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/MapEditorGui.h"
#include "game/WorldBuilder/WorldEditTools.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "platform/gpu/FrameCapture.h"
#include "support/FailingFolder.h"
#include "support/FakeContentServices.h"
#include "support/StoreUsers.h"

namespace {

using namespace worldbuilder;
namespace fs = std::filesystem;

// The shipped folder is a source only: tests copy from it and change the copy.
const fs::path kGameTiles = fs::path(VORLIX_DATA_DIR) / "Data" / "Terrain" / "Tiles";

// A one-colour picture, as the tile editor saves beside a tile.
void writeIcon(const fs::path& path, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // A tenth of the 220 x 150 of a shipped icon. Each pixel adds four bytes, so the buffer ends
    // with 22 * 15 * 4 = 1320.
    platform::gpu::Image image;
    image.width = 22;
    image.height = 15;
    for (int i = 0; i < image.width * image.height; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(platform::gpu::savePng(image, path.string()));
}

// Where the game keeps a tile's icon: beside it, named by the uuid after the tile's magic and version.
fs::path gameTileIcon(const std::string& tileName)
{
    std::ifstream file(kGameTiles / tileName, std::ios::binary);
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    file.seekg(8);
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // ASSERT macros need a function returning void, so a short or absent file is noted as a
    // failure here and a path is still returned.
    EXPECT_TRUE(file.good()) << tileName;
    return kGameTiles / (Uuid(bytes).toString() + ".png");
}

// A picture's size, whether every pixel is opaque and its middle pixel's colour.
struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    bool opaque = false;
    std::array<int, 3> middle{};
};

// Gives nothing when the file cannot be loaded, so callers have to test the result before using
// it. Both FreeImage bitmaps are freed here: the loaded one once it has been converted, the
// converted one after its last pixel is read.
std::optional<Picture> readPicture(const fs::path& path)
{
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.string().c_str(), 0);
    if (loaded == nullptr) return std::nullopt;
    // With 32 bits each pixel takes four bytes whatever the PNG holds, and the offsets used below
    // rely on that.
    FIBITMAP* rgba = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    Picture picture;
    picture.width = FreeImage_GetWidth(rgba);
    picture.height = FreeImage_GetHeight(rgba);
    // Starts true and is cleared for good by the first pixel whose alpha is not 255.
    picture.opaque = true;
    for (unsigned y = 0; y < picture.height; ++y) {
        const BYTE* row = FreeImage_GetScanLine(rgba, int(y));
        for (unsigned x = 0; x < picture.width; ++x) picture.opaque = picture.opaque && row[x * 4 + FI_RGBA_ALPHA] == 255;
    }
    // FreeImage counts scan lines from the bottom, which matters little for the row in the middle.
    const BYTE* middle = FreeImage_GetScanLine(rgba, int(picture.height / 2)) + (picture.width / 2) * 4;
    picture.middle = {middle[FI_RGBA_RED], middle[FI_RGBA_GREEN], middle[FI_RGBA_BLUE]};
    FreeImage_Unload(rgba);
    return picture;
}

// Stands for the world builder's state: the guard its ways out go through, asking about the
// tools' unsaved placements as the state does.
class GuardingState : public GameState {
public:
    explicit GuardingState(const std::unique_ptr<WorldEditTools>& tools) : GameState(nullptr), m_tools(tools) {}
    void preRender(float) override {}
    LoadStepResult loadStep() override { return LoadStepResult::done(); }
    EGameState getGameStateType() const override { return GameState_MapEditorState; }
    EGameState getRequestedState() const override { return GameState_None; }
    std::string unsavedWork() const override
    {
        // The tools may not exist yet or may be gone already; then there is nothing unsaved to ask
        // about.
        return m_tools && m_tools->hasUnsavedChanges() ? "#{WORLD_BUILDER_UNSAVED_CHANGES}\n#{WORLD_BUILDER_CONTINUE}" : "";
    }

private:
    // A reference to the fixture's owning pointer, not to the tools: the guard is built before
    // SetUp creates them, and it sees the pointer become null when TearDown resets it.
    const std::unique_ptr<WorldEditTools>& m_tools;
};

// The world builder's interface on a 1280 x 720 GUI over the game's tiles (one of them with its
// icon) and one user tile with its own icon, in the language the test names.
class MapEditorGuiTest : public guitest::StartedGuiTest {
protected:
    // The language has to be in the settings before SetUp starts the GUI, hence the constructor.
    explicit MapEditorGuiTest(const char* language = "English") : StartedGuiTest(1280, 720)
    {
        m_settings.setString("Language", language);
    }
    // The order matters. The directory manager comes first because g_tilesFolder and $GAME_DATA
    // are used to lay out the files, and the files have to be there before the registry and the
    // editor look for tiles. The tools are made before the editor, which is handed a reference to
    // them.
    void SetUp() override
    {
        // The user's folders exist before the GUI starts: it serves the user's tile icons.
        DirectoryManager::Environment environment = testsupport::environmentIn(m_temp.path());
        environment.gameFolder = m_data.root();
        environment.platformUserId = 12;
        m_directories = std::make_unique<DirectoryManager>(environment);
        ASSERT_EQ(m_directories->initialize(), 0);
        const fs::path tiles = fs::path(m_data.gameData()) / "Terrain" / "Tiles";
        fs::create_directories(tiles);
        for (const auto& entry : fs::directory_iterator(kGameTiles)) fs::copy_file(entry.path(), tiles / entry.path().filename());
        // The tile is read through $GAME_DATA, so the path variable and the copied files must both
        // be in place by now.
        Uuid meadow;
        ASSERT_TRUE(terrain::TerrainTileReader::readUuid("$GAME_DATA/Terrain/Tiles/normal_meadow.tile", meadow));
        writeIcon(tiles / (meadow.toString() + ".png"), 0, 200, 0);
        // Only the file name is taken from the helper's path, so the icon is removed from the copy
        // and the shipped one stays. The signpost becomes the tile without a picture.
        fs::remove(tiles / gameTileIcon("normal_signpost.tile").filename());
        m_userTileId = Uuid::generateRandom();
        const fs::path user = fs::path(g_tilesFolder) / m_userTileId.toString();
        contenttest::writeFile((user / "description.json").string(),
                               R"({"type":"Tile","name":"Mine","localId":")" + m_userTileId.toString() + R"("})");
        // The copy keeps the uuid stored inside the ridge's file, while folder, description and
        // icon use the new random id. An icon looked up by the id in the tile file would be the
        // wrong one.
        fs::copy_file(kGameTiles / "normal_ridge.tile", user / "Mine.tile");
        writeIcon(user / (m_userTileId.toString() + ".png"), 255, 0, 255);

        StartedGuiTest::SetUp();
        // A fatal failure in the base class only returns from its own SetUp, so it has to be asked
        // for here before the GUI is used.
        if (HasFatalFailure()) return;
        m_registry.initialize();
        m_tools = std::make_unique<WorldEditTools>(m_world);
        // The editor gets two ways to leave: the first records the state it asks for, the second
        // hands the way out to the guard, which runs it at once or asks first.
        m_editor = std::make_unique<MapEditorGui>(m_world, *m_tools, m_registry, &m_popUps,
                                                  [this](EGameState state) { m_requested.push_back(state); },
                                                  [this](std::function<void()> wayOut) { m_guard.leaveOrAsk(std::move(wayOut)); });
        m_editor->setWorkshop(nullptr);
        m_editor->initialize();
        m_editor->setVisible(true);
        m_grid = findMenuWidgetAs<MyGUI::ItemBox>(m_editor->root(), "TileGrid");
        ASSERT_NE(m_grid, nullptr);
    }
    void TearDown() override
    {
        // The editor goes before the tools it refers to, and both before the base class takes the
        // GUI down. The directory manager is reset last, so it still exists while the contents'
        // directory keys are removed.
        m_editor.reset();
        m_tools.reset();
        for (const auto& content : m_registry.getContentOfKind(EContentKind::None)) content->removeDirectoryKey();
        StartedGuiTest::TearDown();
        m_directories.reset();
    }

    // Searched anew on each call, so the result also holds after the editor has rebuilt its
    // widgets.
    MyGUI::Widget* widget(const char* name) { return findMenuWidget(m_editor->root(), name); }
    // The item box has widgets only for rows in view. A row scrolled out gives null, which tells
    // the caller the same as a part that is not there.
    MyGUI::Widget* itemPart(std::size_t index, const char* name)
    {
        MyGUI::Widget* item = m_grid->getWidgetByIndex(index);
        return item != nullptr ? findMenuWidget(item, name) : nullptr;
    }
    // A row is 102 pixels high at 1080 lines. At 720 lines that is 102 * 2 / 3 = 68, rounded to
    // the nearest pixel.
    int rowHeight() const { return int(102.0f * (720.0f / 1080.0f) + 0.5f); }
    // MyGUI takes the wheel as an absolute position and works out the steps from the last one. The
    // first move only brings the pointer over the target; the second, at the same spot, changes
    // the wheel alone, so that widget receives exactly the given steps.
    void wheelOver(MyGUI::Widget* target, int steps)
    {
        const MyGUI::IntCoord c = target->getAbsoluteCoord();
        MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
        input.injectMouseMove(c.left + c.width / 2, c.top + c.height / 2, m_wheel);
        m_wheel += steps;
        input.injectMouseMove(c.left + c.width / 2, c.top + c.height / 2, m_wheel);
    }

    testsupport::TempFolder m_temp;
    std::unique_ptr<DirectoryManager> m_directories;
    Uuid m_userTileId;
    UserGeneratedContentManager m_registry;
    contenttest::RecordingPopUps m_popUps;
    EditorWorld m_world;
    std::unique_ptr<WorldEditTools> m_tools;
    std::unique_ptr<MapEditorGui> m_editor;
    // Points into the editor's layout, so it has to be looked up again after a resize.
    MyGUI::ItemBox* m_grid = nullptr;
    // The wheel's running total over the whole test. Moves that should not scroll have to pass it
    // unchanged.
    int m_wheel = 0;
    std::vector<EGameState> m_requested;
    GuardingState m_guard{m_tools};
};

TEST_F(MapEditorGuiTest, TileRowsShowTheirIconsUserTilesFromTheirOwnFolder)
{
    const auto shown = m_editor->catalogue().filtered("ALL");
    ASSERT_EQ(m_grid->getItemCount(), shown.size());
    ASSERT_GT(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, "Mine");
    EXPECT_EQ(shown[0].icon, m_userTileId.toString() + "/" + m_userTileId.toString() + ".png");
    const auto meadow = std::find_if(shown.begin(), shown.end(), [](const TileData& t) { return t.name == "normal_meadow"; });
    const auto ridge = std::find_if(shown.begin(), shown.end(), [](const TileData& t) { return t.name == "normal_ridge"; });
    const auto signpost = std::find_if(shown.begin(), shown.end(), [](const TileData& t) { return t.name == "normal_signpost"; });
    ASSERT_NE(meadow, shown.end());
    ASSERT_NE(ridge, shown.end());
    ASSERT_NE(signpost, shown.end());
    const std::size_t meadowRow = std::size_t(meadow - shown.begin());
    const std::size_t ridgeRow = std::size_t(ridge - shown.begin());
    const std::size_t signpostRow = std::size_t(signpost - shown.begin());
    const auto ridgeIcon = readPicture(gameTileIcon("normal_ridge.tile"));
    ASSERT_TRUE(ridgeIcon);

    // What the row's icon shows on screen, scrolled into view first.
    const auto iconOnScreen = [&](std::size_t row, std::array<int, 3>& colour) {
        // A row counts as reached when it has a widget and its lower edge is not below the grid's;
        // rows cut off at the bottom do not count.
        const auto wholeOnScreen = [&] {
            MyGUI::Widget* item = m_grid->getWidgetByIndex(row);
            return item != nullptr && item->getAbsoluteRect().bottom <= m_grid->getAbsoluteRect().bottom;
        };
        // The number of clicks is limited by the number of rows, so a row that never shows ends
        // the loop instead of hanging the test. Scrolling only goes down, so a row already passed
        // is not brought back.
        for (std::size_t i = 0; i < shown.size() && !wholeOnScreen(); ++i) guitest::click(widget("ScrollRight"));
        auto* icon = itemPart(row, "Icon");
        // Both a missing widget and a hidden one mean that the row has no icon, which is the
        // answer expected for the signpost.
        if (icon == nullptr || !icon->getVisible()) return false;
        EXPECT_EQ(icon->_getTextureName(), shown[row].icon);
        // Draws a whole frame and reads it back, so the check covers the texture that was really
        // loaded and not just the name set on the widget.
        m_gpu->showFrame(*StartedGuiTest::m_gui, 0, 0, 0);
        platform::gpu::Image frame;
        EXPECT_TRUE(platform::gpu::readFramebuffer(m_gpu->getFramebuffer(), m_width, m_height, frame));
        const MyGUI::IntCoord c = icon->getAbsoluteCoord();
        if (frame.rgba.empty()) return false;
        // The centre pixel is enough for the one-colour pictures, and for the shipped one it
        // matches the middle pixel that readPicture takes.
        const std::uint8_t* p = frame.pixel(c.left + c.width / 2, c.top + c.height / 2);
        colour = {p[0], p[1], p[2]};
        return true;
    };
    struct Case {
        std::size_t row;
        bool shown;
        std::array<int, 3> colour;
    };
    // The user's magenta picture, a game tile's green one put in its place, another's shipped
    // picture, none for a game tile without one.
    for (const Case& c : {Case{0, true, {255, 0, 255}}, Case{meadowRow, true, {0, 200, 0}},
                          Case{ridgeRow, true, ridgeIcon->middle}, Case{signpostRow, false, {}}}) {
        SCOPED_TRACE(shown[c.row].name);
        std::array<int, 3> colour{};
        ASSERT_EQ(iconOnScreen(c.row, colour), c.shown);
        if (!c.shown) continue;
        // Each channel may be off by up to 8 of 255, as the picture is drawn at the size of the
        // row's icon and not at its own.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(colour[std::size_t(i)], c.colour[std::size_t(i)], 8) << i;
    }
}

// The game ships a picture for each of its tiles in the form the tile editor saves one.
TEST(GameTileIconsTest, EveryGameTileHasAnOpaqueIconOfTheEditorsSize)
{
    int tiles = 0;
    for (const auto& entry : fs::directory_iterator(kGameTiles)) {
        // The folder holds the icons beside the tiles, so files of other kinds are passed over.
        if (entry.path().extension() != ".tile") continue;
        ++tiles;
        SCOPED_TRACE(entry.path().filename().string());
        const auto picture = readPicture(gameTileIcon(entry.path().filename().string()));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 220u);
        EXPECT_EQ(picture->height, 150u);
        EXPECT_TRUE(picture->opaque);
    }
    // Without this an empty folder would pass, since the loop would check nothing.
    EXPECT_GT(tiles, 0);
}

TEST_F(MapEditorGuiTest, TheListScrollsARowPerStepAndStopsAtItsEnds)
{
    const int rows = int(m_grid->getItemCount());
    const int view = m_grid->getClientCoord().height;
    ASSERT_GT(rows * rowHeight(), view) << "the fixture needs more tiles than fit";
    // The furthest offset puts the last row's lower edge on the view's. It need not be a multiple
    // of the row height, so the final step may be shorter than a row.
    const int last = rows * rowHeight() - view;

    EXPECT_EQ(m_grid->getViewOffset().top, 0);
    guitest::click(widget("ScrollLeft"));
    EXPECT_EQ(m_grid->getViewOffset().top, 0) << "nothing above the first row";
    guitest::click(widget("ScrollRight"));
    EXPECT_EQ(m_grid->getViewOffset().top, rowHeight());
    // The wheel over a row's button scrolls as the buttons do.
    wheelOver(itemPart(1, "Background"), -1);
    EXPECT_EQ(m_grid->getViewOffset().top, 2 * rowHeight());
    wheelOver(itemPart(2, "Background"), 1);
    EXPECT_EQ(m_grid->getViewOffset().top, rowHeight());
    // More clicks than there are rows, so the end is reached and then pushed against.
    for (int i = 0; i < rows + 2; ++i) guitest::click(widget("ScrollRight"));
    EXPECT_EQ(m_grid->getViewOffset().top, last);
    // The last row is whole on screen and can be picked.
    auto* background = itemPart(std::size_t(rows - 1), "Background");
    ASSERT_NE(background, nullptr);
    EXPECT_LE(background->getAbsoluteRect().bottom, m_grid->getAbsoluteRect().bottom);
    guitest::click(background);
    ASSERT_TRUE(m_tools->selectedTile().has_value());
    // Comparing with the catalogue's last entry shows that a click on a row picks the tile with
    // the same index and that scrolling has not shifted the two against each other.
    EXPECT_EQ(m_tools->selectedTile()->file, m_editor->catalogue().filtered("ALL").back().file);
}

// The list is filled again when a tile arrives or the view is resized; the rows the player
// scrolled to stay in view.
TEST_F(MapEditorGuiTest, ARefilledListKeepsItsScrollPosition)
{
    for (int i = 0; i < 2; ++i) guitest::click(widget("ScrollRight"));
    // The test needs this many rows to scroll over; otherwise the offset would already be clamped
    // and a kept position could not be told from a reset one.
    ASSERT_EQ(m_grid->getViewOffset().top, 2 * rowHeight());

    const Uuid id = Uuid::generateRandom();
    const fs::path folder = fs::path(g_tilesFolder) / id.toString();
    contenttest::writeFile((folder / "description.json").string(),
                           R"({"type":"Tile","name":"Late","localId":")" + id.toString() + R"("})");
    fs::copy_file(kGameTiles / "normal_meadow.tile", folder / "Late.tile");
    // Loading only puts the tile in the registry. The editor hears of it through
    // dispatchContentAdded, and that call is what refills the list.
    ASSERT_TRUE(m_registry.loadContentFolder(folder.string()));
    m_registry.dispatchContentAdded();
    EXPECT_EQ(m_grid->getViewOffset().top, 2 * rowHeight()) << "after a tile arrived";

    m_editor->resize();
    // The resize replaces the widgets, so the old grid pointer may not be used any more.
    m_grid = findMenuWidgetAs<MyGUI::ItemBox>(m_editor->root(), "TileGrid");
    ASSERT_NE(m_grid, nullptr);
    EXPECT_EQ(m_grid->getViewOffset().top, 2 * rowHeight()) << "after a resize";
    guitest::click(widget("ScrollRight"));
    EXPECT_EQ(m_grid->getViewOffset().top, 3 * rowHeight()) << "the list scrolls on from there";
}

TEST_F(MapEditorGuiTest, TheFramesWheelTakesItsBoundActionBeforeZoomingAndLeavingItKeepsThePanelsState)
{
    KeyBindings bindings;
    bindings.setDefaults();
    MyGUI::Widget* frame = widget("EditorFrame");
    ASSERT_NE(frame, nullptr);
    Visualization visualization;
    // Set by hand, so that the flag being cleared at the end of the test is a visible change.
    visualization.m_uMarkersEnabled = 1;
    m_editor->setVisualization(&visualization);

    // The plain wheel's action is none of the builder's: it zooms in.
    const float distance = m_world.distance;
    // Both values are noted before the first wheel step, since each step must change one of them
    // and leave the other.
    const std::int32_t rotation = m_tools->rotation();
    wheelOver(frame, 1);
    EXPECT_LT(m_world.distance, distance);
    EXPECT_EQ(m_tools->rotation(), rotation);

    // With shift the wheel turns the tile to place and leaves the zoom.
    const float zoomed = m_world.distance;
    MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
    // Shift is held down only around the wheel step and released before the checks, so a failing
    // check does not leave the key pressed.
    input.injectKeyPress(MyGUI::KeyCode::LeftShift);
    wheelOver(frame, 1);
    input.injectKeyRelease(MyGUI::KeyCode::LeftShift);
    EXPECT_EQ(m_world.distance, zoomed);
    EXPECT_NE(m_tools->rotation(), rotation);

    // The mouse leaving the frame with no tool panel shown clears the visualisation's flag.
    ASSERT_FALSE(m_tools->toolPanelVisible());
    // Moves to the corner of the screen, off the frame. The wheel total is passed unchanged, so
    // the move is not taken for a scroll.
    input.injectMouseMove(2, 2, m_wheel);
    EXPECT_EQ(visualization.m_uMarkersEnabled, 0);
    // The editor lives until TearDown while the visualisation ends with this function, so it is
    // taken away from the editor first.
    m_editor->setVisualization(nullptr);
}

TEST_F(MapEditorGuiTest, WorkshopOpensTheStoresTilePages)
{
    platform::store::LocalWorkshop store(testsupport::storeUser(fs::path(m_temp.path()) / "ws", 12, "Bob"));
    ASSERT_TRUE(store.init());
    SteamWorkshopManager workshop(&store);
    m_editor->setWorkshop(&workshop);
    guitest::click(widget("Workshop"));
    ASSERT_EQ(store.overlayPages().size(), 1u);
    // Only the fixed parts of the address are checked, its path and the tag at its end, so the app
    // id between them may be anything.
    EXPECT_NE(store.overlayPages().back().find("/workshop/browse/?appid="), std::string::npos);
    EXPECT_TRUE(store.overlayPages().back().ends_with("&requiredtags[]=Tile")) << store.overlayPages().back();
    // Workshop and store are locals of the test and end before the editor does, so the editor has
    // to let go of them here.
    m_editor->setWorkshop(nullptr);
    workshop.shutdown();
}

// Another user's tile that a session installs while the world builder is open is listed once
// the workshop holds its item; a subscription to it later changes nothing; a tile the list
// already has gets no second row.
TEST_F(MapEditorGuiTest, AWorkshopTileIsListedWhenItsItemArrives)
{
    using namespace platform::store;
    // Both users' stores work on this one folder, which is how Bob's store comes to offer what
    // Ann's publishes.
    const fs::path shared = fs::path(m_temp.path()) / "ws";
    LocalWorkshop ann(testsupport::storeUser(shared, 11, "Ann"));
    LocalWorkshop bob(testsupport::storeUser(shared, 12, "Bob"));
    ASSERT_TRUE(ann.init());
    ASSERT_TRUE(bob.init());
    // The id arrives through the callback, which runs inside runCallbacks and not in createItem.
    // Zero therefore means that no answer has come.
    PublishedFileId fileId = 0;
    ann.createItem(ann.appId(), [&](const WorkshopCreateResult& result) { fileId = result.fileId; });
    ann.runCallbacks();
    ASSERT_NE(fileId, 0u);
    const fs::path folder = fs::path(m_temp.path()) / "ann" / "dunes";
    contenttest::writeFile((folder / "description.json").string(),
                           R"({"type":"Tile","name":"Dunes","localId":")" + Uuid::generateRandom().toString() +
                               R"(","fileId":)" + std::to_string(fileId) + "}");
    fs::copy_file(kGameTiles / "normal_meadow.tile", folder / "Dunes.tile");
    const UpdateHandle handle = ann.startItemUpdate(ann.appId(), fileId);
    ann.setItemContent(handle, folder.string());
    bool uploaded = false;
    ann.submitItemUpdate(handle, "", [&](const WorkshopSubmitResult&) { uploaded = true; });
    // The upload ends after some number of pumps. The limit of 100 turns an upload that never ends
    // into a failed check below.
    for (int pump = 0; pump < 100 && !uploaded; ++pump) ann.runCallbacks();
    ASSERT_TRUE(uploaded);

    SteamWorkshopManager workshop(&bob);
    workshop.initialize();
    m_editor->setWorkshop(&workshop);
    // Counts the rows with a name instead of looking for one, because a tile listed twice is the
    // error to be found.
    const auto rows = [&](const std::string& name) {
        int count = 0;
        for (std::size_t i = 0; i < m_grid->getItemCount(); ++i) count += m_grid->getItemDataAt<TileData>(i)->name == name;
        return count;
    };
    // One frame as the program would run it: the workshop moves on, the store's answers come in,
    // and the registry reports new content to the editor.
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            workshop.update();
            bob.runCallbacks();
            m_registry.dispatchContentAdded();
        }
    };
    // Asks for the item as a session does, without a subscription. It then appears among the
    // session items and, before the later call to subscribeItem, not through the user's own list.
    ASSERT_TRUE(workshop.requestItem(fileId));
    for (int i = 0; i < 100 && rows("Dunes") == 0; ++i) frames(1);
    EXPECT_EQ(workshop.getSessionItems(), std::set<std::uint64_t>{fileId});
    EXPECT_EQ(rows("Dunes"), 1) << "listed when its item arrives";
    // The fixture's tile is listed when the editor starts, and the registry reports it again on
    // its first dispatch. The editor has to see that it already has the row.
    EXPECT_EQ(rows("Mine"), 1) << "the registry's first report of the user's tile adds no row";
    EXPECT_TRUE(m_editor->catalogue().heldBackTiles().empty());

    // The same item now arrives a second time as a subscription. Three frames give it time to be
    // reported, and the row count must stay at one.
    bob.subscribeItem(fileId);
    frames(3);
    EXPECT_EQ(workshop.getSubscribedItems(), std::set<std::uint64_t>{fileId});
    EXPECT_EQ(rows("Dunes"), 1);
    m_editor->setWorkshop(nullptr);
    workshop.shutdown();
}

TEST_F(MapEditorGuiTest, ATileAddedLaterHasItsDependenciesLoadedOnceTheWorkshopHasThem)
{
    // A random id that no content in the test has, so the dependency cannot be met from what is
    // already there and has to stay pending.
    const Uuid assets = Uuid::generateRandom();
    const Uuid id = Uuid::generateRandom();
    const fs::path folder = fs::path(g_tilesFolder) / id.toString();
    contenttest::writeFile((folder / "description.json").string(),
                           R"({"type":"Tile","name":"Late","localId":")" + id.toString() +
                               R"(","dependencies":[{"fileId":0,"localId":")" + assets.toString() + R"("}]})");
    fs::copy_file(kGameTiles / "normal_meadow.tile", folder / "Late.tile");
    ASSERT_TRUE(m_registry.loadContentFolder(folder.string()));
    m_registry.dispatchContentAdded();
    ASSERT_EQ(m_editor->dependencies().pending().size(), 1u);
    EXPECT_EQ(m_editor->dependencies().pending()[0].localId, assets);

    testsupport::FakeWorkshopManager workshop;
    testsupport::FakeContentManager content;
    // With 1 the items are still on their way, so the call loads nothing and keeps the entry
    // pending. With 0 the next call loads it and empties the list.
    workshop.m_iCheckResult = 1;
    m_editor->loadPendingDependencies(&workshop, &content);
    EXPECT_EQ(content.loadedCount(), 0u) << "still downloading";
    workshop.m_iCheckResult = 0;
    m_editor->loadPendingDependencies(&workshop, &content);
    EXPECT_EQ(content.loadedCount(), 1u);
    EXPECT_TRUE(m_editor->dependencies().pending().empty());
    // What was loaded for the tiles is given back by the editor, so the content manager's count
    // has to return to zero.
    m_editor->unloadDependencies(&content);
    EXPECT_EQ(content.loadedCount(), 0u) << "unloaded when the world builder is left";
}

TEST_F(MapEditorGuiTest, TheLoadWindowListsWorldsAsPicturedTilesAndDeletesThePickedOne)
{
    for (const char* name : {"Alps", "Bay"}) contenttest::writeFile(g_worldsFolder + "/" + name + "/" + name + ".json", R"({"cellData":[]})");
    guitest::click(widget("Load"));
    // The window is not part of the editor's own layout, so its list is searched through the whole
    // GUI.
    auto* worlds = findMenuWidgetAs<MyGUI::ItemBox>(MyGUI::Gui::getInstance().findWidgetT("Worlds"), "Worlds");
    ASSERT_NE(worlds, nullptr);
    ASSERT_EQ(worlds->getItemCount(), 2u);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 2; ++i) {
        MyGUI::Widget* item = worlds->getWidgetByIndex(i);
        ASSERT_NE(item, nullptr);
        names.push_back(findMenuWidgetAs<MyGUI::TextBox>(item, "Name")->getCaption().asUTF8());
        EXPECT_EQ(findMenuWidget(item, "Icon")->_getTextureName(), "tumb_terrain_custom.png");
    }
    // The names are compared sorted, so the test does not depend on the order in which the worlds
    // are listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Alps", "Bay"}));
    // Several to a row: the second beside the first.
    EXPECT_EQ(worlds->getWidgetByIndex(0)->getTop(), worlds->getWidgetByIndex(1)->getTop());

    MyGUI::Widget* picked = worlds->getWidgetByIndex(1);
    // The name is copied out before the deletion, as the list is filled again afterwards and the
    // item's widgets may then show something else.
    const std::string pickedName = findMenuWidgetAs<MyGUI::TextBox>(picked, "Name")->getCaption().asUTF8();
    guitest::click(findMenuWidget(picked, "Background"));
    guitest::click(findMenuWidget(MyGUI::Gui::getInstance().findWidgetT("Worlds")->getParent(), "Delete"));
    // Clicking Delete only asks. The file goes when the answer Yes is given, which the next line
    // does.
    ASSERT_EQ(m_popUps.questions.size(), 1u);
    m_popUps.questions.back().onYes();
    const std::string other = pickedName == "Alps" ? "Bay" : "Alps";
    EXPECT_FALSE(fs::exists(g_worldsFolder + "/" + pickedName + "/" + pickedName + ".json"));
    EXPECT_TRUE(fs::exists(g_worldsFolder + "/" + other + "/" + other + ".json"));
    EXPECT_EQ(worlds->getItemCount(), 1u);
}

// Menu leaves at once while nothing is unsaved. A placement not saved yet makes it ask: No stays
// in the world builder, Yes leaves. Once the world is saved Menu leaves at once again.
TEST_F(MapEditorGuiTest, MenuAsksBeforeAnUnsavedPlacementIsLost)
{
    // The world builder's script and the tile world it runs on, from the game's data.
    for (const char* folder : {"Scripts/tools/terrain", "Scripts/game/terrain"}) {
        fs::create_directories(fs::path(m_data.gameData()) / folder);
        fs::copy(fs::path(VORLIX_DATA_DIR "/Data") / folder, fs::path(m_data.gameData()) / folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    m_world.createTerrain(nullptr);
    ASSERT_NE(m_world.generator(), nullptr);
    guitest::click(widget("MenuButton"));
    EXPECT_EQ(m_requested, std::vector<EGameState>{GameState_MenuState});
    EXPECT_TRUE(m_popUps.questions.empty()) << "an untouched world is not asked about";
    m_requested.clear();

    const std::string meadow = "$GAME_DATA/Terrain/Tiles/normal_meadow.tile";
    // Placing takes three calls: choose the tile and its size, move the pointer over the spot, let
    // the button go there.
    m_tools->selectTile({meadow, 1});
    m_tools->hover({10, 10, 0});
    m_tools->release({10, 10, 0});
    ASSERT_EQ(m_world.getTileAt(10, 10), meadow);
    {
        // A signal ends the program without asking: the log names the lost work in words.
        testsupport::RecordingConsole console;
        // Without a chance to ask, the guard writes the question to the log with its tags replaced
        // by words, unlike the pop-up below, which gets the tags.
        m_guard.onQuitWithoutAsking();
        EXPECT_TRUE(console.contains("The world has unsaved changes that will be lost. Do you want to continue?")) << console.dump();
    }
    guitest::click(widget("MenuButton"));
    ASSERT_EQ(m_popUps.questions.size(), 1u);
    EXPECT_EQ(m_popUps.questions[0].text, "#{WORLD_BUILDER_UNSAVED_CHANGES}\n#{WORLD_BUILDER_CONTINUE}");
    EXPECT_TRUE(m_requested.empty()) << "nothing leaves before the answer";
    // Both answers are tried on the same recorded question: No must leave the list of requests
    // empty, and Yes then runs the way out that was kept with it.
    m_popUps.questions[0].onNo();
    EXPECT_TRUE(m_requested.empty());
    m_popUps.questions[0].onYes();
    EXPECT_EQ(m_requested, std::vector<EGameState>{GameState_MenuState});

    m_requested.clear();
    m_popUps.questions.clear();
    findMenuWidgetAs<MyGUI::EditBox>(m_editor->root(), "WorldName")->setOnlyText("Meadows");
    guitest::click(widget("Save"));
    // The part before the bar is empty for a success; a failed save puts ERROR_MESSAGE there.
    ASSERT_EQ(m_popUps.messages, std::vector<std::string>{"|#{WORLD_BUILDER_SAVE_WORLD_SUCCESS}"});
    guitest::click(widget("MenuButton"));
    EXPECT_TRUE(m_popUps.questions.empty()) << "a saved world is not asked about";
    EXPECT_EQ(m_requested, std::vector<EGameState>{GameState_MenuState});
}

// A Save that cannot be written tells the user why and leaves the world unsaved: Menu still asks,
// the old world file stays, and a later Save with room again lands. Each way the world's folder
// fails: a folder in the world file's place, the folder read-only, the disk full.
TEST_F(MapEditorGuiTest, ASaveThatCannotBeWrittenSaysWhyAndKeepsTheWorldUnsaved)
{
    for (const char* folder : {"Scripts/tools/terrain", "Scripts/game/terrain"}) {
        fs::create_directories(fs::path(m_data.gameData()) / folder);
        fs::copy(fs::path(VORLIX_DATA_DIR "/Data") / folder, fs::path(m_data.gameData()) / folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    m_world.createTerrain(nullptr);
    ASSERT_NE(m_world.generator(), nullptr);
    const std::string meadow = "$GAME_DATA/Terrain/Tiles/normal_meadow.tile";
    // Takes x in world units at y = 10 and checks that the tile arrived. The ASSERT inside ends
    // only the lambda, not the test.
    const auto place = [&](int x) {
        m_tools->selectTile({meadow, 1});
        m_tools->hover({float(x), 10, 0});
        m_tools->release({float(x), 10, 0});
        ASSERT_EQ(m_world.getTileAt(x, 10), meadow);
    };
    place(10);
    findMenuWidgetAs<MyGUI::EditBox>(m_editor->root(), "WorldName")->setOnlyText("Meadows");
    guitest::click(widget("Save"));
    ASSERT_EQ(m_popUps.messages, std::vector<std::string>{"|#{WORLD_BUILDER_SAVE_WORLD_SUCCESS}"});
    ASSERT_EQ(m_registry.getWorlds().size(), 1u);
    // The registry may name the folder with a path variable, so it is expanded to a real path
    // before the test handles the file itself.
    const std::string worldFolder = expandEnginePath(m_registry.getWorlds()[0]->getFolder());
    const std::string worldFile = worldFolder + "/Meadows.json";
    // The content after the first good save. After each failed one the file has to be the same
    // byte for byte.
    const std::string saved = testsupport::readFile(worldFile);

    using Kind = testsupport::FailingMount::Kind;
    const struct {
        const char* way;
        std::optional<Kind> mount;  // none: a folder stands where the world file goes
        const char* reason;
    } cases[] = {
        {"a folder in the world file's place", std::nullopt, "Is a directory"},
        {"the world's folder read-only", Kind::ReadOnly, "the folder is read-only"},
        {"the disk full", Kind::Full, "the disk is full"},
    };
    // Each round moves on by 128 units, two cells: 158, 286 and 414 lie in cells 2, 4 and 6. So
    // each round places a tile on fresh ground and leaves a new unsaved change.
    int x = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        place(x += 128);
        ASSERT_TRUE(m_tools->hasUnsavedChanges());
        m_popUps.messages.clear();
        m_popUps.questions.clear();
        std::unique_ptr<testsupport::FailingMount> mount;
        if (c.mount) {
            mount = std::make_unique<testsupport::FailingMount>(worldFolder, *c.mount);
            // Where such a mount cannot be made the case is reported as skipped and the loop goes
            // on. Its tile stays placed and is saved with the others at the end.
            if (!mount->ready()) {
                std::cout << "[ SKIPPED  ] " << c.way << ": " << mount->error() << "\n";
                continue;
            }
        } else {
            // The real file is moved aside and a folder with something in it takes its name, so
            // the save cannot simply replace it.
            fs::rename(worldFile, worldFile + ".kept");
            fs::create_directories(worldFile + "/inside");
        }
        guitest::click(widget("Save"));
        // The world exists already, so Save asks before it writes. The failure can only come after
        // the Yes.
        ASSERT_EQ(m_popUps.questions.size(), 1u) << "the name is taken: overwrite?";
        m_popUps.questions[0].onYes();
        m_popUps.questions.clear();
        ASSERT_EQ(m_popUps.messages.size(), 1u);
        // rfind with position 0 looks at the start of the text alone, so this is a test for the
        // prefix. The reason after it differs per case and is checked on its own.
        EXPECT_EQ(m_popUps.messages[0].rfind("ERROR_MESSAGE|The world 'Meadows' could not be saved. ", 0), 0u) << m_popUps.messages[0];
        EXPECT_NE(m_popUps.messages[0].find(c.reason), std::string::npos) << m_popUps.messages[0];
        EXPECT_TRUE(m_tools->hasUnsavedChanges()) << "nothing is marked saved";
        m_requested.clear();
        guitest::click(widget("MenuButton"));
        EXPECT_EQ(m_popUps.questions.size(), 1u) << "Menu still asks about the unsaved world";
        EXPECT_TRUE(m_requested.empty());
        // Answering No keeps the world builder open with its placements for the next round.
        if (!m_popUps.questions.empty()) m_popUps.questions[0].onNo();
        m_popUps.questions.clear();
        // The mount lies over the world's folder and has to go before the real file can be read
        // again. In the case without one, the folder is removed and the file moved back to its
        // name.
        mount.reset();
        if (!c.mount) {
            fs::remove_all(worldFile);
            fs::rename(worldFile + ".kept", worldFile);
        }
        EXPECT_EQ(testsupport::readFile(worldFile), saved) << "the old world file stays";
    }

    // With room again the same Save lands and the world is saved.
    m_popUps.messages.clear();
    guitest::click(widget("Save"));
    ASSERT_EQ(m_popUps.questions.size(), 1u);
    m_popUps.questions[0].onYes();
    EXPECT_EQ(m_popUps.messages, std::vector<std::string>{"|#{WORLD_BUILDER_SAVE_WORLD_SUCCESS}"});
    EXPECT_FALSE(m_tools->hasUnsavedChanges());
    // The file must have changed now, since it takes in the tiles placed during the failed rounds.
    EXPECT_NE(testsupport::readFile(worldFile), saved);
}

// On the smallest screen the game opens (1280 x 720) every word along the top is whole: none runs
// past the edge of its button or label.
TEST_F(MapEditorGuiTest, TheTopBarsWordsFitTheirWidgets)
{
    for (const char* name : {"MenuButton", "Cursor", "ErasorS", "ErasorM", "ErasorL", "FreePlacementLabel", "FreePlacement",
                             "ClearWorld", "Save", "Load", "Workshop"}) {
        // Buttons and labels share TextBox as a base class in MyGUI, so one cast serves the whole
        // list.
        auto* text = findMenuWidgetAs<MyGUI::TextBox>(m_editor->root(), name);
        ASSERT_NE(text, nullptr) << name;
        // Compares the width the caption needs with the width the widget leaves for text, which is
        // less than the widget's own where the skin has a border.
        EXPECT_LE(text->getTextSize().width, text->getTextRegion().width)
            << name << " \"" << text->getCaption().asUTF8() << "\" is cut";
    }
}

// The interface in each language the game ships.
struct LanguageCase {
    const char* language;
    // Widget name to the caption it has to show, in UTF-8.
    std::map<std::string, std::string> captions;
};

class MapEditorGuiLanguageTest : public MapEditorGuiTest, public ::testing::WithParamInterface<LanguageCase> {
protected:
    // GoogleTest has the parameter ready before it constructs the test, so the language can go to
    // the base class in time for SetUp.
    MapEditorGuiLanguageTest() : MapEditorGuiTest(GetParam().language) {}
};

TEST_P(MapEditorGuiLanguageTest, ButtonsSpeakTheLanguage)
{
    for (const auto& [name, caption] : GetParam().captions) {
        auto* button = findMenuWidgetAs<MyGUI::Button>(m_editor->root(), name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->getCaption().asUTF8(), caption) << name;
    }
}

// The naming function puts the language into the test's name, so a failure tells at once which one
// is wrong.
INSTANTIATE_TEST_SUITE_P(
    Languages, MapEditorGuiLanguageTest,
    ::testing::Values(LanguageCase{"English", {{"Save", "Save"}, {"ClearWorld", "Clear world"}, {"Cursor", "Cursor"},
                                               {"MenuButton", "Menu"}, {"FreePlacement", "Off"}, {"Workshop", "Workshop"}}},
                      LanguageCase{"German", {{"Save", "Speichern"}, {"ClearWorld", "Welt leeren"}, {"Cursor", "Zeiger"},
                                              {"MenuButton", "Menü"}, {"FreePlacement", "Aus"}, {"Workshop", "Workshop"}}}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.language); });

// Every world builder text the English file has, the German one has too.
TEST(MapEditorLanguageFiles, GermanHasEveryWorldBuilderTag)
{
    // Reads lines of the form "TAG text" and splits them at the first space. A line without a
    // space is left out, so a tag with no text after it counts as missing. A file that cannot be
    // opened gives an empty map.
    const auto tags = [](const char* language) {
        std::map<std::string, std::string> out;
        std::ifstream in(fs::path(VORLIX_DATA_DIR) / "Data" / "Gui" / "Language" / language / "InterfaceTags.txt");
        for (std::string line; std::getline(in, line);) {
            const std::size_t space = line.find(' ');
            if (space != std::string::npos) out[line.substr(0, space)] = line.substr(space + 1);
        }
        return out;
    };
    const auto english = tags("English");
    const auto german = tags("German");
    std::size_t checked = 0;
    for (const auto& [tag, text] : english) {
        // Only tags that start with the prefix are compared, plus the one menu entry that leads to
        // the world builder.
        if (tag.rfind("WORLD_BUILDER_", 0) != 0 && tag != "MENU_WORLD_BUILDER") continue;
        ++checked;
        EXPECT_TRUE(german.count(tag)) << tag << " has no German text";
    }
    // An English file that was not found or has no such tags would otherwise pass without a single
    // comparison.
    EXPECT_GT(checked, 0u);
}

}  // namespace
