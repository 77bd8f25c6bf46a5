// What the manager does at a tick's start for its contents: counts the instructions each ran the
// tick before (and stops one past its budget tick after tick), and frees, a slice of the
// collector's time a tick, what stopped contents held.
#include "VorlixCommon/Scripting/LuaManager.h"

#include <algorithm>
#include <chrono>

#include "VorlixCommon/Framework/Console.h"

void LuaManager::closeTick()
{
    LuaLimits& limits = m_luaVM->limits();
    for (auto& [env, content] : m_contents) {
        if (content.stopped)
            continue;
        content.ticksPastBudget = limits.pastTickBudget(content.account) ? content.ticksPastBudget + 1 : 0;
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

bool LuaManager::stepCollector(std::chrono::steady_clock::time_point deadline)
{
    lua_State* L = m_luaVM->state();
    struct Steps {
        std::chrono::steady_clock::time_point deadline;
        bool ended = false;
    } steps{deadline, false};
    // One step (lua_gc with LUA_GCSTEP) does the work its step multiplier sets, and then, while
    // the collector is in debt (allocations outran it), again and again until the debt is paid,
    // which after large allocations is the rest of the cycle. At the least multiplier a step
    // does one unit of the collector's work (an object marked, a few dozen swept) and pays off
    // as much debt as any: the clock, read between them, bounds the slice.
    const int multiplier = lua_gc(L, LUA_GCSETSTEPMUL, kSliceStepMultiplier);
    // Protected: a step may run finalizers (an effect's handle lets go of its effect).
    lua_cpcall(L, [](lua_State* S) {
        auto* run = static_cast<Steps*>(lua_touserdata(S, 1));
        for (int step = 1;; ++step) {
            if (lua_gc(S, LUA_GCSTEP, 0) != 0) {
                run->ended = true;
                break;
            }
            if (step % 16 == 0 && std::chrono::steady_clock::now() >= run->deadline)
                break;
        }
        return 0;
    }, &steps);
    lua_gc(L, LUA_GCSETSTEPMUL, multiplier);
    return steps.ended;
}

void LuaManager::drainStopped()
{
    if (m_drains.empty() && !m_look.underWay)
        return;
    LuaLimits& limits = m_luaVM->limits();
    const auto deadline = std::chrono::steady_clock::now() + kDrainSlice;
    // The slice ends at its deadline, or once the cycles the drains and the look wait for are
    // done.
    bool done = false;
    while ((!m_drains.empty() || m_look.underWay) && std::chrono::steady_clock::now() < deadline) {
        if (!stepCollector(deadline))
            break;
        for (Drain& drain : m_drains) {
            // The first cycle after the stop frees its blocks and runs its finalizers, the
            // second frees what those let go; a third finds what a cycle under way at the stop
            // had marked.
            if (++drain.cycles >= kDrainCycles && !drain.line.empty()) {
                finishDrain(drain);
                done = true;
            }
        }
        m_drains.erase(std::remove_if(m_drains.begin(), m_drains.end(), [](const Drain& d) { return d.line.empty(); }),
                       m_drains.end());
        if (m_look.underWay)
            endLookCycle();
    }
    if (!done)
        return;
    LuaLimits::returnFreedMemory();
    m_liveAfterCollection = limits.usedBytes();
    limits.setPressureLevel(limits.usedBytes() + limits.memoryCap() / 8);
}

void LuaManager::endLookCycle()
{
    LuaLimits& limits = m_luaVM->limits();
    const std::uint32_t accounts = limits.accountCount();
    if (++m_look.cycles >= 2) {
        // The cycle that just ended began after the last one ended: all that was garbage then
        // is freed, and what an account holds now, less what it was charged since, was live.
        std::vector<std::size_t> recent(accounts, 0);
        for (std::uint32_t account = 0; account < accounts; ++account) {
            const std::uint64_t before = account < m_look.charged.size() ? m_look.charged[account] : 0;
            recent[account] = std::size_t(limits.chargedBytes(account) - before);
        }
        m_look = Look{};
        std::size_t doubt = 0;
        for (const std::size_t bytes : recent)
            doubt += bytes;
        stopLargestHolders(limits.stopLevel(), limits.memoryCap() / 16, recent);
        // What was live, past which by an eighth of the cap the state is looked at again.
        const std::size_t staying = limits.usedBytes() - std::min(limits.leavingBytes(), limits.usedBytes());
        m_liveAfterCollection = staying - std::min(doubt, staying);
        limits.setPressureLevel(limits.usedBytes() + limits.memoryCap() / 8);
        return;
    }
    m_look.charged.resize(accounts);
    for (std::uint32_t account = 0; account < accounts; ++account)
        m_look.charged[account] = limits.chargedBytes(account);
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
