// The server's dispatch against hostile and out-of-order packets, through a recording send.
#include <gtest/gtest.h>

#include <map>

#include "Network/NetworkTestSupport.h"
#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "VorlixCommon/SaveGame/BlobDataManager.h"
#include "support/TestSupport.h"

using nettest::fromHex;
using nettest::RecordingSend;
using nettest::toHex;

namespace {

// Records what the server lets through, so an empty list means that a request was stopped before
// it reached the game.
class RecordingHandler : public ServerRequestHandler {
public:
    void onPlayerJoined(std::uint64_t userId, const std::string& name, const std::string&) override
    {
        joined.push_back({userId, name});
    }
    void onBuild(std::uint64_t userId, const BuildRecord& record) override { builds.push_back(record); }
    void onChat(std::uint64_t userId, const ChatLine& line) override { chats.push_back(line); }
    // Tool state events are the tool manager's to judge; this handler takes them all.
    bool acceptToolStateRecord(std::uint64_t, const BitStream&) override { return true; }
    // A user without an entry owns no character. The map starts empty, so a test about character
    // events has to fill it first.
    bool ownsCharacter(std::uint64_t userId, std::int32_t characterId) const override
    {
        const auto found = characters.find(userId);
        return found != characters.end() && found->second == characterId;
    }
    std::map<std::uint64_t, std::int32_t> characters;
    std::vector<std::pair<std::uint64_t, std::string>> joined;
    std::vector<BuildRecord> builds;
    std::vector<ChatLine> chats;
};

// A server without sockets: start merely sets the flag, and packets come in through handlePacket.
class TestServer : public NetworkServer {
public:
    explicit TestServer(std::shared_ptr<RecordingSend> send) { m_sendInterface = std::move(send); }
    bool start(int, const std::string&) override { return m_bStarted = true; }
    void receive() override {}
};

constexpr std::uint64_t kHost = 1000;
constexpr std::uint64_t kAlice = 2000;
constexpr std::uint64_t kBob = 3000;

class NetworkServerTest : public ::testing::Test {
protected:
    NetworkServerTest()
    {
        description.gameMode = 1;
        // These two values, in this order, are what join sends back. Changing one here means
        // changing the packet there as well.
        description.checksums.set("$GAME_DATA/Scripts", 0x11111111u);
        description.checksums.set("$GAME_DATA/Objects/Database", 0x22222222u);
        server.setSessionDescription(&description);
        server.setHostUserId(kHost);
        server.setRequestHandler(&handler);
    }

    // Takes a whole packet as hex, with the id byte first, and delivers it as coming from the
    // given user.
    void packet(std::uint64_t user, const std::string& hex)
    {
        const auto bytes = fromHex(hex);
        server.handlePacket(user, bytes.data(), std::uint32_t(bytes.size()));
    }
    // Runs the whole handshake: join request, checksums, character data. The host leaves out the
    // second step, because the server does not ask it for checksums.
    void join(std::uint64_t user, const std::string& name = "Alice")
    {
        packet(user, "89");
        if (user != kHost)
            packet(user, "b0 00000002 11111111 22222222");
        BitStream character;
        character.write(std::uint8_t(ID_C_CHARACTER_DATA));
        character.writeString16(name);
        character.writeString16("{}");
        packet(user, toHex(character));
    }
    // Keeps the order of sending, so tests can index the steps of a handshake. The result is a
    // copy and outlives a later clear of send->sent.
    std::vector<nettest::SentPacket> sentTo(std::uint64_t user) const
    {
        std::vector<nettest::SentPacket> out;
        for (const auto& p : send->sent)
            if (p.user == user)
                out.push_back(p);
        return out;
    }
    // A default record is enough here: these tests ask whether a build gets through, not what it
    // contains.
    std::string buildHex() const
    {
        BitStream out;
        out.write(std::uint8_t(ID_C_BUILD_SHAPE));
        writeRecord(out, BuildRecord{});
        return toHex(out);
    }

