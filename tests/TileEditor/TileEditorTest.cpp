// The tile editor's spine without a renderer: opening, saving and loading tiles as user content,
// and placing a library asset dragged onto the ground.
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <glm/gtc/quaternion.hpp>

#include "TileEditorCommon/EditorCamera.h"
#include "TileEditorCommon/EditorInput.h"
#include "TileEditorCommon/TerrainSurface.h"
#include "TileEditorCommon/TileEditor.h"
#include "TileEditorCommon/TileEditorInterface.h"
#include "VorlixCommon/Constants/StartupConstants.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace tilebuilder;

// The editor takes ownership of this object through a unique_ptr, so what it records goes through
// pointers into the fixture, where a test can still read it after the hand-over. Calls that no
// test looks at have empty bodies.
class RecordingInterface : public TileEditorInterface {
public:
    void setWindowVisible(EditorWindow, bool) override {}
    bool isGuiFocused() const override { return false; }
    void setLookHeld(bool) override {}
    void openSaveAsWindow() override { ++*saveAs; }
    void openLoadWindow() override {}
    void openNewTileWindow() override {}
    void setCategories(const std::vector<std::string>&) override {}
    void toggleInformation() override {}
    void setGridModeCaption(const std::string&) override {}
    void refresh() override {}
    void resetKeyFocus() override {}
    // Keeps the question and the callback and returns at once, as if the window were still open.
    // The test plays the user: nothing is confirmed until it calls the stored function itself.
    void askConfirmation(const std::string& text, std::function<void()> yes) override
    {
        *question = text;
        *answer = std::move(yes);
    }
    void showNotice(const std::string& text) override { notices->push_back(text); }
    // None of these four pointers has an initial value. SetUp points them at fixture members
    // before the interface is moved into the editor, and a new recorder field needs the same
    // treatment.
    int* saveAs;
    std::string* question;
    std::function<void()>* answer;
    std::vector<std::string>* notices;
};

// Gives each test its own editor on a temporary user folder. The folder paths are globals, so they
// are swapped in SetUp and put back in TearDown; otherwise later tests in the same process would
// work on a deleted folder.
class TileEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedTiles = g_tilesFolder;
        m_savedUser = g_userFolder;
        g_userFolder = m_user.path();
        // The tiles folder lies inside the user folder, so a tile saved here counts as the user's
        // own, in contrast to one loaded from a separate temporary folder.
        g_tilesFolder = m_user / "Tiles";
        fs::create_directories(g_tilesFolder);
        m_savedBlueprints = g_localBlueprintsFolder;
        g_localBlueprintsFolder = m_user / "LocalBlueprints";
        fs::create_directories(g_localBlueprintsFolder);
        m_camera.setup({0, 0, 0}, 60.0f, 1280, 720);
        TileEditorServices services;
        services.render = false;
        services.showError = [this](const std::string& title, const std::string& text) { m_errors.push_back(title + ": " + text); };
        // Answers from m_keys, which is separate from the key state set through input().setKey. A
        // test that holds the mouse button inserts its code here and erases it again to let go.
        services.asyncKeyDown = [this](std::uint32_t key) { return m_keys.count(key) > 0; };
        services.tileSaved = [this](const std::string& folder) { m_savedFolders.push_back(folder); };
        // Stands in for the lookup of the mod an asset came from. A uuid whose first byte is 0xAA
        // belongs to file 42; another one, such as the rock starting with 0x12, gets an empty id
        // and 0 and so has no mod to depend on.
        services.assetContent = [](const Uuid& asset) {
            return asset[0] == 0xAA ? std::make_pair(std::string("mod-local-id"), std::uint64_t(42)) : std::make_pair(std::string(), std::uint64_t(0));
        };
        auto interface = std::make_unique<RecordingInterface>();
        interface->saveAs = &m_saveAsRequests;
        interface->question = &m_question;
        interface->notices = &m_notices;
        interface->answer = &m_yes;
        // The 777 comes back as the creatorId of a saved tile. The interface and the services are
        // moved from here, so they must be filled in before this line.
        m_editor = std::make_unique<TileEditor>(&m_camera, false, 777u, std::move(interface), std::move(services));
    }
    void TearDown() override
    {
        // The editor goes first, while the camera it points to, the members its callbacks capture
        // and the temporary folder paths are all still in place.
        m_editor.reset();
        g_tilesFolder = m_savedTiles;
        g_userFolder = m_savedUser;
        g_localBlueprintsFolder = m_savedBlueprints;
    }
    // Makes a square tile and runs one frame of zero length, so a test starts from an editor that
    // has already updated with the new tile. Type 0 has a terrain surface; type 1 is used for a
    // dungeon.
    void newTile(int cells, std::uint32_t type = 0)
    {
        TileDescription description;
        description.width = description.height = cells;
        description.type = type;
        m_editor->newTile(description);
        m_editor->update(0.0f);
    }
    // Aims the cursor straight down at a ground point.
    void aimAt(float x, float y)
    {
        m_camera.position = {x, y, 200.0f};
        // The view runs along Z, so the up vector has to be another axis; with Z as up the two
        // would be parallel and give no orientation.
        m_camera.lookAlong({0, 0, -1}, {0, 1, 0});
        // The middle of the view, where the cursor ray is the view direction itself. It therefore
        // meets flat ground exactly below the camera, at (x, y).
        m_editor->m_mouseX = 0.5f;
        m_editor->m_mouseY = 0.5f;
    }

    testsupport::RecordingConsole m_console;
    testsupport::TempFolder m_user;
    EditorCamera m_camera;
    std::unique_ptr<TileEditor> m_editor;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_notices;
    std::vector<std::string> m_savedFolders;
    std::set<std::uint32_t> m_keys;
    int m_saveAsRequests = 0;
    std::string m_question;
    std::function<void()> m_yes;
    std::string m_savedTiles, m_savedUser, m_savedBlueprints;
};

