#pragma once
// Game state 4: the tile editor. While current it owns one tile editor, built on the first load
// step and destroyed when the state is left, and feeds it the window's input.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "TileEditorCommon/EditorCamera.h"
#include "game/States/GameState.h"

namespace tilebuilder {
class TileEditor;
class TileEditorInterface;
}  // namespace tilebuilder

class ShapeManager;

class TileEditorState : public GameState, private tilebuilder::CursorSource {
public:
    // Makes the editor's interface; its ways out (Exit, New, Open, Share) go through `guard`,
    // the state's own guard.
    using InterfaceFactory =
        std::function<std::unique_ptr<tilebuilder::TileEditorInterface>(std::function<void(std::function<void()>)> guard)>;

    TileEditorState(GameStartupParams* params, InterfaceFactory makeInterface);
    ~TileEditorState() override;

    bool onKeyPress(const KeyEvent* event) override;
    bool onKeyRelease(const KeyEvent* event) override;
    bool onMousePress(const MouseButtonEvent* event) override;
    bool onMouseRelease(const MouseButtonEvent* event) override;
    bool onMouseWheel(const MouseWheelEvent* event) override;
    bool onMouseMove(const MouseMoveEvent* event) override;

    void preRender(float dt) override;
    void synchronizedUpdate(float dt) override;
    Mat4f getViewMatrix() override;
    Mat4f getProjectionMatrix() override;
    Vec3f getClearColour() override { return {145.0f / 255.0f, 247.0f / 255.0f, 1.0f}; }
    LoadStepResult loadStep() override;
    void leave() override;
    void resize(std::int32_t width, std::int32_t height) override;
    EGameState getGameStateType() const override { return GameState_TileEditorState; }
    EGameState getRequestedState() const override { return m_requestedState; }
    // Unsaved changes to the tile: the close and Alt+F4 ask first, as Exit does.
    std::string unsavedWork() const override;

    tilebuilder::TileEditor* editor() const { return m_editor.get(); }
    tilebuilder::EditorCamera& camera() { return m_camera; }
    // The field of view for the "FOV" setting: 45 + 5 per step, 45 to 90 degrees.
    static float fieldOfView(std::int32_t fovSetting);

private:
    bool getCursor(int& x, int& y) override;
    void warpCursor(int x, int y) override;
    // Down now, or pressed since the last query of that key.
    bool asyncKeyDown(std::uint32_t key);
    void setAsyncKey(std::uint32_t key, bool down);
    // The assets of the terrain asset mods the player has join the library, each tagged with
    // its mod so that a saved tile names the mods it needs.
    void addModAssets();

    InterfaceFactory m_makeInterface;
    bool m_bEditorCreated = false;
    tilebuilder::EditorCamera m_camera;
    // The shape database blueprints are read and drawn with, while no session brings one.
    std::unique_ptr<ShapeManager> m_shapes;
    std::unique_ptr<tilebuilder::TileEditor> m_editor;
    EGameState m_requestedState = GameState_None;
    std::array<bool, 256> m_keyDown{};
    std::array<bool, 256> m_keyPressed{};
    std::array<bool, 256> m_commandKey{};
    bool m_bCursorKnown = false;
    int m_cursorX = 0, m_cursorY = 0;
    std::int32_t m_width = 1280, m_height = 720;
};
