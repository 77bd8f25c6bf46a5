/*
 * Runs a session's in-game windows: builds them for one 16:9 frame, rebuilds them on a resize and
 * decides whether the GUI or the player has the input. The Windows and Services function tables
 * are filled from the game's globals or handed in by the caller. synchronizedUpdate() works out
 * m_guiActive, which key handling, preRender() and synchronize() then read. An Escape press is
 * only noted at first and acts in synchronize() or before the next key. Script windows are kept in
 * a list of their own, their wrapped widgets carry handles the manager owns, and their callbacks
 * are queued for the next update.
 */
#include "game/Gui/GuiManager.h"

#include <MyGUI.h>

#include <algorithm>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "game/Application/Vorlix.h"
#include "game/Gui/ChatGui.h"
#include "game/Gui/ColorPickerGui.h"
#include "game/Gui/ContainerGui.h"
#include "game/Gui/Creations/CreationScreens.h"
#include "game/Gui/Creations/ExportGui.h"
#include "game/Gui/Creations/ImportGui.h"
#include "game/Gui/GuiPopUpManager.h"
#include "game/Gui/HandbookGui.h"
#include "game/Gui/HornControllerGui.h"
#include "game/Gui/HudGui.h"
#include "game/Gui/LightControllerGui.h"
#include "game/Gui/LogicControllerGui.h"
#include "game/Gui/MotorGui.h"
#include "game/Gui/ParticlePreviewGui.h"
#include "game/Gui/PistonControllerGui.h"
#include "game/Gui/SensorControllerGui.h"
#include "game/Gui/SequenceControllerGui.h"
#include "game/Gui/SpringControllerGui.h"
#include "game/Gui/ThrusterGui.h"
#include "game/Gui/TimerControllerGui.h"
#include "game/Gui/ToneControllerGui.h"
#include "game/Gui/InGameConsole.h"
#include "game/Gui/InGameMainMenu.h"
#include "game/Gui/InventoryGui.h"
#include "game/Gui/ScriptGuiQueue.h"
#include "game/Gui/SteeringGui.h"
#include "game/Gui/ToolTipGui.h"
#include "game/Gui/WelcomeMessageGui.h"
#include "game/Input/KeyBindings.h"
#include "game/Player/MyPlayer.h"
#include "game/Player/PlayerTools.h"
#include "game/Services/PopUpManager.h"
#include "game/Settings/GameSettings.h"
#include "game/States/PlayState.h"