TEST_F(TileEditorTest, SavingANewTileMakesUserContentWithItsDescriptionAndDependencies)
{
    m_editor->saveTile();
    EXPECT_EQ(m_saveAsRequests, 0) << "no tile open: nothing happens";
    newTile(1);
    m_editor->saveTile();
    EXPECT_EQ(m_saveAsRequests, 1) << "a tile without a name asks for one";

    std::array<std::uint8_t, 16> modAsset{0xAA, 1};
    m_editor->entities().addAsset(Uuid(modAsset), {5, 5, 0}, {}, 0.25f, {});
    // The same asset a second time at another spot: the description must still list one
    // dependency, not one per placed object.
    m_editor->entities().addAsset(Uuid(modAsset), {9, 5, 0}, {}, 0.25f, {});
    // A copy, because the save replaces the uuid in the file manager and a reference would compare
    // the new value with itself.
    const Uuid before = m_editor->fileManager().uuid;
    ASSERT_TRUE(m_editor->saveTileAs("Hill.TILE", "")) << m_console.dump();
    const FileManager& files = m_editor->fileManager();
    EXPECT_NE(files.uuid, before) << "new user content gets a fresh uuid";
    EXPECT_EQ(files.creatorId, 777u);
    // The extension is matched without regard to case and written in lower case for the file,
    // while the description keeps the name as it was typed.
    EXPECT_EQ(files.fileName, "Hill.tile");
    EXPECT_EQ(fs::path(files.directory).parent_path(), fs::path(g_tilesFolder));
    Json::Value description;
    std::ifstream in(files.directory + "/description.json");
    ASSERT_TRUE(bool(in >> description));
    EXPECT_EQ(description["name"].asString(), "Hill.TILE");
    EXPECT_EQ(description["type"].asString(), "Tile");
    ASSERT_EQ(description["dependencies"].size(), 1u);
    EXPECT_EQ(description["dependencies"][0]["localId"].asString(), "mod-local-id");
    EXPECT_EQ(description["dependencies"][0]["fileId"].asUInt64(), 42u);

    // Saving under the same name finds the tile's folder again rather than making another.
    const std::string folder = files.directory;
    ASSERT_TRUE(m_editor->saveTileAs("Hill", folder));
    EXPECT_EQ(m_editor->fileManager().directory, folder);
    EXPECT_TRUE(m_question.empty()) << "its own file is saved over without asking";

    // Another tile saved as "Hill" would replace this one: the user is asked first.
    newTile(1);
    m_editor->surface().raiseLower({32, 32, 10, 1, &solidBrush()}, 1.0f);
    // False here means not saved yet, not failed. The save is put off into the callback given to
    // askConfirmation, and calling that finishes it.
    EXPECT_FALSE(m_editor->saveTileAs("Hill", ""));
    EXPECT_NE(m_question.find("Hill.tile"), std::string::npos) << m_question;
    EXPECT_NE(m_editor->fileManager().directory, folder) << "nothing saved before the answer";
    // An empty std::function would throw when called, so the test stops here if no question was
    // asked.
    ASSERT_TRUE(m_yes);
    m_yes();
    EXPECT_EQ(m_editor->fileManager().directory, folder);
    // Confirming must reuse the first tile's folder. A second folder for the same name would make
    // this count 2.
    std::size_t folders = 0;
    for (const auto& entry : fs::directory_iterator(g_tilesFolder)) folders += entry.is_directory() ? 1 : 0;
    EXPECT_EQ(folders, 1u);
}

