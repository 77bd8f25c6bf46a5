#pragma once
// What the settings windows of interactable parts share: the services of the session they call
// (the key bindings, the local player's flags, the pointer, the mouse buttons) and the building of
// a window from its layout.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/Gui/GuiFrame.h"
#include "game/Input/Actions.h"

class AudioEventInterface;

namespace MyGUI {
class Widget;
}

struct SettingsWindowServices {
    // The action bound to a key with these modifiers.
    std::function<EAction(std::uint32_t key, std::uint32_t modifiers)> keyAction = [](std::uint32_t, std::uint32_t) {
        return EAction::None;
    };
    // The local player's GUI-open flag, and its use key released so the press that closed a
    // window starts no interaction.
    std::function<void(bool open)> setPlayerGuiOpen = [](bool) {};
    std::function<void()> releasePlayerUse = [] {};
    std::function<void(bool visible)> setPointerVisible = [](bool) {};
    // A mouse button is held (the last mouse-button event was a press).
    std::function<bool()> mouseButtonHeld = [] { return false; };
    std::function<bool()> shiftHeld = [] { return false; };
    // A new sound of the event, for the horn's and tone's previews; empty without audio.
    std::function<std::shared_ptr<AudioEventInterface>(const std::string& eventName)> createSound =
        [](const std::string&) { return std::shared_ptr<AudioEventInterface>(); };
};

// The session's own: key bindings, the local player and the GUI's pointer.
SettingsWindowServices gameSettingsWindowServices();

// A window's root over the frame on the layer, with the layout (authored for 1920 x 1080) loaded
// into it, scaled to the frame, and its widget "Background" centred. Null (logged) when the layout
// lacks one of the named widgets.
MyGUI::Widget* createSettingsWindow(const GuiFrame& frame, const char* layout, std::initializer_list<const char*> required,
                                    const char* layer = "Overlapped");
// Scales a widget's coordinates and its children's by the frame scale.
void scaleWidgetTree(MyGUI::Widget* widget, const GuiScale& scale);
