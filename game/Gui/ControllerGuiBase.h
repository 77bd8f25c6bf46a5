#pragma once
// The base of the windows that edit one interactable part's settings, and of the seat hotbar.
// A window is built once per session, stays hidden until it accepts an offered interactable of
// one of its kinds, edits it while open and closes again. The GUI manager drives it only through
// these operations.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "game/Gui/GuiFrame.h"
#include "game/Input/InputTarget.h"

namespace MyGUI {
class Widget;
}

class ControllerGuiBase {
public:
    explicit ControllerGuiBase(ControllerType kind);
    ControllerGuiBase(ControllerType first, ControllerType second);
    virtual ~ControllerGuiBase();
    ControllerGuiBase(const ControllerGuiBase&) = delete;
    ControllerGuiBase& operator=(const ControllerGuiBase&) = delete;

    // Builds the widgets from the layout and hides the root.
    virtual void initialize(const GuiFrame& frame) = 0;
    // Destroys and rebuilds the widgets after a resize.
    virtual void reload(const GuiFrame& frame) = 0;
    // Hides the root and destroys it.
    virtual void destroyWindow();
    // Holds the interactable and shows the window for it when it is of an accepted kind and the
    // window holds no other one. A window hidden by other means than close has let go of its
    // interactable and accepts again.
    virtual bool tryOpen(std::shared_ptr<ControllerBase> controller);
    // Lets go of the interactable and hides the window; true.
    virtual bool close();
    virtual bool isVisible() const;
    // The held interactable is this very object.
    virtual bool isOpenFor(const std::shared_ptr<ControllerBase>& controller) const;
    virtual void update() {}
    virtual void preRender(float) {}
    virtual void synchronize() {}
    virtual bool onKeyEvent(const KeyEvent&) { return false; }
    // Fills the window from the held interactable and shows it.
    virtual void refresh();

    const std::shared_ptr<ControllerBase>& heldController() const { return m_controller; }
    // The window's root widget; null before initialize or without a usable layout.
    MyGUI::Widget* root() const { return m_root; }

protected:
    std::vector<ControllerType> m_acceptedKinds;
    std::shared_ptr<ControllerBase> m_controller;
    MyGUI::Widget* m_root = nullptr;
};

// What the GUI manager offers an interactable to when the local player uses it.
struct InteractableWindows {
    // Seats and steering.
    std::shared_ptr<ControllerGuiBase> seatHotbar;
    // The settings windows in their offer order.
    std::vector<std::shared_ptr<ControllerGuiBase>> settings;
    // The container window of chests: opened beside the local player's own container with the
    // two captions.
    std::function<bool()> isContainerOpen = [] { return false; };
    std::function<bool()> closeContainer = [] { return true; };
    std::function<void(std::shared_ptr<Container2> chest, const std::string& chestCaption, const std::string& playerCaption)>
        openContainer = [](std::shared_ptr<Container2>, const std::string&, const std::string&) {};
    // The local player stops moving when a seat's hotbar opens.
    std::function<void()> clearMovement = [] {};
};

// Opens (or, for a seat or chest already open, closes) the window of an interactable; false when
// no window takes it. `held` becomes the settings window that accepted it.
bool openInteractableGui(InteractableWindows& windows, const std::shared_ptr<ControllerBase>& controller,
                         std::shared_ptr<ControllerGuiBase>& held);
