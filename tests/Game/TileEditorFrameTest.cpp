// The tile editor as game state 4 of the real application on an offscreen window: a tile opened
// with newTile, painted and saved through window events, drawn through the game's frame renderer.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <glm/geometric.hpp>

#include "AppTestSupport.h"
#include "TileEditorCommon/EditorInput.h"
#include "TileEditorCommon/Grid.h"
#include "TileEditorCommon/TerrainSurface.h"
#include "TileEditorCommon/TileEditor.h"
#include "TileEditorCommon/TileIcon.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "VorlixCommon/renderer/GLTexture.h"
#include "game/Application/SdlAppPlatform.h"
#include "game/Application/Vorlix.h"
#include "game/States/MenuState.h"
#include "game/States/TileEditorState.h"
#include "platform/gpu/GpuContext.h"
#include "platform/window/Window.h"
#include "support/RenderingRequired.h"

namespace {

namespace fs = std::filesystem;

class TileEditorFrameTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 300;

    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        m_window = platform::Window::create({.title = "Vandrel", .clientWidth = kWidth, .clientHeight = kHeight}, &error);
        if (m_window) m_gpu = platform::gpu::createWindowContext(*m_window, {}, &error);
        if (!m_gpu) VORLIX_SKIP_OUTSIDE_CI("no OpenGL 4.5 context: " << error);
        m_sdlPlatform = std::make_unique<SdlAppPlatform>(*m_window, m_gpu.get(), nullptr);
        m_directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
        m_directories.addPathVariable("$SURVIVAL_DATA", VORLIX_DATA_DIR "/Survival");
        m_app = std::make_unique<Vorlix>(m_sdlPlatform.get());
        StartupOptions options;
        ASSERT_EQ(m_app->initialize(options), 0);
        m_savedTiles = g_tilesFolder;
        m_savedUser = g_userFolder;
        g_userFolder = m_user.path();
        g_tilesFolder = m_user / "Tiles";
        fs::create_directories(g_tilesFolder);
        // Entered from the menu, as "Tile builder" does, through the loading state.
        m_app->switchState(GameState_MenuState);
        static_cast<MenuState*>(m_app->m_states[GameState_MenuState].get())->requestState(GameState_TileEditorState);
        for (int i = 0; i < 20 && m_app->getCurrentStateIndex() != GameState_TileEditorState; ++i) frame();
        ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_TileEditorState) << m_console.dump();
        m_state = dynamic_cast<TileEditorState*>(m_app->m_states[GameState_TileEditorState].get());
        ASSERT_NE(m_state, nullptr);
        ASSERT_NE(m_state->editor(), nullptr);
    }
    void TearDown() override
    {
        if (m_app) m_app->switchState(GameState_None);
        m_app.reset();
        g_tilesFolder = m_savedTiles;
        g_userFolder = m_savedUser;
        m_sdlPlatform.reset();
        m_gpu.reset();
        m_window.reset();
    }

    void frame(float dt = 0.05f)
    {
        m_clock.advanceSeconds(dt);
        m_app->synchronizedUpdate(dt);
        if (GameState* state = m_app->m_states[std::size_t(m_app->getCurrentStateIndex())].get()) state->preRender(dt);
        m_app->render(dt);
    }
    // The frame in the back buffer, written to a picture when VORLIX_SHOTS names a folder.
    std::vector<std::uint8_t> drawn(const std::string& name)
    {
        const rend::GLTexture* back = m_sdlPlatform->renderer()->getDevice()->getBackBuffer();
        std::vector<std::uint8_t> pixels;
        back->readBack(0, 0, pixels);
        if (const char* shots = std::getenv("VORLIX_SHOTS")) {
            fs::create_directories(shots);
            tilebuilder::saveTextureImage(*back, std::string(shots) + "/" + name + ".png", -1, -1);
        }
        return pixels;
    }
    int width() const { return int(m_state->camera().width); }
    int height() const { return int(m_state->camera().height); }
    int brightness(const std::vector<std::uint8_t>& rgba, int x, int y) const
    {
        const std::size_t i = (std::size_t(y) * std::size_t(width()) + std::size_t(x)) * 4;
        return rgba[i] + rgba[i + 1] + rgba[i + 2];
    }
    void moveMouse(int x, int y)
    {
        MouseMoveEvent move{0, 0, x, y, 0};
        m_state->onMouseMove(&move);
    }
    void leftButton(bool down)
    {
        MouseButtonEvent button{down ? 0u : 1u, 0, 0};
        down ? m_state->onMousePress(&button) : m_state->onMouseRelease(&button);
    }
    void key(std::uint32_t code, bool down)
    {
        KeyEvent event{down ? 0u : 1u, code, 0};
        down ? m_state->onKeyPress(&event) : m_state->onKeyRelease(&event);
    }
    tilebuilder::TileEditor& editor() { return *m_state->editor(); }
    void newTile(int cells)
    {
        tilebuilder::TileDescription description;
        description.width = description.height = cells;
        editor().newTile(description);
        frame();
    }

    apptest::FakeClock m_clock;
    testsupport::RecordingConsole m_console;
    testsupport::TempFolder m_user;
    DirectoryManager m_directories;
    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<platform::gpu::GpuContext> m_gpu;
    std::unique_ptr<SdlAppPlatform> m_sdlPlatform;
    std::unique_ptr<Vorlix> m_app;
    TileEditorState* m_state = nullptr;
    std::string m_savedTiles, m_savedUser;
};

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

}  // namespace
