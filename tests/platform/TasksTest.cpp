#include "platform/tasks/TaskLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <barrier>
#include <memory>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tasks = platform::tasks;

namespace {

// Limits the pool to one worker for the test, as on a single-core machine.
struct SingleWorkerPolicy {
    SingleWorkerPolicy() { tasks::setSchedulerPolicy({1, 1}); }
    ~SingleWorkerPolicy() { tasks::resetSchedulerPolicy(); }
};

}  // namespace

TEST(TasksChoreGroup, ChoresThatWaitForEachOtherAllMeetEvenWithOneWorker)
{
    SingleWorkerPolicy policy;
    constexpr int kChores = 6;
    std::barrier meet(kChores);
    std::atomic<int> passed{0};
    tasks::ChoreGroup group;
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < kChores; ++i)
            group.run([&] {
                meet.arrive_and_wait();
                meet.arrive_and_wait();
                ++passed;
            });
        EXPECT_EQ(group.size(), static_cast<std::size_t>(kChores));
        group.wait();
        EXPECT_EQ(group.size(), 0u);
    }
    EXPECT_EQ(passed.load(), 3 * kChores);
}

TEST(TasksChoreGroup, WaitRethrowsAfterEveryChoreHasFinished)
{
    tasks::ChoreGroup group;
    std::atomic<bool> slowFinished{false};
    group.run([] { throw std::runtime_error("chore failed"); });
    group.run([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        slowFinished = true;
    });
    EXPECT_THROW(group.wait(), std::runtime_error);
    EXPECT_TRUE(slowFinished.load());
    // The error is consumed: the next frame starts clean.
    group.run([] {});
    EXPECT_NO_THROW(group.wait());
}

TEST(TasksJobs, ShortAndLongRunningJobsCompleteWithOneWorker)
{
    SingleWorkerPolicy policy;
    // A long-running job blocks until a short job has run: it must not hold the only worker.
    std::atomic<bool> shortRan{false};
    tasks::JobHandle longJob = tasks::startJob(
        [&] {
            while (!shortRan.load())
                std::this_thread::yield();
        },
        {.longRunning = true});
    tasks::JobHandle shortJob = tasks::startJob([&] { shortRan = true; });
    shortJob.wait();
    longJob.wait();
    EXPECT_TRUE(longJob.isDone());
    EXPECT_FALSE(longJob.wasSkipped());
}

TEST(TasksJobs, CancelledBeforeStartNeverRuns)
{
    for (bool longRunning : {false, true}) {
        tasks::CancellationSource source;
        source.cancel();
        std::atomic<bool> ran{false};
        tasks::JobHandle job =
            tasks::startJob([&] { ran = true; }, {.longRunning = longRunning, .token = source.token()});
        job.wait();
        EXPECT_TRUE(job.wasSkipped()) << "longRunning=" << longRunning;
        EXPECT_FALSE(ran.load());
    }
}

TEST(TasksJobs, RunningJobSeesCancellationAndErrorsReachTheWaiter)
{
    tasks::CancellationSource source;
    std::atomic<bool> started{false};
    tasks::JobHandle job = tasks::startJob(
        [&, token = source.token()] {
            started = true;
            while (!token.isCanceled())
                std::this_thread::yield();
            throw std::runtime_error("stopped");
        },
        {.token = source.token()});
    while (!started.load())
        std::this_thread::yield();
    EXPECT_FALSE(job.waitFor(std::chrono::milliseconds(1)));
    source.cancel();
    EXPECT_THROW(job.wait(), std::runtime_error);
    EXPECT_TRUE(job.error() != nullptr);
    EXPECT_FALSE(job.wasSkipped());

    tasks::JobHandle none;
    EXPECT_FALSE(none.valid());
    EXPECT_TRUE(none.isDone());
    EXPECT_NO_THROW(none.wait());
}

TEST(TasksJobs, RaisedPriorityIsRestoredAfterTheJob)
{
    for (bool raise : {false, true}) {
        std::atomic<int> priorityInside{-1};
        std::atomic<pid_t> tid{0};
        std::atomic<int> niceBefore{0};
        tasks::JobHandle job = tasks::startJob(
            [&] {
                priorityInside = tasks::currentThreadPriority();
                tid = static_cast<pid_t>(::syscall(SYS_gettid));
            },
            {.longRunning = true, .raisePriority = raise});
        job.wait();
        if (!raise) {
            EXPECT_EQ(priorityInside.load(), 0);
        }
        // Raised only where the system allows; either way the thread is back to normal after.
        EXPECT_TRUE(priorityInside.load() == 0 || priorityInside.load() == 1);
        errno = 0;
        const int niceAfter = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid.load()));
        if (errno == 0) {
            EXPECT_EQ(niceAfter, ::getpriority(PRIO_PROCESS, 0)) << "raise=" << raise;
        }
    }
}

