// The keyed blob store between a server and its clients, and the uuid-keyed store.
#include "ObjectModel/NetObjTestSupport.h"
#include "support/TestSupport.h"

#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"
#include "VorlixCommon/SaveGame/BlobDataManager.h"
#include "VorlixCommon/SaveGame/BlobDataUuidManager.h"
#include "VorlixCommon/Scripting/SessionScriptBlobStore.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Holds its own copy of the bytes, so a packet can be examined or delivered after the send call
// has returned.
struct Packet {
    std::uint64_t user;
    std::vector<std::uint8_t> bytes;
    std::uint8_t channel;
};

class RecordingSend : public NetworkSendInterface {
public:
    bool send(const std::uint64_t* user, const void* data, std::uint32_t count, std::uint8_t channel) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        packets.push_back({*user, std::vector<std::uint8_t>(bytes, bytes + count), channel});
        return true;
    }
    // Both forms end in the same list, so a test sees every packet in sending order whichever one
    // the store calls. The last argument is not recorded.
    bool send(const std::uint64_t* user, const void* data, std::uint32_t count, std::uint8_t channel, bool) override
    {
        return send(user, data, count, channel);
    }
    std::vector<Packet> packets;
};

// The process is a client while the scope lives.
class ClientScope {
public:
    // A null object manager is what makes the process count as a client. The old pointer is put
    // back at the end, so the scope can be opened inside a ServerScope, as deliver does.
    ClientScope() : m_previous(g_vorlixNetObjManager) { g_vorlixNetObjManager = nullptr; }
    ~ClientScope() { g_vorlixNetObjManager = m_previous; }

private:
    NetObjManager* m_previous;
};

