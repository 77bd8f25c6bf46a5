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
// - Memory: the state allocates through this class and holds at most the cap while a script
//   runs. The game's own code (between calls, and the error handler) may use a reserve above it,
//   so that an allocation the game makes outside a protected call never fails because a script
//   filled the heap; an unprotected failure would end the process.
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

#include <cstddef>
#include <cstdint>
#include <string>

struct LuaLimitSettings {
    // Lua instructions one call from the game may run, its nested calls included.
    std::uint64_t instructionBudget = 10'000'000;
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

    enum class Breach : std::uint8_t { None, Instructions, Memory, CStack, FileDepth };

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
    // budget; the outermost end also collects what a call stopped for memory left behind.
    void beginCall()
    {
        if (m_iDepth++ > 0)
            return;
        m_instructions = 0;
        m_callStartBytes = m_usedBytes;
        m_breachCallBytes = 0;
        m_breachHeldBytes = 0;
        m_breach = Breach::None;
        m_bSticky = false;
        m_bHandlingError = false;
    }
    void endCall()
    {
        if (m_iDepth == 0 || --m_iDepth > 0)
            return;
        m_bHandlingError = false;
        if (m_bSticky || m_breach == Breach::Memory)
            endBreachedCall();
    }
    bool inCall() const { return m_iDepth > 0; }
    // Set while the error handler runs: it may use the reserve to describe the error.
    void setHandlingError(bool handling) { m_bHandlingError = handling; }

    // Why the current (or last) outermost call was stopped.
    Breach breach() const { return m_breach; }
    // Whether the call stopped for memory had itself added at least half of what the state held
    // when its allocation was refused. A call that needed only a little more, on top of what
    // other scripts keep, is not the one holding the memory.
    bool memoryBreachWasTheCallsOwn() const
    {
        return m_breach == Breach::Memory && m_breachCallBytes * 2 >= m_breachHeldBytes;
    }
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

private:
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
    // What the state held as the outermost call began, and at a refused allocation: what the
    // call had added by then and what the state would have held with it.
    std::size_t m_callStartBytes = 0;
    std::size_t m_breachCallBytes = 0;
    std::size_t m_breachHeldBytes = 0;
    bool m_bHandlingError = false;
    bool m_bSticky = false;
    Breach m_breach = Breach::None;
};

// The chunk name of a function's source without the '@' or '=' mark: the script a message names.
std::string luaSourceName(const lua_Debug& ar);
