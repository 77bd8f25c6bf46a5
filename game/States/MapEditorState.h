#pragma once
// Game state 5: the world builder. It loads its working objects one step a frame (transform
// manager, build visualisation, editor world, the workshop items the tiles need, the world's
// terrain, the editing tools), runs the editor world's camera and feeds the tools the input.
#include <cstdint>
#include <memory>

#include "game/States/GameState.h"

class ContentManager;
class TransformManager;
class UserGeneratedContentManager;
class Visualization;
class WorkshopManager;

namespace worldbuilder {
class EditorWorld;
class MapEditorGui;
class WorldEditTools;
}  // namespace worldbuilder

class MapEditorState : public GameState {
public:
    // The services the world builder uses; null members are taken from the application's.
    struct Services {
        UserGeneratedContentManager* registry = nullptr;
        WorkshopManager* workshop = nullptr;
        ContentManager* content = nullptr;
    };

    explicit MapEditorState(GameStartupParams* params);
    MapEditorState(GameStartupParams* params, Services services);
    ~MapEditorState() override;

    bool onKeyPress(const KeyEvent* event) override;
    bool onKeyRelease(const KeyEvent* event) override;
    bool onMouseWheel(const MouseWheelEvent* event) override;

    void preRender(float dt) override;
    void synchronizedUpdate(float dt) override;
    void synchronize(float dt) override;
    Mat4f getViewMatrix() override;
    Mat4f getProjectionMatrix() override;
    Vec3f getClearColour() override { return {30.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f}; }
    LoadStepResult loadStep() override;
    void enter() override;
    void leave() override;
    void resize(std::int32_t width, std::int32_t height) override;
    EGameState getGameStateType() const override { return GameState_MapEditorState; }
    EGameState getRequestedState() const override { return m_requestedState; }
    // Placements not saved yet: Menu, Load, the window's close and Alt+F4 ask first.
    std::string unsavedWork() const override;

    void setRequestedState(EGameState state) { m_requestedState = state; }
    worldbuilder::EditorWorld* world() const { return m_world.get(); }
    worldbuilder::WorldEditTools* tools() const { return m_tools.get(); }
    worldbuilder::MapEditorGui* gui() const { return m_gui.get(); }

private:
    Services services() const;
    bool onKeyEvent(const KeyEvent* event);

    Services m_services;
    EGameState m_requestedState = GameState_None;
    std::unique_ptr<TransformManager> m_transformManager;
    std::shared_ptr<Visualization> m_visualization;
    std::unique_ptr<worldbuilder::EditorWorld> m_world;
    std::unique_ptr<worldbuilder::WorldEditTools> m_tools;
    // Only where the GUI runs.
    std::unique_ptr<worldbuilder::MapEditorGui> m_gui;
};
