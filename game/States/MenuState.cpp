/*
 * Owns the main menu, its sub-screens and the scene behind them, and turns the player's choice
 * into start-up parameters plus a requested state. loadStep builds the screens and then the scene;
 * leave destroys both, so each visit builds them again. Sub-screens hang under the main menu's
 * root widget, which is why the main menu is initialised first and why a resize initialises them
 * all anew. m_currentScreen tracks the one open sub-screen, and save operations look names up in
 * m_savedGames, filled by the last folder scan. Much of the code also runs without MyGUI, with the
 * screen pointers null.
 */
#include "game/States/MenuState.h"

#include <cstdlib>
#include <filesystem>

#include <MyGUI.h>

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "VorlixCommon/SaveGame/SaveGameTypes.h"
#include "game/Application/Vorlix.h"
#include "game/Gui/FontHeights.h"
#include "game/Gui/GuiManager.h"
#include "game/Menu/CreateTerrainMenu.h"
#include "game/Menu/ExitGameMenu.h"
#include "game/Menu/LoadGameMenu.h"
#include "game/Menu/MainMenu.h"
#include "game/Menu/MenuScene.h"
#include "game/Menu/NewGameMenu.h"
#include "game/Menu/OptionsMenu.h"
#include "game/SaveGame/SaveGameInfoBridge.h"
#include "game/Services/AudioManager.h"
#include "game/Services/GameAudioManager.h"
#include "game/Services/ContentManager.h"
#include "game/Services/PopUpManager.h"
#include "VorlixCommon/renderer/FrameTargets.h"

namespace {
bool guiExists() { return MyGUI::Gui::getInstancePtr() != nullptr; }

// Without a pop-up manager the message is dropped, so callers that need a trace also write to the
// log.
void pushError(const std::string& text)
{
    if (g_vorlixPopUpManager != nullptr) g_vorlixPopUpManager->pushMessage(std::string(ErrorKind::ErrorMessage), text, [] {});
}
}  // namespace

MenuState::MenuState(GameStartupParams* pGameStartupParams) : GameState(pGameStartupParams) {}

// destroyScreens leaves null pointers behind, so running it here after leave does nothing more.
MenuState::~MenuState() { destroyScreens(); }

// The state's own folder wins when it is set; otherwise this is a reference to the global one.
const std::string& MenuState::saveFolder() const { return m_saveFolder.empty() ? g_saveFolder : m_saveFolder; }

void MenuState::preRender(float dt)
{
    if (m_menuScene) m_menuScene->preRender(dt);
    if (MyGUI::PointerManager* pointers = MyGUI::PointerManager::getInstancePtr()) pointers->setVisible(true);
}

void MenuState::synchronizedUpdate(float dt)
{
    if (m_menuScene) m_menuScene->update(dt);
    if (m_optionsMenu) m_optionsMenu->update(dt);
    updateCursor();
}

bool MenuState::onKeyPress(const KeyEvent* event)
{
    // The options menu's controls page is the one listener here; with no options menu the event is
    // reported as not handled.
    return event != nullptr && m_optionsMenu && m_optionsMenu->controlsPage().onKeyEvent(*event);
}

// Presses and releases share one handler, which gets the whole event.
bool MenuState::onKeyRelease(const KeyEvent* event) { return onKeyPress(event); }

bool MenuState::onMousePress(const MouseButtonEvent* event)
{
    return event != nullptr && m_optionsMenu && m_optionsMenu->controlsPage().onMouseButtonEvent(*event);
}

bool MenuState::onMouseRelease(const MouseButtonEvent* event) { return onMousePress(event); }

bool MenuState::onMouseWheel(const MouseWheelEvent* event)
{
    return event != nullptr && m_optionsMenu && m_optionsMenu->controlsPage().onMouseWheelEvent(*event);
}

void MenuState::updateCursor()
{
    MyGUI::PointerManager* pointers = MyGUI::PointerManager::getInstancePtr();
    MyGUI::InputManager* input = MyGUI::InputManager::getInstancePtr();
    // Both managers are missing when MyGUI is not running, and there is no pointer to change then.
    if (pointers == nullptr || input == nullptr) return;
    pointers->setPointer(GuiManager::pointerImageFor(input->getMouseFocusWidget(), input->isCaptureMouse()));
}

Mat4f MenuState::getViewMatrix() { return m_menuScene ? m_menuScene->view() : Mat4f{}; }

