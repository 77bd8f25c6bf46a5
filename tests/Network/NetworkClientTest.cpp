// The client's dispatch: refusals, the session description, lines from the server, hostile bytes.
#include <gtest/gtest.h>

#include "Network/NetworkTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/NetworkClient.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "support/TestSupport.h"

using nettest::fromHex;
using nettest::RecordingSend;
using nettest::toHex;

namespace {

// A client without a connection: what it sends lands in the RecordingSend, and incoming packets
// are handed to handlePacket by the test.
class TestClient : public NetworkClient {
public:
    explicit TestClient(std::shared_ptr<RecordingSend> send) { m_sendInterface = std::move(send); }
    void disconnect() override {}
    void receive(bool) override {}
    std::uint64_t getOwnUserId() const override { return 7; }
    std::uint64_t getServerUserId() const override { return 9; }
    // Counted so that a test can tell how often the state changed, not just where it ended.
    void onConnectionStateChanged() override { ++stateChanges; }
    int stateChanges = 0;
};

class NetworkClientTest : public ::testing::Test {
protected:
    // Takes a whole packet as hex, with the id byte first; spaces may separate the fields.
    void packet(const std::string& hex)
    {
        const auto bytes = fromHex(hex);
        client.handlePacket(bytes.data(), std::uint32_t(bytes.size()));
    }