namespace {

constexpr std::uint32_t kGuiKeyEscape = 27;
constexpr std::uint32_t kGuiKeyF = 70;
constexpr std::uint32_t kGuiKeyF10 = 0x79;
constexpr std::uint32_t kGuiModifierCtrl = 2;
constexpr std::uint32_t kGuiMouseButtonRight = 1;
constexpr std::int32_t kGuiHotbarRows = 3;

// Fills the entries whose state belongs to the player or the pause menu; the default constructor
// adds those the manager owns. The lambdas look up their globals at each call, so a player that
// appears or goes away later is covered by the null tests.
GuiManager::Windows guiManagerGameWindows()
{
    GuiManager::Windows windows;
    // The inventory's open state lives with the local player's tools until its window exists.
    windows.inventory.isVisible = [] { return g_vorlixMyPlayer != nullptr && g_vorlixMyPlayer->tools().isInventoryOpen(); };
    // The player offers a toggle and no close, so this may be called only while the inventory is
    // open. The callers here test isVisible() first.
    windows.inventory.close = [] {
        if (g_vorlixMyPlayer != nullptr) g_vorlixMyPlayer->toggleInventory();
    };
    windows.inGameMenu.isVisible = [] {
        return g_vorlixGuiManager != nullptr && g_vorlixGuiManager->getInGameMainMenu() &&
               g_vorlixGuiManager->getInGameMainMenu()->isVisible();
    };
    windows.inGameMenu.open = [] {
        if (g_vorlixGuiManager != nullptr && g_vorlixGuiManager->getInGameMainMenu()) g_vorlixGuiManager->getInGameMainMenu()->toggle();
    };
    // Both entries run the same toggle; which way it goes depends on the menu's state at the call.
    windows.inGameMenu.close = windows.inGameMenu.open;
    windows.interactables.clearMovement = [] {
        if (g_vorlixMyPlayer != nullptr) g_vorlixMyPlayer->clearMovementFlags();
    };
    const SettingsWindowServices settings = gameSettingsWindowServices();
    // These objects stay in the table through cleanUp(), which destroys only their windows, so
    // initialize() can build the windows again.
    windows.interactables.settings = {
        std::make_shared<MotorGui>(settings),          std::make_shared<SequenceControllerGui>(settings),
        std::make_shared<LogicControllerGui>(settings),
        std::make_shared<TimerControllerGui>(settings), std::make_shared<LightControllerGui>(settings),
        std::make_shared<SpringControllerGui>(settings), std::make_shared<ThrusterGui>(settings),
        std::make_shared<PistonControllerGui>(settings), std::make_shared<ParticlePreviewGui>(settings),
        std::make_shared<SensorControllerGui>(settings), std::make_shared<HornControllerGui>(settings),
        std::make_shared<ToneControllerGui>(settings),   std::make_shared<DrumToneControllerGui>(settings),
    };
    return windows;
}

// Without its global, each function falls back to a neutral answer: no action, row 0, no pop-up
// showing, a view of 0 x 0.
GuiManager::Services guiManagerGameServices()
{
    GuiManager::Services services;
    services.keyAction = [](std::uint32_t key, std::uint32_t modifiers) {
        return g_vorlixKeyBindings != nullptr ? g_vorlixKeyBindings->getKeyAction(key, modifiers) : EAction::None;
    };
    services.setPlayerGuiOpen = [](bool open) {
        if (g_vorlixMyPlayer != nullptr) g_vorlixMyPlayer->setGuiOpen(open);
    };
    services.clearPlayerMovement = [] {
        if (g_vorlixMyPlayer != nullptr) g_vorlixMyPlayer->clearMovementFlags();
    };
    services.releasePlayerUse = [] {
        if (g_vorlixMyPlayer != nullptr) g_vorlixMyPlayer->setUseState(ButtonState::Released);
    };
    services.selectHotbarRow = [](std::int32_t row) {
        return g_vorlixMyPlayer != nullptr && g_vorlixMyPlayer->tools().setHotbarIndex(row);
    };
    services.hotbarRow = [] { return g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->tools().hotbarRow() : 0; };
    services.isPopUpShowing = [] { return g_vorlixPopUpManager != nullptr && g_vorlixPopUpManager->isShowing(); };
    services.viewSize = [](std::int32_t& width, std::int32_t& height) {
        width = 0;
        height = 0;
        if (MyGUI::RenderManager* render = MyGUI::RenderManager::getInstancePtr()) {
            const MyGUI::IntSize size = render->getViewSize();
            width = size.width;
            height = size.height;
        }
    };
    services.setPointerVisible = [](bool visible) {
        if (MyGUI::PointerManager* pointers = MyGUI::PointerManager::getInstancePtr()) pointers->setVisible(visible);
    };
    // Read once, while the table is built. The functions around it look up their globals at each
    // call instead.
    services.developerMode = g_bDevMode;
    services.loadConsoleVisible = [] {
        std::int32_t value = 0;
        if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->getInt("DevConsole", value);
        return static_cast<int>(value);
    };
    // Also resolved only once: if no directory manager exists at this moment, the list of layout
    // folders stays empty.
    if (g_vorlixDirectoryManager != nullptr)
        services.scriptLayoutFolders.push_back(g_vorlixDirectoryManager->getAbsolutePath("$GAME_DATA/Gui/Layouts"));
    services.runScriptCallback = [](const std::string& callback, std::int32_t scriptRef) {
        if (g_vorlixLuaManager != nullptr) g_vorlixLuaManager->pushGenericCallback(callback, scriptRef);
    };
    services.hasLocalPlayer = [] { return g_vorlixMyPlayer != nullptr; };
    services.isPlayerSeated = [] { return g_vorlixMyPlayer != nullptr && g_vorlixMyPlayer->isSeated(); };
    services.storeConsoleVisible = [](int visible) {
        if (g_vorlixGameSettings == nullptr) return;
        g_vorlixGameSettings->setInt("DevConsole", visible);
        g_vorlixGameSettings->setChanged(true);
    };
    return services;
}

}  // namespace

