// Calls of script instance methods. Most methods are found by raw reads of the instance and of
// its class table and called directly; a lookup that needs script code (an __index function)
// runs inside the call, through a small dispatcher function. A callback makes one lua_pcall and,
// outside a running call, no allocation; what the lookup leaves on the stack stays below the
// method and goes with the call's own clean-up, so nothing is shifted.
#include <cstdlib>
#include <cstring>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Scripting/LuaVM.h"

namespace {

// Its address is the value the dispatcher returns for a missing method. Scripts never see it:
// only the dispatcher holds it, and it returns it to the game alone.
char g_missingMethod;

// The dispatcher is made once per state and kept only in the registry: no script can reach or
// replace it, and what it uses it took at the state's construction (never a global at call
// time). It serves the instances whose method the game cannot find by reading tables alone (a
// class whose __index is a function, say): it reads the method as Lua does, so such a lookup runs
// inside the callback's call, under its budget and handler, and tail-calls it, which leaves the
// method at the bottom of the call as if the game had called it directly: tracebacks and the
// caller's environment are unchanged.
//
// Under the budget's hooks every instruction and every call costs extra, so it takes few of
// either and calls `type` only for a value it has not seen: the method it called last is known
// to be a function, and so is every function in `known` (weak, so replaced methods are
// collected). The method called last is the one value of a content it keeps strongly (with all
// its upvalues): the second function it returns lets go of it, when a content is stopped.
constexpr const char* kDispatcherChunk = R"lua(
local type, setmetatable, missing = type, setmetatable, ...
local known = setmetatable({}, { __mode = "k" })
local last = missing
return function(self, name, ...)
  local method = self[name]
  if method ~= last then
    if not known[method] then
      if type(method) ~= "function" then return missing end
      known[method] = true
    end
    last = method
  end
  return method(self, ...)
end, function() last = missing end
)lua";

}  // namespace

void LuaVM::makeDispatcher()
{
    lua_State* L = m_pLuaState;
    bool made = luaL_loadbuffer(L, kDispatcherChunk, std::strlen(kDispatcherChunk), "=[callback dispatch]") == 0;
    if (made) {
        lua_pushlightuserdata(L, &g_missingMethod);
        made = lua_pcall(L, 1, 2, 0) == 0 && lua_isfunction(L, -1) && lua_isfunction(L, -2);
    }
    if (!made) {
        // Only a broken build gets here; without the dispatcher some callbacks could never run.
        const char* why = lua_tostring(L, -1);
        logWrite(logConcat("LuaVM: the callback dispatcher could not be made: ", why ? why : "not a function"),
                 LogColour::Error, LogFlag::Error | LogFlag::Lua);
        std::abort();
    }
    m_iDispatcherForgetRef = luaL_ref(L, LUA_REGISTRYINDEX);
    m_iDispatcherRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

void LuaVM::forgetDispatchedMethod()
{
    lua_State* L = m_pLuaState;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_iDispatcherForgetRef);
    // It allocates nothing and cannot fail; protected all the same, as every call into the state.
    if (lua_pcall(L, 0, 0, 0) != 0)
        lua_pop(L, 1);
}

bool LuaVM::findKnownEnvironment(const Uuid& env)
{
    const auto found = m_mapEnvironments.find(env);
    if (found == m_mapEnvironments.end() || found->second == LUA_NOREF)
        return false;
    m_lastMethodEnv = env;
    m_hasLastMethodEnv = true;
    return true;
}

inline void LuaVM::nameCall(const char* name)
{
    // The game's own call borrows the name. One made inside a running call keeps a copy, as the
    // other forms of call do: what the running call's errors are named after stays valid.
    if (m_limits->inCall())
        setCallName(std::string(name));
    else
        setCallName(name);
}

inline void LuaVM::pushCallbackKey(const ScriptCallback& callback)
{
    lua_State* L = m_pLuaState;
    CallbackKey& slot = m_callbackKeys[(callback.hash ^ (callback.hash >> 29)) % m_callbackKeys.size()];
    if (slot.ref != LUA_NOREF && slot.hash == callback.hash && slot.name == callback.name) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, slot.ref);
        return;
    }
    lua_pushstring(L, callback.name);
    lua_pushvalue(L, -1);
    if (slot.ref == LUA_NOREF)
        slot.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    else
        lua_rawseti(L, LUA_REGISTRYINDEX, slot.ref);
    slot.hash = callback.hash;
    slot.name = callback.name;
}