    testsupport::RecordingConsole console;
    std::shared_ptr<RecordingSend> send = std::make_shared<RecordingSend>();
    // This and the handler are given to the server by pointer, so they are declared before it and
    // destroyed after it.
    SessionDescription description;
    RecordingHandler handler;
    TestServer server{send};
};

TEST_F(NetworkServerTest, JoinWalksTheHandshakeOnTheJoinChannels)
{
    join(kAlice);
    const auto sent = sentTo(kAlice);
    // At least four, as other messages may follow. The ASSERT protects the indexing below.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0].id(), ID_C_GAME_INFO);
    EXPECT_EQ(sent[1].id(), ID_C_CHECKSUMS_OK);
    EXPECT_EQ(sent[2].id(), ID_C_JOIN_ACCEPTED);
    // The first three answers travel on the join channel; the chat line after them is not held to
    // that.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[std::size_t(i)].channel, GameServer2ClientJoinCh);
        EXPECT_TRUE(sent[std::size_t(i)].reliable);
    }
    EXPECT_EQ(sent[3].id(), ID_C_CHAT_MESSAGE);
    EXPECT_EQ(server.findClient(kAlice)->state, NetworkServer::HandshakeState::Joined);
    ASSERT_EQ(handler.joined.size(), 1u);
}

// 20,000 one-byte join requests in 24 seconds, as a peer that knows the session's password can
// send them: on one connection, and each on a connection of its own that closes again.
TEST_F(NetworkServerTest, AFloodOfJoinRequestsCostsTheLogAFewLinesAndDrawsOneDescriptionPerConnection)
{
    std::uint64_t now = 1'000'000'000ull;
    // The test moves the time by hand. The clock refers to a local variable, so it has to be reset
    // before the test returns.
    LogRateLimiter::setClock([&] { return now; });
    auto logBytes = [&] {
        std::size_t bytes = 0;
        for (const auto& line : console.lines())
            bytes += line.text.size();
        return bytes;
    };
    // Counts how often the user was sent the session description; each true comparison adds one.
    auto descriptionsTo = [&](std::uint64_t user) {
        std::size_t count = 0;
        for (const auto& p : sentTo(user))
            count += p.id() == ID_C_GAME_INFO;
        return count;
    };
    constexpr int kRequests = 20000;
    const std::size_t before = logBytes();
    // Each step is 1.2 ms, so 20,000 of them make 24 seconds. Repeats while the server waits for
    // the checksums get no second description.
    for (int i = 0; i < kRequests; ++i, now += 1'200'000ull)
        packet(kAlice, "89");
    EXPECT_EQ(descriptionsTo(kAlice), 1u);
    for (int i = 0; i < kRequests; ++i, now += 1'200'000ull) {
        // A new id for each round stands for a new connection, and onPlayerLeft closes it before
        // the next one comes.
        const std::uint64_t user = 100000 + std::uint64_t(i);
        packet(user, "89");
        server.onPlayerLeft(user);
    }
    EXPECT_EQ(descriptionsTo(100000), 1u);
    // Two loops make 40,000 requests, so 8192 bytes is about a fifth of a byte each: one line per
    // request could not fit.
    EXPECT_LE(logBytes() - before, 8192u);
    EXPECT_TRUE(console.contains("closed before it joined"));
    // A joined player's next join request still starts its handshake over.
    join(kBob, "Bob");
    packet(kBob, "89");
    // One description from join and one from the new request. Being joined is what sets this user
    // apart from the flood above, which got one answer.
    EXPECT_EQ(descriptionsTo(kBob), 2u);
    EXPECT_EQ(server.findClient(kBob)->state, NetworkServer::HandshakeState::AwaitingChecksums);
    LogRateLimiter::setClock({});
}

