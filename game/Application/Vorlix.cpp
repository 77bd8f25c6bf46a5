#include "game/Application/Vorlix.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <list>
#include <sstream>

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Resources/FontLoader.h"
#include "VorlixCommon/renderer/FullscreenPass.h"
#include "game/Application/AppClock.h"
#include "game/Application/FatalError.h"
#include "game/Application/FramePacing.h"
#include "game/Application/SubsystemFactory.h"
#include "game/SaveGame/SaveGameInfoBridge.h"
#include "game/Gui/GuiInput.h"
#include "game/Gui/GuiSystem.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Session/GameInstance.h"
#include "game/States/LoadState.h"
#include "game/States/PlayState.h"
#include "game/Input/KeyBindings.h"
#include "game/Settings/DisplayOptions.h"
#include "game/States/MenuState.h"
#include "game/Services/AudioManager.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "game/Services/ContentManager.h"
#include "game/Services/PopUpManager.h"
#include "game/Services/RenderStateManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "game/Services/WorkshopManager.h"
#include "platform/crash/CrashReporter.h"

Vorlix* g_vorlix = nullptr;
bool g_bDevMode = false;
double g_frameDeltaTime = 0.0;
platform::crash::CrashReporter* g_crashReporter = nullptr;

namespace {
constexpr std::uint32_t kConsoleMask = 0;
constexpr std::uint32_t kFileMask = 0xFFFFEFE1;
constexpr std::uint32_t kListenerMask = 0x80001800;
constexpr std::uint32_t kVirtualKeyF4 = 0x73;

void releaseServices(Vorlix& app)
{
    // The one release order, for shutdown and the destructor alike: start-up walked back, except
    // that the states go first (their screens and scenes leave the audio, the GUI, the content
    // manager's listeners and the renderer's lists as they go) and the pop-ups go before the
    // content services. The GUI goes while the renderer and the GL context still live, and before
    // the settings and folders it reads. A service already gone is skipped.
    app.m_states.clear();
    app.m_audioManager.reset();
    app.m_popUpManager.reset();
    app.m_workshopManager.reset();
    if (app.m_contentManager) app.m_contentManager->cleanup();
    app.m_contentManager.reset();
    if (app.m_resourceManager) app.m_resourceManager->cleanup();
    destroyApplicationGui();
    app.m_keyBindings.reset();
    app.m_inputManager.reset();
    app.m_inputLogger.reset();
    app.m_renderStateManager.reset();
    // The frame renderer's fullscreen passes build one shared quad on first use; the GL device
    // would keep it until the window goes, after the allocation report.
    rend::releaseFullscreenQuad();
    app.m_resourceManager.reset();
    app.m_taskManager.reset();
    app.m_displayOptions.reset();
    app.m_gameSettings.reset();
    app.m_logger.reset();
    app.m_directoryManager.reset();
}
}  // namespace

Vorlix::Vorlix(AppPlatform* platform) : m_pPlatform(platform) {}

Vorlix::~Vorlix()
{
    // After shutdown nothing is left to release; without it (a start-up that threw, a test) the
    // services go in the same order as there, before the report counts what is left.
    releaseServices(*this);
    // Counted allocations never released show up here, on stderr.
    std::fprintf(stderr, "Total allocations made : %d \nCurrent Allocations left : %d \n", g_allocationsMade.load(),
                 g_allocationsLive.load());
}

