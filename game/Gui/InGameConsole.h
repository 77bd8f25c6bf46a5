#pragma once
// The developer console overlay: the last 20 log lines that matter to players and script
// authors (errors, the Lua and Print channels), each in its colour with its channel tags. Lines
// arrive on any thread through the logger's listener; the text is rebuilt on the main thread at
// most once a frame. "/console" shows and hides it, remembered in the setting "DevConsole".
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "VorlixCommon/Framework/Queue.h"
#include "game/Gui/GuiFrame.h"

namespace MyGUI {
class Widget;
class EditBox;
}  // namespace MyGUI

class InGameConsole {
public:
    static constexpr int kLineCount = 20;
    static constexpr float kPopUpSeconds = 10.0f;

    struct Services {
        // Developer mode (-dev): an error pops the hidden console up for a while.
        bool developerMode = false;
        // The setting "DevConsole" (0 hidden, 1 shown); the store also marks the settings changed.
        std::function<int()> loadVisible = [] { return 0; };
        std::function<void(int)> storeVisible = [](int) {};
    };

    // Becomes the logger's listener.
    explicit InGameConsole(Services services);
    // Gives the logger back a listener that does nothing.
    ~InGameConsole();
    InGameConsole(const InGameConsole&) = delete;
    InGameConsole& operator=(const InGameConsole&) = delete;

    // Colour, channel tags and severity prefixes of a line with these log flags.
    static std::string formatLine(std::uint32_t flags, bool& isError);
    // The whole shown line: the prefix, a space and the text with every "#" doubled.
    static std::string buildLine(const char* text, std::uint32_t flags, bool& isError);

    // Any thread, inside the logger's critical section.
    void onLog(const char* text, std::uint32_t flags);

    // Builds the window on layer "Overlapped" in the frame (again after a resize).
    void createWindow(const GuiFrame& frame);
    void destroyWindow();
    // Main thread, every frame.
    void update(float dt);
    // "/console": the argument is ignored.
    void toggle(const std::string& argument);

    bool isVisible() const { return m_bVisible; }
    // The root is shown: by choice or popped up.
    bool isShown() const { return m_bShown; }
    // The text as shown: the ring's lines joined, leading empty lines dropped.
    const std::string& text() const { return m_text; }

private:
    void applyShown(bool shown);

    Services m_services;
    MyGUI::Widget* m_root = nullptr;
    MyGUI::EditBox* m_console = nullptr;
    std::mutex m_lock;                 // guards the lines, the pop-up request and the dirty flag
    Queue<std::string> m_lines;
    bool m_bPopUpRequested = false;
    bool m_bTextDirty = false;
    float m_fPopUpTime = 0.0f;
    bool m_bVisible = false;
    bool m_bShown = false;
    std::string m_text;
};
