// What the manager does at a tick's start for its contents: counts the instructions each ran the
// tick before (and stops one past its budget tick after tick), and frees, a slice of the
// collector's time a tick, what stopped contents held.
#include "VorlixCommon/Scripting/LuaManager.h"

#include <algorithm>
#include <chrono>

#include "VorlixCommon/Framework/Console.h"
#include "platform/memory/HeapPolicy.h"

void LuaManager::closeTick()
{
    LuaLimits& limits = m_luaVM->limits();
    for (auto& [env, content] : m_contents) {
        if (content.stopped)
            continue;
        // A content whose makings or ends wait is past its budget too, though the frame that
        // runs them may come only after several ticks.
        const bool waiting = std::any_of(m_waitingLifecycle.begin(), m_waitingLifecycle.end(),
                                         [&env](const WaitingRecord& record) { return record.env == env; });
        content.ticksPastBudget =
            limits.pastTickBudget(content.account) || waiting ? content.ticksPastBudget + 1 : 0;
        if (content.ticksPastBudget < kTicksPastBudgetToStop)
            continue;
        std::uint32_t instances = 0;
        forEachInstance([&](const ScriptInstance& instance) {
            instances += instance.env == env && !instance.stopped ? 1 : 0;
        });
        content.stoppedForTime = true;
        stopContent(env, content,
                    logConcat(contentName(env), " ran past its budget of ", limits.settings().contentTickBudget,
                              " instructions a tick for ", kTicksPastBudgetToStop,
                              " ticks in a row (script instances: ", instances, ") and is stopped"));
    }
    limits.startTick();
}

void LuaManager::drainStopped()
{
    if (m_drains.empty())
        return;
    lua_State* L = m_luaVM->state();
    LuaLimits& limits = m_luaVM->limits();
    struct Steps {
        std::chrono::steady_clock::time_point deadline;
        int wanted = 0;
        int cycles = 0;
    } steps{std::chrono::steady_clock::now() + kDrainSlice, 0, 0};
    for (const Drain& drain : m_drains)
        steps.wanted = std::max(steps.wanted, kDrainCycles - drain.cycles);
    // Protected: a step may run finalizers (an effect's handle lets go of its effect). The slice
    // ends at its deadline, or once the cycles the drains still wait for are done. The deadline
    // holds between steps only: one step runs on until the collector has paid its debt, which
    // after large allocations may be the rest of the cycle.
    lua_cpcall(L, [](lua_State* S) {
        auto* run = static_cast<Steps*>(lua_touserdata(S, 1));
        for (int step = 1; run->cycles < run->wanted; ++step) {
            run->cycles += lua_gc(S, LUA_GCSTEP, 0) != 0 ? 1 : 0;
            if (step % 32 == 0 && std::chrono::steady_clock::now() >= run->deadline)
                break;
        }
        return 0;
    }, &steps);
    int done = 0;
    for (Drain& drain : m_drains) {
        drain.cycles += steps.cycles;
        // The first cycle after the stop frees its blocks and runs its finalizers, the second
        // frees what those let go; a third finds what a cycle under way at the stop had marked.
        if (drain.cycles >= kDrainCycles) {
            finishDrain(drain);
            ++done;
        }
    }
    if (done == 0)
        return;
    m_drains.erase(std::remove_if(m_drains.begin(), m_drains.end(), [](const Drain& d) { return d.line.empty(); }),
                   m_drains.end());
    LuaLimits::returnFreedMemory();
    for (; done > 0; --done)
        platform::memory::endMassRelease();
    m_liveAfterCollection = limits.usedBytes();
    limits.setPressureLevel(limits.usedBytes() + limits.memoryCap() / 8);
}

void LuaManager::finishDrain(Drain& drain)
{
    LuaLimits& limits = m_luaVM->limits();
    limits.setLeaving(drain.account, false);
    const std::size_t left = limits.accountBytes(drain.account);
    // No other content can reach a value of it (what they are handed is copied, what they share
    // is read-only, and the dispatcher let go of its method): what is left is what the game's own
    // registry keeps, its emptied instance tables and environment, and the state's own structures
    // its calls grew (the string table, the stack) until the collector shrinks them.
    if (m_stopLog.admit(VORLIX_LOG_FILE, __LINE__, LogColour::Error, LogFlag::Error)) {
        if (left < kLeftByTheGame)
            LOG_ERROR(drain.line, "; what it held is freed but for ", left >> 10,
                      " KiB of its emptied tables the game keeps (", limits.usedBytes() >> 20, " MiB held now, ",
                      left >> 20, " MiB of it still its own)");
        else
            LOG_ERROR(drain.line, "; ", left >> 10, " KiB of what it held is still reached (", limits.usedBytes() >> 20,
                      " MiB held now, ", left >> 20, " MiB of it still its own)");
    }
    drain.line.clear();
}