std::string text(const std::uint8_t* data, std::uint32_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// The world comes last here but second in BlobDataKey. As a filter for popReceivedData, the
// default 0xFFFF matches a blob of any world.
BlobDataKey key(std::uint32_t id, std::uint8_t channel, std::uint16_t world = 0xFFFF) { return BlobDataKey{id, world, channel}; }

// The server side: the process is the server while the scope lives.
struct Server {
    // The order matters: the console records before the server role begins, and the store is built
    // after that role is set up and destroyed before it ends.
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    testsupport::ServerScope scope;
    BlobDataManager store{143, 142};
};

// Hands one server packet (without its message id) to a client store.
void deliver(const Packet& packet, BlobDataManager& client)
{
    // The id must be read off first, because receiveFromServer expects the stream to stand behind
    // it. A failed ASSERT leaves this helper but not the calling test.
    BitStream stream(packet.bytes.data(), packet.bytes.size());
    std::uint8_t id = 0;
    ASSERT_TRUE(stream.read(id));
    EXPECT_EQ(id, 143);
    ClientScope clientSide;
    client.receiveFromServer(stream);
}

TEST(KeyedBlobStore, StoresReadsAndSaysWhereEachBlobGoes)
{
    Server server;
    struct Case {
        std::uint8_t flags;
        bool inOwnQueue;
        bool queuedForSave;
        bool sentToClients;
    };
    // Read down the rows, 4 goes with sending to clients and 2 with queueing for the save. The own
    // queue needs 4 without 8, so 7 and 20 reach it but 13, 28 and 3 do not. Rows with 16 are
    // events, which leave nothing behind in the store.
    const Case cases[] = {
        {7, true, true, true},
        {13, false, false, true},
        {3, false, true, false},
        {20, true, false, true},   // an event: sent once, never stored
        {28, false, false, true},  // an event the server does not see itself
    };
    std::uint32_t id = 1;
    for (const Case& c : cases) {
        // Each row gets a new store, so the same key can be used again and no queue carries over.
        // Without the client below there would be nobody to send to.
        BlobDataManager store{143, 142};
        store.addClient(55);
        const std::string value = "value " + std::to_string(c.flags);
        ASSERT_EQ(store.setData(key(id, 1), c.flags, value.data(), std::uint32_t(value.size())), BlobResult::Success);
        BlobDataKey out;
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        EXPECT_EQ(store.popReceivedData(1, 0xFFFF, out, data, size) == BlobResult::Success, c.inOwnQueue) << int(c.flags);
        std::vector<std::shared_ptr<BlobData>> saved;
        EXPECT_EQ(store.takeDatabaseUpdates(saved) == 1, c.queuedForSave) << int(c.flags);
        RecordingSend send;
        store.sendToClients(send);
        EXPECT_EQ(!send.packets.empty(), c.sentToClients) << int(c.flags);
        EXPECT_EQ(store.hasData(key(id, 1)), (c.flags & BlobFlags::Event) == 0) << int(c.flags);
        if (store.hasData(key(id, 1))) {
            ASSERT_EQ(store.getData(key(id, 1), data, size), BlobResult::Success);
            EXPECT_EQ(text(data, size), value);
        }
        // Nothing is sent twice.
        RecordingSend again;
        store.sendToClients(again);
        EXPECT_TRUE(again.packets.empty()) << int(c.flags);
    }
}

// Script messages are events: a host without clients runs every frame without sending, and what
// it raised meanwhile is not kept for a client that joins later.
TEST(KeyedBlobStore, EventsRaisedWithoutClientsAreOverByTheNextFrame)
{
    Server server;
    ASSERT_EQ(server.store.setData(key(3, 120), BlobFlags::Sync | BlobFlags::Event, "old", 3), BlobResult::Success);
    // No client is known yet, so this call ends the life of "old". The client added next must not
    // receive it.
    server.store.synchronize();
    server.store.addClient(9);
    ASSERT_EQ(server.store.setData(key(3, 121), BlobFlags::Sync | BlobFlags::Event, "new", 3), BlobResult::Success);
    // With a client, the frame's end keeps the event for the send.
    server.store.synchronize();
    RecordingSend send;
    server.store.sendToClients(send);
    ASSERT_EQ(send.packets.size(), 1u);
    BlobDataManager client{143, 142};
    deliver(send.packets[0], client);
    BlobDataKey out;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    // One packet arrives and holds the event on 121 only; nothing on 120 shows that "old" was
    // dropped and not merely delayed.
    EXPECT_EQ(client.popReceivedData(120, 0xFFFF, out, data, size), BlobResult::NotFound);
    ASSERT_EQ(client.popReceivedData(121, 0xFFFF, out, data, size), BlobResult::Success);
    EXPECT_EQ(text(data, size), "new");
}

TEST(KeyedBlobStore, TheWorldIdTravelsButDoesNotSplitAKey)
{
    Server server;
    const char* first = "first";
    const char* second = "second";
    ASSERT_EQ(server.store.setData(key(4, 9, 1), 7, first, 5), BlobResult::Success);
    ASSERT_EQ(server.store.setData(key(4, 9, 2), 7, second, 6), BlobResult::Success);
    EXPECT_TRUE(server.store.hasData(key(4, 9, 1)));
    EXPECT_TRUE(server.store.hasData(key(4, 9, 2)));
    // World 7 was never written, yet the lookup finds the blob: id and channel alone identify it.
    // Revision 2 counts both writes, so the second replaced the first and did not sit beside it.
    EXPECT_EQ(server.store.findBlob(key(4, 9, 7))->m_uRevision, 2u);
    // The receive queue holds both, and a world filter skips the other world's.
    BlobDataKey out;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(server.store.popReceivedData(9, 2, out, data, size), BlobResult::Success);
    EXPECT_EQ(text(data, size), "second");
    EXPECT_EQ(server.store.popReceivedData(9, 2, out, data, size), BlobResult::NotFound);
    // The stored blob is already "second", but the queue still yields the first write with its
    // world 1. Queued entries are not overwritten by later writes to the same key.
    ASSERT_EQ(server.store.popReceivedData(9, 0xFFFF, out, data, size), BlobResult::Success);
    EXPECT_EQ(out.worldId, 1);
}

TEST(KeyedBlobStore, ARemovalReachesEveryClientOnceAndThenLeavesTheStore)
{
    Server server;
    BlobDataManager client{143, 142};
    server.store.addClient(5);
    ASSERT_EQ(server.store.setData(key(8, 41), 7, "kept", 4), BlobResult::Success);
    RecordingSend send;
    server.store.sendToClients(send);
    ASSERT_EQ(send.packets.size(), 1u);
    EXPECT_EQ(send.packets[0].channel, 3) << "start-up state travels on the second channel pair";
    deliver(send.packets[0], client);
    EXPECT_TRUE(client.hasData(key(8, 41)));

    ASSERT_EQ(server.store.removeData(key(8, 41)), BlobResult::Success);
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    // Failed, not NotFound: until the removal has been sent and a synchronize has run, the entry
    // stays as a marker without readable data. The last check of this test sees NotFound.
    EXPECT_EQ(server.store.getData(key(8, 41), data, size), BlobResult::Failed);
    std::vector<std::shared_ptr<BlobData>> saved;
    // The first update is the original write, still waiting because nothing took it earlier, and
    // the second is the removal. Their order matters, as the reverse would bring the row back.
    ASSERT_EQ(server.store.takeDatabaseUpdates(saved), 2u);
    EXPECT_EQ(saved[1]->getSize(), 0u) << "the removal deletes the row";
    send.packets.clear();
    server.store.sendToClients(send);
    ASSERT_EQ(send.packets.size(), 1u);
    deliver(send.packets[0], client);
    EXPECT_FALSE(client.hasData(key(8, 41)));
    server.store.synchronize();
    EXPECT_EQ(server.store.getData(key(8, 41), data, size), BlobResult::NotFound);
}

TEST(KeyedBlobStore, ARemovalMadeAfterTheFramesSendStaysUntilTheNextSendCarriesIt)
{
    Server server;
    BlobDataManager client{143, 142};
    server.store.addClient(5);
    ASSERT_EQ(server.store.setData(key(8, 41), 7, "kept", 4), BlobResult::Success);
    RecordingSend send;
    server.store.sendToClients(send);
    ASSERT_EQ(send.packets.size(), 1u);
    deliver(send.packets[0], client);

    // Removed in the frame's synchronize, which runs before the next send.
    ASSERT_EQ(server.store.removeData(key(8, 41)), BlobResult::Success);
    // This synchronize must not erase the marker yet, because no packet has carried the removal.
    // If it did, the client would keep the blob for good. After the send, the next synchronize may
    // drop it.
    server.store.synchronize();
    send.packets.clear();
    server.store.sendToClients(send);
    ASSERT_EQ(send.packets.size(), 1u) << "the removal still goes out";
    deliver(send.packets[0], client);
    EXPECT_FALSE(client.hasData(key(8, 41)));
    server.store.synchronize();
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(server.store.getData(key(8, 41), data, size), BlobResult::NotFound);
}

TEST(KeyedBlobStore, AClientStoresNothingAndSaysSo)
{
    testsupport::RecordingConsole console;
    ClientScope client;
    BlobDataManager store{143, 142};
    // With no server in the process, writes and removals are refused with a result and a console
    // line, and the store stays empty.
    EXPECT_EQ(store.setData(key(1, 1), 7, "x", 1), BlobResult::Failed);
    EXPECT_EQ(store.removeData(key(1, 1)), BlobResult::Failed);
    EXPECT_FALSE(store.hasData(key(1, 1)));
    EXPECT_TRUE(console.contains("BlobDataManager::setData called from a client"));
}

TEST(KeyedBlobStore, CompressedDataAboveTheLimitIsRefused)
{
    Server server;
    // Random bytes do not compress, so they stay above the limit after compression. The seed is
    // fixed, which gives the same bytes in each run.
    std::vector<std::uint8_t> noise(BlobDataManager::kStoreLimit + 64);
    std::mt19937 random(7);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    EXPECT_EQ(server.store.setData(key(1, 1), 7, noise.data(), std::uint32_t(noise.size())), BlobResult::Failed);
    EXPECT_FALSE(server.store.hasData(key(1, 1)));
    std::vector<std::uint8_t> zeros(8u * 1024u * 1024u, 0);
    // Passes the first 1 MiB of the buffer. The limit applies to the compressed size, and zeros
    // shrink to very little.
    EXPECT_EQ(server.store.setData(key(2, 1), 7, zeros.data(), 1024u * 1024u), BlobResult::Success);
}

// Outside data: what clients send.
TEST(KeyedBlobStore, ClientDataIsTakenOnlyOnReadChannelsAndWithinEachClientsShare)
{
    Server server;
    server.store.acceptClientChannel(121);
    const auto packetOf = [](std::uint8_t channel, int count) {
        // "\x10x": the compressed block of the one byte "x".
        BitStream stream;
        // The ids run from 1 upwards, so no blob replaces another and the number of blobs queued
        // is the number sent.
        for (int i = 0; i < count; ++i) BlobData(key(std::uint32_t(i + 1), channel), 0, "\x10x", 2).write(stream);
        return stream;
    };
    BitStream unread = packetOf(50, 3);
    server.store.receiveFromClient(9, unread);
    BlobDataKey out;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    // Channel 50 was never passed to acceptClientChannel, so its three blobs are dropped on
    // arrival and not kept for a later reader.
    EXPECT_EQ(server.store.popClientData(50, out, data, size), BlobResult::NotFound);

    // User 9 sends ten blobs more than one client may have queued. The single blob of user 10 must
    // still get in, since the limit is counted per client.
    BitStream flood = packetOf(121, int(BlobDataManager::kClientQueueBlobs) + 10);
    server.store.receiveFromClient(9, flood);
    BitStream other = packetOf(121, 1);
    server.store.receiveFromClient(10, other);
    int taken = 0;
    std::uint64_t sender = 0;
    std::uint64_t lastSender = 0;
    while (server.store.popClientData(121, out, data, size, &sender) == BlobResult::Success) {
        ++taken;
        lastSender = sender;
        EXPECT_EQ(text(data, size), "x");
    }
    // User 9's full share plus the one blob of user 10. That one comes out last, so the queue
    // keeps the order of arrival across clients.
    EXPECT_EQ(taken, int(BlobDataManager::kClientQueueBlobs) + 1);
    EXPECT_EQ(lastSender, 10u);
    EXPECT_LE(server.console.count("BlobDataManager:"), int(BlobDataManager::kClientLogLinesPerMinute));

    // A size that claims more than the packet holds is read as the end, with nothing allocated.
    BitStream lying;
    // The fields are written by hand in the order of a blob's header. The channel is the accepted
    // 121, so it can only be the size that keeps the blob out.
    lying.write(std::uint32_t(1));
    lying.write(std::uint16_t(0));
    lying.write(std::uint8_t(121));
    lying.write(std::uint8_t(0));
    lying.write(std::uint32_t(0xFFFFFFF0u));
    lying.write(std::uint32_t(0));
    server.store.receiveFromClient(11, lying);
    EXPECT_EQ(server.store.popClientData(121, out, data, size), BlobResult::NotFound);
}

TEST(KeyedBlobStore, TheHostsOwnSendsReachItsServerSideAtOnce)
{
    Server server;
    // Nothing is sent over a network here: in the server process the value goes straight into the
    // queue that popClientData reads. Channel 122 needs no acceptClientChannel call for this, and
    // the value comes back uncompressed.
    ASSERT_EQ(server.store.sendToServer(key(3, 122), "hello", 5), BlobResult::Success);
    BlobDataKey out;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(server.store.popClientData(122, out, data, size), BlobResult::Success);
    EXPECT_EQ(text(data, size), "hello");
    EXPECT_EQ(out.id, 3u);
}

TEST(UuidBlobStore, StoresOncePerValueAndKeepsKeysApart)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    testsupport::ServerScope server;
    BlobDataUuidManager store;
    const Uuid a = Uuid::generateRandom();
    const Uuid b = Uuid::generateRandom();
    ASSERT_EQ(store.setData({a, 1}, "one", 3), BlobResult::Success);
    // Writing an equal value succeeds but queues no second save.
    ASSERT_EQ(store.setData({a, 1}, "one", 3), BlobResult::Success);
    std::vector<std::shared_ptr<BlobDataUuid>> queued;
    store.takeDatabaseUpdates(queued);
    EXPECT_EQ(queued.size(), 1u);
    ASSERT_EQ(store.setData({a, 1}, "two", 3), BlobResult::Success);
    ASSERT_EQ(store.setData({a, 2}, "three", 5), BlobResult::Success);
    ASSERT_EQ(store.setData({b, 1}, "four", 4), BlobResult::Success);
    store.takeDatabaseUpdates(queued);
    // Three new updates, although the vector still held one from before: the call replaces its
    // contents and does not append to them.
    EXPECT_EQ(queued.size(), 3u);
    EXPECT_EQ(store.size(), 3u);
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 99;
    ASSERT_EQ(store.getData({a, 1}, data, size), BlobResult::Success);
    EXPECT_EQ(text(data, size), "two");
    ASSERT_EQ(store.getData({b, 1}, data, size), BlobResult::Success);
    EXPECT_EQ(text(data, size), "four");
    const std::uint8_t* untouched = nullptr;
    std::uint32_t untouchedSize = 99;
    // On a miss both output arguments keep their values, so a caller must look at the result
    // before using them.
    EXPECT_EQ(store.getData({b, 2}, untouched, untouchedSize), BlobResult::NotFound);
    EXPECT_EQ(untouchedSize, 99u);
}

