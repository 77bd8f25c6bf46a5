#pragma once
// What one VM and one call into it may use, so that a hostile or broken script ends its own call
// with an error instead of stalling the frame or taking the process down.
//
// - Instructions: every call from the game into the state (a file run, a callback, a method)
//   gets a budget; calls nested inside it share the outermost call's budget. A count hook checks
//   it. LuaJIT never calls hooks inside compiled traces, so the VM runs with the JIT compiler off
//   (a hot loop would otherwise run on unchecked). Once spent, the budget stays spent until the
//   outermost call returns: every further instruction raises again, so a script cannot catch the
//   error with pcall and carry on.
// - Instructions a tick: what the outermost calls of an account run is summed over the tick, all
//   its instances together. Once an account has run its tick's budget its further calls that
//   tick are refused before they start (a call that begins under it may still run its own
//   budget); the owner starts each tick and stops a content that is past it tick after tick.
// - Memory: the state allocates through this class and holds at most the cap while a script
//   runs. The game's own code (between calls, and the error handler) may use a reserve above it,
//   so that an allocation the game makes outside a protected call never fails because a script
//   filled the heap; an unprotected failure would end the process.
// - Who holds it: every block carries the account of the call that allocated it (the content
//   whose instance is called, 0 for the game's own code), and each account counts what its live
//   blocks really cost (the block, its account header and the C heap's own overhead), whatever
//   path keeps them (a field, a global, an upvalue, a table another instance of the content
//   shares). Engine objects a script asks for (an effect, say) are charged to the same account
//   at their cost. At the cap a call whose account holds more than a content's share (or half
//   the state) is refused; any other call may go into the first half of the reserve, and the
//   owner decides after the call whom to stop. So does it whenever the state passes its pressure
//   level: one that fills it slowly, a few MiB a call, is found the same way as one that fills
//   it at once.
// - C stack: LuaJIT has no limit of its own on calls that cross C functions (string.gsub with a
//   function, table.sort with a comparator, metamethods called from C). Only its Lua stack is
//   bounded (65,500 slots, about 6,000 gsub levels), which needs some 54 MB of C stack, far more
//   than a thread has. A call hook compares the C stack pointer with the running thread's stack
//   and raises "stack overflow" while enough is left to report it.
// - Files: a file that runs files (dofile) nests a C call per file, and one that runs itself
//   would nest until the C stack gives out, its every level going on after its callee's error.
//   Files nest at most kMaxFileDepth deep; the file past it stops the whole outermost call, as a
//   spent budget does.
#include <lua.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LuaLimitSettings {
    // Lua instructions one call from the game may run, its nested calls included.
    std::uint64_t instructionBudget = 10'000'000;
    // Lua instructions the outermost calls of one content may run in one tick, all its instances'
    // calls summed.
    std::uint64_t contentTickBudget = 50'000'000;
    // Bytes the state may hold while a script runs.
    std::size_t memoryCap = std::size_t(512) << 20;
};

class LuaLimits {
public:
    // Instructions between two budget checks.
    static constexpr int kHookInterval = 128;
    // C stack kept free below the deepest script call, for the error path that reports it.
    static constexpr std::size_t kCStackReserve = std::size_t(256) << 10;
    // Files one call may have running at once, the outermost included.
    static constexpr int kMaxFileDepth = 32;
    // The game's account, and that of every call begun without one.
    static constexpr std::uint32_t kGameAccount = 0;

    enum class Breach : std::uint8_t { None, Instructions, Memory, CStack, FileDepth, TickBudget };

    explicit LuaLimits(const LuaLimitSettings& settings);
    LuaLimits(const LuaLimits&) = delete;
    LuaLimits& operator=(const LuaLimits&) = delete;

