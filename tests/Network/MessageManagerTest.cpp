/*
 * Checks how MessageManager queues payloads, sends them and hands them to receivers by type. On
 * the wire a record is a type byte, a 32-bit payload length in bits and the payload, and a message
 * id byte stands in front of the records. Broadcasts wait in the queue until a server id is set,
 * and they also reach the manager's own receivers through deliverLocal(). Records queued for a
 * user go to that user, except those for the host, which stay local. The length lets dispatch step
 * over a type nobody has registered for.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "Network/NetworkTestSupport.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "support/TestSupport.h"

using nettest::RecordingSend;
using nettest::toHex;

namespace {

BitStream byteStream(std::uint8_t value)
{
    BitStream s;
    s.write(value);
    return s;
}

// The message is queued before the server is known. The first sendPending() must keep it and not
// drop it, because the same message is expected to go out after setServerId().
TEST(MessageManager, BroadcastWaitsForTheServerThenGoesOutAndIsDeliveredOnce)
{
    MessageManager manager;
    std::vector<int> delivered;
    manager.registerReceiver(0, [&](BitStream& payload) {
        std::uint8_t v = 0;
        ASSERT_TRUE(payload.read(v));
        delivered.push_back(v);
    });
    RecordingSend send;
    manager.queueMessage(0, byteStream(0xAB));
    manager.sendPending(send);
    EXPECT_TRUE(send.sent.empty());
    manager.setServerId(9);
    manager.sendPending(send);
    ASSERT_EQ(send.sent.size(), 1u);
    // Message id af, receiver type 00, a length of 8 bits, then the payload ab.
    EXPECT_EQ(toHex(send.sent[0].data), "af0000000008ab");
    EXPECT_EQ(send.sent[0].channel, Client2GameServerCh);
    // The second call finds nothing left, so the receiver sees the payload once.
    manager.deliverLocal();
    manager.deliverLocal();
    EXPECT_EQ(delivered, std::vector<int>{0xAB});
}

TEST(MessageManager, RecordsForTheHostStayLocal)
{
    MessageManager manager;
    manager.setHostUserId(5);
    int effects = 0;
    manager.registerReceiver(MessageManager::Receiver_EffectManager, [&](BitStream&) { ++effects; });
    RecordingSend send;
    // User 5 is the host, so this record is left for deliverLocal() and no packet is sent for it.
    // The one for user 6 goes out with type 04 and is not delivered here, which is why one effect
    // is counted at the end.
    manager.queueMessageForUser(5, byteStream(1));
    manager.queueMessageForUser(6, byteStream(2));
    manager.sendPending(send);
    ASSERT_EQ(send.sent.size(), 1u);
    EXPECT_EQ(send.sent[0].user, 6u);
    EXPECT_EQ(toHex(send.sent[0].data), "ae040000000802");
    manager.deliverLocal();
    EXPECT_EQ(effects, 1);
}

TEST(MessageManager, EachSideSendsOnlyItsOwnStreams)
{
    // A host's one manager: the broadcasts leave through its client, the per-user records through
    // its server.
    MessageManager manager;
    manager.setServerId(9);
    manager.queueMessage(3, byteStream(0xAB));
    manager.queueMessageForUser(6, byteStream(2));
    RecordingSend client;
    RecordingSend server;
    // Takes the broadcast and leaves the record for user 6 in its queue, where sendUserMessages()
    // then finds it. sendPending() sends both kinds in one call.
    manager.sendBroadcasts(client);
    manager.sendUserMessages(server);
    ASSERT_EQ(client.sent.size(), 1u);
    EXPECT_EQ(toHex(client.sent[0].data), "af0300000008ab");
    ASSERT_EQ(server.sent.size(), 1u);
    EXPECT_EQ(toHex(server.sent[0].data), "ae040000000802");
}

// Effects are queued for users from the simulation's threads while the main thread sends: every
// record goes out once, to its own user.
TEST(MessageManager, PerUserRecordsQueuedFromManyThreadsAllGoOutOnce)
{
    MessageManager manager;
    RecordingSend send;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 3000;
    // Tells the main thread when to stop sending. Each thread lowers it after queuing its last
    // record.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // A user of its own per thread, and a new one now and then, so that the map grows.
            for (int i = 0; i < kPerThread; ++i)
                manager.queueMessageForUser(std::uint64_t(100 + t * 1000 + i / 500), byteStream(std::uint8_t(t)));
            --running;
        });
    // Sends while the threads are still queuing, which is the overlap under test. The recording
    // send is used from this thread alone and needs no lock.
    while (running > 0)
        manager.sendUserMessages(send);
    for (auto& thread : threads)
        thread.join();
    // Picks up what was queued after the last pass of the loop; without it the totals could fall
    // short.
    manager.sendUserMessages(send);
    std::map<int, int> receivedPerThread;
    // The payload does not say whom it was sent to, so the loop stores the packet's user here
    // before each dispatch for the receiver to compare.
    std::uint64_t user = 0;
    MessageManager receiver;
    receiver.registerReceiver(MessageManager::Receiver_EffectManager, [&](BitStream& payload) {
        std::uint8_t t = 0;
        ASSERT_TRUE(payload.read(t));
        EXPECT_EQ(int(user - 100) / 1000, int(t)) << "a record went to another thread's user";
        ++receivedPerThread[t];
    });
    for (const auto& packet : send.sent) {
        ASSERT_EQ(packet.id(), ID_C_BROADCAST);
        // Leaves out the message id, since dispatch expects to start at a record. One packet may
        // hold several.
        BitStream records(packet.data.data() + 1, packet.data.size() - 1);
        user = packet.user;
        receiver.dispatch(records);
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(receivedPerThread[t], kPerThread) << "thread " << t;
}

TEST(MessageManager, AReceiverThatLeftGetsNothing)
{
    MessageManager manager;
    int calls = 0;
    manager.registerReceiver(3, [&](BitStream&) { ++calls; });
    manager.unregisterReceiver(3);
    BitStream stream;
    // A record written by hand: type 3, 8 bits, payload 1.
    stream.write(std::uint8_t(3));
    stream.write(std::uint32_t(8));
    stream.write(std::uint8_t(1));
    manager.dispatch(stream);
    EXPECT_EQ(calls, 0);
    // The type is free for the next receiver.
    manager.registerReceiver(3, [&](BitStream&) { ++calls; });
    // Dispatching has read the first stream to its end, so the second attempt needs a new one.
    BitStream again;
    again.write(std::uint8_t(3));
    again.write(std::uint32_t(8));
    again.write(std::uint8_t(1));
    manager.dispatch(again);
    EXPECT_EQ(calls, 1);
}

TEST(MessageManager, DispatchSkipsUnknownReceiversAndStopsAtACutRecord)
{
    MessageManager manager;
    std::vector<std::size_t> sizes;
    // The payload is a stream of its own that holds just the bits of its record, so its size
    // equals the length field.
    manager.registerReceiver(0, [&](BitStream& payload) { sizes.push_back(payload.getNumberOfBitsUsed()); });
    // Four records: an unknown type 7 to step over, an empty one, one of 8 bits, and one that
    // claims 64 bits with 8 left. The empty one is still delivered and the last is not, which
    // gives the sizes 0 and 8.
    const auto bytes = nettest::fromHex("07 00000008 ff 00 00000000 00 00000008 aa 00 00000040 aa");
    BitStream in(bytes.data(), bytes.size());
    manager.dispatch(in);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 8}));
}

TEST(MessageManager, CountsTheEffectRecordsItDispatches)
{
    testsupport::RecordingConsole console;
    MessageManager manager;
    // An empty stream counts nothing and also writes no line to the console.
    BitStream none;
    manager.dispatch(none);
    EXPECT_EQ(manager.effectRecordsReceived(), 0u);
    EXPECT_EQ(console.count("Effect records received"), 0);
    // Two effect records around a tool record, then a cut effect record that is not counted.
    const auto bytes = nettest::fromHex("04 00000008 11 00 00000000 04 00000000 04 00000040 aa");
    // No receiver is registered here, so the count does not depend on anyone taking the records.
    // An effect record without a payload counts like any other.
    BitStream in(bytes.data(), bytes.size());
    manager.dispatch(in);
    EXPECT_EQ(manager.effectRecordsReceived(), 2u);
    // The empty stream before added nothing, so both numbers are 2.
    EXPECT_TRUE(console.contains("Effect records received: 2 (2 in all)")) << console.dump();
}

}  // namespace
