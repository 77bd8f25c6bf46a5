// Chat through the server's dispatch and the request handling: who hears a line, under which
// name and colour, and what a command is answered with. The server sends through a recording send.
#include <gtest/gtest.h>

#include "Network/NetworkTestSupport.h"
#include "VorlixCommon/Network/ChatText.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "VorlixCommon/Requests/ClientCommunication.h"
#include "support/TestSupport.h"

using nettest::fromHex;
using nettest::RecordingSend;
using nettest::toHex;

namespace {

// A server with no network under it: starting just sets the flag and receiving does nothing.
// Packets come in when the fixture calls handlePacket(), and what the server sends ends up in the
// recording send.
class TestServer : public NetworkServer {
public:
    explicit TestServer(std::shared_ptr<RecordingSend> send) { m_sendInterface = std::move(send); }
    bool start(int, const std::string&) override { return m_bStarted = true; }
    void receive() override {}
};

constexpr std::uint64_t kHost = 1000;
constexpr std::uint64_t kAlice = 2000;
constexpr std::uint64_t kBob = 3000;

// One chat message as it was sent: the user it went to and the decoded line. The equality lets a
// test compare whole lists, and with them the recipients and their order.
struct Heard {
    std::uint64_t user;
    ChatLine line;
    friend bool operator==(const Heard&, const Heard&) = default;
};

// GoogleTest finds this by its argument's type and uses it to print both lists when they differ.
void PrintTo(const Heard& heard, std::ostream* out)
{
    *out << heard.user << " <- {" << heard.line.tag << " | " << heard.line.name << " | " << heard.line.text << "}";
}

class ChatTest : public ::testing::Test {
protected:
    // Hands out plain pointers to other members. The members are declared in an order that builds
    // the send, the description and the request handling before the server and destroys them after
    // it.
    ChatTest()
    {
        server.setSessionDescription(&description);
        server.setHostUserId(kHost);
        server.setRequestHandler(&requests);
        requests.setSendInterface(send.get());
    }

    void packet(std::uint64_t user, const BitStream& message)
    {
        server.handlePacket(user, message.getData(), std::uint32_t(message.getNumberOfBytesUsed()));
    }
    // Plays a client's whole join: the one-byte request, then the checksums, then the character
    // data with the name. The host sends no checksums.
    void join(std::uint64_t user, const std::string& name)
    {
        const auto request = fromHex("89");
        server.handlePacket(user, request.data(), 1);
        // Built first but sent last; the checksums go out before it.
        BitStream character;
        character.write(std::uint8_t(ID_C_CHARACTER_DATA));
        character.writeString16(name);
        character.writeString16("{}");
        if (user != kHost) {
            BitStream checksums;
            checksums.write(std::uint8_t(ID_C_CHECKSUMS));
            checksums.write(std::int32_t(0));
            packet(user, checksums);
        }
        packet(user, character);
    }
    void leave(std::uint64_t user) { server.onPlayerLeft(user); }
    // Does not check whether the user has joined, which the tests for outsiders rely on.
    void say(std::uint64_t user, const ChatLine& line)
    {
        BitStream message;
        message.write(std::uint8_t(ID_C_CHAT));
        writeChatLine(message, line);
        packet(user, message);
    }
    // Every chat message sent since the last call, in order. Each must be reliable on channel 1.
    std::vector<Heard> heard()
    {
        std::vector<Heard> out;
        for (const auto& sent : send->sent) {
            // Skips other kinds of message, but the clear at the end drops them too. Tests call
            // heard() after their joins for that reason, so that a later call returns just what
            // the step under test caused.
            if (sent.id() != ID_C_CHAT_MESSAGE) continue;
            EXPECT_EQ(sent.channel, GameServer2ClientCh);
            EXPECT_TRUE(sent.reliable);
            BitStream in(sent.data.data(), sent.data.size());
            std::uint8_t id = 0;
            Heard h{sent.user, {}};
            EXPECT_TRUE(in.read(id) && readChatLine(in, h.line));
            out.push_back(h);
        }
        send->sent.clear();
        return out;
    }