Mat4f MenuState::getProjectionMatrix()
{
    // The player's field of view is a play setting: the menu keeps its own 45 degrees.
    std::int32_t width = 16;
    // Stands in as 16:9 when there is no render manager.
    std::int32_t height = 9;
    if (MyGUI::RenderManager* render = MyGUI::RenderManager::getInstancePtr()) {
        width = std::max(1, render->getViewSize().width);
        // A minimised window can report a height of 0; the lower limit of 1 keeps the division
        // below defined. 1920 by 1080 gives an aspect of about 1.78.
        height = std::max(1, render->getViewSize().height);
    }
    const glm::mat4 projection = rend::reversedPerspective(45.0f, static_cast<float>(width) / static_cast<float>(height),
                                                           m_viewParams.nearPlane, m_viewParams.farPlane);
    Mat4f out;
    // A glm::mat4 is 16 floats in a row, column by column, so it can be copied flat.
    std::copy(&projection[0][0], &projection[0][0] + 16, out.m.begin());
    return out;
}

void MenuState::buildScreens()
{
    m_mainMenu = std::make_shared<MainMenu>();
    // The other screens take this menu's root as their parent, so it has to exist before
    // initializeScreens runs.
    m_mainMenu->initialize(nullptr);
    m_mainMenu->setMenuState(this);
    m_loadGameMenu = std::make_shared<LoadGameMenu>();
    m_loadGameMenu->setMenuState(this);
    m_newGameMenu = std::make_shared<NewGameMenu>();
    m_newGameMenu->setMenuState(this);
    m_createTerrainMenu = std::make_shared<CreateTerrainMenu>();
    m_createTerrainMenu->setMenuState(this);
    m_optionsMenu = std::make_shared<OptionsMenu>(
        dynamic_cast<GameAudioManager*>(g_vorlix != nullptr ? g_vorlix->m_audioManager.get() : nullptr));
    m_exitGameMenu = std::make_shared<ExitGameMenu>();
    m_exitGameMenu->setMenuState(this);
    initializeScreens();
    // The screens are built while the loading screen is still up; enter shows the main menu.
    m_mainMenu->setVisible(false);
    m_optionsMenu->displayPage().onDisplayModeClick(nullptr);
}

// Shared by the first build and by resize. The buttons are fetched again each time because a
// rebuilt main menu has new ones.
void MenuState::initializeScreens()
{
    MyGUI::Widget* root = m_mainMenu->root();
    m_loadGameMenu->initialize(root);
    m_loadGameMenu->setMenuButton(m_mainMenu->loadGameButton());
    m_newGameMenu->initialize(root);
    m_newGameMenu->setMenuButton(m_mainMenu->newGameButton());
    m_createTerrainMenu->initialize(root);
    m_createTerrainMenu->setMenuButton(m_mainMenu->createTerrainButton());
    m_optionsMenu->initialize(root);
    m_optionsMenu->setMenuButton(m_mainMenu->optionsButton());
    m_exitGameMenu->initialize(root);
    m_exitGameMenu->setMenuButton(m_mainMenu->exitButton());
    // Comes last so that the widgets of all the screens are already under the root.
    applyFontNames(root, m_mainMenu->guiScale());
}

void MenuState::destroyScreens()
{
    // Drops the extra reference first, so that the resets below can release the open screen.
    m_currentScreen.reset();
    // The widgets can be destroyed only while MyGUI still exists; the screen objects are released
    // either way.
    if (m_mainMenu && guiExists()) m_mainMenu->destroy();
    m_exitGameMenu.reset();
    m_optionsMenu.reset();
    m_newGameMenu.reset();
    m_createTerrainMenu.reset();
    m_loadGameMenu.reset();
    m_mainMenu.reset();
}

LoadStepResult MenuState::loadStep()
{
    // Without MyGUI this step is skipped and loading begins with the scene.
    if (guiExists() && !m_mainMenu) {
        buildScreens();
        return LoadStepResult::inProgress(0.2f);
    }
    if (!m_menuScene) {
        // The pointer is set before the load is tried, so a scene that fails is not tried again:
        // the next call finds it and returns done.
        m_menuScene = std::make_shared<MenuScene>();
        try {
            m_menuScene->load(m_menuScenePath);
        } catch (const VorlixException& error) {
            // The menu goes on over its plain background; the player is told why.
            LOG_ERROR("The menu scene could not be loaded: ", error.what());
            pushError(error.what());
        }
        return LoadStepResult::inProgress(0.8f);
    }
    return LoadStepResult::done();
}

void MenuState::enter()
{
    if (m_mainMenu) m_mainMenu->setVisible(true);
}

void MenuState::leave()
{
    // A request left standing would be read again at the next visit to the menu.
    m_requestedState = GameState_None;
    m_currentScreen.reset();
    if (m_menuScene) m_menuScene->unload();
    m_menuScene.reset();
    destroyScreens();
    if (g_vorlix != nullptr && g_vorlix->m_audioManager) g_vorlix->m_audioManager->stopSoundsOnNextUpdate();
}

