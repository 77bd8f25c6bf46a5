// The chat window's rules without widgets: what a typed line sends, how a message is wrapped to
// the history box (measured here by a fake: 10 pixels a character, colour codes taking none),
// what the history shows, and the local commands.
#include "game/Gui/ChatGui.h"

#include <gtest/gtest.h>

#include "VorlixCommon/Network/ChatText.h"
#include "game/Session/Managers/ChatCommands.h"

namespace {

// 10 pixels for every character that is not part of a colour code.
std::int32_t tenPerCharacter(const std::string& text)
{
    // Width is counted over whole characters, so the loop steps by bytes but adds pixels once per
    // character: "#ff0000ab" is nine bytes and measures 20.
    std::int32_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (chattext::isColourCode(text, i)) {
            // A colour code is a hash and six hex digits, seven bytes that draw nothing.
            i += 7;
            continue;
        }
        // The first byte tells how many bytes the character has; stepping by one would count
        // "\xC3\xA4" twice.
        i += chattext::characterLength(static_cast<unsigned char>(text[i]));
        width += 10;
    }
    return width;
}

// With no width given, the measure is left unset as well, so tests that only look at texts and the
// log need no fake font. The fixed clock makes stamps comparable, and "GREETING" is the one tag
// with a text.
ChatGui::Services testServices(std::int32_t clientWidth = 0)
{
    ChatGui::Services services;
    services.clock = [] { return std::string("09:05:07"); };
    services.lookUpTag = [](const std::string& tag) { return tag == "GREETING" ? std::string("Hello") : std::string(); };
    if (clientWidth > 0) {
        services.measure = tenPerCharacter;
        services.clientWidth = clientWidth;
    }
    return services;
}

// Empties the queue of outgoing messages, so a second call returns just what was sent since the
// first. Tests that send several lines through one chat rely on this.
std::vector<ChatMessage> drain(ChatGui& chat)
{
    std::vector<ChatMessage> out;
    ChatMessage m;
    while (chat.popOutgoingMessage(m.timeStamp, m.sender, m.text)) out.push_back(m);
    return out;
}

// At a blank the line break takes the blank's place; inside a word it is inserted and no character
// goes. A row must stay narrower than the box: in the 30 pixel case the last three characters
// measure exactly 30 and are still split, while the last two, at 20, stay together.
TEST(ChatGuiTest, WrapsAtTheLastBlankOrInsideAWordWithoutLosingACharacter)
{
    const struct {
        const char* what;
        std::int32_t width;
        const char* line;
        const char* rows;
    } cases[] = {
        {"fits", 100, "short one", "short one"},
        {"breaks at the last blank of the row", 100, "aaaa bbbb cccc", "aaaa bbbb\ncccc"},
        {"a blank first in the row is no break", 50, " abcdefgh", " ab\ncde\nfgh"},
        {"a long word breaks two characters before the overflow", 50, "abcdefghij", "abc\ndef\nghij"},
        {"colour codes take no room", 100, "#ff0000aaaa bbbb cccc", "#ff0000aaaa bbbb\ncccc"},
        {"a box narrower than two characters still moves on", 15, "abc", "a\nb\nc"},
        {"a box narrower than one character gives one per row", 5, "ab", "a\nb"},
        {"a character of several bytes is never split", 30, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F",
         "\xC3\xA4\n\xC3\xB6\n\xC3\xBC\xC3\x9F"},
    };
    // At width 50, "abcdefghij" first gives "abc", then "def" from the rest, and "ghij" at 40
    // pixels fits as it is.
    for (const auto& c : cases) EXPECT_EQ(ChatGui::wrap(c.line, c.width, tenPerCharacter), c.rows) << c.what;
}

// In these lines a typed hash arrives doubled, so "##ff0000red" stands for one typed hash and goes
// out as a working code. The length limit counts bytes: 510 x and a two-byte character make 512,
// and a cut at 511 would halve that character, so it is dropped whole.
TEST(ChatGuiTest, ATypedLineIsSentWithItsColourCodesTheTimeAndTheName)
{
    ChatGui chat(testServices());
    chat.initialize({});
    const struct {
        const char* what;
        std::string typed;
        std::vector<std::string> sent;  // texts; empty: nothing goes out
    } cases[] = {
        {"a plain line", "hello", {"hello"}},
        {"an empty line sends nothing", "", {}},
        {"a typed colour code takes effect", "##ff0000red", {"#ff0000red"}},
        {"three typed hashes collapse to one code", "######00ff00green", {"#00ff00green"}},
        {"a typed hash that is no colour stays escaped", "##{TAG} ##1", {"##{TAG} ##1"}},
        {"an unknown command goes to the server", "/kick Bob", {"/kick Bob"}},
        {"commands are matched case by case", "/TIME", {"/TIME"}},
        {"600 characters go as their first 511", std::string(600, 'x'), {std::string(511, 'x')}},
        {"a cut never splits a character", std::string(510, 'x') + "\xC3\xA4", {std::string(510, 'x')}},
    };
    // One chat serves all rows; draining after each line keeps a row's messages out of the next
    // row's result.
    for (const auto& c : cases) {
        chat.sendMessage(c.typed);
        std::vector<std::string> texts;
        for (const ChatMessage& m : drain(chat)) {
            EXPECT_EQ(m.timeStamp, "09:05:07");
            EXPECT_EQ(m.sender, "ME");
            texts.push_back(m.text);
        }
        EXPECT_EQ(texts, c.sent) << c.what;
    }
}

