/*
 * Checks the Barrier, where a fixed number of threads meet phase after phase, and the TaskManager,
 * which runs queued tasks, single tasks and jobs on other threads. Tasks are queued, started
 * together by schedule and joined by wait, while jobs are joined through their own handle. The
 * frame test combines both, with tasks that block in two barriers. Since such code can pass on
 * many cores and hang on few, the suites are also run again in child processes limited to given
 * core counts.
 */
#include "VorlixCommon/Framework/Barrier.h"
#include "VorlixCommon/Framework/TaskManager.h"

#include "VorlixCommon/Framework/Assert.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Polls until the predicate holds, or gives up and returns false once the limit has passed, so
// that a broken barrier fails the test instead of hanging it. The predicate runs on the calling
// thread, so what it reads must be safe to read while others write.
template <typename Predicate>
bool waitUntil(Predicate predicate, std::chrono::seconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Collects failed assertions for as long as it lives and then puts the previous hook back. The
// hook holds this object's address, so it must not be copied or moved. The list has no lock, so
// assertions have to come from one thread at a time.
struct AssertCapture {
    AssertCapture()
    {
        saved = assertHook;
        assertHook = [this](const char* expression, const char*, int) {
            expressions.push_back(expression);
        };
    }
    ~AssertCapture() { assertHook = saved; }
    std::function<void(const char*, const char*, int)> saved;
    std::vector<std::string> expressions;
};

// Notes the time step of each run. The same task may be queued twice and run on two threads at
// once, hence the lock, and dts hands out a copy taken under it.
class RecordingTask : public Task {
public:
    void execute(float dt) override
    {
        std::lock_guard lock(m_mutex);
        m_dts.push_back(dt);
    }
    std::vector<float> dts()
    {
        std::lock_guard lock(m_mutex);
        return m_dts;
    }

private:
    std::mutex m_mutex;
    std::vector<float> m_dts;
};

// One frame of the session's pattern: every party steps tick 0, meets the others at both
// barriers (only the session works in between), then steps tick 1.
class TickParty : public Task {
public:
    TickParty(Barrier& done, Barrier& resume, std::atomic<int>& sessionWork, bool isSession)
        : m_done(done), m_resume(resume), m_sessionWork(sessionWork), m_bSession(isSession)
    {
    }
    void execute(float) override
    {
        // After this, every party of the frame has arrived, so the session can work while the
        // others go on to the second barrier.
        m_done.wait();
        if (m_bSession)
            ++m_sessionWork;
        // The session arrives here only after its increment, so nobody passes before the work is
        // done.
        m_resume.wait();
        // Every party sees the session's work between the barriers.
        if (m_sessionWork.load() > m_iFramesSeen)
            ++m_iFramesSeen;
    }
    // Counts the frames whose work was visible: if the increment of frame 5 were missed, the total
    // would still be 4, not above the 4 already seen, and the count would fall behind.
    int m_iFramesSeen = 0;

private:
    // The barriers and the counter belong to the test and must outlive the party.
    Barrier& m_done;
    Barrier& m_resume;
    std::atomic<int>& m_sessionWork;
    bool m_bSession;
};

}  // namespace

// ---- Barrier ----

