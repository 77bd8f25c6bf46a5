#pragma once
// The one application object: start-up order, the state table, the frame loop and shutdown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/Application/AppPlatform.h"
#include "game/Application/GameInfo.h"
#include "game/Application/RenderSettings.h"
#include "game/Settings/GameSettings.h"
#include "game/Application/StartupOptions.h"
#include "VorlixCommon/Framework/Barrier.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/World/World.h"
#include "game/Input/InputManager.h"
#include "game/States/GameState.h"

class AudioManager;
class ContentManager;
class DirectoryManager;
class PopUpManager;
class RenderStateManager;
class ResourceManager;
class WorkshopManager;
class DisplayOptions;
class KeyBindings;
namespace platform::crash {
class CrashReporter;
}
class LoadState;
namespace UTILS {
class Console;
}

class Vorlix : public InputTarget {
public:
    explicit Vorlix(AppPlatform* platform);
    ~Vorlix() override;
    Vorlix(const Vorlix&) = delete;
    Vorlix& operator=(const Vorlix&) = delete;

    // 0 after the main loop ended; 1, 3, 4 or 5 when start-up failed (see fatalErrorBox).
    int run(StartupOptions& options);
    int initialize(StartupOptions& options);
    void shutdown();

    std::shared_ptr<GameState> getCurrentState() const;
    std::int32_t getCurrentStateIndex() const { return m_iCurrentState; }
    bool isResizePending() const { return m_iPendingWidth != m_iWidth || m_iPendingHeight != m_iHeight; }
    // The window's new client size; ignored unless both halves are non-zero.
    void setPendingClientSize(std::int32_t width, std::int32_t height);
    void switchState(std::int32_t state);
    void synchronizedUpdate(float dt);

    void mainLoop();
    // One pass of the loop: waits for the frame cap or runs a whole frame. False once the pump
    // of a frame found the loop stopped (quit message, Alt+F4 or a state's quit request).
    bool runLoopIteration();
    void render(float dt);
    void refreshLayout();
    void updateCursorClip();
    void gatherTasks();
    void createStates();
    void startLogger();
    void startResourceManager();
    bool startRenderer();
    bool startGui();
    void applyLanguage();

    void onSteamApiWarning(int severity, const std::string& text);
    void onGameRichPresenceJoinRequested(const JoinRequest& request);

    bool onKeyPress(const KeyEvent* event) override;
    bool onKeyRelease(const KeyEvent* event) override;
    bool onMousePress(const MouseButtonEvent* event) override;
    bool onMouseRelease(const MouseButtonEvent* event) override;
    bool onMouseWheel(const MouseWheelEvent* event) override;
    bool onMouseMove(const MouseMoveEvent* event) override;

    AppPlatform* platform() const { return m_pPlatform; }
    // Null before start-up made it.
    InputManager* inputManager() const { return m_inputManager.get(); }
    // Key presses are held back while an input method composes text.
    bool isImeComposing() const { return m_bImeComposing; }
    // The window lost or regained the input focus: exclusive full screen gives the desktop its
    // mode back while the game is inactive.
    void onFocusChanged(bool focused);
    // The window's close or Alt+F4: true when the current state took it (it asks about unsaved
    // work first); false when the program is to end now.
    bool onCloseRequested();
    LoadState* loadState() const;
    // Replaces the built-in states of the table with the given ones (slot 0 stays empty).
    void setStates(std::vector<std::shared_ptr<GameState>> states) { m_states = std::move(states); }

    std::shared_ptr<DirectoryManager> m_directoryManager;
    std::shared_ptr<UTILS::Console> m_logger;
    std::int32_t m_iPendingWidth = 1280;
    std::int32_t m_iPendingHeight = 720;
    std::int32_t m_iWidth = 1280;
    std::int32_t m_iHeight = 720;
    GameStartupParams m_startupParams;
    std::vector<std::shared_ptr<GameState>> m_states;
    bool m_bRunning = false;
    std::int32_t m_iCurrentState = 0;
    std::shared_ptr<TaskManager> m_taskManager;
    std::shared_ptr<GameSettings> m_gameSettings;
    std::shared_ptr<DisplayOptions> m_displayOptions;
    std::shared_ptr<WorkshopManager> m_workshopManager;
    std::shared_ptr<ContentManager> m_contentManager;
    std::shared_ptr<PopUpManager> m_popUpManager;
    std::shared_ptr<InputManager> m_inputManager;
    std::shared_ptr<InputLogger> m_inputLogger;
    std::shared_ptr<KeyBindings> m_keyBindings;
    RenderSettings m_renderSettings;
    std::shared_ptr<RenderStateManager> m_renderStateManager;
    std::shared_ptr<ResourceManager> m_resourceManager;
    std::shared_ptr<AudioManager> m_audioManager;
    bool m_bImeComposing = false;
    bool m_bUseSteam = true;

private:
    AppPlatform* m_pPlatform;
    std::int64_t m_iLastFrameTime = 0;
    std::string m_currentLanguage;
    std::string m_previousLanguage;
};

extern Vorlix* g_vorlix;
// The "-dev" flag.
extern bool g_bDevMode;
// The crash reporter; null with a debugger attached.
extern platform::crash::CrashReporter* g_crashReporter;
// The clamped time of the current frame, seconds.
extern double g_frameDeltaTime;