int Vorlix::run(StartupOptions& options)
{
    DirectoryManager::Environment environment;
    // With the store platform the user folder is "User_<id>", without it "DefaultUser".
    if (m_pPlatform != nullptr && m_pPlatform->hasStoreFriends()) environment.platformUserId = m_pPlatform->getLocalUserId();
    m_directoryManager = std::make_shared<DirectoryManager>(environment);
    g_simulationThreadHash = 0;

    if (int code = DirectoryManager::openLogFile("game"); code != 0) return code;
    startLogger();
    logOperatingSystem();

    m_bUseSteam = options.m_bUseSteam != 0;
    m_startupParams.m_bListenServer = false;
    m_startupParams.m_bNewGame = false;
    m_startupParams.m_hostSteamId = 0;
    m_startupParams.m_passphrase.clear();
    m_startupParams.m_connectAddress = options.m_connectAddress;
    m_startupParams.m_port = options.m_port;
    m_startupParams.m_gameInfo.m_bDevMode = options.m_bDevMode != 0;
    g_bDevMode = options.m_bDevMode != 0;

    // The command line is the local user's own choice, so its join options are honoured as given.
    std::uint64_t connectId = 0;
    std::uint64_t friendId = 0;
    if (parseJoinCommandLine(options.m_commandLine, connectId, friendId)) {
        m_startupParams.m_hostSteamId = connectId;
        if (m_pPlatform != nullptr && m_pPlatform->hasStoreFriends()) {
            m_startupParams.m_passphrase = m_pPlatform->getFriendRichPresence(friendId, "passphrase");
        }
    }

    if (int code = m_directoryManager->initialize(); code != 0) return code;
    if (int code = initialize(options); code != 0) return code;
    configureTaskScheduler(*m_taskManager);

    auto* load = loadState();
    std::shared_ptr<GameState> play = m_states[GameState_PlayState];
    std::shared_ptr<GameState> menu = m_states[GameState_MenuState];
    GameStartupParams& params = m_startupParams;
    auto chooseByMode = [&] {
        if (params.m_gameInfo.m_eGameMode == EGameMode::Error) {
            load->setTarget(true, menu, menu);
        } else {
            load->setTarget(false, play, menu);
        }
    };
    // Both transports host and join alike: "-open" hosts (a new world for "RANDOM"), the
    // transport's join option joins. Without a menu there is no other way into a game.
    if (m_bUseSteam && params.m_hostSteamId != 0) {
        logInfo("Joining user ", params.m_hostSteamId, " from the command line");
        load->setTarget(false, play, menu);
    } else if (!options.m_openPath.empty()) {
        params.m_bListenServer = true;
        params.m_hostSteamId = 0;
        // The game is hosted, not joined.
        params.m_connectAddress.clear();
        if (options.m_openPath == "RANDOM") {
            params.m_gameInfo.m_eGameMode = EGameMode::Creative;
            params.m_gameInfo.m_savePath = g_saveFolder + "/" + Uuid::generateRandom().toString() + ".db";
            params.m_bNewGame = true;
        } else {
            bool devMode = params.m_gameInfo.m_bDevMode;
            // An unreadable file gives the mode EGameMode::Error, which sends the start to the menu.
            params.m_gameInfo = fetchSaveGameInfo(options.m_openPath);
            params.m_gameInfo.m_bDevMode = devMode;
        }
        if (params.m_gameInfo.m_eGameMode != EGameMode::Error) {
            if (m_bUseSteam)
                logInfo("Hosting ", params.m_gameInfo.m_savePath);
            else
                logInfo("Hosting ", params.m_gameInfo.m_savePath, " over direct UDP on port ", params.m_port);
        }
        chooseByMode();
    } else if (!m_bUseSteam && !params.m_connectAddress.empty()) {
        logInfo("Joining ", params.m_connectAddress, " port ", params.m_port, " from the command line");
        load->setTarget(false, play, menu);
    } else {
        load->setTarget(true, menu, menu);
    }

    switchState(GameState_LoadState);

    if (!m_inputManager) {
        showMessageBox("Fatal Error", "Input manager failed to set target - 0x0000FFEE");
        return 1;
    }
    m_inputManager->setTarget(this);
    m_bRunning = true;
    mainLoop();

    switchState(GameState_None);
    detachTaskScheduler();
    return 0;
}