TEST(BarrierTest, PartiesMeetPhaseAfterPhase)
{
    struct Case {
        std::uint32_t parties;
        int phases;
    };
    // A single party is its own last arrival and never blocks.
    for (const Case& c : std::vector<Case>{{1, 3}, {3, 4}, {8, 5}}) {
        Barrier barrier(c.parties);
        std::vector<std::atomic<std::uint32_t>> arrived(c.phases);
        std::atomic<int> earlyLeaves{0};
        std::vector<std::thread> threads;
        for (std::uint32_t p = 0; p < c.parties; ++p)
            threads.emplace_back([&] {
                for (int phase = 0; phase < c.phases; ++phase) {
                    // Arrival is counted before waiting, so a thread that leaves and reads fewer
                    // than all parties was let go too early.
                    ++arrived[phase];
                    barrier.wait();
                    if (arrived[phase].load() != c.parties)
                        ++earlyLeaves;
                }
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(earlyLeaves.load(), 0) << c.parties << " parties";
        EXPECT_EQ(barrier.getGeneration(), static_cast<std::uint32_t>(c.phases));
        EXPECT_EQ(barrier.getCount(), c.parties);
    }
}

TEST(BarrierTest, LastOfThreeReleasesTheOthersAndTheNextPhaseStartsAtThree)
{
    Barrier barrier(3);
    for (std::uint32_t phase = 0; phase < 2; ++phase) {
        std::atomic<int> released{0};
        std::thread a([&] { barrier.wait(); ++released; });
        std::thread b([&] { barrier.wait(); ++released; });
        // The count is the number of parties still missing: 3 - 2 = 1 means that both threads are
        // inside.
        ASSERT_TRUE(waitUntil([&] { return barrier.getCount() == 1; }));
        EXPECT_EQ(released.load(), 0);
        EXPECT_EQ(barrier.getGeneration(), phase);
        // The test thread is the third party and closes the phase.
        barrier.wait();
        a.join();
        b.join();
        EXPECT_EQ(released.load(), 2);
        EXPECT_EQ(barrier.getCount(), 3u);
        EXPECT_EQ(barrier.getGeneration(), phase + 1);
    }
}

TEST(BarrierTest, SetThresholdOnAnOpenPhaseReportsAndStillApplies)
{
    AssertCapture capture;
    Barrier barrier(2);
    barrier.setThreshold(3);
    // Nobody had arrived, so count and threshold were equal and the change was allowed.
    EXPECT_TRUE(capture.expressions.empty());

    std::atomic<bool> released{false};
    std::thread waiter([&] { barrier.wait(); released = true; });
    // Waits for the thread to arrive, which takes the count from 3 to 2 and leaves the phase open.
    ASSERT_TRUE(waitUntil([&] { return barrier.getCount() == 2; }));
    barrier.setThreshold(2);
    ASSERT_EQ(capture.expressions.size(), 1u);
    EXPECT_EQ(capture.expressions[0], "m_uThreshold == m_uCount");
    EXPECT_EQ(barrier.getThreshold(), 2u);
    // The count restarts at the new threshold, so the arrival of the early waiter no longer
    // counts.
    EXPECT_EQ(barrier.getCount(), 2u);
    // The early waiter is still in the old phase; the new phase needs two more parties.
    std::thread other([&] { barrier.wait(); });
    ASSERT_TRUE(waitUntil([&] { return barrier.getCount() == 1; }));
    // Three threads are involved by now, but the phase still lacks one arrival.
    EXPECT_FALSE(released.load());
    barrier.wait();
    other.join();
    waiter.join();
    EXPECT_TRUE(released.load());
}

// ---- TaskManager ----

TEST(TaskManagerTest, GlobalPointerFollowsTheInstance)
{
    {
        TaskManager manager;
        EXPECT_EQ(g_vorlixTaskManager, &manager);
        EXPECT_EQ(manager.getProcessorCount(), platform::tasks::processorCount());
        EXPECT_EQ(manager.getDeltaTime(), 0.0f);
    }
    EXPECT_EQ(g_vorlixTaskManager, nullptr);
}

TEST(TaskManagerTest, QueuedTasksRunOncePerEntryWithTheFrameTimeAtScheduling)
{
    TaskManager manager;
    manager.schedule();  // an empty frame schedules nothing and waits for nothing
    manager.wait();

    RecordingTask twice;
    RecordingTask own;
    manager.setDeltaTime(0.016f);
    manager.queueTask(&twice);
    manager.queueTask(&twice);
    manager.schedule();
    EXPECT_EQ(manager.getQueuedTaskCount(), 0u);
    manager.setDeltaTime(0.5f);  // chores already started keep the time they captured
    manager.scheduleTask(&own);
    manager.wait();
    // One object queued twice gives two runs, both with the time set before schedule and not the
    // later 0.5.
    EXPECT_EQ(twice.dts(), (std::vector<float>{0.016f, 0.016f}));
    EXPECT_EQ(own.dts(), std::vector<float>{0.5f});
}

TEST(TaskManagerTest, WaitRethrowsAChoresError)
{
    struct Failing : Task {
        void execute(float) override { throw std::runtime_error("chore"); }
    } failing;
    TaskManager manager;
    manager.queueTask(&failing);
    manager.schedule();
    // The task throws while it runs for the manager, and the error surfaces in the thread that
    // waits.
    EXPECT_THROW(manager.wait(), std::runtime_error);
}

TEST(TaskManagerTest, SessionAndWorldsMeetAtBothBarriersEveryFrame)
{
    TaskManager manager;
    configureTaskScheduler(manager);
    // The starting threshold does not matter, because each frame sets its own before any party
    // arrives.
    Barrier done(1);
    Barrier resume(1);
    std::atomic<int> sessionWork{0};
    constexpr int kWorlds = 3;
    std::vector<std::unique_ptr<TickParty>> worlds;
    for (int i = 0; i < kWorlds; ++i)
        worlds.push_back(std::make_unique<TickParty>(done, resume, sessionWork, false));
    TickParty session(done, resume, sessionWork, true);

    constexpr int kFrames = 20;
    for (int frame = 0; frame < kFrames; ++frame) {
        // Changing the threshold is fine here because the wait at the end of the previous frame
        // left no party inside. Three worlds and the session make 4.
        done.setThreshold(kWorlds + 1);
        resume.setThreshold(kWorlds + 1);
        for (auto& world : worlds)
            manager.queueTask(world.get());
        // The worlds block until the session arrives, so schedule must return without waiting for
        // them. All four parties also have to be running at once, or the frame never ends.
        manager.schedule();
        manager.scheduleTask(&session);
        manager.wait();
    }
    // Undoes the configureTaskScheduler call above before the manager goes away.
    detachTaskScheduler();
    EXPECT_EQ(sessionWork.load(), kFrames);
    for (auto& world : worlds)
        EXPECT_EQ(world->m_iFramesSeen, kFrames);
    EXPECT_EQ(done.getGeneration(), static_cast<std::uint32_t>(kFrames));
}

TEST(TaskManagerTest, BackgroundRunsGetZeroTimeAndJobsGetIncreasingIds)
{
    TaskManager manager;
    manager.setDeltaTime(0.25f);
    RecordingTask task;
    TaskHandle async;
    // Set to something so that the check below can tell that starting the run cleared it.
    async.m_completionCallback = [] {};
    TaskHandle& returned = runTaskAsync(async, &task, false);
    EXPECT_EQ(&returned, &async);
    EXPECT_EQ(async.m_iId, -1);
    EXPECT_FALSE(async.m_completionCallback);
    async.wait();
    // The manager's frame time is 0.25, but a background run belongs to no frame and gets 0.
    EXPECT_EQ(task.dts(), std::vector<float>{0.0f});

    std::vector<TaskHandle> jobs(3);
    std::atomic<int> ran{0};
    for (auto& job : jobs)
        manager.startJob(job, [&] { ++ran; });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Ids start at 0, so the background run before used none up.
        EXPECT_EQ(jobs[i].m_iId, static_cast<std::int32_t>(i));
        jobs[i].wait();
    }
    EXPECT_EQ(ran.load(), 3);

    // A move-only job is accepted; a running job ends when its handle is cancelled.
    TaskHandle cancelled;
    std::atomic<bool> started{false};
    // Owning a unique_ptr makes the job impossible to copy.
    manager.startJob(cancelled, [&started, owned = std::make_unique<int>(7)](
                                    platform::tasks::CancellationToken token) {
        started = true;
        while (!token.isCanceled())
            std::this_thread::yield();
    });
    EXPECT_EQ(cancelled.m_iId, 3);
    // Without this the cancel could come before the job had begun, and nothing would show that a
    // running job stops.
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    // Cancelling only raises the token, which the job polls; the wait is still needed because the
    // job uses the local flag.
    cancelled.cancel();
    cancelled.wait();
    EXPECT_TRUE(cancelled.isDone());
}

// Runs the barrier and task tests again in a fresh process limited to the given cores.
class TaskManagerCores : public ::testing::TestWithParam<int> {};

TEST_P(TaskManagerCores, TestsPassWhenLimitedToCores)
{
    const int cores = GetParam();
    if (static_cast<int>(platform::tasks::processorCount()) < cores)
        GTEST_SKIP() << "machine has fewer cores";
    // The variable is set for the child below, so a child never starts another one.
    if (std::getenv("VORLIX_TASKS_CORES"))
        GTEST_SKIP() << "already the limited child";

    const std::vector<std::string> suites = {"BarrierTest", "TaskManagerTest", "TasksChoreGroup", "TasksJobs",
        "TasksParallelFor", "TasksCriticalSection", "TasksScheduler"};
    // The number of tests is taken from the registered suites, so a filter that matches too little
    // cannot pass as a success.
    const int expected = testsupport::testsInSuites(suites);
    ASSERT_GT(expected, 10) << "suite names out of date";
    const testsupport::FreshProcessRun run = testsupport::runInFreshProcess(
        {testsupport::suitesFilter(suites), {{"VORLIX_TASKS_CORES", std::to_string(cores)}}, cores});
    ASSERT_TRUE(run.started);
    // A hang is reported apart from failures, since a barrier without enough running threads would
    // end that way.
    EXPECT_FALSE(run.hung) << "tests hung on " << cores << " core(s):\n" << run.output;
    EXPECT_TRUE(run.passedExactly(expected))
        << "expected " << expected << " tests to pass, ran " << run.ran << ", passed " << run.passed << "\n"
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cores, TaskManagerCores, ::testing::Values(1, 2, 8));

TEST(TaskManagerTest, ProcessorCountFollowsTheAffinityOfTheLimitedChild)
{
    const char* cores = std::getenv("VORLIX_TASKS_CORES");
    if (!cores)
        GTEST_SKIP() << "only meaningful in the limited child";
    TaskManager manager;
    // The child gets its limit both as the variable and as its allowed cores, so the two numbers
    // must agree.
    EXPECT_EQ(manager.getProcessorCount(), static_cast<std::uint32_t>(std::atoi(cores)));
}