// "/help" and "/time" are registered by neither the test nor ChatCommands: the chat window brings
// them itself.
TEST(ChatGuiTest, HelpListsEveryCommandAndTimeTogglesTheStamp)
{
    ChatGui chat(testServices());
    chat.initialize({});
    ChatCommands::Services services;
    // Developer mode is what adds "/crashthegame" to the list expected below.
    services.developerMode = true;
    ChatCommands commands(services);
    commands.registerCommands([&](const std::string& word, ChatGui::CommandHandler handler) {
        chat.registerCommand(word, std::move(handler));
    });
    // Registered last yet listed first, which shows that the help text is sorted by word and not
    // by order of registration.
    chat.registerCommand("/console", [](const std::string&) {});

    chat.sendMessage("/help");
    EXPECT_EQ(chat.log(), "SYSTEM#ffffff: Available commands:\n/console\n/crashthegame\n/help\n/listplayers\n"
                          "/recreateterrain\n/reloadtextures\n/time\n");
    EXPECT_TRUE(drain(chat).empty());

    // Only the first word counts, and the time goes in front of later lines.
    chat.sendMessage("/time with more words");
    EXPECT_TRUE(chat.isTimeDisplayed());
    chat.addMessage("12:00:01", "#fe8144Alice", "hi");
    chat.sendMessage("/time");
    EXPECT_FALSE(chat.isTimeDisplayed());
    chat.addMessage("12:00:02", "", "plain");
    const std::string log = chat.log();
    // The switch flips before its own report is added, so the "activated" line already has a stamp
    // (with an empty time) and the "deactivated" line has none. Stamps are fixed when a line is
    // added: Alice's line keeps hers after the switch is off.
    EXPECT_NE(log.find("#ffffff SYSTEM#ffffff: Time display activated\n#ffffff12:00:01 #fe8144Alice#ffffff: hi\n"
                       "SYSTEM#ffffff: Time display deactivated\nplain"),
              std::string::npos)
        << log;
}

TEST(ChatGuiTest, CommandsOfPlayersLeaveOutTheDeliberateFault)
{
    std::vector<std::string> words;
    ChatCommands commands(ChatCommands::Services{});
    commands.registerCommands([&](const std::string& word, ChatGui::CommandHandler) { words.push_back(word); });
    // Without a sort here, the words come in the order ChatCommands registers them.
    EXPECT_EQ(words, (std::vector<std::string>{"/listplayers", "/reloadtextures", "/recreateterrain"}));

    // "/listplayers" asks the session, which sends nothing outside a play state.
    int asked = 0;
    ChatCommands::Services services;
    // The comma counts the call and then returns false, the answer for a request that was not
    // sent.
    services.listPlayers = [&] { return ++asked, false; };
    ChatCommands listing(services);
    ChatGui chat(testServices());
    chat.initialize({});
    listing.registerCommands([&](const std::string& word, ChatGui::CommandHandler handler) {
        chat.registerCommand(word, std::move(handler));
    });
    chat.sendMessage("/listplayers");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(drain(chat).empty());
}

TEST(ChatGuiTest, TheClosedHistoryShowsTheLastThreeAndTheOpenOneTheWholeBoundedLog)
{
    // At 400 pixels no message here is wide enough to wrap, so each one is a single row in the
    // expected texts.
    ChatGui chat(testServices(400));
    chat.initialize({});
    chat.addMessage("", "", "#{GREETING} one");
    chat.addMessage("", "Bob", "two ##{GREETING}");
    chat.addMessage("", "", "three");
    chat.addMessage("", "", "four");
    // Tags are the language's text, an escaped one stays text; the first message has left.
    EXPECT_EQ(chat.historyText(), "Bob#ffffff: two ##{GREETING}\nthree\nfour");
    chat.toggle();
    EXPECT_EQ(chat.historyText(), "Hello one\nBob#ffffff: two ##{GREETING}\nthree\nfour");
    chat.toggle();

    // Twenty more than the log holds push out the four messages above and m0 to m19, leaving m20
    // as the oldest.
    for (std::size_t i = 0; i < ChatGui::kMaxLogMessages + 20; ++i) chat.addMessage("", "", "m" + std::to_string(i));
    const std::string log = chat.log();
    // No newline follows the last message, hence the one added to the count.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n') + 1, static_cast<long>(ChatGui::kMaxLogMessages));
    EXPECT_EQ(log.substr(0, 3), "m20");
}

TEST(ChatGuiTest, TheHistoryStaysElevenSecondsAfterAMessage)
{
    ChatGui chat(testServices());
    chat.initialize({});
    EXPECT_EQ(chat.fadeTimer(), 0.0f);
    chat.addMessage("", "", "x");
    chat.update(10.5f);
    EXPECT_FLOAT_EQ(chat.fadeTimer(), 0.5f);
    // Half a second is left and a whole one passes; the timer stops at zero and does not go
    // negative.
    chat.update(1.0f);
    EXPECT_EQ(chat.fadeTimer(), 0.0f);
    // While open the timer holds; closing starts it again.
    chat.toggle();
    chat.update(30.0f);
    // The timer was zero before the window opened, so opening must also have set it to its full
    // time.
    EXPECT_FLOAT_EQ(chat.fadeTimer(), ChatGui::kDisplayTime);
}

}  // namespace
