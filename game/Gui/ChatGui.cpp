/*
 * Runs the chat overlay between the player, the network client and the MyGUI widgets. A typed line
 * goes through sendMessage() to a local command or into the outgoing queue, which
 * popOutgoingMessage() empties; queuing a line does not display it. Lines to show enter through
 * addMessage(), which wraps them and stores them in a long log and a short recent list. The open
 * flag selects which of the two is shown, and update() drives fading, visibility and key focus
 * from that flag and the fade timer. Messages and state live outside the widgets, so the window
 * can be destroyed and built again.
 */
#include "game/Gui/ChatGui.h"

#include <MyGUI.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>

#include "VorlixCommon/Network/ChatText.h"
#include "platform/store/StorePlatform.h"

namespace {

constexpr int kKeyEscape = 0x01;
constexpr int kKeyReturn = 0x1C;
constexpr int kKeyNumpadEnter = 0x9C;

std::string localClock()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

ChatGui::Services gameChatServices()
{
    ChatGui::Services services;
    platform::store::StorePlatform* store = platform::store::StorePlatform::get();
    if (store != nullptr && store->isInitialized() && !store->getLocalUserName().empty())
        services.playerName = store->getLocalUserName();
    services.clock = localClock;
    services.lookUpTag = [](const std::string& tag) -> std::string {
        MyGUI::LanguageManager* languages = MyGUI::LanguageManager::getInstancePtr();
        if (languages == nullptr) return {};
        const std::string text = languages->getTag(tag).asUTF8();
        // The language manager hands back the tag itself when it has no text for it; that is
        // turned into the empty string that Services promises.
        return text == tag ? std::string() : text;
    };
    return services;
}

void fadeAlpha(MyGUI::Widget* widget, float step, float limit)
{
    if (widget == nullptr) return;
    const float alpha = widget->getAlpha() + step;
    widget->setAlpha(step < 0.0f ? std::max(alpha, limit) : std::min(alpha, limit));
}

}  // namespace

ChatGui::ChatGui() : ChatGui(gameChatServices()) {}

ChatGui::ChatGui(Services services) : m_services(std::move(services))
{
    // sendMessage() calls the clock without a check, so it must not stay empty.
    if (!m_services.clock) m_services.clock = localClock;
}

ChatGui::~ChatGui() { destroyWindow(); }

void ChatGui::initialize(const GuiFrame& frame)
{
    buildWidgets(frame);
    registerCommand("/time", [this](const std::string&) {
        m_bTimeDisplay = !m_bTimeDisplay;
        addMessage("", "SYSTEM", m_bTimeDisplay ? "Time display activated" : "Time display deactivated");
    });
    registerCommand("/help", [this](const std::string&) {
        std::string text = "Available commands:\n";
        // The list is put together when the command runs, so words registered later show up too.
        for (const auto& [word, handler] : m_commands) text += word + "\n";
        addMessage("", "SYSTEM", text);
    });
    if (m_pParent != nullptr) {
        m_pParent->setVisible(false);
        m_pParent->setEnabled(false);
    }
}

void ChatGui::rebuild(const GuiFrame& frame)
{
    // Read before buildWidgets(), which destroys the old parent and creates a new one.
    const bool visible = m_pParent != nullptr && m_pParent->getVisible();
    buildWidgets(frame);
    if (m_pParent == nullptr) return;
    m_pParent->setEnabled(m_bOpen);
    m_pParent->setVisible(visible);
    if (m_pInput != nullptr) m_pInput->setVisible(m_bOpen);
    showHistory();
}