int Vorlix::initialize(StartupOptions& options)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (g_crashReporter != nullptr) {
        if (!g_guiLogFilePath.empty()) g_crashReporter->addAttachment(g_guiLogFilePath);
        if (!g_settingsFilePath.empty()) g_crashReporter->addAttachment(g_settingsFilePath);
        // The newest save goes with every report; reports stay on this machine.
        if (!g_saveFolder.empty()) g_crashReporter->setNewestFileAttachment(g_saveFolder, ".db");
    }

    m_gameSettings = std::make_shared<GameSettings>();
    std::error_code settingsError;
    const bool firstStart = !g_settingsFilePath.empty() && !std::filesystem::exists(g_settingsFilePath, settingsError) && !settingsError;
    m_gameSettings->load();
    // A first start writes its defaults at the next save even when no window chose a display
    // size, so the next start finds every value.
    if (firstStart) m_gameSettings->setChanged(true);
    if (options.m_bWindowed) {
        m_gameSettings->setInt("DisplayMode", 0);
        m_gameSettings->setChanged(true);
    }

    m_displayOptions = std::make_shared<DisplayOptions>();
    if (std::unique_ptr<DisplayBackend> display = m_pPlatform != nullptr ? m_pPlatform->createDisplayBackend() : nullptr) {
        m_displayOptions->initialize(std::move(display));
        // Without a stored size the display options choose one, and a display mode with it;
        // the window asked for on the command line still wins, and is what gets saved.
        if (options.m_bWindowed) m_gameSettings->setInt("DisplayMode", 0);
        m_displayOptions->apply();
    }

    m_taskManager = std::make_shared<TaskManager>();
    startResourceManager();
    if (!startRenderer()) return 5;
    startGui();

    m_inputLogger = std::make_shared<InputLogger>();
    m_inputManager = std::make_shared<InputManager>();
    if (g_vorlixGuiSystem != nullptr) m_inputManager->setGuiSink(makeGuiInputSink());
    m_keyBindings = std::make_shared<KeyBindings>();
    if (!m_keyBindings->load()) {
        m_keyBindings->setDefaults();
        // On a first start the defaults are written at once, so the next start reads a complete
        // file. A file that exists but could not be read is left as it is for the player to mend.
        std::error_code error;
        if (!g_keyBindingsFilePath.empty() && !std::filesystem::exists(g_keyBindingsFilePath, error) && !error) {
            m_keyBindings->save();
        }
    }

    createStates();

    m_popUpManager = makeSubsystem<PopUpManager>();
    m_popUpManager->initialize();
    m_contentManager = makeSubsystem<ContentManager>();
    m_contentManager->start();
    m_workshopManager = makeSubsystem<WorkshopManager>();
    m_workshopManager->start();
    m_workshopManager->startSecondStep();
    m_audioManager = makeSubsystem<AudioManager>();
    m_audioManager->initialize();
    loadState()->setAudioManager(m_audioManager.get());
    if (auto* play = dynamic_cast<PlayState*>(m_states[GameState_PlayState].get())) {
        play->setServices({m_audioManager.get(), m_contentManager.get(), m_workshopManager.get(), m_pPlatform});
    }

    m_states[GameState_LoadState]->initialize();
    m_states[GameState_PlayState]->initialize();
    m_states[GameState_MenuState]->initialize();
    return 0;
}

void Vorlix::startLogger()
{
    m_logger = std::make_shared<UTILS::Console>(kConsoleMask, kFileMask, kListenerMask);
    m_logger->installAssertHook();
    logHighlighted("Initializing Logger");
    if (g_crashReporter != nullptr && !g_logFilePath.empty()) g_crashReporter->addAttachment(g_logFilePath);
}

void Vorlix::startResourceManager()
{
    logWithColour(LogColour::Highlight, "Initializing ResourceManager");
    std::int32_t quality = 0;
    if (m_gameSettings) m_gameSettings->getInt("TextureQuality", quality);
    m_resourceManager = makeResourceManager(quality);
}

bool Vorlix::startRenderer()
{
    m_renderStateManager = makeRenderStateManager(m_pPlatform);
    return m_renderStateManager->init(m_iPendingWidth, m_iPendingHeight);
}

bool Vorlix::startGui()
{
    // The GUI library, its resource locations, widget factories, font cache and the interface
    // language (game/Gui/GuiSystem); the language comes from the store platform when it runs.
    GuiSystem::Services services;
    services.settings = m_gameSettings.get();
    services.directories = m_directoryManager.get();
    DirectoryManager* directories = m_directoryManager.get();
    services.generateFontCache = [directories] {
        FontLoader fonts(directories);
        fonts.updateManualFontResources();
        fonts.generateFontCaches();
    };
    services.loadLanguageFonts = [directories](const std::string& language) { FontLoader(directories).loadFontCache(language); };
    startApplicationGui(std::move(services), m_iPendingWidth, m_iPendingHeight);
    return true;
}

void Vorlix::applyLanguage()
{
    if (g_vorlixGuiSystem != nullptr) g_vorlixGuiSystem->applyLanguage();
}

void Vorlix::createStates()
{
    m_states.assign(6, nullptr);
    m_states[GameState_LoadState] = std::make_shared<LoadState>(&m_startupParams);
    m_states[GameState_PlayState] = std::make_shared<PlayState>(&m_startupParams);
    m_states[GameState_MenuState] = makeMenuState(&m_startupParams);
    m_states[GameState_TileEditorState] = makeTileEditorState(&m_startupParams);
    m_states[GameState_MapEditorState] = makeMapEditorState(&m_startupParams);
    loadState()->setFallbackState(m_states[GameState_MenuState]);
}