    // The allocator handed to lua_newstate, with the LuaLimits as its user data.
    static void* allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize);
    static LuaLimits* fromState(lua_State* L);
    // Hands what the state has freed back to the system, after a large release.
    static void returnFreedMemory();
    // Turns the JIT compiler off and installs the hooks on the state made with allocate. The
    // error handler may run past the C stack floor: it reports the overflow.
    void attach(lua_State* L, lua_CFunction errorHandler);

    // Around every call from the game into the state. Only the outermost pair starts and ends a
    // budget and charges what the call allocates to the account. What a call stopped for memory
    // left behind is the owner's to collect (LuaVM), once, after the call.
    void beginCall(std::uint32_t account = kGameAccount)
    {
        if (m_iDepth++ > 0)
            return;
        m_instructions = 0;
        m_account = account < m_accountBytes.size() ? account : kGameAccount;
        m_bOwnBreach = false;
        m_bOverdrawn = false;
        m_breach = Breach::None;
        m_bSticky = false;
        m_bHandlingError = false;
    }
    void endCall()
    {
        if (m_iDepth == 0 || --m_iDepth > 0)
            return;
        m_tickInstructions[m_account] += m_instructions;
        m_bHandlingError = false;
        m_account = kGameAccount;
        if (m_bSticky || m_breach == Breach::Memory)
            endBreachedCall();
    }
    bool inCall() const { return m_iDepth > 0; }
    // Asked before an outermost call of the account: false once the account has run its tick's
    // budget, with the breach set to TickBudget; the call must not be made then. Nested calls
    // run under the outermost one and are always admitted, as are the game's own.
    bool admitCall(std::uint32_t account)
    {
        if (m_iDepth > 0 || m_iLifecycle > 0 || account == kGameAccount || account >= m_tickInstructions.size() ||
            m_tickInstructions[account] < m_settings.contentTickBudget)
            return true;
        m_breach = Breach::TickBudget;
        return false;
    }
    // While one lives, calls are counted but never refused for the tick: an instance's making and
    // its end (its file, its class, onCreate, onDestroy) are not lost to a busy tick.
    class LifecycleCalls {
    public:
        explicit LifecycleCalls(LuaLimits& limits) : m_limits(limits) { ++m_limits.m_iLifecycle; }
        ~LifecycleCalls() { --m_limits.m_iLifecycle; }
        LifecycleCalls(const LifecycleCalls&) = delete;
        LifecycleCalls& operator=(const LifecycleCalls&) = delete;

    private:
        LuaLimits& m_limits;
    };
    // True for the account's first refused call of the tick (the one worth a line).
    bool firstTickRefusal(std::uint32_t account)
    {
        if (account >= m_tickRefused.size() || m_tickRefused[account])
            return false;
        m_tickRefused[account] = 1;
        return true;
    }
    // What a call an engine service refuses costs the host (the error raised and unwound, some
    // 5 µs), in instructions of the call that asked: a content whose calls are all refused runs
    // into its budgets as if it had done the work.
    static constexpr std::uint64_t kRefusedCallCost = 2'500;
    void chargeRefusedCall()
    {
        if (m_iDepth > 0)
            m_instructions += kRefusedCallCost;
    }
    // Instructions the account's outermost calls ran since the tick began.
    std::uint64_t tickInstructions(std::uint32_t account) const
    {
        return account < m_tickInstructions.size() ? m_tickInstructions[account] : 0;
    }
    bool pastTickBudget(std::uint32_t account) const
    {
        return tickInstructions(account) >= m_settings.contentTickBudget;
    }
    // A new tick: every account's count starts again.
    void startTick()
    {
        std::fill(m_tickInstructions.begin(), m_tickInstructions.end(), 0);
        std::fill(m_tickRefused.begin(), m_tickRefused.end(), 0);
    }
    // An account whose content was stopped and whose blocks the collector is freeing: what it
    // still holds is on its way out, and another account's call is not refused at the cap for
    // it (the state may hold that much more until it is gone).
    void setLeaving(std::uint32_t account, bool leaving);
    // What the leaving accounts still hold.
    std::size_t leavingBytes() const;
    // Set while the error handler runs: it may use the reserve to describe the error.
    void setHandlingError(bool handling) { m_bHandlingError = handling; }

    // Why the current (or last) outermost call was stopped.
    Breach breach() const { return m_breach; }
    // Whether the call stopped for memory was refused because its own account held more than
    // its share (or half of the state). One that needed only a little more, on top of what other
    // scripts keep, is not the one holding the memory.
    bool memoryBreachWasTheCallsOwn() const { return m_breach == Breach::Memory && m_bOwnBreach; }

    // A new account with nothing charged; accounts are never reused, so a block outliving its
    // owner stays with that owner.
    std::uint32_t openAccount();
    // What one account may hold before, at the cap, its calls are refused: the owner sets it to
    // the cap over the number of accounts (contents) that run.
    void setShare(std::size_t bytes) { m_shareBytes = bytes; }
    std::size_t share() const { return m_shareBytes; }
    // An engine object made for the account, charged at its cost as a block would be: refused
    // (false, nothing charged) where a block of that size would be refused. Released with
    // releaseHeld when the object goes.
    bool chargeHeld(std::uint32_t account, std::size_t bytes);
    void releaseHeld(std::uint32_t account, std::size_t bytes);
    // What a block of the size costs the state: the block, its header, the C heap's overhead.
    static constexpr std::size_t blockCost(std::size_t size)
    {
        const std::size_t chunk = (size + kBlockHeader + 8 + 15) & ~std::size_t(15);
        return chunk < 32 ? 32 : chunk;
    }
    // Live bytes allocated under the account and not freed yet.
    std::size_t accountBytes(std::uint32_t account) const
    {
        return account < m_accountBytes.size() ? m_accountBytes[account] : 0;
    }
    // The account whose call made the Lua function at the stack index; kGameAccount for a C
    // function or any other value. Each function object is a block of its own, and the address
    // the state gives for it is that block's.
    static std::uint32_t accountOfFunction(lua_State* L, int index);
    // Whether the last outermost call went into the reserve or was refused at the cap, or the
    // state holds more than its pressure level: the owner should collect and see who holds it.
    bool underPressure() const { return m_bOverdrawn || m_breach == Breach::Memory || m_usedBytes > m_pressureBytes; }
    // After the owner's look: the state next asks for one when it passes the given level (never
    // below three quarters of the cap), and the last call's overdraft is dealt with.
    void setPressureLevel(std::size_t bytes);
    std::size_t pressureLevel() const { return m_pressureBytes; }
    // Past this, after a full collection, the largest holder is stopped.
    std::size_t stopLevel() const { return m_settings.memoryCap / 8 * 5; }
    // Stops the running call for its nesting of files: raised in the file that would go past
    // kMaxFileDepth, and again in every caller until the outermost call returns.
    [[noreturn]] void raiseFileDepth(lua_State* L);
    std::size_t usedBytes() const { return m_usedBytes; }
    std::size_t memoryCap() const { return m_settings.memoryCap; }
    // The most the state may ever hold: the cap and the game's reserve above it.
    std::size_t hardCeiling() const { return m_settings.memoryCap + reserveBytes(); }
    const LuaLimitSettings& settings() const { return m_settings; }

    // "script '<name>' went past the memory cap of <n> MiB".
    std::string memoryMessage(const std::string& scriptName) const;

    // Bytes in front of every block: its account, with the block kept at the heap's alignment.
    static constexpr std::size_t kBlockHeader = 16;

