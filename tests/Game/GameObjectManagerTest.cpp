// The game's registry on top of GOMBase: its singleton and the body-update queue that lifts fill
// from the physics tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Session/GameInstance.h"
#include "support/TestSupport.h"

namespace {

using testsupport::AssertMode;
using testsupport::RecordingConsole;

// Lines that report the body id, exactly (1 must not match 10).
int reportsOf(const RecordingConsole& log, std::int32_t id)
{
    // The prefix is part of the compared text, so for id 1 a line ending in "id 10" or "id 11"
    // does not match.
    const std::string ending = "Could not find body id " + std::to_string(id);
    int found = 0;
    for (const std::string& text : log.texts()) {
        // The length test must come first: for a shorter line the subtraction would wrap round and
        // compare would throw. The bool adds 0 or 1.
        found += text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
    }
    return found;
}

TEST(GameObjectManagerTest, IsTheProcessRegistryForItsLifetime)
{
    {
        // The inner block ends the manager's life before the null checks below, which look at what
        // its destructor leaves in both globals.
        GameObjectManager manager;
        EXPECT_EQ(g_vorlixGameObjectManager, &manager);
        EXPECT_EQ(g_vorlixGOMBase, &manager);
        EXPECT_EQ(manager.getVisibleWorld(), -1);
    }
    EXPECT_EQ(g_vorlixGameObjectManager, nullptr);
    EXPECT_EQ(g_vorlixGOMBase, nullptr);
}

TEST(GameObjectManagerTest, QueuedBodiesWithoutAProxyAreReportedAndTheQueueEmpties)
{
    struct Case {
        const char* name;
        std::uint32_t calls;
        int reported;  // ids past the capacity are counted but not kept
    };
    // The last row shows the two counts parting: the queue count reads capacity + 1, while
    // synchronize reports just capacity ids.
    for (const Case& c : {Case{"none", 0, 0}, Case{"a few", 3, 3},
                          Case{"exactly full", GameObjectManager::kBodyUpdateCapacity,
                               static_cast<int>(GameObjectManager::kBodyUpdateCapacity)},
                          Case{"one too many", GameObjectManager::kBodyUpdateCapacity + 1,
                               static_cast<int>(GameObjectManager::kBodyUpdateCapacity)}}) {
        SCOPED_TRACE(c.name);
        // Recorded asserts can be counted afterwards. The log is declared before the manager, so
        // it outlives it.
        RecordingConsole log(AssertMode::Record);
        GameObjectManager manager;
        for (std::uint32_t i = 0; i < c.calls; ++i) manager.queueBodyUpdate(static_cast<std::int32_t>(1000 + i));
        EXPECT_EQ(manager.getQueuedBodyUpdateCount(), c.calls);

        manager.synchronize(0.025f, 0);
        EXPECT_EQ(log.count("Could not find body id "), c.reported);
        // A body without a proxy leaves an assert with the text "p" besides its console line, so
        // both counts must agree.
        EXPECT_EQ(static_cast<int>(std::count(log.asserts.begin(), log.asserts.end(), "p")), c.reported);
        if (c.reported > 0) {
            // With three calls the ids are 1000 to 1002: the first and last are reported once and
            // 1003 not at all. In the overflow row, 1000 + capacity was really queued, so its
            // absence shows that the newest id is dropped and no earlier one overwritten.
            EXPECT_EQ(reportsOf(log, 1000), 1);
            EXPECT_EQ(reportsOf(log, 1000 + c.reported - 1), 1);
            EXPECT_EQ(reportsOf(log, 1000 + c.reported), 0);
        }
        EXPECT_EQ(manager.getQueuedBodyUpdateCount(), 0u);
        // Without clearing, the reports of the first synchronize would hide whether the second one
        // handled the same ids again.
        log.clear();
        manager.synchronize(0.025f, 0);
        EXPECT_EQ(log.count("Could not find body id "), 0);
    }
}

TEST(GameObjectManagerTest, ThreadsQueueingTogetherEachGetTheirOwnSlot)
{
    RecordingConsole log(AssertMode::Record);
    GameObjectManager manager;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it. It gives
        // each thread its own range of ids: thread 2 with i = 5 queues 2 * 200 + 5 + 1 = 406.
        threads.emplace_back([&manager, t] {
            for (int i = 0; i < kPerThread; ++i) manager.queueBodyUpdate(t * kPerThread + i + 1);
        });
    }
    for (auto& thread : threads) thread.join();
    // Read after the joins, so no thread is still queueing. The 800 ids have to fit in
    // kBodyUpdateCapacity, or the ones past it would fail the check below.
    EXPECT_EQ(manager.getQueuedBodyUpdateCount(), static_cast<std::uint32_t>(kThreads * kPerThread));
    manager.synchronize(0.025f, 0);
    // Every id was kept once: none lost to a shared slot.
    for (int id = 1; id <= kThreads * kPerThread; ++id) {
        ASSERT_EQ(reportsOf(log, id), 1) << id;
    }
}

}  // namespace


namespace {

struct LiftActionCase {
    const char* name;
    std::uint64_t owner;      // the lift's owner; the local user is 5
    std::int32_t direction;   // what the owner asks for
    bool removedBeforeSend;   // the lift goes between the tick and the send step
    bool sent;                // a lift action leaves
};

// Lets gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const LiftActionCase& c, std::ostream* os) { *os << c.name; }

class LiftActionQueue : public ::testing::TestWithParam<LiftActionCase> {};

TEST_P(LiftActionQueue, OnlyTheLocalUsersPendingLiftIsSentOnce)
{
    const LiftActionCase& c = GetParam();
    RecordingConsole console;
    const std::uint64_t previousUser = g_localUserId;
    g_localUserId = 5;
    {
        GameObjectManager manager;
        auto lift = std::make_shared<Lift>(3, 0, c.owner);
        lift->setSelf(lift);
        lift->initialize();
        ASSERT_TRUE(manager.addLift(lift));
        lift->setRequestedDirection(c.direction);
        manager.onGameTick(1);
        if (c.removedBeforeSend) manager.removeLift(lift);

        std::vector<std::vector<std::uint8_t>> sent;
        // The entry is popped whether or not it could be written, so a lift that has gone cannot
        // hold up the loop.
        for (; manager.hasLiftAction(); manager.popLiftAction()) {
            BitStream message;
            if (manager.writeLiftAction(message))
                sent.emplace_back(message.getData(), message.getData() + message.getNumberOfBytesUsed());
        }
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            // The expected message is the lift id as 32 bits followed by the lift's own action
            // data. It is built after the send, so the match also needs writeAction to give the
            // same bytes then.
            BitStream expected;
            expected.write(std::int32_t(3));
            lift->writeAction(expected);
            EXPECT_EQ(sent[0], std::vector<std::uint8_t>(expected.getData(), expected.getData() + expected.getNumberOfBytesUsed()));
        }
        // Once sent, the next tick queues nothing until the owner asks for something else.
        manager.onGameTick(2);
        EXPECT_FALSE(manager.hasLiftAction());
        if (!c.removedBeforeSend) manager.removeLift(lift);
    }
    g_localUserId = previousUser;
}

// The names go to gtest unchanged, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiftActionQueue,
    ::testing::Values(LiftActionCase{"Up", 5, 1, false, true}, LiftActionCase{"Down", 5, -1, false, true},
                      LiftActionCase{"NothingAsked", 5, 0, false, false},
                      LiftActionCase{"SomeoneElsesLift", 6, 1, false, false},
                      LiftActionCase{"GoneBeforeTheSend", 5, 1, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