TEST(TasksParallelFor, VisitsEveryIndexOnceAndRethrows)
{
    std::vector<std::atomic<int>> visits(1000);
    tasks::parallelFor(0, visits.size(), [&](std::size_t i) { ++visits[i]; });
    for (auto& count : visits)
        ASSERT_EQ(count.load(), 1);

    int calls = 0;
    tasks::parallelFor(5, 5, [&](std::size_t) { ++calls; });
    EXPECT_EQ(calls, 0);

    EXPECT_THROW(tasks::parallelFor(0, 100,
                                    [](std::size_t i) {
                                        if (i == 42)
                                            throw std::out_of_range("42");
                                    }),
                 std::out_of_range);
}

TEST(TasksCriticalSection, OwnerMayReenterOthersWaitForTheLastUnlock)
{
    tasks::CriticalSection section;
    section.lock();
    {
        tasks::CriticalSection::ScopedLock again(section);
        bool otherGotIt = true;
        std::thread([&] { otherGotIt = section.tryLock(); }).join();
        EXPECT_FALSE(otherGotIt);
    }
    bool stillHeld = true;
    std::thread([&] { stillHeld = !section.tryLock(); }).join();
    EXPECT_TRUE(stillHeld);
    section.unlock();
    bool freeNow = false;
    std::thread([&] {
        freeNow = section.tryLock();
        if (freeNow)
            section.unlock();
    }).join();
    EXPECT_TRUE(freeNow);
}

TEST(TasksScheduler, PolicyLimitsThePoolAndResets)
{
    EXPECT_GE(tasks::processorCount(), 1u);
    tasks::setSchedulerPolicy({2, 2});
    EXPECT_EQ(tasks::currentConcurrency(), 2u);
    tasks::resetSchedulerPolicy();
    EXPECT_GE(tasks::currentConcurrency(), 1u);
}

// Races planted on purpose, one for each way work reaches the pool's and the chores' threads:
// scripts/tsan.sh runs each alone and fails unless the thread sanitizer reports it, so that no
// suppression of the task library's own reports ever hides a race of ours in a job. Disabled: a
// race is no test to run in the normal suites.
namespace {

// Two overlapping calls write one plain int; neither waits for the other through anything the
// sanitizer takes for an order (relaxed atomics only). Without a second thread in time, the
// calls go on after two seconds and nothing races.
struct PlantedRace {
    int shared = 0;
    std::atomic<int> arrived{0};

    void touch(int value)
    {
        arrived.fetch_add(1, std::memory_order_relaxed);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (arrived.load(std::memory_order_relaxed) < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // Both are here: the writes overlap in time.
        for (int i = 0; i < 1000; ++i) {
            shared = value + i;
            std::this_thread::yield();
        }
    }
};

}  // namespace

TEST(TasksPlantedRace, DISABLED_InShortJobs)
{
    PlantedRace race;
    tasks::JobHandle a = tasks::startJob([&] { race.touch(1); });
    tasks::JobHandle b = tasks::startJob([&] { race.touch(2); });
    a.wait();
    b.wait();
}

TEST(TasksPlantedRace, DISABLED_InChores)
{
    PlantedRace race;
    tasks::ChoreGroup chores;
    chores.run([&] { race.touch(1); });
    chores.run([&] { race.touch(2); });
    chores.wait();
}

// The race is in what a job captured: each job holds the last reference to a value whose release
// touches the shared int, so the writes run in the jobs' capture destructors on the pool's
// threads, under the pool's own frames.
TEST(TasksPlantedRace, DISABLED_InAJobsCaptureDestructor)
{
    PlantedRace race;
    const auto start = [&race](int value) {
        std::shared_ptr<int> held(new int(value), [&race](int* released) {
            race.touch(*released);
            delete released;
        });
        return tasks::startJob([held = std::move(held)] {});
    };
    tasks::JobHandle a = start(1);
    tasks::JobHandle b = start(2);
    a.wait();
    b.wait();
}

TEST(TasksPlantedRace, DISABLED_InAParallelLoop)
{
    PlantedRace race;
    tasks::parallelFor(0, 2, [&](std::size_t i) { race.touch(static_cast<int>(i)); });
}
