#include "game/Gui/GuiManager.h"

#include <MyGUI.h>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Console.h"
#include "game/Application/Vorlix.h"
#include "game/Gui/ColorPickerGui.h"
#include "game/Gui/InGameConsole.h"
#include "game/Gui/ToolTipGui.h"
#include "game/Input/KeyBindings.h"
#include "game/Player/MyPlayer.h"
#include "game/Player/PlayerTools.h"
#include "game/Services/PopUpManager.h"
#include "game/Settings/GameSettings.h"

namespace {

constexpr std::uint32_t kGuiKeyEscape = 27;
constexpr std::uint32_t kGuiKeyF = 70;
constexpr std::uint32_t kGuiModifierCtrl = 2;
constexpr std::uint32_t kGuiMouseButtonRight = 1;
constexpr std::int32_t kGuiHotbarRows = 3;

GuiManager::Windows guiManagerGameWindows()
{
    GuiManager::Windows windows;
    // The inventory's open state lives with the local player's tools until its window exists.
    windows.inventory.isVisible = [] { return g_vorlixMyPlayer != nullptr && g_vorlixMyPlayer->tools().isInventoryOpen(); };
    windows.inventory.close = [] {
        if (g_vorlixMyPlayer != nullptr) g_vorlixMyPlayer->toggleInventory();
    };
    windows.handbook.open = [] { logInfo("The handbook window is not built yet; nothing opens"); };
    windows.interactables.clearMovement = [] {
        if (g_vorlixMyPlayer != nullptr) g_vorlixMyPlayer->clearMovementFlags();
    };
    return windows;
}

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
    services.developerMode = g_bDevMode;
    services.loadConsoleVisible = [] {
        std::int32_t value = 0;
        if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->getInt("DevConsole", value);
        return static_cast<int>(value);
    };
    services.storeConsoleVisible = [](int visible) {
        if (g_vorlixGameSettings == nullptr) return;
        g_vorlixGameSettings->setInt("DevConsole", visible);
        g_vorlixGameSettings->setChanged(true);
    };
    return services;
}

}  // namespace

GuiManager::GuiManager() : GuiManager(guiManagerGameWindows(), guiManagerGameServices()) {}

GuiManager::GuiManager(Windows windows, Services services) : m_windows(std::move(windows)), m_services(std::move(services))
{
}

GuiManager::~GuiManager()
{
    if (m_initialized) cleanUp();
}

void GuiManager::computeFrame(std::int32_t width, std::int32_t height) { m_frame = computeGuiFrame(width, height); }

void GuiManager::initialize()
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_services.viewSize(width, height);
    computeFrame(width, height);
    for (const auto& window : m_windows.interactables.settings) window->initialize(m_frame);
    m_colorPicker = ColorPickerGui::createForView();
    m_toolTip = std::make_shared<ToolTipGui>();
    m_toolTip->createWindow(m_frame);
    controllerOpenGuiHook = [this](std::shared_ptr<ControllerBase> controller) { return openInteractableGui(controller); };
    m_console = std::make_shared<InGameConsole>(InGameConsole::Services{
        m_services.developerMode, m_services.loadConsoleVisible, m_services.storeConsoleVisible});
    m_console->createWindow(m_frame);
    m_initialized = true;
}

void GuiManager::cleanUp()
{
    // The hook would otherwise call into a released manager when a part is used after the
    // session's GUI is gone.
    resetControllerGuiHooks();
    if (m_windows.interactables.seatHotbar) m_windows.interactables.seatHotbar->destroyWindow();
    for (const auto& window : m_windows.interactables.settings) window->destroyWindow();
    m_openControllerGui.reset();
    if (m_colorPicker) m_colorPicker->destroyLayout();
    m_colorPicker.reset();
    if (m_toolTip) m_toolTip->destroyWindow();
    m_toolTip.reset();
    // The console gives the logger back a listener that does nothing.
    m_console.reset();
    m_initialized = false;
}

bool GuiManager::colorPickerVisible() const { return m_colorPicker && m_colorPicker->isVisible(); }

void GuiManager::closeColorPicker()
{
    // Hidden, then its close callback, as its own button does.
    if (m_colorPicker) m_colorPicker->onButtonClicked();
}

bool GuiManager::openInteractableGui(const std::shared_ptr<ControllerBase>& controller)
{
    return ::openInteractableGui(m_windows.interactables, controller, m_openControllerGui);
}

void GuiManager::synchronizedUpdate(float dt)
{
    if (!m_initialized) return;
    const Windows& w = m_windows;
    m_guiActive = w.inventory.isVisible() || w.container.isVisible() || w.inGameMenu.isVisible() ||
                  w.handbook.isVisible() || w.chatInput.isVisible() || w.welcome.isVisible() || colorPickerVisible() ||
                  m_services.isPopUpShowing() || w.importWindow.isVisible() || w.exportWindow.isVisible();
    if (!m_guiActive && m_openControllerGui) {
        if (m_openControllerGui->isVisible())
            m_guiActive = true;
        else
            m_openControllerGui.reset();
    }
    m_services.setPlayerGuiOpen(m_guiActive);
    m_services.setPointerVisible(m_guiActive);
    if (w.interactables.seatHotbar) w.interactables.seatHotbar->update();
    if (m_console) m_console->update(dt);
    for (const auto& window : w.interactables.settings) window->update();
}