// The other constructor runs first, so the window objects exist before a lambda below can be
// called. The chat, welcome, container, handbook and inventory objects are kept by cleanUp() and
// are used without a null test; the creation screens are reset there and need one.
GuiManager::GuiManager() : GuiManager(guiManagerGameWindows(), guiManagerGameServices())
{
    // The game's chat and welcome windows are the manager's own.
    m_windows.chatInput.isVisible = [this] { return m_chat->isOpen(); };
    // The chat only has a toggle here, so without the test a second open would close the input
    // line.
    m_windows.chatInput.open = [this] {
        if (!m_chat->isOpen()) m_chat->toggle();
    };
    m_windows.chatInput.close = [this] {
        if (m_chat->isOpen()) m_chat->toggle();
    };
    m_windows.welcome.isVisible = [this] { return m_welcome->isVisible(); };
    m_windows.welcome.open = [this] { m_welcome->setVisible(true); };
    m_windows.welcome.close = [this] { m_welcome->setVisible(false); };
    m_windows.handbook.isVisible = [this] { return m_handbook->isVisible(); };
    m_windows.handbook.open = [this] { m_handbook->open(); };
    m_windows.handbook.close = [this] { m_handbook->close(); };
    m_windows.inventory.focusSearch = [this] { m_inventoryGui->focusSearch(); };
    m_windows.container.isVisible = [this] { return m_containerGui->isVisible(); };
    m_windows.container.close = [this] { m_containerGui->close(); };
    // Lets initialize() build the creation screens. A manager whose tables were handed in does not
    // set it here.
    m_bOwnCreationScreens = true;
    m_windows.importWindow.isVisible = [this] { return m_creationScreens && m_creationScreens->isReady() && m_creationScreens->importGui().isVisible(); };
    // Neither this entry nor focusSearch tests the pointer, so they may be called only after
    // isVisible() has returned true.
    m_windows.importWindow.close = [this] { m_creationScreens->importGui().open(false, true); };
    m_windows.importWindow.focusSearch = [this] { m_creationScreens->importGui().focusSearchBar(); };
    m_windows.exportWindow.isVisible = [this] { return m_creationScreens && m_creationScreens->isReady() && m_creationScreens->exportGui().isVisible(); };
    m_windows.exportWindow.close = [this] { m_creationScreens->exportGui().open(false); };
    InteractableWindows& parts = m_windows.interactables;
    // A hotbar already in the table is kept.
    if (!parts.seatHotbar) parts.seatHotbar = std::make_shared<SteeringGui>();
    parts.isContainerOpen = [this] { return m_containerGui->isVisible(); };
    parts.closeContainer = [this] { return m_containerGui->close(); };
    parts.openContainer = [this](std::shared_ptr<Container2> chest, const std::string& chestCaption,
                                 const std::string& playerCaption) {
        // Without a local player or a container manager, the player's side is passed as null and
        // the chest is still opened.
        const PlayerBase* player = g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->getPlayer() : nullptr;
        const auto own = player != nullptr && g_vorlixContainerManager != nullptr
                             ? g_vorlixContainerManager->getContainer(player->getInventoryContainerId())
                             : nullptr;
        m_containerGui->open(chest, own, chestCaption, playerCaption);
    };
}

// The script queue reads its folders from m_services because the parameter has been moved from by
// then. Members are initialised in the order of their declaration, so m_services has to stay
// declared before m_scriptGui.
GuiManager::GuiManager(Windows windows, Services services)
    : m_windows(std::move(windows)),
      m_services(std::move(services)),
      m_chat(std::make_unique<ChatGui>()),
      m_welcome(std::make_unique<WelcomeMessageGui>()),
      m_containerGui(std::make_unique<ContainerGui>()),
      m_handbook(std::make_unique<HandbookGui>()),
      m_inventoryGui(std::make_unique<InventoryGui>()),
      m_scriptGui(std::make_unique<ScriptGuiQueue>(*this, m_services.scriptLayoutFolders))
{
}

GuiManager::~GuiManager()
{
    // The map holds plain pointers, so handles that cleanUp() did not reach, or that exist without
    // an initialize(), are deleted here.
    if (m_initialized) cleanUp();
    for (const auto& [handle, widget] : m_luaWidgets) delete handle;
}

void GuiManager::computeFrame(std::int32_t width, std::int32_t height) { m_frame = computeGuiFrame(width, height); }

void GuiManager::initialize()
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The frame has to be known before the first window is built, as they are all laid out in it.
    // Without a render manager the view is 0 x 0, which gives an empty frame at scale 0 until
    // onResize() brings a real size.
    m_services.viewSize(width, height);
    computeFrame(width, height);
    for (const auto& window : m_windows.interactables.settings) window->initialize(m_frame);
    if (m_windows.interactables.seatHotbar) m_windows.interactables.seatHotbar->initialize(m_frame);
    m_hud = std::make_unique<HudGui>();
    m_hud->initialize(m_frame);
    m_colorPicker = ColorPickerGui::createForView();
    m_toolTip = std::make_shared<ToolTipGui>();
    m_toolTip->createWindow(m_frame);
    // The hook captures this manager, so it must be reset before the manager goes; cleanUp() does
    // that first.
    controllerOpenGuiHook = [this](std::shared_ptr<ControllerBase> controller) { return openInteractableGui(controller); };
    m_console = std::make_shared<InGameConsole>(InGameConsole::Services{
        m_services.developerMode, m_services.loadConsoleVisible, m_services.storeConsoleVisible});
    m_console->createWindow(m_frame);
    m_chat->initialize(m_frame);
    m_welcome->initialize(m_frame);
    m_containerGui->createWindow(m_frame);
    m_handbook->initialize(m_frame);
    m_inventoryGui->initialize(m_frame);
    // The search box takes an Escape while it has the key focus; the press still closes the
    // inventory as it does without the focus.
    m_inventoryGui->setSearchEscapeHandler([this] { m_escapePressed = true; });
    m_inGameMainMenu = std::make_shared<InGameMainMenu>(InGameMainMenu::Hooks{
        [] {
            // The cast gives null both for no state and for a state of another kind, so one test
            // guards exitToMenu().
            auto* play = dynamic_cast<PlayState*>(g_pCurrentGameState);
            if (play == nullptr) {
                ::assertFailed("pGameState->getGameStateType() == GameState_PlayState", "InGameMainMenu", __LINE__);
                return;
            }
            play->exitToMenu();
        },
        [] {
            if (g_vorlix == nullptr || g_vorlix->platform() == nullptr || !g_vorlix->platform()->hasStoreFriends()) return false;
            logInfo("Store overlay: Friends");
            return true;
        }});
    m_inGameMainMenu->initialize(m_frame);
    // Needs the manager's own window table and a running MyGUI, and keeps screens that exist
    // already. Otherwise the pointer stays null, which the update, render and resize steps test
    // for.
    if (m_bOwnCreationScreens && !m_creationScreens && MyGUI::Gui::getInstancePtr() != nullptr) m_creationScreens = std::make_unique<CreationScreens>();
    if (m_creationScreens) {
        // The screens' text boxes pass Escape on as the inventory's search does.
        m_creationScreens->setTextBoxEscape([this] { m_escapePressed = true; });
        m_creationScreens->initialize(MyGUI::IntCoord(m_frame.left, m_frame.top, m_frame.width, m_frame.height), m_frame.scale);
    }
    // The chat object outlives the console, which cleanUp() resets, so the command tests the
    // pointer each time it runs.
    registerChatCommand("/console", [this](const std::string& argument) {
        if (m_console) m_console->toggle(argument);
    });
    g_vorlixScriptGui = m_scriptGui.get();
    // Set last: the update, render and input methods return at once until all windows exist.
    m_initialized = true;
}

