/*
 * Collects log lines and shows them in an overlay window. The logger calls onLog, which formats a
 * line and stores it under m_lock; update later copies the lines out and sets the caption, so
 * logging itself touches no widget. m_bVisible is the player's choice, while m_bShown also covers
 * a pop-up, which falls back to that choice when its time runs out.
 */
#include "game/Gui/InGameConsole.h"

#include <algorithm>
#include <limits>

#include <MyGUI.h>

#include "VorlixCommon/Framework/Console.h"

namespace {

// Tags are appended in table order, so Audio follows Print despite its lower bit.
constexpr struct {
    std::uint32_t bit;
    const char* tag;
} kConsoleChannelTags[] = {
    {0x1, " [Default] "}, {0x2, " [Profile] "}, {0x4, " [Resource] "}, {0x8, " [Shader] "}, {0x10, " [Buffer] "},
    {0x20, " [Render] "}, {0x40, " [Network] "}, {0x80, " [System] "}, {0x100, " [Terrain] "}, {0x200, " [World] "},
    {0x800, " [Lua] "},   {0x1000, " [Print] "}, {0x400, " [Audio] "},
};

void setConsoleListener(UTILS::Console::Listener listener)
{
    // The listener runs inside this lock, so no call can still be in the old one once the swap is
    // done.
    std::lock_guard<std::recursive_mutex> lock(g_logCriticalSection);
    if (g_pConsole != nullptr) g_pConsole->setListener(std::move(listener));
}

}  // namespace

InGameConsole::InGameConsole(Services services) : m_services(std::move(services)), m_lines(kLineCount, 1)
{
    // Filled up front, so onLog can drop one line for each it adds and the count stays at 20.
    for (int i = 0; i < kLineCount; ++i) m_lines.push(std::string());
    setConsoleListener([this](const char* text, std::uint32_t flags) { onLog(text, flags); });
}

InGameConsole::~InGameConsole()
{
    destroyWindow();
    setConsoleListener({});
}

// A warning flag overrides the error colour but leaves isError set. Flags 0x80000800 give "#ff0000
// [Lua] ERROR: ".
std::string InGameConsole::formatLine(std::uint32_t flags, bool& isError)
{
    std::string colour = "#ffffff";
    std::string prefix;
    for (const auto& channel : kConsoleChannelTags)
        if (flags & channel.bit) prefix += channel.tag;
    if ((flags & 0x3FFFFFFFu) == 0) prefix += " ";
    isError = (flags & 0x80000000u) != 0;
    if (isError) {
        colour = "#ff0000";
        prefix += "ERROR: ";
    }
    if (flags & 0x40000000u) {
        colour = "#ffdd00";
        prefix += "WARNING: ";
    }
    return colour + prefix;
}

std::string InGameConsole::buildLine(const char* text, std::uint32_t flags, bool& isError)
{
    std::string line = formatLine(flags, isError) + " ";
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
        // MyGUI reads "#" as the start of a colour code and "##" as a plain "#", so the message
        // cannot change the line's colour.
        if (*c == '#') line += '#';
        line += *c;
    }
    return line;
}

void InGameConsole::onLog(const char* text, std::uint32_t flags)
{
    bool isError = false;
    std::string line = buildLine(text, flags, isError);
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.popFront();
    m_lines.push(line);
    m_bTextDirty = true;
    // Only leaves a request, since this may run off the main thread; update shows the window.
    // Another error restarts the full 10 seconds.
    if (m_services.developerMode && isError && !m_bVisible) {
        m_bPopUpRequested = true;
        m_fPopUpTime = kPopUpSeconds;
    }
}

void InGameConsole::createWindow(const GuiFrame& frame)
{
    destroyWindow();
    m_bVisible = m_services.loadVisible() != 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bTextDirty = true;  // a new text widget needs the lines
    }
    if (MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr()) {
        m_root = gui->createWidget<MyGUI::Widget>("", MyGUI::IntCoord(frame.left, frame.top, frame.width, frame.height),
                                                  MyGUI::Align::Default, "Overlapped");
        MyGUI::LayoutManager::getInstance().loadLayout("InGameConsoleGui.layout", "", m_root);
        if (MyGUI::Widget* panel = m_root->findWidget("MainPanel")) m_root->setSize(panel->getSize());
        m_root->setNeedMouseFocus(false);
        m_root->setNeedKeyFocus(false);
        if (MyGUI::Widget* console = m_root->findWidget("Console")) {
            m_console = console->castType<MyGUI::EditBox>(false);
            if (m_console != nullptr) {
                m_console->setMaxTextLength(std::numeric_limits<std::size_t>::max());
                m_console->setNeedMouseFocus(false);
                m_console->setNeedKeyFocus(false);
            }
        }
    }
    bool poppedUp = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A pop-up still running outlives a rebuild of the window.
        poppedUp = m_fPopUpTime > 0.0f;
    }
    applyShown(m_bVisible || poppedUp);
}

void InGameConsole::destroyWindow()
{
    // If MyGUI is already gone, the pointers are only dropped.
    if (m_root != nullptr && MyGUI::Gui::getInstancePtr() != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
        MyGUI::Gui::getInstance().destroyWidget(m_root);
    m_root = nullptr;
    m_console = nullptr;
}

void InGameConsole::update(float dt)
{
    bool copied = false;
    std::string text;
    bool hideNow = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bPopUpRequested) {
            m_bPopUpRequested = false;
            applyShown(true);
        }
        if (m_fPopUpTime > 0.0f) {
            m_fPopUpTime = std::max(m_fPopUpTime - dt, 0.0f);
            // True in a single update, the one in which the time reaches 0.
            hideNow = m_fPopUpTime == 0.0f;
        }
        if (m_bTextDirty) {
            m_bTextDirty = false;
            copied = true;
            for (int i = 0; i < m_lines.count(); ++i) {
                const std::string& line = m_lines.at(i);
                if (!text.empty()) text += '\n';
                text += line;
            }
        }
    }
    if (hideNow) applyShown(m_bVisible);
    if (copied) {
        m_text = std::move(text);
        // Set after the lock is released, so threads that log do not wait for the text layout.
        if (m_console != nullptr) m_console->setCaption(m_text);
    }
}

void InGameConsole::toggle(const std::string&)
{
    {
        // Cancels a pop-up so that it cannot override the choice made here. Toggling while a
        // hidden console is popped up keeps it open, as m_bVisible goes from false to true.
        std::lock_guard<std::mutex> lock(m_lock);
        m_fPopUpTime = 0.0f;
        m_bPopUpRequested = false;
    }
    m_bVisible = !m_bVisible;
    applyShown(m_bVisible);
    m_services.storeVisible(m_bVisible ? 1 : 0);
}

void InGameConsole::applyShown(bool shown)
{
    m_bShown = shown;
    if (m_root != nullptr) m_root->setVisible(shown);
}
