// The tile editor as game state 4 of the real application on an offscreen window: a tile opened
// with newTile, painted and saved through window events, drawn through the game's frame renderer.
#include <gtest/gtest.h>

#include "TileEditorFrameFixture.h"
#include "game/Gui/GuiPopUpManager.h"
#include <MyGUI.h>

#include "game/Gui/TileEditor/TileEditorGui.h"

namespace {

std::string bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(TileEditorFrameTest, AHeightStrokeRaisesALitHillThatIsSavedWithItsIconAndReadBack)
{
    newTile(2);
    const std::vector<std::uint8_t> flat = drawn("tile_editor_flat");
    editor().toolSettings().editMode = tilebuilder::TileEditMode::TerrainHeight;
    editor().toolSettings().strength = 100;
    moveMouse(width() / 2, height() / 2);
    glm::vec3 origin, end;
    editor().pickRay(origin, end);
    const tilebuilder::SurfaceHit hit = editor().castSurfaceRay(origin, end);
    ASSERT_TRUE(hit.hit) << "the cursor is over the tile";
    leftButton(true);
    for (int i = 0; i < 40; ++i) frame();
    leftButton(false);
    frame();
    const float top = editor().surface().getHeightAt(hit.point.x, hit.point.y);
    EXPECT_GT(top, 5.0f);
    EXPECT_EQ(editor().strokeTimer(), 0.05f);
    const std::vector<std::uint8_t> hill = drawn("tile_editor_hill");
    // The hill's sunlit and shaded flanks differ; the flat ground did not.
    int changed = 0;
    ASSERT_EQ(hill.size(), std::size_t(width() * height() * 4));
    for (int y = 0; y < height(); y += 4)
        for (int x = 0; x < width(); x += 4) changed += std::abs(brightness(hill, x, y) - brightness(flat, x, y)) > 30 ? 1 : 0;
    EXPECT_GT(changed, 100);

    // Material and colour strokes beside the hill show in the frame.
    moveMouse(width() / 2 + width() / 6, height() / 2 + height() / 8);
    editor().toolSettings().editMode = tilebuilder::TileEditMode::GroundTexture;
    editor().toolSettings().groundMaterial = 3;
    leftButton(true);
    for (int i = 0; i < 10; ++i) frame();
    leftButton(false);
    moveMouse(width() / 2 - width() / 6, height() / 2 + height() / 8);
    editor().toolSettings().editMode = tilebuilder::TileEditMode::GroundColor;
    editor().toolSettings().paintColor = {0.9f, 0.2f, 0.1f, 1.0f};
    leftButton(true);
    for (int i = 0; i < 10; ++i) frame();
    leftButton(false);
    frame();
    const std::vector<std::uint8_t> painted = drawn("tile_editor_painted");
    const auto redness = [&](const std::vector<std::uint8_t>& rgba, int x, int y) {
        const std::size_t i = (std::size_t(y) * std::size_t(width()) + std::size_t(x)) * 4;
        return int(rgba[i]) - int(rgba[i + 1]);
    };
    const int cx = width() / 2 - width() / 6, cy = height() / 2 + height() / 8;
    EXPECT_GT(redness(painted, cx, cy), redness(hill, cx, cy) + 40) << "the colour stroke";
    const int mx = width() / 2 + width() / 6;
    EXPECT_GT(std::abs(brightness(painted, mx, cy) - brightness(hill, mx, cy)), 20) << "the material stroke";

    // Ctrl+S on a tile without a name asks for one; the save window's answer saves it.
    key(17, true);
    key('S', true);
    key('S', false);
    key(17, false);
    ASSERT_TRUE(editor().saveTileAs("Hill.TILE", "")) << m_console.dump();
    const std::string folder = editor().fileManager().directory;
    EXPECT_EQ(fs::path(folder).parent_path(), fs::path(g_tilesFolder));
    EXPECT_TRUE(fs::exists(folder + "/Hill.tile"));
    EXPECT_TRUE(fs::exists(folder + "/description.json"));
    const std::string icon = folder + "/" + editor().fileManager().uuid.toString() + ".png";
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, icon.c_str(), 0);
    ASSERT_NE(loaded, nullptr) << icon;
    // An all-opaque picture may be stored without its alpha channel; read as RGBA it is 255.
    FIBITMAP* picture = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    EXPECT_EQ(FreeImage_GetWidth(picture), 220u);
    EXPECT_EQ(FreeImage_GetHeight(picture), 150u);
    bool opaque = FreeImage_GetBPP(picture) == 32;
    for (unsigned y = 0; y < 150 && opaque; ++y) {
        const BYTE* row = FreeImage_GetScanLine(picture, int(y));
        for (unsigned x = 0; x < 220; ++x) opaque = opaque && row[x * 4 + FI_RGBA_ALPHA] == 255;
    }
    EXPECT_TRUE(opaque);
    FreeImage_Unload(picture);
    if (const char* shots = std::getenv("VORLIX_SHOTS")) fs::copy_file(icon, std::string(shots) + "/tile_editor_icon.png", fs::copy_options::overwrite_existing);

