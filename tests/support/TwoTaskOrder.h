#pragma once
// The ordering harness of the two-task tests: the world's task and the session's task of a frame
// of two ticks are made to take each tick in a fixed order (the world's first, the session's
// first) or left to run at once, and the values each run kept, frame by frame, are compared. A
// field both tasks touch without a hand-over gives one value when its writer goes first and
// another when its reader does, whatever the machine's timing.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace twotask {

// Which task runs a tick first; Both runs them at once, as the game does.
enum class Order { WorldFirst, SessionFirst, Both };

// Hands the turn from one task to the other: a task waits until the other has passed a step.
class Turns {
public:
    void pass(int step)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_passed = step;
        }
        m_changed.notify_all();
    }
    void waitFor(int step)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_passed >= step; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_passed = -1;
};

// The turns of one run, one step per tick, two per frame. The world's task calls the world*
// hooks from its callbacks (update before the first tick, pre- and post-tick around each, post-
// update after the last); the session's task calls sessionTickBegins and sessionTickEnds around
// its work of each tick. The first task's end of a tick opens it for the second.
class TickOrder {
public:
    explicit TickOrder(Order order) : m_order(order) {}

    // The frame now running (0 for the first); set on the main thread between frames.
    int frame = 0;

    void worldUpdate()
    {
        if (m_order == Order::SessionFirst) m_sessionDone.waitFor(step(0));
    }
    void worldPreTick(std::uint32_t tick)
    {
        if (m_order == Order::SessionFirst && tick > 0) m_sessionDone.waitFor(step(tick));
    }
    void worldPostTick(std::uint32_t tick)
    {
        if (tick == 0) m_worldDone.pass(step(0));
    }
    void worldPostUpdate() { m_worldDone.pass(step(1)); }

    void sessionTickBegins(std::uint32_t tick)
    {
        if (m_order == Order::WorldFirst) m_worldDone.waitFor(step(tick));
    }
    void sessionTickEnds(std::uint32_t tick) { m_sessionDone.pass(step(tick)); }

    // The main thread's work beside the worlds' tasks (the game's pre-render, which the game's
    // frame runs after it starts the worlds' tasks and before it starts the session's): before the
    // world's task starts with the session's first, after the world's first tick with the world's
    // first, and at once with both. Call mainBeforeTasks before starting the world's task and
    // mainBesideTasks after it, then start the session's task.
    template <typename Work>
    void mainBeforeTasks(Work&& work)
    {
        if (m_order == Order::SessionFirst) work();
    }
    template <typename Work>
    void mainBesideTasks(Work&& work)
    {
        if (m_order == Order::WorldFirst) m_worldDone.waitFor(step(0));
        if (m_order != Order::SessionFirst) work();
    }

private:
    int step(std::uint32_t tick) const { return frame * 2 + static_cast<int>(tick); }

    Order m_order;
    Turns m_worldDone, m_sessionDone;
};

// What every frame of a run left, one value per name.
struct Trace {
    std::vector<std::string> names;
    std::vector<std::vector<double>> frames;
};

// Each other run leaves every value as the first does: reports the first frame and value that
// differ, and how many differ.
inline void expectSameRuns(const Trace& worldFirst, const std::vector<std::pair<const char*, const Trace*>>& others)
{
    for (const auto& [name, other] : others) {
        ASSERT_EQ(other->frames.size(), worldFirst.frames.size());
        int differing = 0;
        for (std::size_t f = 0; f < worldFirst.frames.size(); ++f) {
            for (std::size_t v = 0; v < worldFirst.names.size(); ++v) {
                if (other->frames[f][v] == worldFirst.frames[f][v]) continue;
                if (differing++ == 0)
                    ADD_FAILURE() << name << ": frame " << f << ", " << worldFirst.names[v] << " is " << other->frames[f][v]
                                  << ", with the world's task first " << worldFirst.frames[f][v];
            }
        }
        EXPECT_EQ(differing, 0) << name << ": values that differ from the run with the world's task first";
    }
}

}  // namespace twotask