void GuiManager::cleanUp()
{
    // The hook would otherwise call into a released manager when a part is used after the
    // session's GUI is gone.
    resetControllerGuiHooks();
    // The hotbar and the settings windows stay in the table as objects; only what they show is
    // destroyed.
    if (m_windows.interactables.seatHotbar) m_windows.interactables.seatHotbar->destroyWindow();
    for (const auto& window : m_windows.interactables.settings) window->destroyWindow();
    m_openControllerGui.reset();
    m_hud.reset();
    // Another manager may have published its own queue in the meantime, so the global is cleared
    // only if it is still this one's.
    if (g_vorlixScriptGui == m_scriptGui.get()) g_vorlixScriptGui = nullptr;
    // No Destroy events are fired at the end of the session. While MyGUI runs, only widgets inside
    // script windows are reached, so a handle made for a widget elsewhere is still in the map
    // after this.
    destroyLuaGuis(false);
    if (m_luaWidgets.size() != 0) ::assertFailed("m_luaWidgets.size() == 0", "GuiManager", __LINE__);
    // Callbacks still waiting are dropped without being run.
    m_firedScriptCallbacks.clear();
    if (m_colorPicker) m_colorPicker->destroyLayout();
    m_colorPicker.reset();
    if (m_toolTip) m_toolTip->destroyWindow();
    m_toolTip.reset();
    // The console gives the logger back a listener that does nothing.
    m_console.reset();
    m_chat->destroyWindow();
    m_welcome->destroyWindow();
    m_containerGui->close();
    m_containerGui->destroyWindow();
    m_handbook->destroyWindow();
    m_inventoryGui->destroyWindow();
    m_inGameMainMenu.reset();
    m_creationScreens.reset();
    m_initialized = false;
}

bool GuiManager::colorPickerVisible() const { return m_colorPicker && m_colorPicker->isVisible(); }

void GuiManager::closeColorPicker()
{
    // Hidden, then its close callback, as its own button does.
    if (m_colorPicker) m_colorPicker->onButtonClicked();
}

// The :: selects the free function of the same name; without it the call would look for a match
// among the members.
bool GuiManager::openInteractableGui(const std::shared_ptr<ControllerBase>& controller)
{
    return ::openInteractableGui(m_windows.interactables, controller, m_openControllerGui);
}

// Covers the windows of the table, the colour picker and pop-ups. The controller window and the
// script windows are not included, so the callers add them separately.
bool GuiManager::mainWindowsOpen() const
{
    const Windows& w = m_windows;
    return w.inventory.isVisible() || w.container.isVisible() || w.inGameMenu.isVisible() || w.handbook.isVisible() ||
           w.chatInput.isVisible() || w.welcome.isVisible() || colorPickerVisible() || m_services.isPopUpShowing() ||
           w.importWindow.isVisible() || w.exportWindow.isVisible();
}

// Can only turn m_guiActive off. A window opened by a key is picked up by the next
// synchronizedUpdate().
void GuiManager::refreshAfterKey()
{
    if (!m_guiActive) return;
    bool open = mainWindowsOpen() || (m_openControllerGui && m_openControllerGui->isVisible());
    for (const auto& gui : m_luaGuis) open = open || gui->isVisible();
    if (open) return;
    // The last window closed: the keys after it in this frame are the player's again.
    m_guiActive = false;
    m_services.setPlayerGuiOpen(false);
    m_services.setPointerVisible(false);
}