void GuiManager::preRender(float dt)
{
    if (!m_initialized) return;
    for (const auto& window : m_windows.interactables.settings) window->preRender(dt);
}

void GuiManager::synchronize()
{
    if (!m_initialized) return;
    m_guiActiveShared = m_guiActive;
    // Only the press acts: a held Escape does not walk down the chain frame after frame.
    if (m_escapeDown && !m_escapeDownPrevious) handleEscapePress();
    m_escapeDownPrevious = m_escapeDown;
    for (const auto& window : m_windows.interactables.settings) window->synchronize();
}

void GuiManager::handleEscapePress()
{
    Windows& w = m_windows;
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
        if (m_openControllerGui->close()) m_openControllerGui.reset();
    } else if (w.container.isVisible()) {
        w.container.close();
    }
    // The key that closed a window starts no interaction.
    m_services.releasePlayerUse();
}

bool GuiManager::onKeyEvent(const KeyEvent* event)
{
    if (!m_initialized || event == nullptr) return false;
    Windows& w = m_windows;
    const bool pressed = event->state == 0;
    const EAction action = m_services.keyAction ? m_services.keyAction(event->key, event->modifiers) : EAction::None;

    if (w.container.isVisible() && pressed && action == EAction::Use) w.container.close();

    if (m_openControllerGui) {
        if (m_openControllerGui->onKeyEvent(*event)) {
            if (!m_openControllerGui->isVisible()) m_openControllerGui.reset();
            return true;
        }
    } else if (pressed) {
        if (action == EAction::Chat) {
            w.chatInput.open();
        } else if (action == EAction::Handbook) {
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

    if (event->key == kGuiKeyEscape) m_escapeDown = pressed;

    if (event->key == kGuiKeyF && event->modifiers == kGuiModifierCtrl) {
        if (w.inventory.isVisible())
            w.inventory.focusSearch();
        else if (w.importWindow.isVisible())
            w.importWindow.focusSearch();
    }

    if (pressed && w.inventory.isVisible()) {
        const std::int32_t row = m_services.hotbarRow();
        switch (action) {
        case EAction::Inventory: w.inventory.close(); break;
        case EAction::SelectHotbar1: m_services.selectHotbarRow(0); break;
        case EAction::SelectHotbar2: m_services.selectHotbarRow(1); break;
        case EAction::SelectHotbar3: m_services.selectHotbarRow(2); break;
        case EAction::NextHotbar: m_services.selectHotbarRow((row + 1) % kGuiHotbarRows); break;
        case EAction::PreviousHotbar: m_services.selectHotbarRow((row + 2) % kGuiHotbarRows); break;
        default: break;
        }
    }

    if (pressed && colorPickerVisible() &&
        (action == EAction::NextCreateRotation || action == EAction::PreviousCreateRotation))
        closeColorPicker();

    if (!m_guiActive) return false;
    m_services.clearPlayerMovement();
    return true;
}

bool GuiManager::onMouseButtonEvent(const MouseButtonEvent* event)
{
    if (!m_initialized || event == nullptr) return false;
    if (m_windows.handbook.isVisible() && event->state == 0 && event->button == kGuiMouseButtonRight) {
        m_windows.handbook.close();
        return true;
    }
    return false;
}

void GuiManager::onResize(std::int32_t width, std::int32_t height)
{
    computeFrame(width, height);
    if (!m_initialized) return;
    for (const auto& window : m_windows.interactables.settings) window->reload(m_frame);
    if (m_windows.interactables.seatHotbar) m_windows.interactables.seatHotbar->reload(m_frame);
    if (m_colorPicker) m_colorPicker->recreateForView();
    if (m_toolTip) {
        const MyGUI::Widget* root = m_toolTip->root();
        const bool visible = root != nullptr && root->getVisible();
        m_toolTip->createWindow(m_frame);
        if (visible && m_toolTip->root() != nullptr) m_toolTip->root()->setVisible(true);
    }
    // The console keeps its lines and shows itself as it was chosen (or popped up).
    if (m_console) m_console->createWindow(m_frame);
}

void GuiManager::addChatMessage(const std::string&, const std::string&, const std::string& text)
{
    m_chatLines.push_back(text);
}

void GuiManager::showWelcomeWindow(bool visible)
{
    m_bWelcomeRequested = visible;
    if (visible)
        m_windows.welcome.open();
    else
        m_windows.welcome.close();
}

void GuiManager::openHandbook() { m_windows.handbook.open(); }