TEST(UuidBlobStore, AClientStoresNothingAndSaysSo)
{
    testsupport::RecordingConsole console;
    ClientScope client;
    BlobDataUuidManager store;
    EXPECT_EQ(store.setData({Uuid::generateRandom(), 1}, "x", 1), BlobResult::Failed);
    EXPECT_EQ(store.size(), 0u);
}

// Blobs a client sends at 20 a frame for 61 seconds of frames: the log takes a few lines and a
// count of the rest, not lines every frame.
TEST(KeyedBlobStore, AMinuteOfClientBlobsLogsAFewLines)
{
    std::uint64_t now = 1'000'000'000ull;
    // The clock is replaced so that a minute passes without waiting. The lambda refers to the
    // local variable now, so it must be taken out again before the test returns.
    LogRateLimiter::setClock([&now] { return now; });
    Server server;
    server.store.acceptClientChannel(121);
    BitStream frameOfBlobs;
    // Even indices go to channel 121, which is read, and odd ones to 77, which is not, ten each.
    // That way both kinds of log line come up in every frame.
    for (std::uint32_t i = 0; i < 20; ++i) BlobData(key(i + 1, i % 2 == 0 ? 121 : 77), 0, "\x10x", 2).write(frameOfBlobs);
    server.console.clear();
    for (int frame = 0; frame < 3660; ++frame) {
        // Reading uses up a stream, so each frame receives a fresh copy.
        BitStream packet = frameOfBlobs;
        server.store.receiveFromClient(9, packet);
        BlobDataKey out;
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        // Emptying the queue each frame keeps the client below its queue limit, so the log lines
        // come from ordinary traffic and not from overflow.
        while (server.store.popClientData(121, out, data, size) == BlobResult::Success) {
        }
        server.store.synchronize();
        // A step is 16,666,666 ns, and 3660 of them make just under 61 seconds. The run therefore
        // crosses the end of a full minute, when the suppressed lines can be summed up.
        now += 1'000'000'000ull / 60;
    }
    LogRateLimiter::setClock({});
    std::size_t bytes = 0;
    for (const std::string& line : server.console.texts()) bytes += line.size() + 1;
    // The 3660 frames carry 73,200 blobs, yet the whole log, with one byte per line break, must
    // stay below 4096 bytes.
    EXPECT_LT(bytes, 4096u) << server.console.lines().size() << " lines";
    EXPECT_TRUE(server.console.contains("BlobDataManager: recvClient2Server (channel: 121")) << server.console.dump();
    EXPECT_TRUE(server.console.contains("that nothing reads")) << server.console.dump();
    EXPECT_TRUE(server.console.contains("more suppressed")) << server.console.dump();
}

}  // namespace

