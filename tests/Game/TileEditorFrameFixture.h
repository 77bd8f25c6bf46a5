/*
 * Boots the whole application on a window and GPU context, then steps it from the menu into the
 * tile editor, so a test works against the running game. The input helpers hand events straight to
 * the editor's state, and time passes only in frame(), so a stroke needs frames between press and
 * release. Pictures are read from the back buffer, so they show the last frame rendered. The tile
 * and user folders are process-wide globals, pointed at a temporary folder during a test and put
 * back afterwards.
 */
#pragma once
// The tile editor as game state 4 of the real application on an offscreen window, entered from
// the menu as "Tile builder" does, with a fake clock and a user folder of its own; frames are
// read back from the window's back buffer.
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

namespace fs = std::filesystem;

class TileEditorFrameTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 300;

    void SetUp() override
    {
        // An unset or empty DISPLAY selects SDL's offscreen driver. The final 0 keeps a driver the
        // environment already names.
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        m_window = platform::Window::create({.title = "Vandrel", .clientWidth = kWidth, .clientHeight = kHeight}, &error);
        if (m_window) m_gpu = platform::gpu::createWindowContext(*m_window, {}, &error);
        // A failed window leaves m_gpu null too, so this one check covers both steps.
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
        // The switch takes some frames to arrive. The bound of 20 turns one that never comes into
        // a failed assertion with the log, not a hang.
        for (int i = 0; i < 20 && m_app->getCurrentStateIndex() != GameState_TileEditorState; ++i) frame();
        ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_TileEditorState) << m_console.dump();
        m_state = dynamic_cast<TileEditorState*>(m_app->m_states[GameState_TileEditorState].get());
        ASSERT_NE(m_state, nullptr);
        ASSERT_NE(m_state->editor(), nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp stopped early, so m_app may be null. The
        // application goes before the platform object it points to, and that before the context
        // and window it was built on.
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
        // The index is read again after the update, which may have switched states.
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
    // Cursor positions and pixel offsets both follow the camera's size, not kWidth and kHeight.
    int width() const { return int(m_state->camera().width); }
    int height() const { return int(m_state->camera().height); }
    int brightness(const std::vector<std::uint8_t>& rgba, int x, int y) const
    {
        // Rows are packed at four bytes a pixel: with a width of 480, pixel (2, 1) starts at (480
        // + 2) * 4 = 1928. The sum leaves out alpha and runs from 0 to 765. Coordinates are not
        // range-checked.
        const std::size_t i = (std::size_t(y) * std::size_t(width()) + std::size_t(x)) * 4;
        return rgba[i] + rgba[i + 1] + rgba[i + 2];
    }
    void moveMouse(int x, int y)
    {
        // The leading zeros are the relative movement; a test that turns the camera builds its own
        // event with deltas.
        MouseMoveEvent move{0, 0, x, y, 0};
        m_state->onMouseMove(&move);
    }
    void leftButton(bool down)
    {
        // The event's state is 0 for pressed and 1 for released, the reverse of the bool.
        MouseButtonEvent button{down ? 0u : 1u, 0, 0};
        down ? m_state->onMousePress(&button) : m_state->onMouseRelease(&button);
    }
    void key(std::uint32_t code, bool down)
    {
        // Codes are virtual keys, with letters as capitals. The modifier field stays 0, so Ctrl+S
        // is sent as key 17 held around 'S'.
        KeyEvent event{down ? 0u : 1u, code, 0};
        down ? m_state->onKeyPress(&event) : m_state->onKeyRelease(&event);
    }
    tilebuilder::TileEditor& editor() { return *m_state->editor(); }
    // A full-strength height stroke in the middle of the view: the tile changes.
    void raiseTheMiddle()
    {
        editor().toolSettings().editMode = tilebuilder::TileEditMode::TerrainHeight;
        editor().toolSettings().strength = 100;
        moveMouse(width() / 2, height() / 2);
        leftButton(true);
        // Twenty frames of 0.05 s hold the button for one second of game time.
        for (int i = 0; i < 20; ++i) frame();
        leftButton(false);
        frame();
    }
    void newTile(int cells)
    {
        tilebuilder::TileDescription description;
        description.width = description.height = cells;
        editor().newTile(description);
        // Without this frame drawn() would still return the picture from before the new tile.
        frame();
    }

    apptest::FakeClock m_clock;
    testsupport::RecordingConsole m_console;
    testsupport::TempFolder m_user;
    DirectoryManager m_directories;
    // Declared in order of dependency, so that destruction in reverse order matches TearDown.
    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<platform::gpu::GpuContext> m_gpu;
    std::unique_ptr<SdlAppPlatform> m_sdlPlatform;
    std::unique_ptr<Vorlix> m_app;
    // Borrowed from m_app's state table: null until SetUp has entered the editor, and dangling
    // once m_app is reset.
    TileEditorState* m_state = nullptr;
    std::string m_savedTiles, m_savedUser;
};
