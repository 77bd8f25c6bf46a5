/*
 * Joins the game's input events to MyGUI. Each injecting function looks up MyGUI's input manager
 * at the call and returns whether the event was taken, or false without a manager. The window-open
 * test asks the game's GUI manager instead. Text travels as a run of key presses, and an edit box
 * reports its Escape through a delegate added here.
 */
#include "game/Gui/GuiInput.h"

#include <MyGUI_EditBox.h>
#include <MyGUI_InputManager.h>
#include <MyGUI_UString.h>

#include "game/Gui/Creations/CreationWidgets.h"
#include "game/Gui/GuiManager.h"

namespace {
MyGUI::InputManager* guiInput() { return MyGUI::InputManager::getInstancePtr(); }

// A number past Button7 becomes None, so the cast cannot make a button that MyGUI does not have.
MyGUI::MouseButton toButton(std::uint32_t button)
{
    return button <= static_cast<std::uint32_t>(MyGUI::MouseButton::Button7)
               ? MyGUI::MouseButton(static_cast<MyGUI::MouseButton::Enum>(button))
               : MyGUI::MouseButton(MyGUI::MouseButton::None);
}
}  // namespace

GuiInputSink makeGuiInputSink()
{
    GuiInputSink sink;
    // Only the low byte is used as the key code: 0x1C8 would be injected as 0xC8.
    sink.keyPress = [](std::uint32_t scanCode, char32_t character) {
        MyGUI::InputManager* input = guiInput();
        return input != nullptr &&
               input->injectKeyPress(MyGUI::KeyCode(static_cast<MyGUI::KeyCode::Enum>(scanCode & 0xFF)),
                                     static_cast<MyGUI::Char>(character));
    };
    sink.keyRelease = [](std::uint32_t scanCode) {
        MyGUI::InputManager* input = guiInput();
        return input != nullptr && input->injectKeyRelease(MyGUI::KeyCode(static_cast<MyGUI::KeyCode::Enum>(scanCode & 0xFF)));
    };
    sink.text = [](const std::string& utf8) {
        MyGUI::InputManager* input = guiInput();
        if (input == nullptr) return false;
        bool taken = false;
        // Each character as a key without a code: an edit box with the focus inserts it.
        const MyGUI::UString text(utf8);
        // The injection stands left of the ||; the other way round, one taken character would stop
        // the rest from being sent.
        for (const MyGUI::UString::unicode_char c : text.asUTF32())
            taken = input->injectKeyPress(MyGUI::KeyCode(MyGUI::KeyCode::None), c) || taken;
        // One release ends the whole run of presses.
        if (taken) input->injectKeyRelease(MyGUI::KeyCode(MyGUI::KeyCode::None));
        return taken;
    };
    sink.mousePress = [](std::int32_t x, std::int32_t y, std::uint32_t button) {
        MyGUI::InputManager* input = guiInput();
        return input != nullptr && input->injectMousePress(x, y, toButton(button));
    };
    sink.mouseRelease = [](std::int32_t x, std::int32_t y, std::uint32_t button) {
        MyGUI::InputManager* input = guiInput();
        return input != nullptr && input->injectMouseRelease(x, y, toButton(button));
    };
    sink.mouseMove = [](std::int32_t x, std::int32_t y, std::int32_t z) {
        MyGUI::InputManager* input = guiInput();
        return input != nullptr && input->injectMouseMove(x, y, z);
    };
    // While a session's window or a pop-up holds the pointer, clicks stay out of the world.
    sink.isWindowOpen = [] { return g_vorlixGuiManager != nullptr && g_vorlixGuiManager->isWindowOpen(); };
    return sink;
}

void passEscapeOn(MyGUI::EditBox* box, std::function<void()> onEscape)
{
    if (box == nullptr || !onEscape) return;
    // Added with +=, so handlers the box already has stay in place.
    box->eventKeyButtonPressed += lambdaDelegate([onEscape = std::move(onEscape)](MyGUI::Widget*, MyGUI::KeyCode key, MyGUI::Char) {
        if (key == MyGUI::KeyCode::Escape) onEscape();
    });
}