// Scripts see the sender of a client's message as a player; a message from a user with no player
// never reaches them, and the next one is still delivered.
TEST(SessionScriptBlobStore, ClientMessagesCarryTheirSendersPlayer)
{
    Server server;
    server.store.acceptClientChannel(121);
    SessionScriptBlobStore scripts(&server.store, nullptr);
    // The return value says whether the user has a player, and the number goes out through the
    // second argument. User 0 stands for the host itself, whose message below arrives as player 1.
    scripts.setSenderPlayer([](std::uint64_t user, std::uint32_t& player) {
        // Cut down to 32 bits this user id would be 9 and match nothing, so the test also shows
        // that the full 64 bits reach the callback.
        if (user == 0x1234567800000009ull) player = 2;
        if (user == 0) player = 1;
        return user == 0x1234567800000009ull || user == 0;
    });
    const auto sendFrom = [&](std::uint64_t user, const char* byte) {
        BitStream stream;
        // The size is fixed at 2, the \x10 and one letter. That letter must not be a hex digit,
        // because the escape would take it in as part of its own number.
        BlobData(key(5, 121), 0, byte, 2).write(stream);
        server.store.receiveFromClient(user, stream);
    };
    sendFrom(0x1234567800000009ull, "\x10x");
    sendFrom(0x77, "\x10y");  // no player
    sendFrom(0x1234567800000009ull, "\x10z");
    ASSERT_EQ(scripts.sendToServer(ScriptBlobKey{5, 0, 121}, {'h'}), true);

    std::vector<std::pair<std::string, std::uint32_t>> received;
    ReceivedScriptBlob blob;
    // The message from 0x77 has no player and must be skipped inside popClientBlob. If it returned
    // false there, this loop would end early and z and h would be missing.
    while (scripts.popClientBlob(121, blob))
        received.emplace_back(std::string(blob.bytes.begin(), blob.bytes.end()), blob.sender);
    EXPECT_EQ(received, (std::vector<std::pair<std::string, std::uint32_t>>{{"x", 2}, {"z", 2}, {"h", 1}}));
}