void ChatGui::destroyWindow()
{
    // MyGUI may already be shut down when the chat is destroyed; then the pointers are merely
    // forgotten. Destroying the parent destroys its children, so all three pointers have to be
    // cleared together.
    if (m_pParent != nullptr && MyGUI::Gui::getInstancePtr() != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
        MyGUI::Gui::getInstance().destroyWidget(m_pParent);
    m_pParent = nullptr;
    m_pInput = nullptr;
    m_pHistory = nullptr;
}

void ChatGui::buildWidgets(const GuiFrame& frame)
{
    destroyWindow();
    m_fontHeight = static_cast<std::int32_t>(kBaseFontHeight * frame.scale.y);
    MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr();
    // Without a GUI the widget pointers stay null, which is why the other methods check them
    // before use.
    if (gui == nullptr) return;
    m_pParent = gui->createWidget<MyGUI::Widget>("", MyGUI::IntCoord(frame.left, frame.top, frame.width, frame.height),
                                                 MyGUI::Align::Left | MyGUI::Align::Bottom, "Overlapped");
    MyGUI::LayoutManager::getInstance().loadLayout("ChatGui.layout", "", m_pParent);
    if (MyGUI::Widget* panel = m_pParent->findWidget("MainPanel")) {
        // The view's lower left corner: the frame is centred in the view, and the render view may
        // not have its new size yet when a resize rebuilds the window.
        m_pParent->setSize(panel->getSize());
        // With the frame centred, the view is 2 * top + height tall: top 60, height 600 and a
        // panel of 200 give y = 520.
        m_pParent->setPosition(0, 2 * frame.top + frame.height - panel->getHeight());
    }
    m_pParent->setNeedMouseFocus(false);
    if (MyGUI::Widget* input = m_pParent->findWidget("Message")) {
        // With false the cast yields null for a widget of another type instead of throwing.
        m_pInput = input->castType<MyGUI::EditBox>(false);
        if (m_pInput != nullptr) {
            m_pInput->eventKeyButtonPressed += MyGUI::newDelegate(this, &ChatGui::onMessageKeyPressed);
            m_pInput->setEnabled(true);
            m_pInput->setFontHeight(m_fontHeight);
            m_pInput->setVisible(false);
        }
    }
    if (MyGUI::Widget* history = m_pParent->findWidget("RecievedMessages")) {
        m_pHistory = history->castType<MyGUI::EditBox>(false);
        if (m_pHistory != nullptr) {
            m_pHistory->setFontHeight(m_fontHeight);
            // The full log goes into this one box, so the edit box's own length limit must not cut
            // it.
            m_pHistory->setMaxTextLength(std::numeric_limits<std::size_t>::max());
            m_pHistory->setNeedKeyFocus(false);
        }
    }
}

void ChatGui::onMessageKeyPressed(MyGUI::Widget*, MyGUI::KeyCode key, unsigned int)
{
    const int code = key.getValue();
    if (code == kKeyReturn || code == kKeyNumpadEnter) {
        const std::string typed = m_pInput != nullptr ? m_pInput->getCaption().asUTF8() : std::string();
        // An empty line sends nothing, so Return on an empty box just closes the chat.
        sendMessage(typed);
        toggle();
    } else if (code == kKeyEscape) {
        toggle();
    }
}

void ChatGui::toggle()
{
    // Restarted in both directions: after closing, the recent messages stay for the full display
    // time. While open the timer does not run down, which keeps the window visible.
    m_fFadeTimer = kDisplayTime;
    m_bOpen = !m_bOpen;
    MyGUI::InputManager* input = MyGUI::InputManager::getInstancePtr();
    if (m_bOpen) {
        if (input != nullptr && m_pInput != nullptr) input->setKeyFocusWidget(m_pInput);
    } else {
        if (input != nullptr) input->resetKeyFocusWidget();
        if (m_pInput != nullptr) m_pInput->setCaption("");
    }
    // Has to follow the change of m_bOpen, which decides between the whole log and the recent
    // messages.
    showHistory();
    if (m_pParent != nullptr) m_pParent->setEnabled(m_bOpen);
    if (m_pInput != nullptr) m_pInput->setVisible(m_bOpen);
}

std::string ChatGui::unescapeColourCodes(std::string text)
{
    // Passes repeat until nothing changes, because removing one hash can expose another pair.
    // "###ff0000" becomes "##ff0000" in the first pass and "#ff0000" in the second. A "##" with no
    // colour code after it is left alone.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t at = text.find("##"); at != std::string::npos; at = text.find("##", at + 1)) {
            if (!chattext::isColourCode(text, at + 1)) continue;
            text.erase(at, 1);
            changed = true;
        }
    }
    return text;
}

