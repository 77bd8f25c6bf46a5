#include "VorlixCommon/Scripting/LuaVM.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/LuaSandbox.h"
#include "platform/memory/HeapPolicy.h"

namespace {

constexpr const char* kVMPtr = "VMPtr";

void logLuaError(const std::string& text)
{
    logWrite(text, LogColour::Error, LogFlag::Error | LogFlag::Lua);
}

int panicHandler(lua_State* L)
{
    logLuaError("LuaVM: unprotected error, the program stops.");
    luaDumpStack(L);
    std::abort();
}

}  // namespace

LuaVM::LuaVM(const LuaRegistration* const* lists, LuaVMOptions options)
    : m_limits(std::make_unique<LuaLimits>(options.limits)), m_options(options)
{
    m_pLuaState = lua_newstate(&LuaLimits::allocate, m_limits.get());
    if (!m_pLuaState) {
        // A LuaJIT built without 64-bit GC references takes no allocator of its own, and a VM
        // without its memory cap is not handed to scripts.
        logLuaError("LuaVM: the Lua state could not be made with its own allocator; scripts cannot run.");
        std::abort();
    }
    lua_State* L = m_pLuaState;
    lua_atpanic(L, panicHandler);
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_REGISTRYINDEX, kVMPtr);
    // One closure for every call, so a call allocates nothing of its own.
    lua_pushcfunction(L, tracebackHandler);
    m_iTracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // The metatable key and the reader of a field through an __index function, made once.
    lua_pushliteral(L, "__index");
    m_iIndexKeyRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, [](lua_State* S) {
        lua_gettable(S, 1);
        return 1;
    });
    m_iGetTableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    openLibraries();
    // After the libraries: opening one may turn the JIT compiler on, which the limits turn off.
    m_limits->attach(L, &LuaVM::tracebackHandler);
    registerBaseFunctions(*this);
    for (const LuaRegistration* entry = g_commonLuaRegistrations; entry->name; ++entry)
        entry->registerFunction(*this);
    for (const LuaRegistration* const* list = lists; list && *list; ++list) {
        for (const LuaRegistration* entry = *list; entry->name; ++entry)
            entry->registerFunction(*this);
    }
    runSandboxChunk();
    makeDispatcher();

    LUA_STACK_GUARD(L);
    lua_newtable(L);
    luaL_newmetatable(L, "weak");
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    m_iWeakTableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // Environment table -> content key (16-byte string); weak keys so dropped contents go.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    m_iEnvKeysRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "../Data/Scripts/Libs/?.lua;../Survival/Scripts/Libs/?.lua;");
        lua_setfield(L, -2, "path");
    }
    lua_pop(L, 1);
}

LuaVM::~LuaVM()
{
    lua_close(m_pLuaState);
}

LuaVM* LuaVM::fromState(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kVMPtr);
    auto* vm = static_cast<LuaVM*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return vm;
}

void LuaVM::openLibraries()
{
    // io, jit, debug and ffi are never opened: no script of any kind needs native access, and a
    // state that has them can hand them out through a single mistake in the sandbox.
    static const luaL_Reg libraries[] = {
        {"", luaopen_base},         {LUA_LOADLIBNAME, luaopen_package}, {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},  {LUA_OSLIBNAME, luaopen_os},
        {LUA_BITLIBNAME, luaopen_bit}, {nullptr, nullptr}};
    for (const luaL_Reg* library = libraries; library->func; ++library) {
        lua_pushcfunction(m_pLuaState, library->func);
        lua_pushstring(m_pLuaState, library->name);
        lua_call(m_pLuaState, 1, 0);
    }
}

void LuaVM::runSandboxChunk()
{
    lua_State* L = m_pLuaState;
    LUA_STACK_GUARD(L);
    if (luaL_loadstring(L, kLuaSandboxChunk) != 0) {
        logLuaError(logConcat("LuaVM: sandbox chunk: ", lua_tostring(L, -1)));
        lua_pop(L, 1);
        return;
    }
    if (lua_pcall(L, 0, 0, 0) != 0) {
        logLuaError(logConcat("LuaVM: sandbox chunk: ", lua_tostring(L, -1)));
        lua_pop(L, 1);
    }
}

// --- Environments -----------------------------------------------------------------------------------

