#pragma once
// The chat overlay in the lower left corner of the play screen: a history box that shows the
// last few messages for a while after each new one (and the whole log while the chat is open),
// and a one-line input box. It keeps the lines the network client sends to the server, shows the
// lines the server relays, holds the local slash commands and wraps every message to the width
// of its history box. Main thread only; one per GUI manager.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Queue.h"
#include "game/Gui/GuiFrame.h"

namespace MyGUI {
class Widget;
class EditBox;
struct KeyCode;
}  // namespace MyGUI

struct ChatMessage {
    std::string timeStamp;
    std::string sender;
    std::string text;
};

class ChatGui {
public:
    static constexpr float kDisplayTime = 11.0f;
    static constexpr int kRecentLimit = 3;
    static constexpr int kBaseFontHeight = 22;
    // Longest text sent, in bytes (cut on a character boundary).
    static constexpr std::size_t kMaxSentBytes = 511;
    // Messages the log keeps; older ones leave it.
    static constexpr std::size_t kMaxLogMessages = 500;

    using CommandHandler = std::function<void(const std::string& line)>;
    // Width in pixels of a text as the history box shows it.
    using TextMeasure = std::function<std::int32_t(const std::string& text)>;

    struct Services {
        // The local user's name; "ME" without one.
        std::string playerName = "ME";
        // The local time as "hh:mm:ss".
        std::function<std::string()> clock;
        // The language's text of a tag; empty when it has none.
        std::function<std::string(const std::string& tag)> lookUpTag;
        // Measures in place of the history box, and the box's client width (tests; 0: the box's).
        TextMeasure measure;
        std::int32_t clientWidth = 0;
    };

    ChatGui();
    explicit ChatGui(Services services);
    ~ChatGui();
    ChatGui(const ChatGui&) = delete;
    ChatGui& operator=(const ChatGui&) = delete;

    // Builds the widgets in the frame and registers "/time" and "/help"; closed and hidden.
    void initialize(const GuiFrame& frame);
    // Builds the widgets again (after a resize), keeping the messages, commands and state.
    void rebuild(const GuiFrame& frame);
    void destroyWindow();
    void update(float dt);
    void toggle();
    void addMessage(const std::string& timeStamp, const std::string& sender, const std::string& text);
    // Stores or replaces the handler of a command word (with its "/").
    void registerCommand(const std::string& word, CommandHandler handler);
    // The typed line as Return sends it; the input box is emptied unless nothing was sent.
    void sendMessage(const std::string& typed);
    bool hasOutgoingMessage() const { return !m_outgoing.empty(); }
    // The oldest line for the server, taken off the queue; false when there is none.
    bool popOutgoingMessage(std::string& timeStamp, std::string& sender, std::string& text);

    bool isOpen() const { return m_bOpen; }
    bool isTimeDisplayed() const { return m_bTimeDisplay; }
    float fadeTimer() const { return m_fFadeTimer; }
    // What the history box shows: the whole log while open, else the recent messages.
    std::string historyText() const;
    std::string log() const;
    const std::map<std::string, CommandHandler>& commands() const { return m_commands; }

    // Breaks a line into rows no wider than clientWidth, at the last blank of a row where it has
    // one, else inside the word; every row holds at least one character, so even a box narrower
    // than one character makes progress. Rows are joined by "\n".
    static std::string wrap(const std::string& line, std::int32_t clientWidth, const TextMeasure& measure);
    // Turns the edit box's "##rrggbb" back into colour codes, however many hashes were typed.
    static std::string unescapeColourCodes(std::string text);

private:
    void buildWidgets(const GuiFrame& frame);
    void showHistory();
    void onMessageKeyPressed(MyGUI::Widget* sender, MyGUI::KeyCode key, unsigned int character);
    std::int32_t measureText(const std::string& text) const;
    std::int32_t clientWidth() const;

    Services m_services;
    bool m_bOpen = false;
    bool m_bTimeDisplay = false;
    float m_fFadeTimer = 0.0f;
    std::int32_t m_fontHeight = kBaseFontHeight;
    std::deque<std::string> m_log;
    Queue<std::string> m_recent;
    Queue<ChatMessage> m_outgoing;
    std::map<std::string, CommandHandler> m_commands;
    MyGUI::Widget* m_pParent = nullptr;
    MyGUI::EditBox* m_pInput = nullptr;
    MyGUI::EditBox* m_pHistory = nullptr;
};