// Each save that lands tells the user so and hands its folder on (the game registers it, so the
// world builder lists the tile); a refused one does neither.
TEST_F(TileEditorTest, EverySaveThatLandsIsConfirmedAndHandedOn)
{
    newTile(1);
    ASSERT_TRUE(m_editor->saveTileAs("Ridge", "")) << m_console.dump();
    const std::string folder = m_editor->fileManager().directory;
    ASSERT_EQ(m_savedFolders, std::vector<std::string>{folder});
    EXPECT_TRUE(fs::exists(folder + "/description.json")) << "the folder is whole when it is handed on";
    ASSERT_TRUE(m_editor->saveTileAs("Ridge", folder));
    EXPECT_EQ(m_savedFolders, (std::vector<std::string>{folder, folder}));
    // A slash makes the name invalid, so the count below stays at the two saves that landed.
    EXPECT_FALSE(m_editor->saveTileAs("a/b", ""));
    EXPECT_EQ(m_savedFolders.size(), 2u);
    EXPECT_EQ(m_notices, (std::vector<std::string>{"Tile saved: Ridge.tile", "Tile saved: Ridge.tile"}));
}

TEST_F(TileEditorTest, ADescriptionThatCannotBeWrittenFailsTheSaveAndTheOldOneStaysWhole)
{
    newTile(1);
    ASSERT_TRUE(m_editor->saveTileAs("Ridge", "")) << m_console.dump();
    const std::string folder = m_editor->fileManager().directory;
    const auto readDescription = [&] {
        std::ifstream in(folder + "/description.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string saved = readDescription();
    std::array<std::uint8_t, 16> modAsset{0xAA, 1};
    // Gives the next save a dependency the saved description lacks. If the old file were
    // overwritten, its text would differ from the copy taken above.
    m_editor->entities().addAsset(Uuid(modAsset), {5, 5, 0}, {}, 0.25f, {});
    // Raised by hand so that the check after the refused save has something to lose: a save that
    // cleared the flag too early would be caught.
    m_editor->m_bUnsavedChanges = true;
    m_notices.clear();

    // Nothing can be written beside the old description.
    fs::create_directory(folder + "/description.json.saving");
    EXPECT_FALSE(m_editor->saveTileAs("Ridge", folder));
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0], "ERROR_MESSAGE: Could not open file '" + folder + "/description.json' for writing. Is a directory.");
    EXPECT_EQ(readDescription(), saved);
    EXPECT_TRUE(m_editor->m_bUnsavedChanges) << "the work is not kept yet";
    EXPECT_TRUE(m_notices.empty()) << "no word of a save";

    fs::remove(folder + "/description.json.saving");
    ASSERT_TRUE(m_editor->saveTileAs("Ridge", folder));
    EXPECT_NE(readDescription().find("mod-local-id"), std::string::npos) << readDescription();
    EXPECT_FALSE(m_editor->m_bUnsavedChanges);
    EXPECT_FALSE(fs::exists(folder + "/description.json.saving"));
}