void MenuState::resize(std::int32_t /*width*/, std::int32_t /*height*/)
{
    if (!guiExists() || !m_mainMenu) return;
    // Has to be read before destroy takes the root away. A missing root counts as hidden.
    const bool visible = m_mainMenu->root() != nullptr && m_mainMenu->root()->getVisible();
    m_mainMenu->destroy();
    m_mainMenu->initialize(nullptr);
    initializeScreens();
    m_mainMenu->setVisible(visible);
    // The create terrain screen always comes back hidden; the others keep their flags.
}

// Opens the target, closes it when it is already open, or swaps it for the open screen. A screen
// may refuse to hide, so isVisible is read back after setVisible(false). If the options stay open
// when New Game is clicked, they remain the current screen and the new game screen does not
// appear.
void MenuState::toggleScreen(const std::shared_ptr<MenuScreen>& target)
{
    if (!target) return;
    if (m_currentScreen) {
        m_currentScreen->setVisible(false);
        if (m_currentScreen == target) {
            // A screen that refused to close stays current, so the next click asks it again.
            if (!m_currentScreen->isVisible()) m_currentScreen.reset();
            return;
        }
        // The open screen refused to close: the target does not open.
        if (m_currentScreen->isVisible()) return;
    }
    m_currentScreen = target;
    // The folder is scanned before the screen is shown, so it opens on the saves that are there
    // now.
    if (target == m_loadGameMenu) refreshSavedGames();
    target->setVisible(true);
}

void MenuState::toggleLoadGameMenu() { toggleScreen(m_loadGameMenu); }
void MenuState::toggleNewGameMenu() { toggleScreen(m_newGameMenu); }
void MenuState::toggleCreateTerrainMenu() { toggleScreen(m_createTerrainMenu); }
void MenuState::toggleExitGameMenu() { toggleScreen(m_exitGameMenu); }

void MenuState::toggleOptionsMenu() { toggleScreen(m_optionsMenu); }

void MenuState::refreshSavedGames() { m_savedGames = scanSavedGames(saveFolder()); }

// The pointer leads into m_savedGames and is invalid after refreshSavedGames replaces the list. An
// unknown name gives null, and among equal names the first entry wins.
const SavedGameEntry* MenuState::findSave(const std::string& name) const
{
    for (const SavedGameEntry& entry : m_savedGames)
        if (entry.name == name) return &entry;
    return nullptr;
}

void MenuState::loadSavedGame(const std::string& name)
{
    const SavedGameEntry* entry = findSave(name);
    if (entry == nullptr) return;
    GameInfo info = fetchSaveGameInfo(entry->path);
    // Tested before the game mode, so a newer save is named as newer even if its mode could not be
    // read. A save of exactly the current version passes.
    if (info.m_iSaveVersion > SaveGameVersion) {
        LOG_ERROR("Refusing '", entry->path, "': save version ", info.m_iSaveVersion, " is newer than ", SaveGameVersion);
        pushError("The save '" + name + "' was made by a newer version of the game and cannot be loaded.\nIt was left as it is.");
        return;
    }
    if (info.m_eGameMode == EGameMode::Error) {
        pushError("The save '" + name + "' could not be read. It may be damaged.\nIt was left as it is.");
        return;
    }
    if (static_cast<std::int32_t>(info.m_eGameMode) == 3) {
        if (g_vorlixPopUpManager != nullptr)
            g_vorlixPopUpManager->pushMessage("Sorry!", "Terrain builder saves from previous versions \nof the test no longer works...",
                                              [] {});
        // Asks for the menu itself instead of the play state; the start-up parameters have not
        // been touched.
        m_requestedState = GameState_MenuState;
        return;
    }
    // The running program's setting replaces whatever was read from the save.
    info.m_bDevMode = g_bDevMode;
    // A listen server with host id 0 means this player hosts; joinGame sets the opposite pair.
    m_pGameStartupParams->m_bListenServer = true;
    m_pGameStartupParams->m_hostSteamId = 0;
    m_pGameStartupParams->m_bNewGame = false;
    m_pGameStartupParams->m_connectAddress.clear();
    m_pGameStartupParams->m_gameInfo = info;
    logInfo("Hosting ", info.m_savePath);
    m_requestedState = GameState_PlayState;
}

void MenuState::deleteSavedGame(const std::string& name)
{
    const SavedGameEntry* entry = findSave(name);
    VORLIX_ASSERT(entry != nullptr);
    if (entry != nullptr) {
        std::error_code error;
        // The error_code overload reports a failure instead of throwing, so a locked file ends up
        // in the log.
        std::filesystem::remove(entry->path, error);
        if (error) LOG_ERROR("Could not delete '", entry->path, "': ", error.message());
        else logInfo("Deleted the save '", entry->path, "'");
    }
    // Also runs after a failed delete, so the list follows the folder. The entry pointer must not
    // be used after this.
    refreshSavedGames();
}