    testsupport::RecordingConsole console;
    testsupport::TempFolder data;
    // Must stay above client, whose initialiser uses it: members are built in the order of their
    // declaration.
    std::shared_ptr<RecordingSend> send = std::make_shared<RecordingSend>();
    TestClient client{send};
};

TEST_F(NetworkClientTest, ChecksumRefusalNamesTheFolderAndIndex)
{
    DirectoryManager directories;
    ASSERT_TRUE(directories.addPathVariable("$GAME_DATA", data.path()));
    // The order matters: a refusal names a folder by its index, and 2 is expected to be
    // Terrain/Database.
    for (const char* folder : {"Scripts", "Objects/Database", "Terrain/Database"}) {
        std::filesystem::create_directories(data / folder);
        std::ofstream(data / (std::string(folder) + "/a.txt")) << folder;
    }
    client.initialize(false);
    // Version 22 (hex 16), game mode 1, seed 0, three empty lists and a clear flag byte. It has to
    // come before sendChecksums, as the state check below it shows.
    packet("8a 00000016 00000001 00000000 00000000 00000000 00000000 00");
    ASSERT_EQ(client.getConnectionState(), NetworkClient::ConnectionState_GameInfoReceived);
    ASSERT_TRUE(client.sendChecksums());
    EXPECT_EQ(client.getConnectionState(), NetworkClient::ConnectionState_SendingChecksums);
    ASSERT_EQ(send->sent.size(), 1u);
    EXPECT_EQ(send->sent[0].channel, Client2GameServerJoinCh);
    // The first ten digits are the id b0 and the count 3. The checksums after them depend on the
    // files and are not compared.
    EXPECT_EQ(toHex(send->sent[0].data).substr(0, 10), "b000000003");

    try {
        packet("8d 01 00000002");
        FAIL() << "no exception";
    } catch (const InvalidChecksumException& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid checksum for " + data.path() + "/Terrain/Database (2)");
    }
    try {
        // An index past the three folders must give a placeholder name and not a lookup beyond the
        // list.
        packet("8d 01 00000009");
        FAIL() << "no exception";
    } catch (const InvalidChecksumException& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid checksum for <unknown folder> (9)");
    }
}

TEST_F(NetworkClientTest, OtherRefusalsEndTheConnection)
{
    client.initialize(false);
    // In order: reason 0, no reason at all, a checksum reason without its index, and an unknown
    // reason. The third must not be reported as a checksum mismatch, since no folder can be named.
    for (const char* hex : {"8d 00", "8d", "8d 01", "8d 07"})
        EXPECT_THROW(packet(hex), ConnectionLostException) << hex;
}

TEST_F(NetworkClientTest, SessionDescriptionOfANewerVersionOrCutShortIsRefused)
{
    client.initialize(false);
    // Hex 17 is 23, one above the 22 that is accepted elsewhere. The packet ends after the game
    // mode, and still the version is what gets reported.
    EXPECT_THROW(packet("8a 00000017 00000001"), VersionMismatchException);
    // Both packets claim more list entries than they have bytes for: five with one byte left, then
    // 7fffffff with none.
    EXPECT_THROW(packet("8a 00000016 00000001 00000000 00000005 00"), ConnectionLostException);
    EXPECT_THROW(packet("8a 00000016 00000001 00000000 00000000 7fffffff"), ConnectionLostException);
    // The refused descriptions have not moved the state, so the valid packet below starts from the
    // beginning.
    EXPECT_EQ(client.getConnectionState(), NetworkClient::ConnectionState_None);
    // Without the flag bit the developer flag stays as it was.
    packet("8a 00000016 00000001 00000000 00000000 00000000 00000000");
    EXPECT_FALSE(client.getSessionDescription().devMode);
    EXPECT_EQ(client.getConnectionState(), NetworkClient::ConnectionState_GameInfoReceived);
}

TEST_F(NetworkClientTest, ServerLinesGoWhereTheirNameSays)
{
    std::vector<std::string> seen;
    client.hooks().warning = [&](const std::string& t) { seen.push_back("warning:" + t); };
    client.hooks().alert = [&](const std::string& t) { seen.push_back("alert:" + t); };
    client.hooks().chatLine = [&](const ChatLine& l) { seen.push_back("chat:" + l.name + ":" + l.text); };
    client.initialize(false);
    // Builds each line with the real writer, so the test depends on the names and not on the byte
    // layout.
    auto line = [&](const ChatLine& l) {
        BitStream out;
        out.write(std::uint8_t(ID_C_CHAT_MESSAGE));
        writeChatLine(out, l);
        packet(toHex(out));
    };
    line({"", "<WARNING>", "w"});
    line({"", "<ALERT>", "a"});
    line({"", "Bo", "c"});
    // Id 88 carries a bare string without a name, and its text goes to the alert hook.
    packet("88 0002 6162");
    EXPECT_EQ(seen, (std::vector<std::string>{"warning:w", "alert:a", "chat:Bo:c", "alert:ab"}));
}

TEST_F(NetworkClientTest, HostClientDropsReplication)
{
    int updates = 0;
    client.hooks().replicationUpdates = [&](BitStream&) { ++updates; };
    client.hooks().tickStates = [&](BitStream&) { ++updates; };
    // As the host's client it must drop both kinds of packet. Repeating a5 after initialize(false)
    // shows that the packet itself is one the client would pass on.
    client.initialize(true);
    packet("a5 00");
    packet("a6 00000001 00000001");
    EXPECT_EQ(updates, 0);
    client.initialize(false);
    packet("a5 00");
    EXPECT_EQ(updates, 1);
}

TEST_F(NetworkClientTest, ServerEndingTheSessionGivesItsReason)
{
    struct Case {
        const char* hex;
        const char* reason;
    };
    for (const Case& c : {Case{"b5", "SERVER_SHUTDOWN"}, Case{"b6", "KICKED_FROM_SERVER"}}) {
        // One client serves both cases, so it is initialised again to leave the disconnected state
        // of the first.
        client.initialize(false);
        packet(c.hex);
        EXPECT_EQ(client.getConnectionState(), NetworkClient::ConnectionState_Disconnected);
        EXPECT_EQ(client.getDisconnectReason(), c.reason);
    }
}

TEST_F(NetworkClientTest, WorldRequestIsAnsweredAndOnlyARemoteClientCreatesIt)
{
    Client2ServerEvents queues;
    std::vector<std::uint32_t> created;
    client.hooks().requestQueues = &queues;
    client.hooks().createWorld = [&](std::uint32_t id) { created.push_back(id); };
    client.initialize(true);
    packet("a1 00010002");
    EXPECT_TRUE(created.empty());
    client.initialize(false);
    packet("a1 00010002");
    // The hook gets 2, the lower half of 00010002. It runs for the remote client alone, while both
    // roles queue an answer, hence two entries below.
    EXPECT_EQ(created, std::vector<std::uint32_t>{2});
    EXPECT_EQ(queues.m_worldCreated.size(), 2u);
}

TEST_F(NetworkClientTest, JoinStepsAdvanceTheState)
{
    client.initialize(false);
    packet("b1");
    EXPECT_EQ(client.getConnectionState(), NetworkClient::ConnectionState_ChecksumsAccepted);
    ASSERT_TRUE(client.sendCharacterData({"Bo", "{}"}));
    EXPECT_EQ(client.getConnectionState(), NetworkClient::ConnectionState_Joining);
    // Id 8b, then both strings with their lengths: 0002 426f for "Bo" and 0002 7b7d for "{}".
    EXPECT_EQ(toHex(send->sent.back().data), "8b0002426f00027b7d");
    packet("8c");
    EXPECT_EQ(client.getConnectionState(), NetworkClient::ConnectionState_Playing);
    // One change each for the accepted checksums, the sent character and the accepted join.
    EXPECT_EQ(client.stateChanges, 3);
}

TEST_F(NetworkClientTest, QueuesDrainInTheServersOrder)
{
    client.initialize(false);
    // The queues are filled in an order unlike the one expected, so the ids show that sendPending
    // has an order of its own.
    Client2ServerEvents queues;
    queues.m_transactions.push_back(std::vector<TransactionRecord>(256));  // over the limit: dropped
    queues.m_transactions.push_back(std::vector<TransactionRecord>(1));
    queues.m_createWorld.push_back(1);
    queues.m_heldItem.push_back({});
    queues.m_weldShapes.push_back({});
    queues.m_exportCreation.push_back(3);
    queues.m_importCreation.push_back({});
    queues.m_remove.push_back({});
    queues.m_build.push_back({});
    queues.m_build.push_back({});
    client.sendPending(queues);
    std::vector<int> ids;
    for (const auto& p : send->sent) {
        ids.push_back(p.id());
        EXPECT_EQ(p.channel, Client2GameServerCh);
        EXPECT_TRUE(p.reliable);
    }
    // Nine packets: two builds, and one from each other queue. Of the two transaction batches only
    // the one with a single record is sent, so 163 appears once.
    EXPECT_EQ(ids, (std::vector<int>{146, 146, 147, 155, 156, 158, 160, 161, 163}));
    EXPECT_TRUE(console.contains("The number of transaction parameters exceed the maximum:256>255"));
    send->sent.clear();
    // Sending empties the queues. A second call has nothing to send, and the oversized batch does
    // not come back either.
    client.sendPending(queues);
    EXPECT_TRUE(send->sent.empty());
}

}  // namespace