private:
    // Whether a call of the account may grow the state by the bytes past the cap; sets the
    // breach when not.
    bool admitPastCap(std::uint32_t account, std::size_t grow, std::size_t wanted);
    // The end of an outermost call that ran out of its budget or past the memory cap.
    void endBreachedCall();
    // From now on every instruction of the running outermost call raises the breach again.
    void makeSticky(lua_State* L, Breach breach);
    static void hook(lua_State* L, lua_Debug* ar);
    [[noreturn]] void raise(lua_State* L, Breach breach);
    std::size_t reserveBytes() const;
    // The lowest C stack address a script call may reach on the running thread.
    static const char* stackFloor();


    LuaLimitSettings m_settings;
    lua_State* m_pState = nullptr;
    lua_CFunction m_errorHandler = nullptr;
    std::size_t m_usedBytes = 0;
    std::uint64_t m_instructions = 0;
    int m_iDepth = 0;
    // LifecycleCalls alive.
    int m_iLifecycle = 0;
    // Live bytes per account, the game's first.
    std::vector<std::size_t> m_accountBytes = std::vector<std::size_t>(1, 0);
    // Instructions per account this tick, the game's first.
    std::vector<std::uint64_t> m_tickInstructions = std::vector<std::uint64_t>(1, 0);
    // Whether the account's line for a refusal this tick was asked for; the leaving accounts.
    std::vector<std::uint8_t> m_tickRefused = std::vector<std::uint8_t>(1, 0);
    std::vector<std::uint32_t> m_leaving;
    std::uint32_t m_account = kGameAccount;
    std::size_t m_pressureBytes = 0;
    std::size_t m_shareBytes = SIZE_MAX;
    // Set when the running outermost call's account was refused at the cap for holding half the
    // state, and when a call of another account went into the reserve.
    bool m_bOwnBreach = false;
    bool m_bOverdrawn = false;
    bool m_bHandlingError = false;
    bool m_bSticky = false;
    Breach m_breach = Breach::None;
};

// The chunk name of a function's source without the '@' or '=' mark: the script a message names.
std::string luaSourceName(const lua_Debug& ar);