inline bool LuaVM::prepareFound(int handler, int instanceRef, const Uuid& env, const char* name)
{
    // Above the handler: the name's key, then the instance. Most instances hold the method
    // themselves or in their class, a table their metatable's __index names; that reads with raw
    // table reads alone.
    lua_State* L = m_pLuaState;
    const int key = handler + 1;
    const int instance = handler + 2;
    lua_rawgeti(L, LUA_REGISTRYINDEX, instanceRef);
    if (!lua_istable(L, instance)) {
        lua_settop(L, handler - 1);
        return false;
    }
    lua_pushvalue(L, key);
    lua_rawget(L, instance);
    int type = lua_type(L, -1);
    // Where a method found by table reads lies: above the instance, or above its metatable and
    // the metatable's __index.
    int method = instance + 1;
    if (type == LUA_TNIL && lua_getmetatable(L, instance)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_iIndexKeyRef);
        lua_rawget(L, -2);
        const int index = lua_type(L, -1);
        if (index == LUA_TTABLE) {
            lua_pushvalue(L, key);
            lua_rawget(L, -2);
            method = instance + 4;
            type = lua_type(L, -1);
            // Nil there may still be found further on: the dispatcher reads on.
            if (type == LUA_TNIL)
                type = LUA_TNONE;
        } else if (index != LUA_TNIL) {
            type = LUA_TNONE;
        }
    }
    if (type == LUA_TFUNCTION) {
        // The method on top, and the instance above it: a call of the method itself. What the
        // lookup left between the handler and the method goes with the call.
        lua_pushvalue(L, instance);
        m_prepared = Prepared::Method;
    } else if (type == LUA_TNONE) {
        // The dispatcher, the instance and the name: the dispatcher looks the method up in the call.
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_iDispatcherRef);
        lua_pushvalue(L, instance);
        lua_pushvalue(L, key);
        m_prepared = Prepared::Dispatcher;
    } else {
        // No function under the name: nothing to call, as pushMethod finds.
        lua_settop(L, handler - 1);
        return false;
    }
    m_iFunctionIndex = type == LUA_TNONE ? lua_gettop(L) - 2 : method;
    m_iPreparedHandler = handler;
    m_iPreparedInstanceRef = instanceRef;
    m_currentEnv = env;
    nameCall(name);
    return true;
}

bool LuaVM::prepareMethod(const char* name, int instanceRef, const Uuid& env)
{
    if (!isKnownEnvironment(env))
        return false;
    lua_State* L = m_pLuaState;
    const int handler = lua_gettop(L) + 1;
    // The handler goes first, so that nothing has to be moved below the call.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_iTracebackRef);
    pushKey(name);
    return prepareFound(handler, instanceRef, env, name);
}

bool LuaVM::prepareCallback(const ScriptCallback& callback, int instanceRef, const Uuid& env)
{
    if (!isKnownEnvironment(env))
        return false;
    lua_State* L = m_pLuaState;
    const int handler = lua_gettop(L) + 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_iTracebackRef);
    pushCallbackKey(callback);
    return prepareFound(handler, instanceRef, env, callback.name);
}

int LuaVM::dispatchMethod(int function, int results, bool viaDispatcher, bool& missing)
{
    lua_State* L = m_pLuaState;
    // The handler, what the lookup left, the method (or the dispatcher and after the instance
    // the name), the instance and the method's own arguments. All of it goes once the call is
    // done: what stays is the error or the results, where the handler stood.
    const int handler = m_iPreparedHandler;
    const int arguments = lua_gettop(L) - function;
    const bool outermost = !m_limits->inCall();
    // One result at least from the dispatcher: its answer for a missing method comes in the first.
    const int wanted = viaDispatcher && results == 0 ? 1 : results;
    if (!m_limits->admitCall(m_context.account)) {
        // Nothing runs: the refusal stands where the handler stood, as an error would.
        lua_settop(L, handler - 1);
        refuseForTickBudget();
        return LUA_ERRRUN;
    }
    m_limits->beginCall(m_context.account);
    const int status = lua_pcall(L, arguments, wanted, handler);
    m_limits->endCall();
    if (status != 0) {
        lua_replace(L, handler);
        lua_settop(L, handler);
        reportFailedCall(status, status == LUA_ERRMEM || status == LUA_ERRERR
                                     ? methodScriptName(m_iPreparedInstanceRef, m_pCallName)
                                     : std::string(),
                         outermost);
        if (outermost)
            relieveMemoryPressure();
        return status;
    }
    // No other value gives that address: a full userdata's block is never that static.
    missing = viaDispatcher && lua_touserdata(L, function) == &g_missingMethod;
    if (results > 0) {
        // Down to where the handler stood; each result's place lies below the one it comes from.
        const int first = lua_gettop(L) - results + 1;
        for (int i = 0; i < results; ++i) {
            lua_pushvalue(L, first + i);
            lua_replace(L, handler + i);
        }
    }
    lua_settop(L, handler + results - 1);
    if (outermost)
        relieveMemoryPressure();
    return 0;
}

std::string LuaVM::methodScriptName(int instanceRef, const char* name)
{
    // Raw reads only, down the chain of __index tables: this runs after a call failed, and runs
    // no script code.
    lua_State* L = m_pLuaState;
    const int top = lua_gettop(L);
    std::string script = "?";
    lua_rawgeti(L, LUA_REGISTRYINDEX, instanceRef);
    const int holder = top + 1;
    for (int hop = 0; hop < 100 && lua_istable(L, holder); ++hop) {
        pushKey(name);
        lua_rawget(L, holder);
        if (lua_isfunction(L, -1)) {
            lua_Debug ar{};
            if (lua_getinfo(L, ">S", &ar))
                script = luaSourceName(ar);
            break;
        }
        if (!lua_isnil(L, -1))
            break;
        lua_pop(L, 1);
        if (!lua_getmetatable(L, holder))
            break;
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_iIndexKeyRef);
        lua_rawget(L, -2);
        lua_replace(L, holder);
        lua_settop(L, holder);
    }
    lua_settop(L, top);
    return script;
}