    // The first member, so it is there before the server and the request handling are built and
    // outlives both.
    testsupport::RecordingConsole console;
    std::shared_ptr<RecordingSend> send = std::make_shared<RecordingSend>();
    SessionDescription description;
    ClientCommunication requests{RequestServices{}};
    TestServer server{send};
};

// Free colours form a queue: a join takes the front one and a leave puts the colour at the back. A
// client that finds the queue empty gets white.
TEST_F(ChatTest, ColoursAreHandedOutInTableOrderAndComeBackBehindTheUnused)
{
    const auto& colours = ClientCommunication::playerColours();
    ASSERT_EQ(colours.size(), 8u);
    EXPECT_EQ(colours.front(), "#fe8144");
    EXPECT_EQ(colours.back(), "#7f7e00");

    // One step: a join (true) or a leave of a user, then the colour that user has.
    struct Step {
        bool join;
        std::uint64_t user;
        std::string colour;
    };
    std::vector<Step> steps;
    // User 1 gets entry 0, and so on up to user 8 with entry 7, which empties the table.
    for (std::uint64_t user = 1; user <= 8; ++user) steps.push_back({true, user, colours[user - 1]});
    steps.push_back({true, 9, "#ffffff"});       // a ninth client has none left
    steps.push_back({false, 3, "#ffffff"});      // gone: nobody has a colour for it
    steps.push_back({true, 10, colours[2]});     // the only free colour
    steps.push_back({false, 9, "#ffffff"});      // had none, gives none back
    steps.push_back({false, 5, "#ffffff"});
    steps.push_back({false, 2, "#ffffff"});
    // User 5 left before user 2, so entry 4 comes before entry 1. Handing out by table position
    // would give entry 1 first.
    steps.push_back({true, 11, colours[4]});     // returned first, taken first
    steps.push_back({true, 12, colours[1]});
    // Eight of the clients present hold a colour again, so there is none for this one.
    steps.push_back({true, 13, "#ffffff"});
    for (const Step& step : steps) {
        if (step.join)
            join(step.user, "P" + std::to_string(step.user));
        else
            leave(step.user);
        EXPECT_EQ(requests.getClientColour(step.user), step.colour) << (step.join ? "join of " : "leave of ") << step.user;
    }
    EXPECT_EQ(requests.getPlayerName(11), "P11");
    // The name is forgotten with the leave, as the colour is.
    EXPECT_EQ(requests.getPlayerName(5), "<Unknown>");
}

// The name in the relayed line is built from the sender's colour and the name given at the join,
// whatever the client wrote there. The join order fixes the colours: the host has entry 0, Alice 1
// and Bob 2.
TEST_F(ChatTest, ALineReachesEveryClientUnderTheSendersColourAndServerGivenName)
{
    join(kHost, "Host");
    join(kAlice, "Alice");
    join(kBob, "Bob");
    heard();
    const auto& colours = ClientCommunication::playerColours();

    struct Case {
        const char* what;
        std::uint64_t from;
        ChatLine sent;
        ChatLine relayed;
    };
    // In the text, a hash is doubled unless it opens a six-digit colour code or is already one of
    // a pair. So "#1" becomes "##1" and "##" stays. In "###{TAG}" the first two are a pair and the
    // third is doubled, which makes four and leaves no tag.
    const Case cases[] = {
        {"a client's line", kAlice, {"", "Alice", "hello"}, {"", colours[1] + "Alice", "hello"}},
        {"the host's line", kHost, {"", "Host", "welcome"}, {"", colours[0] + "Host", "welcome"}},
        {"an empty line", kBob, {"", "Bob", ""}, {"", colours[2] + "Bob", ""}},
        {"the name in the line is not the sender's to choose", kAlice, {"", "Bob", "it was me"},
         {"", colours[1] + "Alice", "it was me"}},
        {"no posing as the warning channel", kBob, {"", "<WARNING>", "boo"}, {"", colours[2] + "Bob", "boo"}},
        {"the tag is kept, without markup", kAlice, {"<INFO>", "", "x"}, {"INFO", colours[1] + "Alice", "x"}},
        {"a line cannot start another", kBob, {"", "Bob", "hi\n#fe8144Alice: bye"},
         {"", colours[2] + "Bob", "hi#fe8144Alice: bye"}},
        {"a slash later in the line is no command", kAlice, {"", "", "a/b"}, {"", colours[1] + "Alice", "a/b"}},
        {"a language tag stays text", kBob, {"", "", "#{ERRMSG_KICKED_FROM_SERVER_LINE1}"},
         {"", colours[2] + "Bob", "##{ERRMSG_KICKED_FROM_SERVER_LINE1}"}},
        {"colour codes and typed hashes stay, other hashes are escaped", kAlice, {"", "", "#ff0000red ## #1 #"},
         {"", colours[1] + "Alice", "#ff0000red ## ##1 ##"}},
        {"an escape cannot be split to free a tag", kAlice, {"", "", "###{TAG}"}, {"", colours[1] + "Alice", "####{TAG}"}},
    };
    for (const Case& c : cases) {
        say(c.from, c.sent);
        // The sender gets its own line back as well, in the same form as the others.
        const std::vector<Heard> expected = {{kHost, c.relayed}, {kAlice, c.relayed}, {kBob, c.relayed}};
        EXPECT_EQ(heard(), expected) << c.what;
    }
}

// Escaping makes a line longer and a colour makes a name longer; what is relayed must still fit
// the readers, and bytes that are no UTF-8 must not reach anyone's screen.
TEST_F(ChatTest, EveryLineTheServerTakesReachesEveryReaderWholeAndInUtf8)
{
    // The UTF-8 form of the replacement character, which takes the place of each bad byte.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string name;
        std::string text;
        std::string relayedText;  // empty: checked by its length and form alone
    };
    // The limits apply after escaping. 2043 letters and "#{x}" are 2047 bytes; the added hash
    // makes 2048, so the closing brace is dropped. In the colour case the escaped start takes 2041
    // bytes and the seven of the code would reach 2048, so the code goes as a whole instead of
    // being cut in two.
    const Case cases[] = {
        {"a join name of 127 bytes", std::string(127, 'n'), "hi", "hi"},
        {"a join name of two-byte characters", std::string(119, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9", "hi", "hi"},
        {"a line of hashes at the cap", "Bob", std::string(2047, '#'), ""},
        {"a tag at the cap", "Bob", std::string(2043, 'a') + "#{x}", std::string(2043, 'a') + "##{x"},
        {"a colour code that no longer fits goes whole", "Bob", "#" + std::string(2039, 'z') + "#ff0000",
         "##" + std::string(2039, 'z')},
        {"bytes that are no UTF-8", "Bob", "caf\x9a \xb7 \xc0\x80 \xed\xa0\x80 ok",
         "caf" + fffd + " " + fffd + " " + fffd + fffd + " " + fffd + fffd + fffd + " ok"},
        {"a cut character cannot swallow the hash after it", "Bob", "\xE2\x82#{TAG}", fffd + fffd + "##{TAG}"},
        {"a name that is no UTF-8", "Bob\xFF", "hi", "hi"},
    };
    join(kHost, "Host");
    for (const Case& c : cases) {
        // Bob joins anew for each case, because the name is taken at the join. The host stays
        // throughout as the second reader.
        join(kBob, c.name);
        heard();
        say(kBob, {"", "", c.text});
        const std::vector<Heard> lines = heard();
        // Fatal, since the lines below index into the list. The host joined first, so Bob's copy
        // is the second.
        ASSERT_EQ(lines.size(), 2u) << c.what;  // the host and the sender, neither lost
        const ChatLine& line = lines[1].line;
        EXPECT_EQ(lines[1].user, kBob) << c.what;
        EXPECT_EQ(line, lines[0].line) << c.what;
        EXPECT_LE(line.name.size(), kMaxNameBytes) << c.what;
        EXPECT_LE(line.text.size(), kMaxTextBytes) << c.what;
        // Cut only where the next character, code or escape would not fit (7 bytes at most).
        EXPECT_GT(line.text.size() + 7, std::min(c.text.size(), kMaxTextBytes)) << c.what;
        // Converting valid text changes nothing, so a field that comes back the same was valid
        // already.
        for (const std::string* field : {&line.name, &line.text})
            EXPECT_EQ(chattext::toValidUtf8(*field), *field) << c.what;
        // The first seven bytes are the colour code. It is asked for and not written out, because
        // Bob's colour goes to the back of the queue when he leaves and the next case gets
        // another. This has to come before the leave, after which he has none.
        EXPECT_EQ(line.name.substr(0, 7), requests.getClientColour(kBob)) << c.what;
        if (!c.relayedText.empty())
            EXPECT_EQ(line.text, c.relayedText) << c.what;
        leave(kBob);
    }
}

// A slash at the start makes a line a command. It is not relayed, and the answer comes under the
// name "SYSTEM" without a colour. The host is no exception.
TEST_F(ChatTest, ACommandIsAnsweredToItsSenderAlone)
{
    join(kHost, "Host");
    join(kAlice, "Alice");
    join(kBob, "Bob");
    heard();
    for (std::uint64_t from : {kAlice, kHost}) {
        for (const char* command : {"/", "/kick Bob", "/listplayers"}) {
            say(from, {"", "", command});
            const std::vector<Heard> expected = {{from, {"", "SYSTEM", "Command not recognized"}}};
            EXPECT_EQ(heard(), expected) << from << " " << command;
        }
    }
}

TEST_F(ChatTest, NothingIsRelayedForSomebodyWhoIsNotInTheSession)
{
    // Alice stays in the session, so a line relayed by mistake would have somebody to reach.
    join(kAlice, "Alice");
    heard();
    // Never joined, half-way through its join, and gone again.
    say(kBob, {"", "Bob", "hi"});
    // Just the first step of a join, with no checksums and no character data after it.
    const auto request = fromHex("89");
    server.handlePacket(kBob, request.data(), 1);
    say(kBob, {"", "Bob", "hi"});
    join(kHost, "Host");
    leave(kHost);
    heard();
    say(kHost, {"", "Host", "hi"});
    EXPECT_TRUE(heard().empty());
    // Straight to the handling, past the server's own check.
    requests.onChat(kBob, {"", "Bob", "hi"});
    EXPECT_TRUE(heard().empty());
    // A server that has not started sending answers nothing either.
    requests.setSendInterface(nullptr);
    // Alice is a full member, so it is the missing send interface alone that keeps this silent.
    say(kAlice, {"", "Alice", "hi"});
    EXPECT_TRUE(heard().empty());
}

// The line goes out as it is given, with no colour or escaping added, through the send passed in.
TEST_F(ChatTest, ChatToOneClientGoesOnlyToAConnectedOne)
{
    join(kAlice, "Alice");
    heard();
    requests.sendChatToClient(*send, {"", "n", "t"}, kBob);
    EXPECT_TRUE(heard().empty());
    requests.sendChatToClient(*send, {"", "n", "t"}, kAlice);
    EXPECT_EQ(heard(), (std::vector<Heard>{{kAlice, {"", "n", "t"}}}));
}

}  // namespace