    // Holding G puts the block grid on the ground under the cursor, in whole blocks.
    EXPECT_FALSE(editor().grid().isVisible()) << "the grid starts hidden";
    key('G', true);
    frame();
    EXPECT_TRUE(editor().grid().isVisible());
    key('G', false);
    EXPECT_TRUE(editor().isGridPlaced());
    const Vec3f gridAt = editor().grid().getTransform().position;
    EXPECT_EQ(gridAt.x, std::trunc(gridAt.x * 4.0f) / 4.0f);
    const std::vector<std::uint8_t> gridShown = drawn("tile_editor_grid");

    // A right-drag with W held flies the camera forward and turns it.
    const glm::vec3 before = m_state->camera().position;
    MouseButtonEvent right{0, 1, 0};
    m_state->onMousePress(&right);
    key('W', true);
    for (int i = 0; i < 10; ++i) {
        MouseMoveEvent move{6, 0, width() / 2 + 6 * (i + 1), height() / 2, 0};
        m_state->onMouseMove(&move);
        frame();
    }
    key('W', false);
    right.state = 1;
    m_state->onMouseRelease(&right);
    frame();
    EXPECT_GT(glm::length(m_state->camera().position - before), 5.0f);
    EXPECT_EQ(editor().toolSettings().gizmoMode, tilebuilder::GizmoMode::Translate) << "W released after flying is no shortcut";
    EXPECT_NE(drawn("tile_editor_flown"), gridShown);

    const std::vector<float> heights = editor().surface().heights();
    newTile(1);
    ASSERT_TRUE(editor().loadTile(folder + "/Hill.tile"));
    EXPECT_EQ(editor().surface().heights(), heights);
    EXPECT_EQ(editor().fileManager().fileName, "Hill.tile") << "a user tile keeps its name";
}

// A save whose description cannot be written (the disk is full) leaves the tile, its icon and its
// description of the last save byte for byte, and no temporary beside them.
TEST_F(TileEditorFrameTest, ASaveThatFailsAtTheDescriptionKeepsTheOldTileIconAndDescription)
{
    newTile(1);
    ASSERT_TRUE(editor().saveTileAs("Dune", "")) << m_console.dump();
    const std::string folder = editor().fileManager().directory;
    const std::string icon = folder + "/" + editor().fileManager().uuid.toString() + ".png";
    const std::string tile = bytes(folder + "/Dune.tile"), picture = bytes(icon), description = bytes(folder + "/description.json");
    ASSERT_FALSE(picture.empty()) << icon;

    raiseTheMiddle();
    ASSERT_TRUE(editor().m_bUnsavedChanges);
    fs::create_symlink("/dev/full", folder + "/description.json.saving");
    EXPECT_FALSE(editor().saveTileAs("Dune", folder));
    fs::remove(folder + "/description.json.saving");
    EXPECT_EQ(bytes(folder + "/Dune.tile"), tile);
    EXPECT_EQ(bytes(icon), picture);
    EXPECT_EQ(bytes(folder + "/description.json"), description);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3) << "no temporary stays";
    EXPECT_TRUE(editor().m_bUnsavedChanges);

    ASSERT_TRUE(editor().saveTileAs("Dune", folder));
    EXPECT_NE(bytes(folder + "/Dune.tile"), tile);
    EXPECT_NE(bytes(icon), picture) << "the icon of the raised tile replaces the old one";
}