// Script data (142) and generic data (144) from a joined client go to their stores as the listen
// server hands them on. A flood of blobs whose size claims more than the message holds is
// refused with a few lines naming the sender, never an assertion, and good data still arrives.
TEST_F(NetworkServerTest, MalformedBlobMessagesAreRefusedWithAFewLinesAndNoAssertion)
{
    testsupport::ServerScope scope;
    struct BlobHandler : ServerRequestHandler {
        // Sends each message to the store of its kind. Anything that is not script data goes to
        // the generic store, and this test sends just those two.
        void onClientData(std::uint64_t userId, std::uint8_t id, BitStream& data) override
        {
            (id == ID_C_SCRIPT_DATA_TO_SERVER ? scripts : generic).receiveFromClient(userId, data);
        }
        BlobDataManager scripts{143, 142};
        BlobDataManager generic{145, 144};
    } blobs;
    // The stores are told which client channels to take; the messages below use the same 121 and
    // 1.
    blobs.scripts.acceptClientChannel(121);
    blobs.generic.acceptClientChannel(1);
    server.setRequestHandler(&blobs);
    join(kAlice);
    std::uint64_t now = 1'000'000'000ull;
    LogRateLimiter::setClock([&] { return now; });
    // Builds a blob message whose stated size can differ from the two data bytes that really
    // follow, which is the one thing the cases vary.
    const auto blobMessage = [](std::uint8_t id, std::uint8_t channel, std::uint32_t claimedSize) {
        BitStream out;
        out.write(id);
        out.write(std::uint32_t(1));
        out.write(std::uint16_t(0));
        out.write(channel);
        out.write(std::uint8_t(0));
        out.write(claimedSize);
        out.writeBytes("\x10x", 2);  // the compressed block of "x"
        return toHex(out);
    };
    const auto logBytes = [&] {
        std::size_t bytes = 0;
        for (const auto& line : console.lines())
            bytes += line.text.size();
        return bytes;
    };
    const std::size_t before = logBytes();
    // 3,000 of each over three seconds.
    for (int i = 0; i < 3000; ++i, now += 1'000'000ull) {
        // Two kinds of wrong size: one close to the 32-bit limit, where adding an offset would
        // wrap round to a small number, and one just a single byte too large.
        packet(kAlice, blobMessage(ID_C_SCRIPT_DATA_TO_SERVER, 121, 0xFFFFFFF0u));
        packet(kAlice, blobMessage(ID_C_GENERIC_DATA_TO_SERVER, 1, 3));
    }
    EXPECT_FALSE(console.contains("ASSERT")) << console.dump();
    // User 2000 is kAlice, so the line names the sender.
    EXPECT_TRUE(console.contains("refused malformed blob data from user 2000")) << console.dump();
    EXPECT_LE(logBytes() - before, 4096u) << console.dump();
    BlobDataKey key;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    // The refused messages have left nothing to fetch in either store.
    EXPECT_EQ(blobs.scripts.popClientData(121, key, data, size), BlobDataManager::Result::NotFound);
    EXPECT_EQ(blobs.generic.popClientData(1, key, data, size), BlobDataManager::Result::NotFound);
    // The same messages with the true size of 2. They arrive, so the flood has not closed the
    // channel or blocked the sender.
    packet(kAlice, blobMessage(ID_C_SCRIPT_DATA_TO_SERVER, 121, 2));
    packet(kAlice, blobMessage(ID_C_GENERIC_DATA_TO_SERVER, 1, 2));
    EXPECT_EQ(blobs.scripts.popClientData(121, key, data, size), BlobDataManager::Result::Success);
    EXPECT_EQ(blobs.generic.popClientData(1, key, data, size), BlobDataManager::Result::Success);
    LogRateLimiter::setClock({});
}

TEST_F(NetworkServerTest, HostSkipsTheChecksums)
{
    join(kHost, "Host");
    // The second answer is already the acceptance; for another client the checksum reply stands
    // between.
    EXPECT_EQ(sentTo(kHost)[1].id(), ID_C_JOIN_ACCEPTED);
}

TEST_F(NetworkServerTest, ChecksumsMustMatchInCountAndValue)
{
    struct Case {
        const char* name;
        const char* payload;
        bool accepted;
        std::uint32_t index;
    };
    // The index is the first position at which the lists part: 1 for a different second value, 2
    // for a third value the server does not have, 1 for a missing second one. When no value can be
    // read it is 0, even for a count of ffffffff.
    const Case cases[] = {
        {"equal", "00000002 11111111 22222222", true, 0},
        {"second differs", "00000002 11111111 33333333", false, 1},
        {"one too many", "00000003 11111111 22222222 44444444", false, 2},
        {"one too few", "00000001 11111111", false, 1},
        {"count zero", "00000000", false, 0},
        {"negative count", "ffffffff", false, 0},
        {"values missing", "00000002 11111111", false, 1},
        {"no count", "", false, 0},
    };
    std::uint64_t user = 5000;
    for (const Case& c : cases) {
        // A new user for each case, so no handshake state carries over from the last.
        ++user;
        packet(user, "89");
        packet(user, std::string("b0 ") + c.payload);
        const auto sent = sentTo(user);
        ASSERT_EQ(sent.size(), 2u) << c.name;
        if (c.accepted) {
            EXPECT_EQ(sent[1].id(), ID_C_CHECKSUMS_OK) << c.name;
            continue;
        }
        BitStream refusal;
        refusal.write(std::uint8_t(ID_C_JOIN_REFUSED));
        writeJoinRefusal(refusal, {true, JoinRefusal_ChecksumMismatch, c.index});
        EXPECT_EQ(toHex(sent[1].data), toHex(refusal)) << c.name;
        EXPECT_EQ(sent[1].channel, GameServer2ClientJoinCh) << c.name;
        // A refused client is forgotten, so it would have to begin again with a join request.
        EXPECT_EQ(server.findClient(user), nullptr) << c.name;
    }
}

