#include "platform/tasks/TaskLayer.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <thread>
#include <type_traits>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "platform/crash/CrashReporter.h"

// The pool hands work to its threads through its own atomics, which the thread sanitizer does not
// see (the pool's library is not built with it): without these marks every parallel loop's
// reads would be reported as racing with the code that started it. Elsewhere they are nothing.
#if defined(__SANITIZE_THREAD__)
#define VORLIX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORLIX_THREAD_SANITIZER 1
#endif
#endif
#ifdef VORLIX_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace platform::tasks {

namespace {

// What one thread wrote before handOver(x) is seen by a thread after its takeOver(x).
inline void handOver([[maybe_unused]] const void* key)
{
#ifdef VORLIX_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(key));
#endif
}
inline void takeOver([[maybe_unused]] const void* key)
{
#ifdef VORLIX_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(key));
#endif
}

// Threads handed out one job at a time: a job given here starts at once, never behind another.
// Idle threads are kept for reuse (up to a small number) so that frame chores do not create a
// thread every frame. The object is never destroyed: a detached thread may still be returning to
// the idle list while static destructors run.
class DedicatedThreads {
public:
    static DedicatedThreads& instance()
    {
        static DedicatedThreads* s_pInstance = new DedicatedThreads;
        return *s_pInstance;
    }

    void launch(std::function<void()> work)
    {
        std::unique_lock lock(m_mutex);
        if (!m_idle.empty()) {
            Worker* worker = m_idle.back();
            m_idle.pop_back();
            worker->work = std::move(work);
            worker->cv.notify_one();
            return;
        }
        lock.unlock();
        auto* worker = new Worker;
        worker->work = std::move(work);
        std::thread([this, worker] { loop(worker); }).detach();
    }

private:
    static constexpr std::size_t kMaxIdle = 32;

    struct Worker {
        std::function<void()> work;
        std::condition_variable cv;
    };

    void loop(Worker* worker)
    {
        crash::installThreadSignalStack();
        for (;;) {
            worker->work();
            std::unique_lock lock(m_mutex);
            worker->work = nullptr;
            if (m_idle.size() >= kMaxIdle)
                break;
            m_idle.push_back(worker);
            worker->cv.wait(lock, [worker] { return static_cast<bool>(worker->work); });
        }
        delete worker;
    }

    std::mutex m_mutex;
    std::vector<Worker*> m_idle;
};

// The pool of short jobs. Leaked on purpose, as the thread list above.
tbb::task_arena& jobArena()
{
    static tbb::task_arena* s_pArena = [] {
        auto* arena = new tbb::task_arena;
        arena->initialize();
        return arena;
    }();
    return *s_pArena;
}

// Jobs given to the pool, one pool task each. Leaked on purpose, as the pool.
struct PendingJobs {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
};
PendingJobs& pendingJobs()
{
    static PendingJobs* s_pJobs = new PendingJobs;
    return *s_pJobs;
}

std::mutex g_policyMutex;
std::unique_ptr<tbb::global_control> g_pPolicy;

thread_local bool t_bPriorityRaised = false;
thread_local int t_iSavedNice = 0;

pid_t currentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

}  // namespace

unsigned processorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

void setSchedulerPolicy(const SchedulerPolicy& policy)
{
    // The pool has no lower bound of its own: it never runs fewer workers than it has work for,
    // up to the maximum, so only the maximum is applied.
    unsigned maximum = policy.maxConcurrency ? policy.maxConcurrency : processorCount();
    if (policy.minConcurrency > maximum)
        maximum = policy.minConcurrency;
    std::lock_guard lock(g_policyMutex);
    g_pPolicy.reset();
    g_pPolicy = std::make_unique<tbb::global_control>(
        tbb::global_control::max_allowed_parallelism, maximum);
}

void resetSchedulerPolicy()
{
    std::lock_guard lock(g_policyMutex);
    g_pPolicy.reset();
}

unsigned currentConcurrency()
{
    return static_cast<unsigned>(
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
}

// ---- chores ----

struct ChoreGroup::State {
    std::mutex mutex;
    std::condition_variable cv;
    std::size_t running = 0;
    std::size_t started = 0;
    std::exception_ptr firstError;
};

ChoreGroup::ChoreGroup() : m_state(std::make_unique<State>()) {}

ChoreGroup::~ChoreGroup()
{
    std::unique_lock lock(m_state->mutex);
    m_state->cv.wait(lock, [this] { return m_state->running == 0; });
}

void ChoreGroup::run(std::function<void()> chore)
{
    State* state = m_state.get();
    {
        std::lock_guard lock(state->mutex);
        ++state->running;
        ++state->started;
    }
    DedicatedThreads::instance().launch([state, chore = std::move(chore)]() mutable {
        std::exception_ptr error;
        try {
            chore();
        } catch (...) {
            error = std::current_exception();
        }
        // What the chore captured is released before the waiter is let go, not after.
        chore = nullptr;
        // Notified under the lock: the waiter may destroy the group as soon as it sees zero.
        std::lock_guard lock(state->mutex);
        if (error && !state->firstError)
            state->firstError = error;
        if (--state->running == 0)
            state->cv.notify_all();
    });
}

void ChoreGroup::wait()
{
    std::exception_ptr error;
    {
        std::unique_lock lock(m_state->mutex);
        m_state->cv.wait(lock, [this] { return m_state->running == 0; });
        m_state->started = 0;
        std::swap(error, m_state->firstError);
    }
    if (error)
        std::rethrow_exception(error);
}

std::size_t ChoreGroup::size() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->started;
}

