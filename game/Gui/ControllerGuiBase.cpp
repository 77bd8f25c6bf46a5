/*
 * Ties the one interactable a window holds to the visibility of its root widget, and picks the
 * window for an interactable the player uses. openInteractableGui sends seats and chests to their
 * own windows and offers the rest to the settings windows in order until a tryOpen succeeds. A
 * visible window that holds an interactable refuses further offers until close.
 */
#include "game/Gui/ControllerGuiBase.h"

#include <algorithm>

#include <MyGUI.h>

ControllerGuiBase::ControllerGuiBase(ControllerType kind) : m_acceptedKinds{kind} {}

ControllerGuiBase::ControllerGuiBase(ControllerType first, ControllerType second) : m_acceptedKinds{first, second} {}

ControllerGuiBase::~ControllerGuiBase() = default;

void ControllerGuiBase::destroyWindow()
{
    if (m_root == nullptr) return;
    // A GUI shut down before the session took its widgets with it.
    if (MyGUI::WidgetManager* widgets = MyGUI::WidgetManager::getInstancePtr()) {
        m_root->setVisible(false);
        widgets->destroyWidget(m_root);
    }
    // Cleared even when the widget manager is gone, so a second call returns at once and isVisible
    // reports false.
    m_root = nullptr;
}

bool ControllerGuiBase::tryOpen(std::shared_ptr<ControllerBase> controller)
{
    if (!controller) return false;
    // Hidden without close (a rebuild, another window taking over): the old interactable is no
    // longer being edited and must not block this one.
    if (m_controller && !isVisible()) m_controller.reset();
    if (m_controller) return false;
    if (m_acceptedKinds.empty()) return false;
    if (std::find(m_acceptedKinds.begin(), m_acceptedKinds.end(), controller->getControllerType()) == m_acceptedKinds.end())
        return false;
    m_controller = std::move(controller);
    // The interactable is stored first because an overriding refresh fills the window from it.
    refresh();
    return true;
}

bool ControllerGuiBase::close()
{
    m_controller.reset();
    if (m_root != nullptr) m_root->setVisible(false);
    return true;
}

bool ControllerGuiBase::isVisible() const { return m_root != nullptr && m_root->getVisible(); }

bool ControllerGuiBase::isOpenFor(const std::shared_ptr<ControllerBase>& controller) const
{
    return m_controller != nullptr && m_controller == controller;
}

void ControllerGuiBase::refresh()
{
    if (m_root != nullptr) m_root->setVisible(true);
}

bool openInteractableGui(InteractableWindows& windows, const std::shared_ptr<ControllerBase>& controller,
                         std::shared_ptr<ControllerGuiBase>& held)
{
    if (!controller) return false;
    const ControllerType kind = controller->getControllerType();
    if (kind == ControllerType_Steering || kind == ControllerType_Seat) {
        if (!windows.seatHotbar) return false;
        // Using the same seat again closes its hotbar. Visibility is checked too, since a hidden
        // window may still hold the seat.
        if (windows.seatHotbar->isVisible() && windows.seatHotbar->isOpenFor(controller)) return windows.seatHotbar->close();
        windows.clearMovement();
        return windows.seatHotbar->tryOpen(controller);
    }
    if (kind == ControllerType_Chest) {
        // An open container window closes whichever chest was used, so changing to another chest
        // takes two uses.
        if (windows.isContainerOpen()) return windows.closeContainer();
        windows.openContainer(controller->getContainer(), "CHEST", "BACKPACK");
        return true;
    }
    for (const std::shared_ptr<ControllerGuiBase>& window : windows.settings) {
        if (window->tryOpen(controller)) {
            // held changes only here; a seat, a chest or a refusal leaves it as it was.
            held = window;
            return true;
        }
    }
    return false;
}