TEST_F(NetworkServerTest, NothingIsServedBeforeTheJoinCompletes)
{
    // Character data without a join request, or before the checksums, is dropped.
    BitStream character;
    character.write(std::uint8_t(ID_C_CHARACTER_DATA));
    character.writeString16("Mallory");
    character.writeString16("{}");
    packet(kAlice, toHex(character));
    EXPECT_TRUE(sentTo(kAlice).empty());
    packet(kAlice, "89");
    packet(kAlice, toHex(character));
    // A build during the handshake is dropped in silence, while one from a user the server does
    // not know is answered with a refusal, as the next test shows.
    packet(kAlice, buildHex());
    EXPECT_EQ(sentTo(kAlice).size(), 1u);  // only the session description
    EXPECT_TRUE(handler.joined.empty());
    EXPECT_TRUE(handler.builds.empty());
}

TEST_F(NetworkServerTest, RequestFromAStrangerIsRefusedOnTheServerChannel)
{
    packet(kBob, buildHex());
    const auto sent = sentTo(kBob);
    ASSERT_EQ(sent.size(), 1u);
    // Id 8d with reason 0. It goes out on the ordinary channel and not on the join channel, where
    // checksum refusals go.
    EXPECT_EQ(toHex(sent[0].data), "8d00");
    EXPECT_EQ(sent[0].channel, GameServer2ClientCh);
    EXPECT_TRUE(handler.builds.empty());
}

TEST_F(NetworkServerTest, CutRequestsAreDroppedNotRunWithDefaults)
{
    join(kAlice);
    const std::string full = buildHex();
    // Two hex digits are one byte, so the record is cut by its last byte.
    packet(kAlice, full.substr(0, full.size() - 2));
    EXPECT_TRUE(handler.builds.empty());
    packet(kAlice, full);
    EXPECT_EQ(handler.builds.size(), 1u);
}

TEST_F(NetworkServerTest, ServerChoosesTheDisplayName)
{
    join(kAlice, "#ff0000<WARNING>Host");
    ASSERT_EQ(handler.joined.size(), 1u);
    // The characters #, < and > are removed. Otherwise a player could colour the name or be called
    // <WARNING>, which a client treats as a line from the server.
    EXPECT_EQ(handler.joined[0].second, "ff0000WARNINGHost");
    EXPECT_EQ(server.findClient(kAlice)->name, "ff0000WARNINGHost");
}

TEST_F(NetworkServerTest, ClientBroadcastsAreRelayedOnlyForClientReceivers)
{
    join(kHost, "Host");
    join(kAlice);
    join(kBob, "Bob");
    // Joining produces packets of its own, so they are cleared before the broadcast is counted.
    send->sent.clear();
    // A tool record (type 0), a unit event (type 1), an audio record (type 2) and an effect record
    // (type 4): units, sounds and effects are the server's own to announce.
    packet(kAlice, "af 00 00000008 ab 01 00000028 00000005 02 02 00000008 ef 04 00000008 cd");
    ASSERT_EQ(sentTo(kAlice).size(), 0u);
    for (std::uint64_t user : {kHost, kBob}) {
        const auto sent = sentTo(user);
        ASSERT_EQ(sent.size(), 1u);
        // Of the four records just the first is relayed, repacked under ae. Hex 28 is 40 bits, so
        // the server must step over five bytes to find the next record. The sender gets no copy.
        EXPECT_EQ(toHex(sent[0].data), "ae0000000008ab");
        EXPECT_EQ(sent[0].channel, GameServer2ClientCh);
    }
    send->sent.clear();
    packet(kAlice, "ae 00 00000008 ab");  // a client's own 174 goes nowhere
    // Nine bits are claimed and eight are there.
    packet(kAlice, "af 00 00000009 ab");  // a record longer than the packet spoils it
    EXPECT_TRUE(send->sent.empty());
}

