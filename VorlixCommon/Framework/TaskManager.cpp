/*
 * Starts a frame's tasks in one chore group and background runs as separate jobs. schedule drains
 * the queue through scheduleTask and wait joins the group, while a background run is held by the
 * caller's handle. The constructor publishes the manager in a global pointer, so a second one must
 * not exist beside it.
 */
#include "VorlixCommon/Framework/TaskManager.h"

#include "VorlixCommon/Framework/Assert.h"

TaskManager* g_vorlixTaskManager = nullptr;

void TaskHandle::reset()
{
    m_iId = -1;
    m_task = platform::tasks::JobHandle();
    // A source cancelled for the old run would otherwise hand its cancelled token to the next.
    m_cancellationSource = platform::tasks::CancellationSource();
    m_completionCallback = nullptr;
}

TaskManager::TaskManager() : m_uProcessorCount(platform::tasks::processorCount())
{
    VORLIX_ASSERT(g_vorlixTaskManager == nullptr);
    g_vorlixTaskManager = this;
}

TaskManager::~TaskManager()
{
    if (g_vorlixTaskManager == this)
        g_vorlixTaskManager = nullptr;
    m_queuedTasks.clear();
    m_queuedTasks.shrink_to_fit();
    // The chore group waits for chores still running when it is destroyed.
}

void TaskManager::schedule()
{
    while (!m_queuedTasks.empty()) {
        Task* task = m_queuedTasks.front();
        m_queuedTasks.pop_front();
        scheduleTask(task);
    }
}

void TaskManager::scheduleTask(Task* task)
{
    const float dt = m_fDeltaTime;
    // dt is copied, so a later setDeltaTime does not affect this chore; the task is only pointed
    // to and must outlive it.
    m_taskCollection.run([task, dt] { task->execute(dt); });
}

void TaskManager::wait()
{
    m_taskCollection.wait();
}

void TaskManager::startJobInternal(TaskHandle& handle, std::function<void()> body)
{
    platform::tasks::JobOptions options;
    // Taken from the handle's current source, so startJob has to reset the handle first.
    options.token = handle.getCancellationToken();
    handle.m_task = platform::tasks::startJob(std::move(body), options);
}

void configureTaskScheduler(TaskManager& taskManager)
{
    const unsigned count = taskManager.getProcessorCount();
    platform::tasks::setSchedulerPolicy({count, count});
}

void detachTaskScheduler()
{
    platform::tasks::resetSchedulerPolicy();
}

TaskHandle& runTaskAsync(TaskHandle& handle, Task* task, bool raisePriority)
{
    handle.reset();
    platform::tasks::JobOptions options;
    options.longRunning = true;
    options.raisePriority = raisePriority;
    // The options carry no token, so cancelling the handle does not reach this run.
    handle.m_task = platform::tasks::startJob([task] { task->execute(0.0f); }, options);
    return handle;
}
