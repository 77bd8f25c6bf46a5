#pragma once
// Modal message boxes with one OK button.
//
// Usage:
//
//   platform::showMessageBox("Fatal Error", "Unknown error!\n");
//   platform::showMessageBox("Fatal Error", text, platform::MessageBoxKind::Error, window.get());
//
// Without a display (no X or Wayland server, or the offscreen driver) the caption and the text
// go to standard error instead, so a headless run never blocks on a box nobody can close. Tests
// replace the sink to see what would have been shown.
#include <functional>
#include <string>

namespace platform {

class Window;

enum class MessageBoxKind { Error, Warning, Information };

using MessageBoxSink =
    std::function<void(const std::string& caption, const std::string& text, MessageBoxKind kind)>;

// Blocks until the box is closed. `owner` may be null.
void showMessageBox(const std::string& caption, const std::string& text,
                    MessageBoxKind kind = MessageBoxKind::Error, const Window* owner = nullptr);

// Whether boxes can be shown on screen at all.
bool hasDisplay();

// Every later box goes to `sink` instead; an empty sink restores the normal behaviour.
void setMessageBoxSink(MessageBoxSink sink);

}  // namespace platform