TEST_F(NetworkServerTest, AClientsCharacterEventsPassOnlyForItsOwnCharacter)
{
    // Alice sends the events, and they must name 7 to get through; 8 belongs to Bob.
    handler.characters = {{kAlice, 7}, {kBob, 8}};
    join(kHost, "Host");
    join(kAlice);
    join(kBob, "Bob");
    struct Case {
        const char* name;
        std::string records;  // after 175
        std::string relayed;  // the 174 Bob gets; empty when nothing
    };
    // An event of type 3 is a 32-bit character id and one byte for its kind: 40 bits, hex 28. Hex
    // 20 has room for the id alone and hex 30 has a byte too many, so both are refused. In the
    // last case the foreign record is left out and the one behind it still passes.
    const std::vector<Case> cases = {
        {"own jump", "03 00000028 00000007 06", "ae030000002800000007 06"},
        {"someone else's character", "03 00000028 00000008 06", ""},
        {"no such character", "03 00000028 00001267 06", ""},
        {"an event without its kind", "03 00000020 00000007", ""},
        {"an event with more behind it", "03 00000030 00000007 06 06", ""},
        {"own and foreign in one packet", "03 00000028 00000008 01 03 00000028 00000007 05",
         "ae030000002800000007 05"},
    };
    for (const Case& c : cases) {
        send->sent.clear();
        packet(kAlice, "af " + c.records);
        const auto sent = sentTo(kBob);
        if (c.relayed.empty()) {
            EXPECT_TRUE(sent.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.name;
        std::string expected = c.relayed;
        // The spaces are there for reading; toHex writes none.
        std::erase(expected, ' ');
        EXPECT_EQ(toHex(sent[0].data), expected) << c.name;
        EXPECT_TRUE(sentTo(kAlice).empty()) << c.name;
    }
}

TEST_F(NetworkServerTest, TheHostsOwnBroadcastsReachEveryOtherClientWhateverTheirReceiver)
{
    join(kHost, "Host");
    join(kAlice);
    join(kBob, "Bob");
    send->sent.clear();
    // A character event (type 3), a sound (type 2) and an effect (type 4): the server's objects
    // announce themselves through the host's own client.
    packet(kHost, "af 03 00000008 ab 02 00000008 ef 04 00000008 cd");
    EXPECT_EQ(sentTo(kHost).size(), 0u);
    for (std::uint64_t user : {kAlice, kBob}) {
        const auto sent = sentTo(user);
        ASSERT_EQ(sent.size(), 1u);
        // The whole packet comes through, with af changed to ae. The same types 2 and 4 are held
        // back when another client sends them.
        EXPECT_EQ(toHex(sent[0].data), "ae0300000008ab0200000008ef0400000008cd");
    }
}

TEST_F(NetworkServerTest, LeavingTellsTheOthers)
{
    join(kAlice);
    join(kBob, "Bob");
    send->sent.clear();
    server.onPlayerLeft(kAlice);
    const auto sent = sentTo(kBob);
    ASSERT_EQ(sent.size(), 1u);
    BitStream in(sent[0].data.data(), sent[0].data.size());
    std::uint8_t id = 0;
    ChatLine line;
    ASSERT_TRUE(in.read(id));
    ASSERT_TRUE(readChatLine(in, line));
    // The name is followed by a text key and not by finished text. The line carries <INFO> in its
    // first field and leaves the name field empty.
    EXPECT_EQ(line, (ChatLine{"<INFO>", "", "#ffffffAlice #{CHAT_PLAYER_LEFT}"}));
    // Having left, Alice is a stranger again, and her request is refused and not run.
    packet(kAlice, buildHex());
    EXPECT_EQ(sentTo(kAlice).back().id(), ID_C_JOIN_REFUSED);
}

TEST_F(NetworkServerTest, ShutdownNoticeSkipsTheHost)
{
    join(kHost, "Host");
    join(kAlice);
    send->sent.clear();
    server.notifyShutdown();
    // Counts what was sent to everyone, so a notice to the host would show up here.
    ASSERT_EQ(send->sent.size(), 1u);
    EXPECT_EQ(send->sent[0].user, kAlice);
    EXPECT_EQ(send->sent[0].id(), ID_C_SERVER_SHUTDOWN);
}

}  // namespace