int LuaVM::getEnvironment(const Uuid& env)
{
    const auto found = m_mapEnvironments.find(env);
    if (found != m_mapEnvironments.end())
        return found->second;
    lua_State* L = m_pLuaState;
    LUA_STACK_GUARD(L);
    lua_newtable(L);
    lua_newtable(L);
    lua_getglobal(L, "unsafe_env");
    lua_setfield(L, -2, "__index");
    // The environment's metatable is none of the script's business.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "_G");
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_iEnvKeysRef);
    lua_pushvalue(L, -2);
    lua_pushlstring(L, reinterpret_cast<const char*>(env.data()), Uuid::kSize);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    m_mapEnvironments.emplace(env, ref);
    return ref;
}

Uuid LuaVM::callerEnvironment(lua_State* L) const
{
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "fS", &ar))
            break;
        if (lua_iscfunction(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_getfenv(L, -1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_iEnvKeysRef);
        lua_pushvalue(L, -2);
        lua_rawget(L, -2);
        std::size_t size = 0;
        const char* key = lua_tolstring(L, -1, &size);
        if (key && size == Uuid::kSize) {
            std::array<std::uint8_t, Uuid::kSize> bytes{};
            std::memcpy(bytes.data(), key, Uuid::kSize);
            lua_pop(L, 4);
            return Uuid(bytes);
        }
        lua_pop(L, 4);
    }
    return m_currentEnv;
}

// --- Registration -----------------------------------------------------------------------------------

void LuaVM::registerUserdataType(const LuaUserdataDescriptor& descriptor, const luaL_Reg* metamethods,
                                 const luaL_Reg* methods)
{
    const auto existing = m_mapUserdataTypes.find(descriptor.typeId);
    if (existing != m_mapUserdataTypes.end()) {
        logLuaError(logConcat("Lua userdata '", existing->second->name, "' was already registed to typeid: ",
                              descriptor.typeId, " when usedata '", descriptor.name,
                              "' tried to register at the same typeid"));
        return;
    }
    lua_State* L = m_pLuaState;
    LUA_STACK_GUARD(L);
    luaL_newmetatable(L, descriptor.name);
    lua_pushnumber(L, descriptor.typeId);
    lua_setfield(L, -2, "__typeid");
    // getmetatable is outside the sandbox; this keeps the game's own code from reaching the
    // shared metatable by accident too.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    if (metamethods)
        luaL_register(L, nullptr, metamethods);
    if (methods)
        luaL_register(L, nullptr, methods);
    m_mapUserdataTypes.emplace(descriptor.typeId, &descriptor);
    lua_pop(L, 1);
}

void LuaVM::registerValueTable(const char* dottedName, const LuaValueEntry* values)
{
    lua_State* L = m_pLuaState;
    LUA_STACK_GUARD(L);
    std::vector<std::string> parts;
    splitString(dottedName, '.', parts);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (const std::string& part : parts)
        lua_getfield(L, -1, part.c_str());
    if (lua_istable(L, -1)) {
        for (const LuaValueEntry* entry = values; entry->name; ++entry) {
            lua_pushstring(L, entry->name);
            const int top = lua_gettop(L);
            entry->push(L);
            lua_settop(L, top + 1);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, int(parts.size()) + 1);
}

const LuaUserdataDescriptor* LuaVM::getUserdataDescriptor(std::int64_t typeId) const
{
    if (typeId < 0 || typeId > 0xFFFFFFFFll)
        return nullptr;
    const auto found = m_mapUserdataTypes.find(std::uint32_t(typeId));
    return found == m_mapUserdataTypes.end() ? nullptr : found->second;
}

// --- Call protocol ------------------------------------------------------------------------------------

bool LuaVM::pushGlobalFunction(const char* name)
{
    lua_State* L = m_pLuaState;
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1) && !lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    m_iFunctionIndex = lua_gettop(L);
    m_prepared = Prepared::Function;
    setCallName(std::string(name));
    m_currentEnv = Uuid();
    return true;
}

bool LuaVM::pushMethod(const char* name, int instanceRef, const Uuid& env)
{
    lua_State* L = m_pLuaState;
    if (!isKnownEnvironment(env))
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, instanceRef);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    pushField(-1, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    // The method keeps the environment it was made in: a function another content planted in
    // this instance runs as that content, never as this one.
    lua_insert(L, -2);
    m_iFunctionIndex = lua_gettop(L) - 1;
    m_prepared = Prepared::Function;
    setCallName(std::string(name));
    m_currentEnv = env;
    return true;
}