// The order matters: the main windows are judged first, then script calls and callbacks run, then
// the controller window and the script windows are looked at. Only after that are the player and
// the pointer told the result.
void GuiManager::synchronizedUpdate(float dt)
{
    if (!m_initialized) return;
    const Windows& w = m_windows;
    m_guiActive = mainWindowsOpen();
    // Calls that scripts made since the last frame, and the script methods widgets fired.
    m_scriptGui->apply();
    m_chat->update(dt);
    m_handbook->synchronizedUpdate(dt);
    runFiredScriptCallbacks();
    // The controller window is looked at only while no main window is open. If it turns out to be
    // hidden, its reference is dropped, which lets the key shortcuts that need no controller
    // window work again.
    if (!m_guiActive && m_openControllerGui) {
        if (m_openControllerGui->isVisible())
            m_guiActive = true;
        else
            m_openControllerGui.reset();
    }
    if (!m_guiActive) {
        for (const auto& gui : m_luaGuis)
            if (gui->isVisible()) m_guiActive = true;
    }
    // Sent on each update, not just on a change, so a state that something else altered is put
    // right within a frame.
    m_services.setPlayerGuiOpen(m_guiActive);
    m_services.setPointerVisible(m_guiActive);
    if (w.interactables.seatHotbar) w.interactables.seatHotbar->update();
    // The inventory's quickbar gives way to the seat's hotbar. The hotbar is updated just before,
    // so its visibility is current when it is read here.
    m_inventoryGui->setQuickbarAllowed(!w.interactables.seatHotbar || !w.interactables.seatHotbar->isVisible());
    m_inventoryGui->synchronizedUpdate();
    if (m_console) m_console->update(dt);
    for (const auto& window : w.interactables.settings) window->update();
    if (m_hud) m_hud->synchronizedUpdate(dt);
    if (m_inGameMainMenu) m_inGameMainMenu->update(dt);
    if (m_creationScreens) m_creationScreens->synchronizedUpdate(dt);
}

void GuiManager::preRender(float dt)
{
    if (!m_initialized) return;
    for (const auto& window : m_windows.interactables.settings) window->preRender(dt);
    // The cross-hair and the prompt belong to mouse look: a window holding the pointer (the pause
    // menu, the inventory, a pop-up) hides them from the frame it is drawn in; the chat's input
    // line leaves the view to the player. A seated player has the seat's view instead.
    if (m_hud && m_services.hasLocalPlayer()) {
        const bool pointerHeld = m_guiActive && !m_windows.chatInput.isVisible();
        m_hud->preRender(!pointerHeld && !m_services.isPlayerSeated());
    }
    m_inventoryGui->preRender(dt);
    m_containerGui->preRender(dt);
    if (m_creationScreens) m_creationScreens->preRender(dt);
    updatePointer();
}

// The first match wins. A child named "Track" comes before the button test, so a button that has
// one shows the drag image, while a plain button marked "Dragable" still shows "Point". The drag
// image is "Hand" when hovering and "Grab" while the mouse is captured.
const char* GuiManager::pointerImageFor(const MyGUI::Widget* widget, bool captured)
{
    if (widget == nullptr) return "Point";
    const char* drag = captured ? "Grab" : "Hand";
    for (std::size_t i = 0; i < widget->getChildCount(); ++i)
        if (widget->getChildAt(i)->getName() == "Track") return drag;
    if (widget->isType<MyGUI::Button>() || widget->getUserString("Clickable") == "Yes") return "Point";
    if (widget->getUserString("Dragable") == "Yes") return drag;
    // A wrapper with a single draggable child counts as draggable itself, because the mouse focus
    // can be on the wrapper.
    if (widget->getChildCount() == 1 && widget->getChildAt(0)->getUserString("Dragable") == "Yes") return drag;
    return "Point";
}

void GuiManager::updatePointer()
{
    MyGUI::PointerManager* pointers = MyGUI::PointerManager::getInstancePtr();
    MyGUI::InputManager* input = MyGUI::InputManager::getInstancePtr();
    // A hidden pointer is left alone; its image is chosen in the first preRender() after it is
    // shown.
    if (pointers == nullptr || input == nullptr || !pointers->isVisible()) return;
    pointers->setPointer(pointerImageFor(input->getMouseFocusWidget(), input->isCaptureMouse()));
}

void GuiManager::synchronize()
{
    if (!m_initialized) return;
    // The copy changes only here, so its readers do not see m_guiActive move within an update or
    // when a key closes the last window.
    m_guiActiveShared = m_guiActive;
    // Only the press acts: a held Escape does not walk down the chain frame after frame, and a
    // press released before this frame still counts.
    if (m_escapePressed) handleEscapePress();
    // A flag and not a count: the search box handler and onKeyEvent() may both report the same
    // press, and it still acts once.
    m_escapePressed = false;
    for (const auto& window : m_windows.interactables.settings) window->synchronize();
    m_containerGui->synchronize();
    if (m_hud) m_hud->synchronize();
}