// A save writes the tile and its description beside the old ones and puts them in place only when
// both are written: whichever write fails, and however (a full disk, a folder in the way), the old
// files stay byte for byte, nothing of the save is left behind, and the pop-up gives the reason.
TEST_F(TileEditorTest, ASaveThatFailsPartWayLeavesEveryOldFileAndSaysWhy)
{
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Two files times two kinds of failure. A folder in the way fails when the temporary is
    // opened; a full device lets it open and fails once the data is written, so both the open and
    // the write results have to be checked.
    const struct {
        const char* failing;  // the file whose write fails
        bool diskFull;        // its temporary writes into a full device, or is a folder
        const char* reason;
    } cases[] = {
        {"description.json", true, "The disk is full."},
        {"Ridge.tile", true, "The disk is full."},
        {"description.json", false, "Is a directory."},
        {"Ridge.tile", false, "Is a directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.failing) + (c.diskFull ? " on a full disk" : " with a folder in the way"));
        // Starts over in each round. The folder is removed at the end of the loop, so saving
        // \"Ridge\" as new content does not run into the question about replacing an existing
        // tile.
        newTile(1);
        ASSERT_TRUE(m_editor->saveTileAs("Ridge", "")) << m_console.dump();
        const std::string folder = m_editor->fileManager().directory;
        const std::string tile = bytes(folder + "/Ridge.tile"), description = bytes(folder + "/description.json");
        ASSERT_FALSE(tile.empty());
        std::array<std::uint8_t, 16> modAsset{0xAA, 1};
        // The asset changes the description and the raised ground changes the tile file, so
        // neither new file could pass for the old one in the byte comparisons.
        m_editor->entities().addAsset(Uuid(modAsset), {5, 5, 0}, {}, 0.25f, {});
        m_editor->surface().raiseLower({32, 32, 10, 1, &solidBrush()}, 1.0f);
        m_editor->m_bUnsavedChanges = true;
        m_errors.clear();

        const fs::path blocked = fs::path(folder) / (std::string(c.failing) + ".saving");
        if (c.diskFull) {
            // On Linux /dev/full opens normally and answers writes with a no-space error. Opening
            // the temporary follows the link, which gives a full disk without filling one.
            fs::create_symlink("/dev/full", blocked);
        } else {
            fs::create_directory(blocked);
        }
        EXPECT_FALSE(m_editor->saveTileAs("Ridge", folder));
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_EQ(m_errors[0], "ERROR_MESSAGE: Could not open file '" + folder + "/" + c.failing + "' for writing. " + c.reason);
        EXPECT_EQ(bytes(folder + "/Ridge.tile"), tile) << "the old tile is replaced only by a whole save";
        EXPECT_EQ(bytes(folder + "/description.json"), description);
        EXPECT_TRUE(m_editor->m_bUnsavedChanges);
        EXPECT_EQ(m_editor->fileManager().directory, folder);
        EXPECT_EQ(m_editor->fileManager().fileName, "Ridge.tile");
        // Removes the folder or the link itself, not the device it points to. If the failed save
        // has already cleared it away, this returns false and does no harm.
        fs::remove(blocked);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order. Sorting is by byte value, so the capital R of
        // Ridge.tile comes before the small d of description.json.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"Ridge.tile", "description.json"})) << "no temporary stays";

        // With room again the same Save lands.
        ASSERT_TRUE(m_editor->saveTileAs("Ridge", folder));
        EXPECT_NE(bytes(folder + "/Ridge.tile"), tile);
        EXPECT_NE(bytes(folder + "/description.json").find("mod-local-id"), std::string::npos);
        fs::remove_all(folder);
    }
}

// The new tile is put in place first: when its description's rename then fails, the old tile comes
// back, and the pop-up names the step that failed (a rename, not an open) and its reason.
TEST_F(TileEditorTest, ASaveWhoseLastRenameFailsPutsTheOldTileBackAndSaysSo)
{
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    newTile(1);
    ASSERT_TRUE(m_editor->saveTileAs("Ridge", "")) << m_console.dump();
    const std::string folder = m_editor->fileManager().directory;
    const std::string tile = bytes(folder + "/Ridge.tile");
    fs::remove(folder + "/description.json");
    // A folder now holds the description's final name while the \".saving\" names stay free, so
    // both temporaries can be written and the failure comes at the rename. The inner folder keeps
    // it from being empty, so a plain remove cannot clear it away.
    fs::create_directories(folder + "/description.json/kept");
    m_editor->surface().raiseLower({32, 32, 10, 1, &solidBrush()}, 1.0f);
    m_editor->m_bUnsavedChanges = true;
    m_errors.clear();
    m_notices.clear();

    EXPECT_FALSE(m_editor->saveTileAs("Ridge", folder));
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0], "ERROR_MESSAGE: Could not put the new file '" + folder +
                               "/description.json' in place; every file of the tile is as it was. Is a directory.");
    EXPECT_EQ(bytes(folder + "/Ridge.tile"), tile) << "the tile renamed before the failure is put back";
    // The obstacle must survive too: undoing the save may touch only what the save itself made.
    EXPECT_TRUE(fs::is_directory(folder + "/description.json/kept"));
    EXPECT_TRUE(m_editor->m_bUnsavedChanges);
    EXPECT_TRUE(m_notices.empty());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // description.json in this list is the folder made above, not a file.
    EXPECT_EQ(left, (std::vector<std::string>{"Ridge.tile", "description.json"})) << "nothing of the save stays";
}

