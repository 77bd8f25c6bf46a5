#include "VorlixCommon/Scripting/LuaLimits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <pthread.h>

LuaLimits::LuaLimits(const LuaLimitSettings& settings) : m_settings(settings)
{
    setPressureLevel(0);
}

std::uint32_t LuaLimits::openAccount()
{
    m_accountBytes.push_back(0);
    m_tickInstructions.push_back(0);
    m_tickRefused.push_back(0);
    return std::uint32_t(m_accountBytes.size() - 1);
}

void LuaLimits::setPressureLevel(std::size_t bytes)
{
    const std::size_t floor = m_settings.memoryCap / 4 * 3;
    m_pressureBytes = bytes > floor ? bytes : floor;
    m_bOverdrawn = false;
}

void LuaLimits::returnFreedMemory()
{
    // The state's blocks are the C heap's: hundreds of MiB of small strings and tables freed at
    // once stay mapped in its arenas until they are handed back.
    malloc_trim(0);
}

std::size_t LuaLimits::reserveBytes() const
{
    // Enough for the game's own tables and the error text, never less than 4 MiB.
    const std::size_t eighth = m_settings.memoryCap / 8;
    return eighth > (std::size_t(4) << 20) ? eighth : (std::size_t(4) << 20);
}

void LuaLimits::setLeaving(std::uint32_t account, bool leaving)
{
    const auto found = std::find(m_leaving.begin(), m_leaving.end(), account);
    if (leaving && found == m_leaving.end())
        m_leaving.push_back(account);
    else if (!leaving && found != m_leaving.end())
        m_leaving.erase(found);
}

std::size_t LuaLimits::leavingBytes() const
{
    std::size_t bytes = 0;
    for (const std::uint32_t account : m_leaving)
        bytes += m_accountBytes[account];
    return bytes;
}

bool LuaLimits::admitPastCap(std::uint32_t account, std::size_t grow, std::size_t wanted)
{
    // What stopped contents still hold goes with the collector's next steps: a call of any other
    // account is judged on the state without it.
    if (!m_leaving.empty() && std::find(m_leaving.begin(), m_leaving.end(), account) == m_leaving.end()) {
        const std::size_t leaving = std::min(leavingBytes(), wanted);
        wanted -= leaving;
        if (wanted <= m_settings.memoryCap)
            return true;
    }
    // Past the cap, a content holding more than its share (or half the state) is refused; a call
    // of one that holds little gets the first half of the reserve (the rest stays the game's),
    // and the owner stops the largest holder once the call is over.
    const std::size_t holds = m_accountBytes[account] + grow;
    const bool own = holds > m_shareBytes || holds * 2 >= wanted;
    if (own || wanted > m_settings.memoryCap + reserveBytes() / 2) {
        m_breach = Breach::Memory;
        m_bOwnBreach = own;
        return false;
    }
    m_bOverdrawn = true;
    return true;
}

void* LuaLimits::allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize)
{
    auto* limits = static_cast<LuaLimits*>(ud);
    char* base = block ? static_cast<char*>(block) - kBlockHeader : nullptr;
    const std::size_t held = block ? blockCost(oldSize) : 0;
    std::uint32_t owner = kGameAccount;
    if (base)
        std::memcpy(&owner, base, sizeof owner);
    if (newSize == 0) {
        if (base)
            limits->m_accountBytes[owner] -= held;
        std::free(base);
        limits->m_usedBytes -= held;
        return nullptr;
    }
    const std::uint32_t account = limits->m_iDepth > 0 ? limits->m_account : kGameAccount;
    const std::size_t cost = blockCost(newSize);
    if (cost > held) {
        const bool scriptRuns = limits->m_iDepth > 0 && !limits->m_bHandlingError;
        const std::size_t grow = cost - held;
        const std::size_t wanted = limits->m_usedBytes + grow;
        if (scriptRuns && wanted > limits->m_settings.memoryCap) {
            if (!limits->admitPastCap(account, grow, wanted))
                return nullptr;
        } else if (!scriptRuns && wanted > limits->hardCeiling() &&
                   wanted - std::min(limits->leavingBytes(), wanted) > limits->hardCeiling()) {
            return nullptr;
        }
    }
    void* result = std::realloc(base, newSize + kBlockHeader);
    if (!result)
        return nullptr;
    // A block that grows is charged to the call that grew it: a table of the game's filled by a
    // script is the script's.
    if (base)
        limits->m_accountBytes[owner] -= held;
    limits->m_accountBytes[account] += cost;
    std::memcpy(result, &account, sizeof account);
    limits->m_usedBytes = limits->m_usedBytes - held + cost;
    return static_cast<char*>(result) + kBlockHeader;
}

bool LuaLimits::chargeHeld(std::uint32_t account, std::size_t bytes)
{
    if (account >= m_accountBytes.size())
        account = kGameAccount;
    const std::size_t wanted = m_usedBytes + bytes;
    if (account != kGameAccount && wanted > m_settings.memoryCap && !admitPastCap(account, bytes, wanted))
        return false;
    m_accountBytes[account] += bytes;
    m_usedBytes += bytes;
    return true;
}

void LuaLimits::releaseHeld(std::uint32_t account, std::size_t bytes)
{
    if (account >= m_accountBytes.size())
        account = kGameAccount;
    m_accountBytes[account] -= bytes;
    m_usedBytes -= bytes;
}