void ChatGui::sendMessage(const std::string& typed)
{
    const std::string text = unescapeColourCodes(typed);
    if (text.empty()) return;
    if (text[0] == '/') {
        // The word ends at the first blank, or at the end of the text if there is none: "/time
        // now" finds "/time", and the handler still gets the whole line. An unknown command falls
        // through and is sent as ordinary text.
        const auto command = m_commands.find(text.substr(0, text.find(' ')));
        if (command != m_commands.end()) {
            // Copied: a handler may replace itself in the map.
            const CommandHandler handler = command->second;
            handler(text);
            if (m_pInput != nullptr) m_pInput->setCaption("");
            return;
        }
    }
    m_outgoing.push({m_services.clock(), m_services.playerName, chattext::cutAtCharacter(text, kMaxSentBytes)});
    if (m_pInput != nullptr) m_pInput->setCaption("");
}

bool ChatGui::popOutgoingMessage(std::string& timeStamp, std::string& sender, std::string& text)
{
    // The three outputs are left untouched when the queue is empty.
    if (m_outgoing.empty()) return false;
    ChatMessage message = m_outgoing.pop();
    timeStamp = std::move(message.timeStamp);
    sender = std::move(message.sender);
    text = std::move(message.text);
    return true;
}

void ChatGui::registerCommand(const std::string& word, CommandHandler handler) { m_commands[word] = std::move(handler); }

void ChatGui::update(float dt)
{
    MyGUI::InputManager* input = MyGUI::InputManager::getInstancePtr();
    MyGUI::Widget* background = m_pParent != nullptr ? m_pParent->findWidget("Background") : nullptr;
    MyGUI::Widget* inputParent = m_pInput != nullptr ? m_pInput->getParent() : nullptr;
    if (!m_bOpen) {
        m_fFadeTimer = std::max(m_fFadeTimer - dt, 0.0f);
        // Opaque until the last second, then fading with the timer: 5 seconds left give alpha 1,
        // 0.4 seconds give 0.4.
        if (m_pHistory != nullptr) m_pHistory->setAlpha(std::min(m_fFadeTimer, 1.0f));
        // A closed chat must not keep the keyboard; while open, the branch below takes the focus
        // back each frame if it was lost.
        if (input != nullptr && m_pInput != nullptr && input->getKeyFocusWidget() == m_pInput) input->resetKeyFocusWidget();
        fadeAlpha(background, -4.0f * dt, 0.0f);
        fadeAlpha(inputParent, -4.0f * dt, 0.0f);
    } else {
        if (input != nullptr && m_pInput != nullptr && input->getKeyFocusWidget() != m_pInput) input->setKeyFocusWidget(m_pInput);
        fadeAlpha(background, 4.0f * dt, 0.5f);
        fadeAlpha(inputParent, 4.0f * dt, 0.7f);
        fadeAlpha(m_pHistory, 8.0f * dt, 1.0f);
    }
    if (m_pParent != nullptr) m_pParent->setVisible(m_fFadeTimer > 0.0f);
    if (m_pHistory != nullptr) m_pHistory->setVisibleVScroll(m_bOpen);
}

std::int32_t ChatGui::measureText(const std::string& text) const
{
    if (m_services.measure) return m_services.measure(text);
    if (m_pHistory == nullptr) return 0;
    // Measuring overwrites what the history box shows. The caller has to restore it, as
    // addMessage() does with its closing showHistory().
    m_pHistory->setCaption(text);
    return m_pHistory->getTextSize().width;
}

std::int32_t ChatGui::clientWidth() const
{
    // A supplied measure makes the supplied width count even when it is 0, and wrap() then leaves
    // lines unbroken.
    if (m_services.clientWidth > 0 || m_services.measure) return m_services.clientWidth;
    return m_pHistory != nullptr ? m_pHistory->getTextRegion().width : 0;
}

