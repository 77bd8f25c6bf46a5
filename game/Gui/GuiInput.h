#pragma once
// Input for the GUI library: the input manager offers every key and mouse event here first.
#include <functional>

#include "game/Input/InputManager.h"

namespace MyGUI {
class EditBox;
}

// Injects into the GUI's input manager while a GUI exists; each call says whether the GUI took
// the event. Scan codes (make codes, +0x80 for E0 keys) are the GUI's key codes as they are;
// buttons 0, 1, 2 are left, right and middle. The window-open test asks the session's GUI
// manager, when a session runs.
GuiInputSink makeGuiInputSink();

// A text box with the key focus takes every key, Escape too: the box hands its Escape to
// `onEscape` as well, so the press closes the box's window as it does without the focus. Every
// text box of a window that Escape closes is bound through here.
void passEscapeOn(MyGUI::EditBox* box, std::function<void()> onEscape);
