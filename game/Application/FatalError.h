#pragma once
// The message boxes that end a failed start, by the code Vorlix::run returns.
#include <functional>
#include <optional>
#include <string>

struct FatalErrorBox {
    std::string caption;
    std::string text;
};

// The box for a fatal code (1, 3, 4 or 5); nothing for any other code.
std::optional<FatalErrorBox> fatalErrorBox(int code);

// Shows a message box (caption, text). The game sets it to the platform's box; by default the
// box goes to standard error.
using MessageBoxFunction = std::function<void(const std::string& caption, const std::string& text)>;
void setMessageBoxFunction(MessageBoxFunction function);
void showMessageBox(const std::string& caption, const std::string& text);

// From the moment a fatal box is shown, window events no longer reach the application.
extern bool g_bFatalErrorShown;
void showFatalError(int code);

// Process status for failures before the application exists (window class or window); the
// 32-bit code 0x80004005 reads as 5 in an 8-bit exit status.
constexpr int kWindowCreationFailedExitCode = 0x80004005 & 0xFF;
