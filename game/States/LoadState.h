#pragma once
// The state every switch passes through: shows the loading screen and drives the target's load
// step once per frame until it is done, falling back to the state that was left on failure.
#include <memory>
#include <string>

#include "game/Gui/GuiLoadingScreen.h"
#include "game/States/GameState.h"

class AudioManager;

// Times one load with the application clock and logs "<name> - <ms>" on the profile channel.
class LoadTimer {
public:
    void start(const std::string& name);
    void finish();

private:
    std::int64_t m_iStart = 0;
    std::int64_t m_iCurrent = 0;
    std::string m_name;
};

class LoadState : public GameState {
public:
    explicit LoadState(GameStartupParams* pGameStartupParams) : GameState(pGameStartupParams) {}

    void setTarget(bool firstLoad, std::shared_ptr<GameState> target, std::shared_ptr<GameState> previous);
    // Where a load goes when both the target and the state it came from failed (the menu).
    void setFallbackState(std::weak_ptr<GameState> fallback) { m_fallbackState = std::move(fallback); }
    void setAudioManager(AudioManager* audioManager) { m_pAudioManager = audioManager; }

    void initialize() override;
    void preRender(float dt) override;
    void synchronizedUpdate(float dt) override;
    Vec3f getClearColour() override;
    LoadStepResult loadStep() override;
    void enter() override;
    void leave() override;
    void resize(std::int32_t width, std::int32_t height) override;
    EGameState getGameStateType() const override { return GameState_LoadState; }
    EGameState getRequestedState() const override { return m_requestedState; }

    const GuiLoadingScreen& loadingScreen() const { return m_loadingScreen; }
    const std::shared_ptr<GameState>& loadedState() const { return m_loadedState; }

private:
    EGameState m_requestedState = GameState_None;
    bool m_bFirstLoad = false;
    std::shared_ptr<GameState> m_loadedState;
    std::shared_ptr<GameState> m_previousState;
    std::weak_ptr<GameState> m_fallbackState;
    GuiLoadingScreen m_loadingScreen;
    LoadTimer m_loadTimer;
    AudioManager* m_pAudioManager = nullptr;
};