// ---- cancellation ----

struct CancellationToken::Flag {
    std::atomic<bool> canceled{false};
};

bool CancellationToken::isCanceled() const
{
    return m_flag && m_flag->canceled.load(std::memory_order_acquire);
}

CancellationSource::CancellationSource() : m_flag(std::make_shared<CancellationToken::Flag>()) {}

CancellationToken CancellationSource::token() const { return CancellationToken(m_flag); }

void CancellationSource::cancel() { m_flag->canceled.store(true, std::memory_order_release); }

bool CancellationSource::isCanceled() const
{
    return m_flag->canceled.load(std::memory_order_acquire);
}

// ---- background jobs ----

struct JobHandle::State {
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool skipped = false;
    std::exception_ptr error;
};

bool JobHandle::isDone() const
{
    if (!m_state)
        return true;
    std::lock_guard lock(m_state->mutex);
    return m_state->done;
}

void JobHandle::wait() const
{
    if (!m_state)
        return;
    std::exception_ptr error;
    {
        std::unique_lock lock(m_state->mutex);
        m_state->cv.wait(lock, [this] { return m_state->done; });
        error = m_state->error;
    }
    if (error)
        std::rethrow_exception(error);
}

bool JobHandle::waitFor(std::chrono::milliseconds timeout) const
{
    if (!m_state)
        return true;
    std::unique_lock lock(m_state->mutex);
    return m_state->cv.wait_for(lock, timeout, [this] { return m_state->done; });
}

bool JobHandle::wasSkipped() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->skipped;
}

std::exception_ptr JobHandle::error() const
{
    if (!m_state)
        return nullptr;
    std::lock_guard lock(m_state->mutex);
    return m_state->error;
}

JobHandle startJob(std::function<void()> job, const JobOptions& options)
{
    auto state = std::make_shared<JobHandle::State>();
    auto body = [state, job = std::move(job), token = options.token,
                 raise = options.raisePriority]() mutable {
        // Pool workers are started by the pool, not by us: each gets its signal stack here.
        crash::installThreadSignalStack();
        bool skipped = false;
        std::exception_ptr error;
        if (token.isCanceled()) {
            skipped = true;
        } else {
            if (raise)
                raiseCurrentThreadPriority();
            try {
                job();
            } catch (...) {
                error = std::current_exception();
            }
            if (raise)
                restoreCurrentThreadPriority();
        }
        // What the job captured is released before anyone sees it done.
        job = nullptr;
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->skipped = skipped;
        state->error = error;
        state->cv.notify_all();
    };
    if (options.longRunning) {
        DedicatedThreads::instance().launch(std::move(body));
    } else {
        // The pool's task carries nothing: it takes the job from a queue of ours, under its lock,
        // so that what the starter wrote is ordered before the job for every observer.
        PendingJobs& pending = pendingJobs();
        {
            std::lock_guard lock(pending.mutex);
            pending.jobs.push_back(std::move(body));
        }
        const auto takeNext = [] {
            PendingJobs& jobs = pendingJobs();
            std::function<void()> next;
            {
                std::lock_guard lock(jobs.mutex);
                next = std::move(jobs.jobs.front());
                jobs.jobs.pop_front();
            }
            next();
        };
        // The pool makes and frees its task objects under frames that scripts/tsan.supp leaves
        // out: nothing of ours may be moved or destroyed there.
        static_assert(std::is_empty_v<decltype(takeNext)>, "a pool task holds nothing of a job");
        jobArena().enqueue(takeNext);
    }
    return JobHandle(std::move(state));
}

void parallelFor(std::size_t begin, std::size_t end, const std::function<void(std::size_t)>& body)
{
    if (begin >= end)
        return;
    // Handed back and taken over however a range or the loop ends: a body that throws ends the
    // loop with the caller rethrowing, after what every thread did.
    struct HandBack {
        const void* key;
        ~HandBack() { handOver(key); }
    };
    struct TakeOver {
        const void* key;
        ~TakeOver() { takeOver(key); }
    };
    handOver(&body);
    const TakeOver last{&body};
    const auto runRange = [&body](const tbb::blocked_range<std::size_t>& range) {
        takeOver(&body);
        const HandBack handBack{&body};
        crash::installThreadSignalStack();
        for (std::size_t i = range.begin(); i != range.end(); ++i)
            body(i);
    };
    // Copied into the pool's range tasks under frames that scripts/tsan.supp leaves out: only a
    // reference to the body, no code of ours runs when it is copied or destroyed.
    static_assert(std::is_trivially_copyable_v<decltype(runRange)> &&
                      std::is_trivially_destructible_v<decltype(runRange)>,
                  "a range task holds only a reference to the loop's body");
    tbb::parallel_for(tbb::blocked_range<std::size_t>(begin, end), runRange);
}

// ---- priority ----
// A thread's priority is its own nice value on this system; above normal is one step below the
// value it had. Lowering nice needs a privilege, so the raise may be refused.

int currentThreadPriority() { return t_bPriorityRaised ? 1 : 0; }

bool raiseCurrentThreadPriority()
{
    if (t_bPriorityRaised)
        return true;
    const pid_t tid = currentThreadId();
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno != 0)
        return false;
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice - 1) != 0)
        return false;
    t_iSavedNice = nice;
    t_bPriorityRaised = true;
    return true;
}

void restoreCurrentThreadPriority()
{
    if (!t_bPriorityRaised)
        return;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()), t_iSavedNice);
    t_bPriorityRaised = false;
}

}  // namespace platform::tasks