TEST_F(TileEditorTest, RefusedNamesAndFailedFirstSavesLeaveNothingBehind)
{
    newTile(1);
    // In turn a path leading out of the tiles folder, a subfolder, the parent folder itself and no
    // name at all. Each is refused with one error, which makes the four counted below.
    for (const char* name : {"../escape", "a/b", "..", ""}) {
        EXPECT_FALSE(m_editor->saveTileAs(name, "")) << name;
    }
    EXPECT_EQ(m_errors.size(), 4u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // message depends on the name.
    EXPECT_EQ(m_errors[0].rfind("ERROR_MESSAGE: Could not open file '", 0), 0u) << m_errors[0];
    EXPECT_TRUE(fs::is_empty(g_tilesFolder));
    // Where \"../escape\" would land if it were joined to the tiles folder unchecked.
    EXPECT_FALSE(fs::exists(m_user / "escape.tile"));
}

TEST_F(TileEditorTest, ATileFromOutsideTheUserFolderForgetsItsNameAndDungeonsKeepTheirSize)
{
    testsupport::TempFolder elsewhere;
    newTile(4, 1);
    std::ofstream(fs::path(g_localBlueprintsFolder) / "far.blueprint") << "{}";
    // Placed far from the origin on a tile four cells wide. The entity count after loading is 1
    // only if the outer cells are read back as well.
    ASSERT_NE(m_editor->entities().addBlueprint("far.blueprint", {{200, 200, 0}, {}, 1.0f}), 0);
    FileManager& files = m_editor->fileManager();
    // Goes to the file manager directly, because the editor's own save would put the tile in the
    // user's folder, and this test needs one outside it.
    ASSERT_TRUE(files.save("dungeon.tile", elsewhere.path(), {&m_editor->surface(), &m_editor->grass(), &m_editor->entities()}));
    ASSERT_TRUE(m_editor->loadTile(elsewhere / "dungeon.tile"));
    EXPECT_EQ(files.width, 4) << "every cell of a dungeon tile is read";
    EXPECT_FALSE(m_editor->hasSurface());
    EXPECT_TRUE(m_editor->hasEntities());
    EXPECT_EQ(m_editor->entities().entities().size(), 1u);
    EXPECT_TRUE(files.fileName.empty()) << "its next save asks for a name";
    m_editor->saveTile();
    EXPECT_EQ(m_saveAsRequests, 1);
}

TEST_F(TileEditorTest, ALibraryAssetLandsUnderTheCursorWithASeededHeadingAndFollowsItUntilReleased)
{
    newTile(1);
    m_editor->enterAssetsMode();
    ToolSettings& settings = m_editor->toolSettings();
    std::array<std::uint8_t, 16> rock{0x12};
    // An asset together with placementDone false is the state of a drag in progress; the next
    // update creates the object and puts its id in placingObjectId.
    settings.libraryAsset = Uuid(rock);
    settings.placementDone = false;
    aimAt(20.0f, 30.0f);
    // Seeds, draws once to learn the value, then seeds again so that the update meets the same
    // sequence. This holds as long as the heading is the first number the placement draws.
    vorlixSrand(99);
    const int expectedDraw = vorlixRand();
    vorlixSrand(99);
    m_editor->update(0.016f);
    ASSERT_NE(settings.placingObjectId, 0);
    const Entity* placed = m_editor->entities().getEntity(settings.placingObjectId);
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed->transform.position.x, 20.0f, 1e-3f);
    EXPECT_NEAR(placed->transform.position.y, 30.0f, 1e-3f);
    EXPECT_EQ(placed->transform.scale, 0.25f);
    // Turns the draw into an angle: 32767 times this factor is about 6.2832, a full turn. The
    // quaternion below, with w first, is then a turn by that angle about Z alone.
    const float a = float(expectedDraw) * 0.00019175345f;
    const glm::quat expected = glm::quat(std::cos(a / 2), 0, 0, std::sin(a / 2));
    EXPECT_NEAR(placed->transform.rotation.z, expected.z, 1e-5f);
    EXPECT_NEAR(placed->transform.rotation.w, expected.w, 1e-5f);
    // Models stand along +Z: the placed one is not tipped over.
    const Quatf& r = placed->transform.rotation;
    const glm::vec3 modelUp = glm::quat(r.w, r.x, r.y, r.z) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(modelUp.z, 1.0f, 1e-5f) << "up is (" << modelUp.x << ", " << modelUp.y << ", " << modelUp.z << ")";

    aimAt(40.0f, 10.0f);
    m_editor->update(0.016f);
    EXPECT_NEAR(m_editor->entities().getEntity(settings.placingObjectId)->transform.position.x, 40.0f, 1e-3f);
    // Letting go ends the drag but leaves the object in the tile. The id returns to 0, so a later
    // cursor move no longer carries it along.
    m_editor->onLeftRelease();
    EXPECT_TRUE(settings.placementDone);
    EXPECT_EQ(settings.placingObjectId, 0);
    EXPECT_EQ(m_editor->entities().entities().size(), 1u);

    // With control held: a random entity scale between 0.6 and 1.4 and, on flat ground, no tilt.
    settings.placementDone = false;
    m_editor->input().setKey(vk::LeftControl, true);
    m_editor->update(0.016f);
    const Entity* tilted = m_editor->entities().getEntity(settings.placingObjectId);
    ASSERT_NE(tilted, nullptr);
    // The bounds are the base scale 0.25 times the random factor: 0.25 * 0.6 = 0.15 and 0.25 * 1.4
    // = 0.35.
    EXPECT_GE(tilted->transform.scale, 0.15f);
    EXPECT_LE(tilted->transform.scale, 0.35f);
    const Quatf& q = tilted->transform.rotation;
    const glm::vec3 up = glm::quat(q.w, q.x, q.y, q.z) * glm::vec3(0, 0, 1);  // the model's up
    EXPECT_NEAR(up.z, 1.0f, 1e-4f);
}

