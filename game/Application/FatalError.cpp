/*
 * Turns a failure code into a caption and text, and hands them to the installed message box
 * function, or to standard error while none is set.
 */
#include "game/Application/FatalError.h"

#include <iostream>

bool g_bFatalErrorShown = false;

namespace {
MessageBoxFunction& messageBoxFunction()
{
    // Built on first use, so a function can be installed even during another file's static
    // initialisation.
    static MessageBoxFunction function;
    return function;
}
}  // namespace

std::optional<FatalErrorBox> fatalErrorBox(int code)
{
    switch (code) {
    case 1:
        return FatalErrorBox{"Fatal Error", "Unknown error!\n"};
    case 3:
        return FatalErrorBox{"Fatal Error",
                             "Failed to create directory: Permission denied.\nTo avoid headaches, simply buy the game!\n"};
    case 4:
        return FatalErrorBox{"Fatal Error", "Could not locate APPDATA directory.\n"};
    case 5:
        return FatalErrorBox{"Check graphics drivers",
                             "Unable to initialize DirectX.\nPlease make sure your graphics drivers are up to date.\n"};
    default:
        return std::nullopt;
    }
}

void setMessageBoxFunction(MessageBoxFunction function) { messageBoxFunction() = std::move(function); }

void showMessageBox(const std::string& caption, const std::string& text)
{
    if (messageBoxFunction()) {
        messageBoxFunction()(caption, text);
    } else {
        std::cerr << caption << ": " << text << std::flush;
    }
}

void showFatalError(int code)
{
    // Set before the box opens, since the call may not return until the box is closed. A code
    // without a box, such as 2, sets it too.
    g_bFatalErrorShown = true;
    if (std::optional<FatalErrorBox> box = fatalErrorBox(code)) showMessageBox(box->caption, box->text);
}