bool LuaVM::pushEnvFunction(const char* name, const Uuid& env)
{
    lua_State* L = m_pLuaState;
    const auto found = m_mapEnvironments.find(env);
    if (found == m_mapEnvironments.end() || found->second == LUA_NOREF)
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, found->second);
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1) && !lua_istable(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    m_iFunctionIndex = lua_gettop(L);
    m_prepared = Prepared::Function;
    setCallName(std::string(name));
    m_currentEnv = env;
    return true;
}

bool LuaVM::pushEnvField(const char* name, const Uuid& env)
{
    lua_State* L = m_pLuaState;
    const auto found = m_mapEnvironments.find(env);
    if (found == m_mapEnvironments.end() || found->second == LUA_NOREF)
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, found->second);
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    return true;
}

bool LuaVM::hasFunctionField(const char* name)
{
    lua_State* L = m_pLuaState;
    if (!lua_istable(L, -1))
        return false;
    pushField(-1, name);
    const bool isFunction = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return isFunction;
}

void LuaVM::pushKey(const char* name)
{
    lua_State* L = m_pLuaState;
    // Callers name their fields with the same few strings again and again: a slot per pointer
    // keeps the interned key in the registry, and the name is compared, since a pointer may come
    // back holding another name.
    CachedKey& slot = m_keyCache[(reinterpret_cast<std::uintptr_t>(name) >> 3) % m_keyCache.size()];
    if (slot.pointer == name && slot.ref != LUA_NOREF && slot.name == name) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, slot.ref);
        return;
    }
    lua_pushstring(L, name);
    lua_pushvalue(L, -1);
    if (slot.ref == LUA_NOREF)
        slot.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    else
        lua_rawseti(L, LUA_REGISTRYINDEX, slot.ref);
    slot.pointer = name;
    slot.name = name;
}

void LuaVM::pushField(int index, const char* name)
{
    lua_State* L = m_pLuaState;
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    // Lua's own limit on __index chains.
    constexpr int kMaxIndexChain = 100;
    // The key lies below the walk and the table read from above it; each step reads in place.
    pushKey(name);
    const int key = lua_gettop(L);
    const int holder = key + 1;
    lua_pushvalue(L, index);
    for (int hop = 0; hop < kMaxIndexChain && lua_istable(L, holder); ++hop) {
        lua_pushvalue(L, key);
        lua_rawget(L, holder);
        if (!lua_isnil(L, -1) || !lua_getmetatable(L, holder)) {
            lua_replace(L, key);
            lua_settop(L, key);
            return;
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_iIndexKeyRef);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_replace(L, holder);
            lua_settop(L, holder);
            continue;
        }
        if (lua_isnil(L, -1)) {
            lua_replace(L, key);
            lua_settop(L, key);
            return;
        }
        // The function is called with the table that holds it in its metatable.
        lua_settop(L, holder);
        break;
    }
    // The value to read from is on top: a table with an __index function, a value of another
    // type, or the end of too long a chain.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_iGetTableRef);
    lua_insert(L, -2);
    lua_pushvalue(L, key);
    std::string previousName = m_pCallName;
    setCallName(std::string(name));
    if (protectedCall(2, 1) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    setCallName(std::move(previousName));
    lua_remove(L, key);
}

bool LuaVM::call(int results)
{
    lua_State* L = m_pLuaState;
    if (m_iFunctionIndex == -1) {
        logLuaError("LuaVM: Attempt to make a lua call with no function set.");
        return false;
    }
    const int function = m_iFunctionIndex;
    const Prepared prepared = m_prepared;
    const bool method = prepared != Prepared::Function;
    m_iFunctionIndex = -1;
    m_prepared = Prepared::Function;
    const Uuid previousEnv = m_currentEnv;
    bool missing = false;
    const int status = method ? dispatchMethod(function, results, prepared == Prepared::Dispatcher, missing)
                              : protectedCall(lua_gettop(L) - function, results);
    m_currentEnv = previousEnv;
    // The name of a prepared method was the caller's, valid only for the call.
    if (method)
        m_pCallName = m_strFunctionName.c_str();
    if (status == 0 && !missing)
        return true;
    if (missing) {
        // Nothing ran: the dispatcher's answer stands where the results would.
        lua_pop(L, results);
    } else {
        lua_pop(L, 1);
        if (lua_gettop(L) > 0)
            luaDumpStack(L);
    }
    for (int i = 0; i < results; ++i)
        lua_pushnil(L);
    return false;
}