// Takes the first open window in a fixed order. With the inventory and the colour picker both
// open, one press closes the inventory and the next one the picker. Pop-ups, the chat line and the
// welcome window have no branch here, although they count as open windows.
void GuiManager::handleEscapePress()
{
    Windows& w = m_windows;
    // With no window active, the press opens the pause menu.
    if (!m_guiActive) {
        w.inGameMenu.open();
    } else if (w.inGameMenu.isVisible()) {
        w.inGameMenu.close();
    } else if (w.handbook.isVisible()) {
        w.handbook.close();
    } else if (w.inventory.isVisible()) {
        w.inventory.close();
    } else if (colorPickerVisible()) {
        closeColorPicker();
    } else if (w.importWindow.isVisible()) {
        w.importWindow.close();
    } else if (w.exportWindow.isVisible()) {
        w.exportWindow.close();
    } else if (m_openControllerGui) {
        // close() can refuse; the reference is then kept and the window goes on receiving keys.
        if (m_openControllerGui->close()) m_openControllerGui.reset();
        // The same press also closes a script window, but only the first visible one.
        for (const auto& gui : m_luaGuis) {
            if (gui->isVisible()) {
                gui->close();
                break;
            }
        }
    } else if (w.container.isVisible()) {
        w.container.close();
    }
    // The key that closed a window starts no interaction.
    m_services.releasePlayerUse();
}

// Returns true when the GUI has taken the key. m_guiActive still holds the state from before the
// key, so a press that opens the chat from the world returns false and the GUI counts as active
// from the next update on. Opening the pause menu with F10 is the exception and returns true.
bool GuiManager::onKeyEvent(const KeyEvent* event)
{
    if (!m_initialized || event == nullptr) return false;
    // An Escape earlier in this frame acts before the next key is judged: the window it closes
    // no longer takes that key.
    if (m_escapePressed && event->key != kGuiKeyEscape) {
        handleEscapePress();
        m_escapePressed = false;
        refreshAfterKey();
    }
    // The pause menu has the first say. A key it takes goes no further and so does not set
    // m_escapePressed below.
    if (m_inGameMainMenu && m_inGameMainMenu->onKeyEvent(*event)) return true;
    Windows& w = m_windows;
    // State 0 is a press; any other state is handled as not pressed.
    const bool pressed = event->state == 0;
    const EAction action = m_services.keyAction ? m_services.keyAction(event->key, event->modifiers) : EAction::None;

    if (pressed && action == EAction::Use) {
        bool closed = false;
        // One press closes all visible script windows that ask for it. The key is then used up, so
        // it does not also close the container or an import window.
        for (const auto& gui : m_luaGuis) {
            if (gui->closeOnUse() && gui->isVisible()) {
                gui->close();
                closed = true;
            }
        }
        if (closed) return true;
    }

    if (w.container.isVisible() && pressed && action == EAction::Use) w.container.close();

    // An open controller window gets the key first, and the chat, handbook and import shortcuts
    // apply only without one. A key it does not take falls through to the Escape, search and
    // inventory handling below.
    if (m_openControllerGui) {
        if (m_openControllerGui->onKeyEvent(*event)) {
            // The key may have closed the window, and then the reference goes at once instead of
            // at the next update.
            if (!m_openControllerGui->isVisible()) m_openControllerGui.reset();
            return true;
        }
    } else if (pressed) {
        if (action == EAction::Chat) {
            w.chatInput.open();
        } else if (action == EAction::Handbook) {
            // Opening requires an inactive GUI, so the handbook does not come up over another
            // window.
            if (!m_guiActive)
                w.handbook.open();
            else
                w.handbook.close();
        } else if (action == EAction::Use) {
            if (w.importWindow.isVisible())
                w.importWindow.close();
            else if (w.exportWindow.isVisible())
                w.exportWindow.close();
        }
    }

    if (event->key == kGuiKeyEscape) {
        // A held key may send further presses. They find m_escapeDown set and are ignored until a
        // release clears it.
        if (pressed && !m_escapeDown) m_escapePressed = true;
        m_escapeDown = pressed;
    }
    // F10 opens the pause menu when no window holds the pointer; it does not close it.
    if (event->key == kGuiKeyF10 && pressed && !m_guiActive && !w.inGameMenu.isVisible()) {
        w.inGameMenu.open();
        return true;
    }

    // The comparison is exact, so Ctrl together with another modifier does not move the focus to
    // the search box.
    if (event->key == kGuiKeyF && event->modifiers == kGuiModifierCtrl) {
        if (w.inventory.isVisible())
            w.inventory.focusSearch();
        else if (w.importWindow.isVisible())
            w.importWindow.focusSearch();
    }

    // The hotbar keys are handled here only while the inventory is open.
    if (pressed && w.inventory.isVisible()) {
        const std::int32_t row = m_services.hotbarRow();
        switch (action) {
        case EAction::Inventory: w.inventory.close(); break;
        case EAction::SelectHotbar1: m_services.selectHotbarRow(0); break;
        case EAction::SelectHotbar2: m_services.selectHotbarRow(1); break;
        case EAction::SelectHotbar3: m_services.selectHotbarRow(2); break;
        // The rows wrap round: with 3 rows, next goes from row 2 to (2 + 1) % 3 = 0.
        case EAction::NextHotbar: m_services.selectHotbarRow((row + 1) % kGuiHotbarRows); break;
        // Adding 2 is one step back modulo 3 and avoids a negative remainder: row 0 goes to 2, row
        // 1 to 0.
        case EAction::PreviousHotbar: m_services.selectHotbarRow((row + 2) % kGuiHotbarRows); break;
        default: break;
        }
    }

    if (pressed && colorPickerVisible() &&
        (action == EAction::NextCreateRotation || action == EAction::PreviousCreateRotation))
        closeColorPicker();

    if (!m_guiActive) return false;
    // The window open when the key came takes it, even the key that closed it (I).
    refreshAfterKey();
    // A release taken by the GUI is reported as used up, so a movement flag set earlier is dropped
    // here; otherwise the player could keep walking behind the window.
    m_services.clearPlayerMovement();
    return true;
}

