#pragma once
// The world builder while its subsystem is not built.
// It loads at once and, while current, only keeps its request and quit flags. Only the
// subsystem factory names these classes.
#include <string>

#include "game/States/GameState.h"

class StandInMapEditorState : public GameState {
public:
    explicit StandInMapEditorState(GameStartupParams* pGameStartupParams) : GameState(pGameStartupParams) {}
    void preRender(float dt) override {}
    Vec3f getClearColour() override { return {30.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f}; }
    LoadStepResult loadStep() override { return LoadStepResult::done(); }
    void leave() override { m_requestedState = GameState_None; }
    EGameState getGameStateType() const override { return GameState_MapEditorState; }
    EGameState getRequestedState() const override { return m_requestedState; }

private:
    EGameState m_requestedState = GameState_None;
};