LoadState* Vorlix::loadState() const
{
    if (m_states.size() <= GameState_LoadState) return nullptr;
    return dynamic_cast<LoadState*>(m_states[GameState_LoadState].get());
}

void Vorlix::shutdown()
{
    // The states go first, as in releaseServices, and before the settings are saved.
    m_states.clear();
    // Back to the desktop's own display mode.
    if (m_displayOptions && DisplayOptions::getDisplayMode() == 1) m_displayOptions->suspendFullscreen();
    if (m_gameSettings) m_gameSettings->save();
    releaseServices(*this);
    if (!g_tempFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(g_tempFolder, ignored);
    }
}

std::shared_ptr<GameState> Vorlix::getCurrentState() const
{
    if (m_iCurrentState < 0 || static_cast<std::size_t>(m_iCurrentState) >= m_states.size()) return nullptr;
    return m_states[m_iCurrentState];
}

void Vorlix::setPendingClientSize(std::int32_t width, std::int32_t height)
{
    if (width == 0 || height == 0) return;
    m_iPendingWidth = width;
    m_iPendingHeight = height;
}

void Vorlix::switchState(std::int32_t state)
{
    if (std::shared_ptr<GameState> current = getCurrentState()) current->leave();
    m_iCurrentState = state;
    // Answers that come later (a question's Yes) reach the state that runs now.
    g_pCurrentGameState = getCurrentState().get();
    if (m_audioManager) m_audioManager->setCurrentStateId(state);
    if (std::shared_ptr<GameState> next = getCurrentState()) {
        // A quit asked of the state while it did not run is not this visit's.
        next->clearQuitRequest();
        next->enter();
        next->resize(m_iPendingWidth, m_iPendingHeight);
    }
    if (m_gameSettings) m_gameSettings->save();
}

void Vorlix::synchronizedUpdate(float dt)
{
    if (m_resourceManager) m_resourceManager->update();
    std::shared_ptr<GameState> state = getCurrentState();
    if (!state) return;

    std::int32_t requested = state->getRequestedState();
    if (requested > GameState_None && requested <= GameState_MapEditorState) {
        if (m_iCurrentState != GameState_LoadState) {
            if (LoadState* load = loadState()) load->setTarget(false, m_states[requested], state);
            switchState(GameState_LoadState);
        } else {
            switchState(requested);
        }
        state = getCurrentState();
    }
    if (state) state->synchronizedUpdate(dt);

    if (m_contentManager) {
        m_contentManager->dispatchContentAdded();
        m_contentManager->dispatchContentRemoved();
    }
    if (m_workshopManager) m_workshopManager->update();
    if (state && state->isQuitRequested() && m_bRunning) {
        logInfo("Quitting: the ", gameStateName(state->getGameStateType()), " asked to quit");
        m_bRunning = false;
    }
}

void Vorlix::mainLoop()
{
    m_iLastFrameTime = appClockNanoseconds();
    m_currentLanguage.clear();
    if (m_gameSettings) m_gameSettings->getString("Language", m_currentLanguage);
    // The loop ends only after a pump that finds m_bRunning cleared, so a quit requested during
    // a frame still lets that frame finish.
    while (runLoopIteration()) {
    }
}