bool GuiManager::onMouseButtonEvent(const MouseButtonEvent* event)
{
    if (!m_initialized || event == nullptr) return false;
    if (m_inGameMainMenu && m_inGameMainMenu->onMouseButtonEvent(*event)) return true;
    // Only a press of the right button closes the handbook; other mouse events are reported as not
    // taken.
    if (m_windows.handbook.isVisible() && event->state == 0 && event->button == kGuiMouseButtonRight) {
        m_windows.handbook.close();
        return true;
    }
    return false;
}

void GuiManager::onResize(std::int32_t width, std::int32_t height)
{
    // The frame is updated even before the windows exist, although initialize() works it out again
    // from the view size.
    computeFrame(width, height);
    if (!m_initialized) return;
    for (const auto& window : m_windows.interactables.settings) window->reload(m_frame);
    if (m_windows.interactables.seatHotbar) m_windows.interactables.seatHotbar->reload(m_frame);
    if (m_hud) m_hud->onResize(m_frame);
    // Script windows do not survive a resize: a window's widgets hear of it, then of their end.
    destroyLuaGuis(true, true);
    if (m_colorPicker) m_colorPicker->recreateForView();
    if (m_toolTip) {
        // The visibility is read before createWindow(), which may replace the root, and root() is
        // asked again afterwards for the same reason.
        const MyGUI::Widget* root = m_toolTip->root();
        const bool visible = root != nullptr && root->getVisible();
        m_toolTip->createWindow(m_frame);
        if (visible && m_toolTip->root() != nullptr) m_toolTip->root()->setVisible(true);
    }
    // The console keeps its lines and shows itself as it was chosen (or popped up).
    if (m_console) m_console->createWindow(m_frame);
    m_chat->rebuild(m_frame);
    m_welcome->initialize(m_frame);
    m_containerGui->createWindow(m_frame);
    m_handbook->onResize(m_frame);
    m_inventoryGui->rebuild(m_frame);
    if (m_inGameMainMenu) m_inGameMainMenu->initialize(m_frame);
    if (m_creationScreens) m_creationScreens->initialize(MyGUI::IntCoord(m_frame.left, m_frame.top, m_frame.width, m_frame.height), m_frame.scale);
}

void GuiManager::addChatMessage(const std::string& timeStamp, const std::string& sender, const std::string& text)
{
    m_chat->addMessage(timeStamp, sender, text);
}

void GuiManager::registerChatCommand(const std::string& word, std::function<void(const std::string&)> run)
{
    m_chat->registerCommand(word, std::move(run));
}

void GuiManager::showWelcomeWindow(bool visible)
{
    // Follows the calls to this method and not the window itself: the open and close entries of
    // the table leave it unchanged.
    m_bWelcomeRequested = visible;
    if (visible)
        m_windows.welcome.open();
    else
        m_windows.welcome.close();
}

void GuiManager::openHandbook() { m_windows.handbook.open(); }

// ---- Script windows ----------------------------------------------------------------------------

MyGUI::Widget* GuiManager::createLuaGui(const std::string& layoutPath, bool closeOnUse)
{
    // Asks for the view size again instead of using m_frame, so the window fits the view as it is
    // at this call.
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_services.viewSize(width, height);
    const GuiFrame frame = computeGuiFrame(width, height);
    auto gui = std::make_shared<LuaGui>(closeOnUse);
    // A layout that fails to load never enters m_luaGuis, and its object is freed on return.
    if (!gui->load(layoutPath, frame)) return nullptr;
    m_luaGuis.push_back(gui);
    return gui->root();
}

// Gives a widget one handle for its whole life: asking again returns the first id, even if another
// id was reserved for the call. An id of 0 stands for no widget as a result and for nothing
// reserved as an argument.
std::uint32_t GuiManager::createLuaWidget(MyGUI::Widget* widget, std::uint32_t reservedId)
{
    if (widget == nullptr) return 0;
    if (LuaWidget** held = widget->getUserData<LuaWidget*>(false)) {
        if (*held != nullptr) return (*held)->id();
    }
    const std::uint32_t id = reservedId != 0 ? reservedId : reserveLuaWidgetId();
    // The callback is only queued. Run at once, a script could release the very widget whose event
    // is still being handled.
    auto* handle = new LuaWidget(widget, id, [this](const std::string& callback, std::int32_t scriptRef) {
        m_firedScriptCallbacks.emplace_back(callback, scriptRef);
    });
    // The handle is now known in two places: the widget's user data leads to the handle, and the
    // map leads back to the widget. The window's list below is the third, and releaseLuaWidget()
    // has to undo them all.
    widget->setUserData(MyGUI::Any(handle));
    m_luaWidgets[handle] = widget;
    // Roots do not nest: at most one window holds the widget.
    for (MyGUI::Widget* at = widget; at != nullptr; at = at->getParent()) {
        for (const auto& gui : m_luaGuis) {
            if (gui->root() == at) {
                gui->widgets().push_back(handle);
                return id;
            }
        }
    }
    // A widget outside all script windows gets a handle too, but no window lists it, so
    // destroyLuaGuis() fires no Resize for it.
    return id;
}