TEST_F(TileEditorTest, ClicksSelectWhatIsUnderTheCursorAndTheGizmoMovesItInQuarterUnits)
{
    newTile(1);
    m_editor->enterAssetsMode();
    ToolSettings& settings = m_editor->toolSettings();
    settings.libraryAsset = Uuid::generateRandom();
    settings.placementDone = false;
    aimAt(20.0f, 30.0f);
    m_editor->update(0.016f);
    // Kept now, because releasing the button sets placingObjectId back to 0.
    const int rock = settings.placingObjectId;
    m_editor->onLeftRelease();
    EXPECT_EQ(m_editor->entities().selection(), std::vector<int>{rock}) << "a dropped asset is selected";

    // Empty ground clears the selection; the asset's own spot selects it again.
    aimAt(50.0f, 50.0f);
    m_editor->onLeftPress();
    m_editor->onLeftRelease();
    EXPECT_TRUE(m_editor->entities().selection().empty());
    aimAt(20.0f, 30.0f);
    m_editor->onLeftPress();
    m_editor->onLeftRelease();
    EXPECT_EQ(m_editor->entities().primarySelection(), rock);

    // S snaps; the X arrow, seen from 200 above, lies 6 to 40 units east of the asset.
    m_editor->update(0.016f);
    // Key state and shortcuts reach the input separately, so the key is pressed and let go and the
    // shortcut is then fired by hand.
    m_editor->input().setKey('S', true);
    m_editor->input().setKey('S', false);
    m_editor->input().fireShortcut('S');
    // The asset stands at x = 20, so 30 is 10 units east of it and on the arrow.
    aimAt(30.0f, 30.0f);
    m_keys.insert(vk::LeftButton);
    m_editor->onLeftPress();
    // Part 0 is the X arrow; -1, checked after the release, means nothing is being dragged.
    ASSERT_EQ(m_editor->entities().dragPart(), 0);
    // The cursor moves 0.3 from where it grabbed, so the asset would reach 20.3 and snaps to the
    // nearest quarter, 20.25. Dragging the X arrow leaves y alone.
    aimAt(30.3f, 30.0f);
    // Several frames with a still cursor must not add up. Applying the 0.3 anew in each frame
    // would carry the asset to about 20.9.
    for (int frame = 0; frame < 3; ++frame) m_editor->update(0.016f);
    m_keys.erase(vk::LeftButton);
    m_editor->onLeftRelease();
    EXPECT_EQ(m_editor->entities().dragPart(), -1);
    EXPECT_FLOAT_EQ(m_editor->entities().getEntity(rock)->transform.position.x, 20.25f);
    EXPECT_FLOAT_EQ(m_editor->entities().getEntity(rock)->transform.position.y, 30.0f);
}