bool Vorlix::runLoopIteration()
{
    std::int64_t now = appClockNanoseconds();
    double elapsed = static_cast<double>(now - m_iLastFrameTime) * 1e-9;

    std::optional<float> capSetting;
    float capValue = 0.0f;
    if (m_gameSettings && m_gameSettings->getFloat("FrameRateCap", capValue)) capSetting = capValue;
    double minimumFrameTime = 1.0 / frameRateCap(capSetting);
    // A pending quit is not kept waiting for the cap: this frame's pump takes it.
    if (elapsed < minimumFrameTime && (m_pPlatform == nullptr || !m_pPlatform->isQuitPending())) {
        if (m_pPlatform != nullptr) {
            // Sleeping, not yielding in a loop: a yield returns at once on an idle processor, so
            // a capped loop that only yields keeps a whole core busy.
            const double sleep = frameWaitSleepSeconds(minimumFrameTime - elapsed);
            if (sleep > 0.0) {
                m_pPlatform->sleepFor(sleep);
            } else {
                m_pPlatform->yieldThread();
            }
        }
        return true;
    }

    double dt = clampFrameTime(elapsed);
    g_frameDeltaTime = dt;
    m_iLastFrameTime = now;
    float fdt = static_cast<float>(dt);

    m_previousLanguage = m_currentLanguage;
    if (m_gameSettings) m_gameSettings->getString("Language", m_currentLanguage);

    std::shared_ptr<GameState> current = getCurrentState();
    g_pCurrentGameState = current.get();

    if (m_pPlatform != nullptr && !m_pPlatform->pumpMessages(*this) && m_bRunning) {
        logInfo("Quitting: the window was closed or the program was asked to end");
        // A signal asks nobody: what cannot be saved on the way out is at least said.
        if (current) current->onQuitWithoutAsking();
        m_bRunning = false;
    }
    if (!m_bRunning) return false;

    if (m_inputManager) m_inputManager->update();

    if (isResizePending() || m_currentLanguage != m_previousLanguage) {
        if (m_currentLanguage != m_previousLanguage || m_currentLanguage.empty()) applyLanguage();
        refreshLayout();
    }
    updateCursorClip();

    if (m_taskManager) m_taskManager->setDeltaTime(fdt);
    if (m_pPlatform != nullptr) m_pPlatform->runStoreCallbacks(*this);

    synchronizedUpdate(fdt);
    gatherTasks();

    g_simulationThreadHash = 0;
    if (m_taskManager) m_taskManager->schedule();
    current = getCurrentState();
    if (current) {
        current->preRender(fdt);
        if (Task* task = current->getTask(); task != nullptr && m_taskManager) m_taskManager->scheduleTask(task);
    }
    render(fdt);
    if (m_taskManager) m_taskManager->wait();

    if (current) current->synchronize(fdt);
    if (m_audioManager) m_audioManager->update();
    if (m_popUpManager) m_popUpManager->update();
    if (m_pPlatform != nullptr) m_pPlatform->yieldThread();
    return true;
}

void Vorlix::render(float dt)
{
    if (m_gameSettings) {
        m_gameSettings->getInt("FOV", m_renderSettings.FOV);
        m_gameSettings->getInt("ShadowResolution", m_renderSettings.ShadowResolution);
        m_gameSettings->getInt("ShadowQuality", m_renderSettings.ShadowQuality);
        m_gameSettings->getInt("SSAO", m_renderSettings.SSAO);
        m_gameSettings->getBool("VerticalSync", m_renderSettings.VerticalSync);
        m_gameSettings->getBool("FXAA", m_renderSettings.FXAA);
        m_gameSettings->getBool("DOF", m_renderSettings.DOF);
        m_gameSettings->getBool("Bloom", m_renderSettings.Bloom);
        m_gameSettings->getBool("Godrays", m_renderSettings.Godrays);
        m_gameSettings->getBool("DynamicLights", m_renderSettings.DynamicLights);
    }
    if (!m_renderStateManager) return;
    m_renderStateManager->setSettings(m_renderSettings);

    std::int32_t quality = 0;
    if (m_gameSettings && m_resourceManager && m_gameSettings->getInt("TextureQuality", quality) &&
        quality != m_resourceManager->getTextureQuality()) {
        // Reloading the loaded textures belongs to the resource manager.
        m_resourceManager->setTextureQuality(quality);
    }

    std::shared_ptr<GameState> state = getCurrentState();
    m_renderStateManager->clear(state ? state->getClearColour() : Vec3f{0.25f, 0.25f, 0.75f});
    if (state && m_iCurrentState != GameState_LoadState) {
        m_renderStateManager->renderFrame(dt, state->getViewMatrix(), state->getProjectionMatrix(), state->viewParams());
    }
    if (g_vorlixGuiSystem != nullptr) g_vorlixGuiSystem->draw();
    m_renderStateManager->present();
}

void Vorlix::refreshLayout()
{
    if (g_vorlixGameObjectManager != nullptr) g_vorlixGameObjectManager->rebuildNameTags();
    if (m_renderStateManager &&
        (m_renderStateManager->getWidth() != m_iPendingWidth || m_renderStateManager->getHeight() != m_iPendingHeight)) {
        m_renderStateManager->resize(m_iPendingWidth, m_iPendingHeight);
    }
    if (std::shared_ptr<GameState> state = getCurrentState()) state->resize(m_iPendingWidth, m_iPendingHeight);
    m_iWidth = m_iPendingWidth;
    m_iHeight = m_iPendingHeight;
    if (g_vorlixGuiSystem != nullptr) g_vorlixGuiSystem->resize(m_iWidth, m_iHeight);
    // The pop-ups are rebuilt for the new view; a shown one comes back with its answers.
    if (m_popUpManager) m_popUpManager->initialize();
}

