#pragma once
// The task runner: the frame's chores (queued tasks plus the current state's own task, started
// together and joined once per frame) and background runs that span frames.
//
// Frame use, main thread only:
//   taskManager.setDeltaTime(dt);
//   taskManager.queueTask(worldPhysics);  ...  taskManager.queueTask(audio);
//   taskManager.schedule();
//   state->preRender(dt);
//   if (Task* own = state->getTask()) taskManager.scheduleTask(own);
//   render();
//   taskManager.wait();
//
// Every chore of a frame runs on a thread of its own, so chores that meet at a Barrier always
// meet, however few cores the machine has.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "VorlixCommon/Framework/Task.h"
#include "platform/tasks/TaskLayer.h"

class TaskHandle {
public:
    // Back to a fresh handle: id -1, a new cancellation source, no callback, no task. A run the
    // handle observed before keeps running; only the handle lets go of it.
    void reset();

    bool isStarted() const { return m_task.valid(); }
    // True when there is no run or the run has ended (finished, thrown or skipped by cancellation).
    bool isDone() const { return m_task.isDone(); }
    // Blocks until the run has ended; rethrows what it threw.
    void wait() const { m_task.wait(); }
    // A job not yet started never starts; a running job sees its token cancelled.
    void cancel() { m_cancellationSource.cancel(); }
    platform::tasks::CancellationToken getCancellationToken() const
    {
        return m_cancellationSource.token();
    }

    std::int32_t m_iId = -1;
    platform::tasks::JobHandle m_task;
    platform::tasks::CancellationSource m_cancellationSource;
    std::function<void()> m_completionCallback;
};

class TaskManager {
public:
    TaskManager();
    ~TaskManager();
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    std::uint32_t getProcessorCount() const { return m_uProcessorCount; }
    float getDeltaTime() const { return m_fDeltaTime; }
    void setDeltaTime(float dt) { m_fDeltaTime = dt; }

    // Appends to this frame's queue; the task is not owned. Main thread only.
    void queueTask(Task* task) { m_queuedTasks.push_back(task); }
    std::size_t getQueuedTaskCount() const { return m_queuedTasks.size(); }

    // Starts every queued task as a chore with the current frame time, in queue order, and
    // empties the queue.
    void schedule();
    // Starts one more chore for the given task with the current frame time.
    void scheduleTask(Task* task);
    // Returns when every chore started since the last wait has finished; rethrows the first
    // exception a chore threw.
    void wait();

    // Runs a job in the background, bound to the handle's cancellation token. The handle is reset
    // (so a token taken from it before this call belongs to the old run) and given the next id.
    // The job takes no argument, or the run's CancellationToken to poll while it works.
    template <typename Job>
    void startJob(TaskHandle& handle, Job&& job)
    {
        handle.reset();
        handle.m_iId = static_cast<std::int32_t>(m_uNextTaskId++);
        using Stored = std::decay_t<Job>;
        std::function<void()> body;
        if constexpr (std::is_invocable_v<Stored&, platform::tasks::CancellationToken>) {
            auto shared = std::make_shared<Stored>(std::forward<Job>(job));
            body = [shared, token = handle.getCancellationToken()] { (*shared)(token); };
        } else if constexpr (std::is_copy_constructible_v<Stored>) {
            body = std::forward<Job>(job);
        } else {
            auto shared = std::make_shared<Stored>(std::forward<Job>(job));
            body = [shared] { (*shared)(); };
        }
        startJobInternal(handle, std::move(body));
    }

private:
    void startJobInternal(TaskHandle& handle, std::function<void()> body);

    std::uint32_t m_uProcessorCount = 0;
    float m_fDeltaTime = 0.0f;
    std::uint32_t m_uNextTaskId = 0;
    platform::tasks::ChoreGroup m_taskCollection;
    std::deque<Task*> m_queuedTasks;
};

extern TaskManager* g_vorlixTaskManager;

// Fixes the concurrency of short jobs and parallel loops at the processor count; called once
// after initialisation. detachTaskScheduler drops the policy after the main loop.
void configureTaskScheduler(TaskManager& taskManager);
void detachTaskScheduler();

// Starts a run of task->execute(0.0) that is not tied to a frame and may last long; it has a
// thread of its own. With raisePriority the thread runs above normal priority where the system
// allows it. The handle is reset first (its id stays -1) and returned.
TaskHandle& runTaskAsync(TaskHandle& handle, Task* task, bool raisePriority);