int LuaVM::protectedCall(int arguments, int results)
{
    lua_State* L = m_pLuaState;
    const int function = lua_gettop(L) - arguments;
    if (!m_limits->admitCall(m_context.account)) {
        lua_settop(L, function - 1);
        refuseForTickBudget();
        return LUA_ERRRUN;
    }
    // A memory error (or a failed error report) names the script, and the function is gone once
    // the call has failed: a copy stays below the call, and its name is looked up only when there
    // is such an error to report.
    lua_pushvalue(L, function);
    lua_insert(L, function);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_iTracebackRef);
    lua_insert(L, function + 1);
    const bool outermost = !m_limits->inCall();
    m_limits->beginCall(m_context.account);
    const int status = lua_pcall(L, arguments, results, function + 1);
    m_limits->endCall();
    lua_remove(L, function + 1);
    std::string script = "?";
    if ((status == LUA_ERRMEM || status == LUA_ERRERR) && lua_isfunction(L, function)) {
        lua_Debug ar{};
        lua_pushvalue(L, function);
        if (lua_getinfo(L, ">S", &ar))
            script = luaSourceName(ar);
    }
    lua_remove(L, function);
    reportFailedCall(status, script, outermost);
    if (outermost)
        relieveMemoryPressure();
    return status;
}

void LuaVM::refuseForTickBudget()
{
    const std::string text = logConcat("On '", m_pCallName, "': the call is refused: the scripts of its content ran ",
                                       m_limits->settings().contentTickBudget, " instructions this tick");
    if (m_limits->firstTickRefusal(m_context.account) &&
        m_tickLog.admit(VORLIX_LOG_FILE, __LINE__, LogColour::Error, LogFlag::Error | LogFlag::Lua))
        logLuaError(text);
    lua_pushlstring(m_pLuaState, text.data(), text.size());
}

void LuaVM::relieveMemoryPressure()
{
    if (m_bRelievingMemory || !m_limits->underPressure())
        return;
    if (!m_onMemoryPressure) {
        // What a call stopped for memory built is garbage now; collected once, the next call
        // starts with the room it had before. Protected: a collection may run finalizers.
        if (m_limits->breach() == LuaLimits::Breach::Memory) {
            platform::memory::startMassRelease();
            lua_cpcall(m_pLuaState, [](lua_State* L) { lua_gc(L, LUA_GCCOLLECT, 0); return 0; }, nullptr);
            LuaLimits::returnFreedMemory();
            platform::memory::endMassRelease();
        }
        m_limits->setPressureLevel(0);
        return;
    }
    m_bRelievingMemory = true;
    m_onMemoryPressure();
    m_bRelievingMemory = false;
}

void LuaVM::reportFailedCall(int status, const std::string& script, bool outermost)
{
    // A failed allocation skips the handler; so does an error inside the handler.
    if (status == LUA_ERRMEM) {
        if (admitMemoryLine())
            logLuaError(std::string("On '") + m_pCallName + "': " + m_limits->memoryMessage(script));
    }
    else if (status == LUA_ERRERR)
        logLuaError(std::string("On '") + m_pCallName + "': script '" + script + "' failed, and so did its error report");
    // Whatever the instance keeps may be what filled the state: its owner lets it go, or every
    // other script of the state would fail at its next allocation. A call that only wanted a
    // little on top of what others hold fails, and its instance runs on.
    if (status != 0 && outermost && m_limits->memoryBreachWasTheCallsOwn() && m_context.inCallback &&
        m_context.scriptRef >= 0 && m_onMemoryBreach)
        m_onMemoryBreach(m_context.scriptRef);
}

int LuaVM::storeWeak()
{
    lua_State* L = m_pLuaState;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_iWeakTableRef);
    lua_pushvalue(L, -2);
    const int index = luaL_ref(L, -2);
    lua_pop(L, 1);
    return index;
}

std::string LuaVM::popString()
{
    lua_State* L = m_pLuaState;
    if (lua_type(L, -1) != LUA_TSTRING) {
        logLuaError(logConcat("LuaVM: ", "string expected, got ", luaL_typename(L, -1)));
        lua_pop(L, 1);
        return {};
    }
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string value(text, length);
    lua_pop(L, 1);
    return value;
}

namespace {
template <std::size_t N>
bool readFloats(lua_State* L, const char* typeName, const char* assertion, float* out)
{
    if (lua_type(L, -1) == LUA_TUSERDATA && std::strcmp(luaTypeName(L, -1), typeName) == 0) {
        std::memcpy(out, lua_touserdata(L, -1), N * sizeof(float));
        return true;
    }
    ::assertFailed(assertion, "LuaVM", __LINE__);
    for (std::size_t i = 0; i < N; ++i)
        out[i] = 0.0f;
    return false;
}
}  // namespace