// An icon whose write fails (its staged file on a device that takes no bytes) is found out
// before it would replace the old one: the old icon stays byte for byte, the tile itself is
// saved, and the log says why the icon was kept.
TEST_F(TileEditorFrameTest, AFailedIconWriteLeavesTheOldIconAndSaysSo)
{
    newTile(1);
    ASSERT_TRUE(editor().saveTileAs("Dune", "")) << m_console.dump();
    const std::string folder = editor().fileManager().directory;
    const std::string uuid = editor().fileManager().uuid.toString();
    const std::string icon = folder + "/" + uuid + ".png";
    const std::string picture = bytes(icon), tile = bytes(folder + "/Dune.tile");
    ASSERT_FALSE(picture.empty()) << icon;

    raiseTheMiddle();
    m_console.clear();
    fs::create_symlink("/dev/full", folder + "/" + uuid + ".saving.png");
    EXPECT_TRUE(editor().saveTileAs("Dune", folder)) << "the tile is saved without its new icon\n" << m_console.dump();
    EXPECT_NE(bytes(folder + "/Dune.tile"), tile);
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(icon))) << "the staged picture was put in the icon's place";
    EXPECT_EQ(bytes(icon), picture) << "the failed picture did not replace the old icon";
    EXPECT_TRUE(m_console.contains("the disk is full")) << m_console.dump();
    EXPECT_TRUE(m_console.contains("The tile's icon could not be written")) << m_console.dump();
    EXPECT_FALSE(editor().m_bUnsavedChanges);
}

// The window's close with unsaved work asks as Exit does: No keeps the editor and the work, Yes
// ends the program. Without unsaved work the close ends it at once.
TEST_F(TileEditorFrameTest, TheWindowsCloseAsksAboutUnsavedWorkFirst)
{
    auto* popUps = dynamic_cast<GuiPopUpManager*>(m_app->m_popUpManager.get());
    ASSERT_NE(popUps, nullptr);
    m_app->m_bRunning = true;  // as in the main loop
    newTile(1);
    EXPECT_FALSE(m_app->onCloseRequested()) << "nothing to lose: the close ends the program";
    editor().m_bUnsavedChanges = true;
    ASSERT_TRUE(m_app->onCloseRequested());
    EXPECT_TRUE(m_app->onCloseRequested()) << "a second close while the question shows";
    popUps->update();
    ASSERT_TRUE(popUps->isShowing());
    EXPECT_EQ(popUps->current().text, "The tile has unsaved changes. Continue without saving them?");
    EXPECT_EQ(popUps->pendingCount(), 0) << "asked once";
    popUps->onCancel();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(m_app->m_bRunning);
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_TileEditorState);
    EXPECT_TRUE(editor().m_bUnsavedChanges) << "No keeps the work";

    // Alt+F4 (F4, virtual key 0x73) is the same close: it asks again after No.
    const KeyEvent altF4{0u, 0x73u, InputModifier::Alt};
    m_app->onKeyPress(&altF4);
    EXPECT_TRUE(m_app->m_bRunning) << "Alt+F4 asks first";
    popUps->update();
    ASSERT_TRUE(popUps->isShowing());
    popUps->onOk();
    frame();
    EXPECT_FALSE(m_app->m_bRunning) << "Yes ends the program";
}

// Exit and the window's close are one way out with one question: the close while Exit's question
// shows asks nothing more, Yes goes to the menu once with nothing left to ask there, and the tile
// builder entered again stays.
TEST_F(TileEditorFrameTest, ExitAndTheCloseAskOneQuestionAndTheTileBuilderStaysWhenEnteredAgain)
{
    auto* popUps = dynamic_cast<GuiPopUpManager*>(m_app->m_popUpManager.get());
    ASSERT_NE(popUps, nullptr);
    m_app->m_bRunning = true;
    newTile(1);
    editor().m_bUnsavedChanges = true;
    auto& gui = dynamic_cast<tilebuilder::TileEditorGui&>(editor().interface());
    MyGUI::Widget* exit = gui.findWidget("Exit");
    ASSERT_NE(exit, nullptr);
    exit->eventMouseButtonClick(exit);
    EXPECT_TRUE(m_app->onCloseRequested()) << "the close is held back while Exit asks";
    popUps->update();
    ASSERT_TRUE(popUps->isShowing());
    EXPECT_EQ(popUps->pendingCount(), 0) << "one question for both";
    popUps->onOk();
    for (int i = 0; i < 20 && m_app->getCurrentStateIndex() != GameState_MenuState; ++i) frame();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    popUps->update();
    EXPECT_FALSE(popUps->isShowing()) << "no question is left for the menu";
    EXPECT_TRUE(m_app->m_bRunning);

    // A quit asked of the tile editor while it does not run (as a late answer would) is not
    // taken when it is entered again.
    m_state->requestQuit();
    static_cast<MenuState*>(m_app->m_states[GameState_MenuState].get())->requestState(GameState_TileEditorState);
    for (int i = 0; i < 20 && m_app->getCurrentStateIndex() != GameState_TileEditorState; ++i) frame();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_TileEditorState) << m_console.dump();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(m_app->m_bRunning) << "entering the tile builder again ended the game: " << m_console.dump();
    EXPECT_FALSE(m_console.contains("Quitting"));
}

}  // namespace