// Grows a row character by character and breaks it once it reaches the width. At one pixel per
// character and width 5, "ab cdef" grows to "ab cd", breaks at the blank, and yields "ab" and
// "cdef".
std::string ChatGui::wrap(const std::string& line, std::int32_t clientWidth, const TextMeasure& measure)
{
    if (clientWidth <= 0 || !measure) return line;
    std::string output;
    std::string row;
    // Where each character of the row starts in it, so that a break never splits one.
    std::vector<std::size_t> starts;
    std::size_t next = 0;
    while (next < line.size()) {
        // The minimum keeps a multi-byte character that is cut off at the end of the line from
        // reading past it.
        const std::size_t length = std::min(chattext::characterLength(static_cast<unsigned char>(line[next])), line.size() - next);
        starts.push_back(row.size());
        row.append(line, next, length);
        next += length;
        if (measure(row) < clientWidth) continue;
        std::size_t blank = std::string::npos;
        // Searches backwards and stops before index 0: a break at a leading blank would produce an
        // empty row.
        for (std::size_t i = starts.size(); i-- > 1;)
            if (row[starts[i]] == ' ') {
                blank = i;
                break;
            }
        std::size_t keep = 0;  // characters the row keeps
        std::size_t resume = 0;  // byte in the row where the next row starts
        if (blank != std::string::npos) {
            keep = blank;
            resume = starts[blank] + 1;
        } else {
            // Before the last two characters, but never fewer than one: a box too narrow for
            // two characters still moves on.
            keep = starts.size() > 2 ? starts.size() - 2 : 1;
            // Without a blank, "abcdef" at width 4 and one pixel per character becomes "ab", "cd",
            // "ef". A row of a single character is kept whole, and the next one starts behind it.
            resume = keep < starts.size() ? starts[keep] : row.size();
        }
        const std::size_t keptBytes = keep < starts.size() ? starts[keep] : row.size();
        output += row.substr(0, keptBytes);
        // Steps back over the bytes this row did not use, so they are measured again in the next
        // row. A blank that was broken at is skipped, since resume lies one past it.
        next -= row.size() - resume;
        row.clear();
        starts.clear();
        // A break after the last character leaves no row to begin.
        if (next < line.size()) output += '\n';
    }
    output += row;
    return output;
}

void ChatGui::addMessage(const std::string& timeStamp, const std::string& sender, const std::string& text)
{
    m_fFadeTimer = kDisplayTime;
    std::string line;
    // The stamp becomes part of the stored text, so switching the display affects later messages
    // and leaves earlier ones as they are.
    if (m_bTimeDisplay) line = "#ffffff" + timeStamp + " ";
    // The white code after the name ends any colour the sender's name set, so it does not run into
    // the message.
    if (!sender.empty()) line += sender + "#ffffff: ";
    line += chattext::replaceTags(text, m_services.lookUpTag);
    const std::string wrapped = wrap(line, clientWidth(), [this](const std::string& row) { return measureText(row); });
    // Log and recent list each hold the wrapped text and are trimmed from the front, to 500 and 3
    // messages.
    m_log.push_back(wrapped);
    while (m_log.size() > kMaxLogMessages) m_log.pop_front();
    m_recent.push(wrapped);
    while (m_recent.count() > kRecentLimit) m_recent.popFront();
    showHistory();
}

std::string ChatGui::log() const
{
    std::string text;
    for (const std::string& message : m_log) {
        if (!text.empty()) text += '\n';
        text += message;
    }
    return text;
}

std::string ChatGui::historyText() const
{
    // The recent list is joined oldest first, like the log, so the newest message is at the bottom
    // in both views.
    if (m_bOpen) return log();
    std::string text;
    for (int i = 0; i < m_recent.count(); ++i) {
        if (i != 0) text += '\n';
        text += m_recent.at(i);
    }
    return text;
}

void ChatGui::showHistory()
{
    // Tags were replaced when each message came in; replacing again would undo the escapes that
    // keep a player's "#{...}" text.
    if (m_pHistory != nullptr) m_pHistory->setCaption(historyText());
}