TEST_F(TileEditorTest, EveryEditOfThePlacedObjectsIsAnUnsavedChangeAndLookingIsNot)
{
    newTile(1);
    m_editor->enterAssetsMode();
    ToolSettings& settings = m_editor->toolSettings();
    settings.libraryAsset = Uuid::generateRandom();
    settings.placementDone = false;
    aimAt(20.0f, 30.0f);
    m_editor->update(0.016f);
    const int rock = settings.placingObjectId;
    m_editor->onLeftRelease();
    EXPECT_TRUE(m_editor->m_bUnsavedChanges) << "placed";
    m_editor->update(0.016f);

    // Each step starts as just saved. The X arrow, seen from 200 above, lies 6 to 40 units east.
    const auto pressArrow = [&](float grabAt, float releaseAt, bool copy) {
        m_editor->m_bUnsavedChanges = false;
        m_editor->input().setKey(vk::LeftShift, copy);
        aimAt(grabAt, 30.0f);
        m_keys.insert(vk::LeftButton);
        m_editor->onLeftPress();
        // A failed ASSERT returns from the lambda alone, leaving the button and shift held, and
        // the test body carries on after the call.
        ASSERT_EQ(m_editor->entities().dragPart(), 0);
        aimAt(releaseAt, 30.0f);
        for (int frame = 0; frame < 3; ++frame) m_editor->update(0.016f);
        m_keys.erase(vk::LeftButton);
        m_editor->onLeftRelease();
        m_editor->input().setKey(vk::LeftShift, false);
        m_editor->update(0.016f);
    };
    pressArrow(30.0f, 30.0f, false);
    EXPECT_FALSE(m_editor->m_bUnsavedChanges) << "a press on the arrow that moved nothing";
    // From 30 to 34.6 is 4.6 units, which takes the asset from 20 to 24.6. Snapping is off here,
    // so the value is not rounded to a quarter.
    pressArrow(30.0f, 34.6f, false);
    EXPECT_TRUE(m_editor->m_bUnsavedChanges) << "moved with the gizmo";
    EXPECT_NEAR(m_editor->entities().getEntity(rock)->transform.position.x, 24.6f, 1e-3f);
    const std::size_t before = m_editor->entities().entities().size();
    // The asset now stands at 24.6, so the grab moves along to 35, 10.4 units east. The cursor
    // stays still, so the copy by itself must raise the flag.
    pressArrow(35.0f, 35.0f, true);
    EXPECT_EQ(m_editor->entities().entities().size(), before + 1);
    EXPECT_TRUE(m_editor->m_bUnsavedChanges) << "copied with shift, not moved";

    // The properties and colour windows mark the record they edit.
    m_editor->m_bUnsavedChanges = false;
    // Sets the mark as a window would. The next update has to find it on the record and pass it on
    // to the tile's flag.
    m_editor->entities().getEntity(m_editor->entities().primarySelection())->changed = true;
    m_editor->update(0.016f);
    EXPECT_TRUE(m_editor->m_bUnsavedChanges) << "edited in a window";

    m_editor->m_bUnsavedChanges = false;
    // 46 is the Delete key. The flag is expected straight after the shortcut, with no update
    // between, and the count drops back by the one copied object.
    m_editor->input().fireShortcut(46);
    EXPECT_TRUE(m_editor->m_bUnsavedChanges) << "deleted";
    EXPECT_EQ(m_editor->entities().entities().size(), before);

    // Neither the preview character nor a Delete with nothing selected is part of the tile.
    m_editor->m_bUnsavedChanges = false;
    // Space brings in the preview character, which is an entity with an id of its own but must not
    // count as an edit. The Delete that follows finds nothing selected, since the selected object
    // is already gone.
    m_editor->input().setKey(' ', true);
    m_editor->update(0.016f);
    m_editor->input().setKey(' ', false);
    m_editor->input().fireShortcut(46);
    m_editor->update(0.016f);
    EXPECT_NE(m_editor->entities().characterEntity(), 0);
    EXPECT_FALSE(m_editor->m_bUnsavedChanges);
}

TEST_F(TileEditorTest, AHeldButtonStampsTheBrushUnderTheCursor)
{
    newTile(1);
    ToolSettings& settings = m_editor->toolSettings();
    settings.editMode = TileEditMode::TerrainHeight;
    settings.strength = 50;
    aimAt(32.0f, 32.0f);
    m_keys.insert(vk::LeftButton);
    m_editor->update(0.0f);  // the first frame of a press stamps at once: amount 0.25
    // Ground position 32 is height sample 16, two units per sample, so this reads the point right
    // under the cursor.
    EXPECT_NEAR(m_editor->surface().height(16, 16), 0.25f, 1e-5f);
    m_editor->update(0.02f);  // carried over
    EXPECT_NEAR(m_editor->surface().height(16, 16), 0.25f, 1e-5f);
    m_editor->input().setKey(vk::LeftControl, true);  // lowers
    // The button is still held. The 0.02 carried over and this 0.04 make 0.06 seconds, enough for
    // exactly one more stamp: control turns it into -0.25 and the height returns to 0. A second
    // stamp would leave it at -0.25.
    m_editor->update(0.04f);
    EXPECT_NEAR(m_editor->surface().height(16, 16), 0.0f, 1e-5f);
}

}  // namespace
