// The game's registry on top of GOMBase: its singleton and the body-update queue that lifts fill
// from the physics tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "game/ObjectModel/GameObjectManager.h"
#include "support/TestSupport.h"

namespace {

using testsupport::AssertMode;
using testsupport::RecordingConsole;

// Lines that report the body id, exactly (1 must not match 10).
int reportsOf(const RecordingConsole& log, std::int32_t id)
{
    const std::string ending = "Could not find body id " + std::to_string(id);
    int found = 0;
    for (const std::string& text : log.texts()) {
        found += text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
    }
    return found;
}

TEST(GameObjectManagerTest, IsTheProcessRegistryForItsLifetime)
{
    {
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
    for (const Case& c : {Case{"none", 0, 0}, Case{"a few", 3, 3},
                          Case{"exactly full", GameObjectManager::kBodyUpdateCapacity,
                               static_cast<int>(GameObjectManager::kBodyUpdateCapacity)},
                          Case{"one too many", GameObjectManager::kBodyUpdateCapacity + 1,
                               static_cast<int>(GameObjectManager::kBodyUpdateCapacity)}}) {
        SCOPED_TRACE(c.name);
        RecordingConsole log(AssertMode::Record);
        GameObjectManager manager;
        for (std::uint32_t i = 0; i < c.calls; ++i) manager.queueBodyUpdate(static_cast<std::int32_t>(1000 + i));
        EXPECT_EQ(manager.getQueuedBodyUpdateCount(), c.calls);

        manager.synchronize(0.025f, 0);
        EXPECT_EQ(log.count("Could not find body id "), c.reported);
        EXPECT_EQ(static_cast<int>(std::count(log.asserts.begin(), log.asserts.end(), "p")), c.reported);
        if (c.reported > 0) {
            EXPECT_EQ(reportsOf(log, 1000), 1);
            EXPECT_EQ(reportsOf(log, 1000 + c.reported - 1), 1);
            EXPECT_EQ(reportsOf(log, 1000 + c.reported), 0);
        }
        EXPECT_EQ(manager.getQueuedBodyUpdateCount(), 0u);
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
        threads.emplace_back([&manager, t] {
            for (int i = 0; i < kPerThread; ++i) manager.queueBodyUpdate(t * kPerThread + i + 1);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(manager.getQueuedBodyUpdateCount(), static_cast<std::uint32_t>(kThreads * kPerThread));
    manager.synchronize(0.025f, 0);
    // Every id was kept once: none lost to a shared slot.
    for (int id = 1; id <= kThreads * kPerThread; ++id) {
        ASSERT_EQ(reportsOf(log, id), 1) << id;
    }
}

}  // namespace