void Vorlix::updateCursorClip()
{
    if (m_pPlatform == nullptr) return;
    bool guiWindowOpen = false;
    if (m_iCurrentState == GameState_PlayState) {
        if (auto* play = dynamic_cast<PlayState*>(m_states[GameState_PlayState].get())) guiWindowOpen = play->isGuiWindowOpen();
    }
    m_pPlatform->setCursorClip(m_pPlatform->hasKeyboardFocus() && m_iCurrentState == GameState_PlayState && !guiWindowOpen);
}

void Vorlix::gatherTasks()
{
    if (!m_taskManager) return;
    if (std::shared_ptr<GameState> state = getCurrentState()) {
        std::list<Task*> tasks;
        state->collectTasks(tasks);
        for (Task* task : tasks) {
            if (task != nullptr) m_taskManager->queueTask(task);
        }
    }
    if (m_audioManager) m_taskManager->queueTask(m_audioManager.get());
}

void Vorlix::onSteamApiWarning(int severity, const std::string& text)
{
    if (severity <= 0) {
        logInfo("STEAM: ", text);
        return;
    }
    if (g_vorlixPopUpManager != nullptr && text != "[S_API WARN] Cloud.ClientBeginFileUpload#1(): Duplicated Request\n") {
        g_vorlixPopUpManager->pushMessage(std::string(ErrorKind::ErrorMessage), text, [] {});
    }
    logErrorAt("Vorlix", __LINE__, 0u, "STEAM: ", text);
}

bool Vorlix::onCloseRequested()
{
    std::shared_ptr<GameState> state = getCurrentState();
    return state && state->onCloseRequested();
}

void Vorlix::onFocusChanged(bool focused)
{
    if (!m_displayOptions || DisplayOptions::getDisplayMode() != 1) return;
    if (focused) {
        m_displayOptions->resumeFullscreen();
    } else {
        m_displayOptions->suspendFullscreen();
    }
}

void Vorlix::onGameRichPresenceJoinRequested(const JoinRequest& request)
{
    if (m_iCurrentState != GameState_MenuState) return;
    // A request is only honoured when the local user asked for it, and only for the friend who
    // sent it: a connect text naming some other host or friend is refused.
    if (!request.fromLocalUser) {
        LOG_WARNING("Join request from ", request.senderId, " refused: not requested by the local user");
        return;
    }
    std::uint64_t connectId = 0;
    std::uint64_t friendId = 0;
    if (!parseJoinCommandLine(request.connectText, connectId, friendId)) return;
    // The host itself is checked by the store platform (the sender or the game it publishes).
    if (friendId != request.senderId) {
        LOG_WARNING("Join request from ", request.senderId, " refused: it names another user");
        return;
    }
    std::string passphrase;
    if (m_pPlatform != nullptr) passphrase = m_pPlatform->getFriendRichPresence(friendId, "passphrase");
    if (auto* menu = dynamic_cast<MenuState*>(m_states[GameState_MenuState].get())) menu->joinGame(connectId, passphrase);
}

bool Vorlix::onKeyPress(const KeyEvent* event)
{
    if (event->key == kVirtualKeyF4 && (event->modifiers & InputModifier::Alt) != 0 && m_bRunning && !onCloseRequested()) {
        logInfo("Quitting: Alt+F4");
        m_bRunning = false;
    }
    std::shared_ptr<GameState> state = getCurrentState();
    return state ? state->onKeyPress(event) : false;
}

bool Vorlix::onKeyRelease(const KeyEvent* event)
{
    std::shared_ptr<GameState> state = getCurrentState();
    return state ? state->onKeyRelease(event) : false;
}

bool Vorlix::onMousePress(const MouseButtonEvent* event)
{
    std::shared_ptr<GameState> state = getCurrentState();
    return state ? state->onMousePress(event) : false;
}

bool Vorlix::onMouseRelease(const MouseButtonEvent* event)
{
    std::shared_ptr<GameState> state = getCurrentState();
    return state ? state->onMouseRelease(event) : false;
}

bool Vorlix::onMouseWheel(const MouseWheelEvent* event)
{
    std::shared_ptr<GameState> state = getCurrentState();
    return state ? state->onMouseWheel(event) : false;
}

bool Vorlix::onMouseMove(const MouseMoveEvent* event)
{
    std::shared_ptr<GameState> state = getCurrentState();
    return state ? state->onMouseMove(event) : false;
}