bool LuaVM::toVec3(float out[3]) const
{
    return readFloats<3>(m_pLuaState, LuaUserdataName::Vec3, "czClassName == LuaUserdataName::Vec3", out);
}

bool LuaVM::toQuat(float out[4]) const
{
    return readFloats<4>(m_pLuaState, LuaUserdataName::Quat, "czClassName == LuaUserdataName::Quat", out);
}

Uuid LuaVM::toUuid() const
{
    lua_State* L = m_pLuaState;
    if (lua_type(L, -1) == LUA_TUSERDATA && std::strcmp(luaTypeName(L, -1), LuaUserdataName::Uuid) == 0) {
        std::array<std::uint8_t, Uuid::kSize> bytes{};
        std::memcpy(bytes.data(), lua_touserdata(L, -1), Uuid::kSize);
        return Uuid(bytes);
    }
    ::assertFailed("czClassName == LuaUserdataName::Uuid", "LuaVM", __LINE__);
    return Uuid();
}

// --- Errors -------------------------------------------------------------------------------------------

int LuaVM::tracebackHandler(lua_State* L)
{
    LuaVM* vm = fromState(L);
    // The text of the error may need the reserve above the cap: the error may be that the cap
    // was reached.
    if (vm)
        vm->m_limits->setHandlingError(true);
    // A state at its cap refuses every call that wants more: those lines are few a minute.
    const bool admitted = !vm || (vm->m_limits->breach() == LuaLimits::Breach::Memory ? vm->admitMemoryLine()
                                                                                     : vm->admitContentLine(L));
    if (!admitted) {
        vm->m_limits->setHandlingError(false);
        return 0;
    }
    // error() may raise any value; a non-string one is described rather than dropped.
    const std::string message = lua_type(L, -1) == LUA_TSTRING
                                    ? std::string(lua_tostring(L, -1))
                                    : "(error object is a " + std::string(luaL_typename(L, -1)) + " value)";
    luaL_traceback(L, L, nullptr, 1);
    std::vector<std::string> lines;
    splitString(lua_tostring(L, -1), '\n', lines);
    lua_pop(L, 1);
    std::string block = "---- Lua Error Traceback ----";
    for (std::size_t i = lines.size(); i-- > 1;)
        block += "\n" + lines[i];
    logWrite(block, LogColour::Warning, LogFlag::Warning | LogFlag::Lua);
    logLuaError(std::string("On '") + (vm ? vm->m_pCallName : "") + "': " + message);
    if (vm)
        vm->m_limits->setHandlingError(false);
    return 0;
}

bool LuaVM::holdObject(std::uint64_t key, std::size_t bytes)
{
    releaseObject(key);
    const std::uint32_t account = m_context.account;
    if (!m_limits->chargeHeld(account, bytes))
        return false;
    m_heldObjects[key] = HeldObject{account, bytes};
    return true;
}

void LuaVM::releaseObject(std::uint64_t key)
{
    const auto found = m_heldObjects.find(key);
    if (found == m_heldObjects.end())
        return;
    m_limits->releaseHeld(found->second.account, found->second.bytes);
    m_heldObjects.erase(found);
}

bool LuaVM::admitContentLine(lua_State* L)
{
    if (m_options.developerMode)
        return true;
    std::unique_ptr<LogRateLimiter>& limiter = m_contentLogs[callerEnvironment(L)];
    if (!limiter)
        limiter = std::make_unique<LogRateLimiter>(kContentLinesPerWindow, kContentLineWindow_ns);
    return limiter->admit(VORLIX_LOG_FILE, __LINE__, LogColour::Warning, LogFlag::Warning | LogFlag::Lua);
}

bool LuaVM::admitMemoryLine()
{
    return m_memoryLog.admit(VORLIX_LOG_FILE, __LINE__, LogColour::Error, LogFlag::Error | LogFlag::Lua);
}

// --- Free functions -----------------------------------------------------------------------------------

std::string getParentPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void splitString(const std::string& text, char delimiter, std::vector<std::string>& out)
{
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter))
        out.push_back(piece);
}

bool callInstanceMethod(LuaVM& vm, const LuaScriptInstance& instance, const char* method)
{
    LUA_STACK_GUARD(vm.state());
    return vm.prepareMethod(method, instance.ref, instance.env) && vm.call(0);
}