// The map is keyed by handle, so an id is found by walking through it; an unknown id gives null.
LuaWidget* GuiManager::findLuaWidget(std::uint32_t id) const
{
    for (const auto& [handle, widget] : m_luaWidgets)
        if (handle->id() == id) return handle;
    return nullptr;
}

bool GuiManager::isLuaGuiRoot(const LuaWidget* widget) const
{
    if (widget == nullptr || widget->widget() == nullptr) return false;
    for (const auto& gui : m_luaGuis)
        if (gui->root() == widget->widget()) return true;
    return false;
}

// Releases a widget's handle together with those of its descendants, and destroys the widget
// itself only if it is a window's root. With notify, children fire Destroy before their parent.
void GuiManager::releaseLuaWidget(MyGUI::Widget* widget, bool notify)
{
    if (widget == nullptr) return;
    // Children first: a copy, as releasing a child root would change the list.
    std::vector<MyGUI::Widget*> children;
    for (std::size_t i = 0; i < widget->getChildCount(); ++i) children.push_back(widget->getChildAt(i));
    for (MyGUI::Widget* child : children) releaseLuaWidget(child, notify);

    // The children have been handled by now, so a widget without a handle of its own can stop
    // here. An unwrapped root therefore stays in m_luaGuis for destroyLuaGuis() to remove.
    LuaWidget** held = widget->getUserData<LuaWidget*>(false);
    if (held == nullptr || *held == nullptr) return;
    LuaWidget* handle = *held;
    // Fired while the handle and its widget are both still intact; the steps after it take them
    // apart.
    if (notify) handle->fire(ScriptWidgetEvent::Destroy);
    m_luaWidgets.erase(handle);
    widget->setUserData(MyGUI::Any::Null);
    // The handle does not say which window lists it, so all the lists are searched.
    for (const auto& gui : m_luaGuis) {
        auto& list = gui->widgets();
        list.erase(std::remove(list.begin(), list.end(), handle), list.end());
    }
    // Deleted only once the map, the user data and the lists no longer point to it.
    delete handle;
    for (auto gui = m_luaGuis.begin(); gui != m_luaGuis.end();) {
        if ((*gui)->root() != widget) {
            ++gui;
            continue;
        }
        // The widgets below the root are destroyed along with it, so only the root needs this
        // call.
        MyGUI::WidgetManager::getInstance().destroyWidget(widget);
        (*gui)->clearRoot();
        gui = m_luaGuis.erase(gui);
        // Nothing touches the widget once it is destroyed.
        return;
    }
}

// Empties m_luaGuis. With resized, a window's handles all hear Resize before the first of them is
// released; Destroy follows only if notify is set as well.
void GuiManager::destroyLuaGuis(bool notify, bool resized)
{
    if (MyGUI::WidgetManager::getInstancePtr() == nullptr) {
        // The GUI is gone and its widgets with it: only the handles are left to free.
        for (const auto& [handle, widget] : m_luaWidgets) delete handle;
        m_luaWidgets.clear();
        m_luaGuis.clear();
        return;
    }
    while (!m_luaGuis.empty()) {
        // The copied shared_ptr keeps the window alive while releaseLuaWidget() may erase its
        // entry from the list. Each pass removes the front window one way or the other, so the
        // loop ends.
        const std::shared_ptr<LuaGui> gui = m_luaGuis.front();
        if (resized)
            for (const LuaWidget* widget : gui->widgets()) widget->fire(ScriptWidgetEvent::Resize);
        MyGUI::Widget* root = gui->root();
        if (root != nullptr) releaseLuaWidget(root, notify);
        // A root that was never wrapped still goes with its window.
        if (!m_luaGuis.empty() && m_luaGuis.front() == gui) {
            if (gui->root() != nullptr) MyGUI::WidgetManager::getInstance().destroyWidget(gui->root());
            gui->clearRoot();
            m_luaGuis.erase(m_luaGuis.begin());
        }
    }
}

void GuiManager::runFiredScriptCallbacks()
{
    std::vector<std::pair<std::string, std::int32_t>> fired;
    // The queue is emptied by the swap before anything runs. A callback that is fired meanwhile
    // goes into the new queue and waits for the next update, instead of changing the vector being
    // walked.
    fired.swap(m_firedScriptCallbacks);
    for (const auto& [callback, scriptRef] : fired) m_services.runScriptCallback(callback, scriptRef);
}