GameInfo MenuState::getSaveGameInfo(const std::string& name)
{
    const SavedGameEntry* entry = findSave(name);
    // Reads the file again on every call. An unknown name gives a default GameInfo.
    return entry != nullptr ? fetchSaveGameInfo(entry->path) : GameInfo{};
}

bool MenuState::setSaveGameInfo(const std::string& name, const GameInfo& info)
{
    const SavedGameEntry* entry = findSave(name);
    if (entry == nullptr) return false;
    // The writer refuses newer and damaged files itself and lets no exception out.
    DatabaseManager database;
    return database.saveGameInfo(entry->path, toSaveGameInfo(info));
}

ContentManager* MenuState::contentManager() const
{
    // A manager set on this state comes before the application's; the result is null when neither
    // exists.
    if (m_pContentManager != nullptr) return m_pContentManager;
    return g_vorlix != nullptr ? g_vorlix->m_contentManager.get() : nullptr;
}

// Checks the name and the content, creates the save file and then fills the start-up parameters.
// Each refusal returns false with a pop-up, before the parameters or the requested state change.
bool MenuState::startNewGame(const std::string& saveFileName, std::int32_t gameMode, const std::string& worldPath,
                             const std::vector<ContentId>& mods)
{
    const std::string folder = saveFolder();
    if (saveFileNameTaken(folder, saveFileName)) {
        pushError("A save with that name already exists!");
        return false;
    }
    std::vector<ContentId> content = mods;
    ContentManager* installed = contentManager();
    ContentManager::ItemInfo item;
    // The world's dependencies are copied into the list here, because the loop below overwrites
    // item.
    if (installed != nullptr && !worldPath.empty() && installed->contentInfoOfPath(worldPath, item))
        content.insert(content.end(), item.dependencies.begin(), item.dependencies.end());
    for (const ContentId& id : content) {
        if (installed != nullptr && installed->contentInfo(id, item)) {
            // Workshop items pass silently. Unpublished ones only bring a warning, and the game
            // still starts.
            if (item.workshopItem || g_vorlixPopUpManager == nullptr) continue;
            const char* type = item.kind == 2 ? "Blocks and Parts" : item.kind == 3 ? "Tile" : "";
            g_vorlixPopUpManager->pushMessage("WARNING", std::string(type) + ": " + item.name + " is unpublished." +
                                                             "\nFriends will not be able to join", [] {});
        } else if (id.fileId == 0) {
            // Checked before the file is made, so a refused game leaves no empty save behind.
            pushError("A piece of content used by this world no longer exists!");
            return false;
        }
    }
    const std::string path = folder + "/" + saveFileName;
    std::string reason;
    // The file has to exist before play is requested, so a folder that cannot be written to is
    // reported here in the menu.
    if (!createSaveFileExclusively(path, reason)) {
        LOG_ERROR("Could not create the save file '", path, "': ", reason);
        pushError("The save file could not be created:\n" + reason);
        return false;
    }
    GameInfo info;
    info.m_eGameMode = static_cast<EGameMode>(gameMode);
    // The standard promises at least 15 random bits from rand, so two draws are joined: a = 2 and
    // b = 5 give 65541. The largest result is 1,073,741,823, which fits a signed 32-bit integer.
    const int a = std::rand() & 0x7FFF;
    const int b = std::rand() & 0x7FFF;
    info.m_iSeed = a * 32768 + b;
    info.m_savePath = path;
    info.m_vecContent = content;
    // A custom world's terrain script reads its tiles from the world file.
    info.m_secondText = worldPath;
    if (!worldPath.empty()) logInfo("World file ", worldPath);
    info.m_bDevMode = g_bDevMode;
    m_pGameStartupParams->m_bListenServer = true;
    m_pGameStartupParams->m_hostSteamId = 0;
    m_pGameStartupParams->m_bNewGame = true;
    m_pGameStartupParams->m_connectAddress.clear();
    m_pGameStartupParams->m_gameInfo = info;
    logInfo("Hosting ", path);
    m_requestedState = GameState_PlayState;
    return true;
}

void MenuState::joinGame(std::uint64_t hostId, const std::string& passphrase)
{
    logInfo("Joining the game of ", hostId);
    m_pGameStartupParams->m_bListenServer = false;
    m_pGameStartupParams->m_hostSteamId = hostId;
    m_pGameStartupParams->m_passphrase = passphrase;
    m_pGameStartupParams->m_bNewGame = false;
    // Clears what an earlier hosted game left behind; a joining player has no save of their own
    // here.
    m_pGameStartupParams->m_gameInfo = GameInfo{};
    m_requestedState = GameState_PlayState;
}