std::uint32_t LuaLimits::accountOfFunction(lua_State* L, int index)
{
    if (!lua_isfunction(L, index) || lua_iscfunction(L, index))
        return kGameAccount;
    std::uint32_t account = kGameAccount;
    std::memcpy(&account, static_cast<const char*>(lua_topointer(L, index)) - kBlockHeader, sizeof account);
    return account;
}

LuaLimits* LuaLimits::fromState(lua_State* L)
{
    void* ud = nullptr;
    const lua_Alloc allocator = lua_getallocf(L, &ud);
    return allocator == &LuaLimits::allocate ? static_cast<LuaLimits*>(ud) : nullptr;
}

void LuaLimits::attach(lua_State* L, lua_CFunction errorHandler)
{
    m_pState = L;
    m_errorHandler = errorHandler;
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_sethook(L, &LuaLimits::hook, LUA_MASKCOUNT | LUA_MASKCALL, kHookInterval);
}

void LuaLimits::endBreachedCall()
{
    if (m_bSticky && m_pState)
        lua_sethook(m_pState, &LuaLimits::hook, LUA_MASKCOUNT | LUA_MASKCALL, kHookInterval);
    m_bSticky = false;
}

namespace {
// Per thread, found once: a VM may be called from different threads over its life, one at a
// time. Constant-initialised, so that reading them costs no guard.
thread_local const char* t_stackFloor = nullptr;
thread_local bool t_stackFloorFound = false;
}  // namespace

const char* LuaLimits::stackFloor()
{
    if (t_stackFloorFound)
        return t_stackFloor;
    t_stackFloorFound = true;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attributes, &low, &size) == 0 && low)
            t_stackFloor = static_cast<const char*>(low) + kCStackReserve;
        pthread_attr_destroy(&attributes);
    }
    return t_stackFloor;
}

void LuaLimits::hook(lua_State* L, lua_Debug* ar)
{
    if (ar->event == LUA_HOOKCALL) {
        // Runs on every call a script makes: it compares the stack pointer and nothing else
        // until the floor is near.
        const char probe = 0;
        const char* floor = stackFloor();
        if (!floor || &probe >= floor)
            return;
        LuaLimits* limits = fromState(L);
        if (!limits)
            return;
        if (limits->m_errorHandler && lua_getinfo(L, "f", ar)) {
            const bool handler = lua_tocfunction(L, -1) == limits->m_errorHandler;
            lua_pop(L, 1);
            if (handler)
                return;
        }
        if (limits->m_iDepth > 0)
            limits->m_breach = Breach::CStack;
        limits->raise(L, Breach::CStack);
    }
    LuaLimits* limits = fromState(L);
    if (!limits)
        return;
    if (limits->m_iDepth == 0 || limits->m_bHandlingError)
        return;
    if (limits->m_bSticky)
        limits->raise(L, limits->m_breach);
    limits->m_instructions += kHookInterval;
    Breach breach = Breach::None;
    if (limits->m_breach == Breach::Memory)
        breach = Breach::Memory;
    else if (limits->m_instructions > limits->m_settings.instructionBudget)
        breach = Breach::Instructions;
    if (breach == Breach::None)
        return;
    limits->makeSticky(L, breach);
    limits->raise(L, breach);
}

void LuaLimits::makeSticky(lua_State* L, Breach breach)
{
    m_breach = breach;
    m_bSticky = true;
    lua_sethook(L, &LuaLimits::hook, LUA_MASKCOUNT | LUA_MASKCALL, 1);
}

void LuaLimits::raiseFileDepth(lua_State* L)
{
    if (m_iDepth > 0)
        makeSticky(L, Breach::FileDepth);
    raise(L, Breach::FileDepth);
}

void LuaLimits::raise(lua_State* L, Breach breach)
{
    {
        // Named after the innermost Lua function: the script that was running.
        lua_Debug ar{};
        std::string script = "?";
        int line = -1;
        for (int level = 0; lua_getstack(L, level, &ar); ++level) {
            if (lua_getinfo(L, "Sl", &ar) && ar.what && ar.what[0] != 'C') {
                script = luaSourceName(ar);
                line = ar.currentline;
                break;
            }
        }
        std::string text = line > 0 ? script + ":" + std::to_string(line) + ": " : std::string();
        switch (breach) {
        case Breach::CStack:
            text += "stack overflow: script '" + script + "' nests calls through C functions too deeply";
            break;
        case Breach::Memory:
            text += memoryMessage(script);
            break;
        case Breach::FileDepth:
            text += "script '" + script + "' runs files nested more than " + std::to_string(kMaxFileDepth) + " deep";
            break;
        default:
            text += "script '" + script + "' ran past its budget of " +
                    std::to_string(m_settings.instructionBudget) + " instructions in one call";
            break;
        }
        lua_pushlstring(L, text.data(), text.size());
    }
    lua_error(L);
    std::abort();  // lua_error does not return
}

std::string LuaLimits::memoryMessage(const std::string& scriptName) const
{
    return "script '" + scriptName + "' went past the memory cap of " +
           std::to_string(m_settings.memoryCap >> 20) + " MiB";
}

std::string luaSourceName(const lua_Debug& ar)
{
    if (!ar.source)
        return "?";
    if (ar.source[0] == '@' || ar.source[0] == '=')
        return ar.source + 1;
    return ar.source;
}
