#pragma once
// Work beside the main thread: frame chores, background jobs, parallel loops, re-entrant locks
// and the scheduler's concurrency limit.
//
// Usage:
//
//   platform::tasks::ChoreGroup frame;              // one per frame owner, reused every frame
//   frame.run([&] { world.execute(dt); });          // starts at once on a thread of its own
//   frame.run([&] { session.execute(dt); });
//   renderFrame();                                  // the main thread keeps working meanwhile
//   frame.wait();                                   // joins every chore run since the last wait
//
//   // Chores of one group may wait for each other (at a barrier): each has its own thread, so
//   // none can be held back behind another, however few cores the machine has.
//
//   platform::tasks::CancellationSource cancel;
//   platform::tasks::JobHandle job = platform::tasks::startJob(
//       [token = cancel.token()] { while (!token.isCanceled() && moreWork()) step(); },
//       {.longRunning = false, .raisePriority = false, .token = cancel.token()});
//   if (job.isDone()) ...;  job.wait();   // wait() rethrows what the job threw
//   cancel.cancel();                      // a job not yet started never starts; a running one
//                                         // sees token.isCanceled()
//
//   platform::tasks::parallelFor(0, count, [&](std::size_t i) { cells[i].build(); });
//
//   platform::tasks::CriticalSection lock;          // recursive: the owner may lock it again
//   { platform::tasks::CriticalSection::ScopedLock held(lock); ... }
//
// Short jobs and parallel loops share a pool sized by the scheduler policy. A long-running job
// (.longRunning = true) gets a thread of its own for its whole run, so it never takes a pool
// worker away from short jobs or loops.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace platform::tasks {

// Number of hardware threads this process may run on (its CPU affinity), at least 1.
unsigned processorCount();

// Fixes the pool's concurrency for short jobs and parallel loops. Frame chores and long-running
// jobs have threads of their own and are not counted. Values of 0 mean "processorCount()".
struct SchedulerPolicy {
    unsigned minConcurrency = 0;
    unsigned maxConcurrency = 0;
};
void setSchedulerPolicy(const SchedulerPolicy& policy);
// Drops the policy set last; the pool returns to its default size.
void resetSchedulerPolicy();
// The concurrency the pool currently allows.
unsigned currentConcurrency();

// Re-entrant lock: the owning thread may lock it again and must unlock it as often.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { m_mutex.lock(); }
    bool tryLock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }
    // Also satisfies the standard Lockable requirements.
    bool try_lock() { return tryLock(); }

    class ScopedLock {
    public:
        explicit ScopedLock(CriticalSection& section) : m_section(section) { m_section.lock(); }
        ~ScopedLock() { m_section.unlock(); }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;

    private:
        CriticalSection& m_section;
    };

private:
    std::recursive_mutex m_mutex;
};

// A set of chores started together and joined together. Every chore starts at once on a thread
// of its own (threads are kept and reused across frames). Used from one thread only.
class ChoreGroup {
public:
    ChoreGroup();
    ~ChoreGroup();  // waits for chores still running; their exceptions are dropped
    ChoreGroup(const ChoreGroup&) = delete;
    ChoreGroup& operator=(const ChoreGroup&) = delete;

    void run(std::function<void()> chore);
    // Returns when every chore run since the last wait has finished. When chores threw, the
    // first exception is rethrown after all of them have finished.
    void wait();
    // Chores run since the last wait.
    std::size_t size() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class CancellationToken {
public:
    CancellationToken() = default;  // a token that is never cancelled
    bool isCanceled() const;
    bool canBeCanceled() const { return static_cast<bool>(m_flag); }

private:
    friend class CancellationSource;
    struct Flag;
    explicit CancellationToken(std::shared_ptr<Flag> flag) : m_flag(std::move(flag)) {}
    std::shared_ptr<Flag> m_flag;
};

class CancellationSource {
public:
    CancellationSource();
    CancellationToken token() const;
    void cancel();
    bool isCanceled() const;

private:
    std::shared_ptr<CancellationToken::Flag> m_flag;
};

struct JobOptions {
    // Runs on a thread of its own for its whole duration (a run that blocks or lasts many frames).
    bool longRunning = false;
    // Raises the running thread's priority above normal for the job (where the system allows it;
    // otherwise the job runs at normal priority). The thread's priority is restored afterwards.
    bool raisePriority = false;
    // When cancelled before the job starts, the job never runs.
    CancellationToken token;
};

// Observes one background job. Copies share the job. A default handle has no job.
class JobHandle {
public:
    JobHandle() = default;
    bool valid() const { return static_cast<bool>(m_state); }
    // True once the job has finished, thrown or been skipped by cancellation; true for no job.
    bool isDone() const;
    // Blocks until isDone(); rethrows the job's exception.
    void wait() const;
    // As wait(), but gives up after the timeout; returns isDone(). Does not rethrow.
    bool waitFor(std::chrono::milliseconds timeout) const;
    // The job was skipped because its token was cancelled before it started.
    bool wasSkipped() const;
    // The exception the job threw, or null.
    std::exception_ptr error() const;

    struct State;

private:
    friend JobHandle startJob(std::function<void()> job, const JobOptions& options);
    explicit JobHandle(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

JobHandle startJob(std::function<void()> job, const JobOptions& options = {});

// Calls body(i) for every i in [begin, end), spread over the pool; returns when all are done.
// Rethrows the first exception a body threw.
void parallelFor(std::size_t begin, std::size_t end, const std::function<void(std::size_t)>& body);

// Thread priority as the scheduler sees it: 0 normal, 1 above normal. raise returns false when
// the system refuses (the thread stays at normal priority).
int currentThreadPriority();
bool raiseCurrentThreadPriority();
void restoreCurrentThreadPriority();

}  // namespace platform::tasks
