#pragma once
// One LuaJIT state and everything that makes it safe to hand to content scripts: the sandbox
// every content reads its globals from, one environment per content, the rules for which script
// files may run, the userdata type registry and the protocol the game uses to call into scripts.
//
// Trust model: code run with the nil content key is the game's own and sees the real global
// table; everything else runs in its content's environment, which reads read-only views of the
// whitelisted library and vd tables. Who is calling is always derived from the environment of the
// innermost content function on the Lua stack, never from whichever call ran last.
#include <lua.hpp>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Scripting/LuaLimits.h"

class BitStream;
struct FileRead;
class LuaVM;

// One userdata type. The print function is mandatory; a type without a serialize function is
// written as nil. deserialize reads the payload written by serialize and pushes a new userdata;
// it returns false, pushing nothing, when the stream ends before the payload does.
struct LuaUserdataDescriptor {
    const char* name;
    std::uint32_t typeId;
    void (*print)(const void* data, std::ostream& out);
    void (*serialize)(const void* data, BitStream& stream);
    bool (*deserialize)(lua_State* L, BitStream& stream);
};

// {API table name, register function}; lists end with {nullptr, nullptr}.
struct LuaRegistration {
    const char* name;
    bool (*registerFunction)(LuaVM& vm);
};

// {field name, push function leaving exactly one value}; ends with {nullptr, nullptr}.
struct LuaValueEntry {
    const char* name;
    void (*push)(lua_State* L);
};

struct ScriptFileRecord {
    std::string path;
    std::string resolvedPath;
    Uuid env;
    std::uint64_t hash = 0;
    std::int64_t fileTime = 0;
};

struct ScriptCallback;
struct ScriptInstance;

// The call in progress. The argument guards read the first three flags; the script manager keeps
// the rest, which is its only guard against re-entrant calls: a call may begin only while no
// callback and no file load runs.
struct LuaCallContext {
    bool sandboxPresent = false;
    bool serverCallback = false;
    bool isServer = false;

    // The callback's own name (a script type's callback names are constants) or a copy.
    std::string_view name;
    std::uint64_t fileHash = 0;
    std::uint64_t classHash = 0;
    std::uint64_t callbackHash = 0;
    const ScriptInstance* instance = nullptr;
    const ScriptCallback* callback = nullptr;
    std::int32_t doFileCount = 0;
    std::uint32_t objectId = 0xFFFFFFFFu;
    std::int32_t scriptRef = -1;
    std::uint32_t instanceId = 0;
    std::uint8_t scriptTypeID = 0;
    bool inCallback = false;
    // The sender of the script data being delivered; 0 when the call did not come from a peer.
    std::uint32_t sender = 0;
    // What the call allocates is charged to this account of the VM's limits (the instance's).
    std::uint32_t account = 0;

    // Keeps isServer, which belongs to the VM's owner, not to the call.
    void reset();
    // Names the call with a copy of the text (shared by copies of the context, which keep it).
    void setName(std::string_view text)
    {
        ownName = std::make_shared<const std::string>(text);
        name = *ownName;
    }
    bool beginSystemCall(std::string_view callName);
    bool beginCall(const ScriptInstance& target, std::string_view callName, std::uint64_t hash, bool server);
    bool beginCall(const ScriptInstance& target, const ScriptCallback& cb);
    bool isIdle() const { return !inCallback && doFileCount == 0; }

    // What name views when it is a copy.
    std::shared_ptr<const std::string> ownName;

private:
    bool begin(const ScriptInstance& target, std::uint64_t hash, bool server);
};

struct LuaVMOptions {
    // Prints go to the Lua channel, files are always read from disk and changed files re-run.
    bool developerMode = false;
    // vd.isHost, fixed when the VM is made.
    bool isHost = false;
    // The instruction budget of one call and the memory cap of the state.
    LuaLimitSettings limits;
};

// The API tables every VM gets, registered before the owner's own lists.
extern const LuaRegistration g_commonLuaRegistrations[];

class LuaVM {
public:
    // lists: the owner's registration lists, null-terminated.
    explicit LuaVM(const LuaRegistration* const* lists = nullptr, LuaVMOptions options = {});
    ~LuaVM();
    LuaVM(const LuaVM&) = delete;
    LuaVM& operator=(const LuaVM&) = delete;

    static LuaVM* fromState(lua_State* L);
    lua_State* state() const { return m_pLuaState; }
    const LuaVMOptions& options() const { return m_options; }
    LuaCallContext& context() { return m_context; }
    const LuaLimits& limits() const { return *m_limits; }
    // Files running now, one inside the other.
    int fileDepth() const { return static_cast<int>(m_dequeFileDirs.size()); }

    // --- Files ------------------------------------------------------------------------------------
    // Runs a script file in the environment of the content key. The path starts with a path
    // variable, or is relative to the file being run. Chunk results stay on the stack.
    bool doFile(const std::string& path, const Uuid& env);
    // Developer-mode scan for changed files, once per frame.
    void update(float dt);
    // The checked, normalised form "$VARIABLE/..." of a script path, or empty (with the log line)
    // when the path may not be run under that key.
    std::string resolveScriptPath(const std::string& path, const Uuid& env) const;

    void setOnFileReloaded(std::function<void(const ScriptFileRecord&)> hook) { m_onFileReloaded = std::move(hook); }
    void setFileRunFilter(std::function<bool(const ScriptFileRecord&)> filter) { m_fileRunFilter = std::move(filter); }
    void setOnFileRunFinished(std::function<void(bool)> hook) { m_onFileRunFinished = std::move(hook); }
    // Called after a call of a script instance went past the memory cap, with the instance's
    // registry reference, once the call has unwound.
    void setOnMemoryBreach(std::function<void(std::int32_t scriptRef)> hook) { m_onMemoryBreach = std::move(hook); }
    // Called after an outermost call that left the state under memory pressure (LuaLimits): the
    // owner collects, stops the largest holder where the state is still full, and sets the next
    // pressure level.
    void setOnMemoryPressure(std::function<void()> hook) { m_onMemoryPressure = std::move(hook); }
    LuaLimits& limits() { return *m_limits; }

    // --- Environments -----------------------------------------------------------------------------
    // Registry reference of the content's environment, made on first use. Never for the nil key.
    int getEnvironment(const Uuid& env);
    // Lets go of the compiled files of a content that will run no more.
    void forgetCompiledChunks(const Uuid& env);
    // The callback dispatcher (shared by every content) keeps the method it called last: it lets
    // go of it, so that nothing of a stopped content stays reached through it.
    void forgetDispatchedMethod();
    // The content whose code is running: the environment of the innermost Lua function on the
    // stack that belongs to a content. Falls back to the key of the prepared call when only C
    // functions are on the stack (a tail call leaves no frame behind). Nil means the game's own
    // code. Contents cannot hand functions to each other (every shared table is read-only), so
    // the fallback never names a content whose code is not running.
    Uuid callerEnvironment(lua_State* L) const;
    const Uuid& currentEnvironment() const { return m_currentEnv; }

    // Whether a line the running content's script makes us write (a print, a warning of an API
    // call, the report of its failed call) may be written now: each content has a few hundred
    // lines a window, then one count of what was left out. In developer mode every line is.
    bool admitContentLine(lua_State* L);

    // An engine object made for the running call's content and kept until let go (an area
    // trigger, say), charged to its account at the bytes given like a block of the state: false,
    // nothing charged, where a block of that size would be refused. The key names the object
    // (its kind in the top byte); releaseObject lets go of the charge once, whoever asks.
    bool holdObject(std::uint64_t key, std::size_t bytes);
    void releaseObject(std::uint64_t key);

    // --- Registration ------------------------------------------------------------------------------
    void registerUserdataType(const LuaUserdataDescriptor& descriptor, const luaL_Reg* metamethods,
                              const luaL_Reg* methods);
    void registerValueTable(const char* dottedName, const LuaValueEntry* values);
    const LuaUserdataDescriptor* getUserdataDescriptor(std::int64_t typeId) const;

    // --- Call protocol -----------------------------------------------------------------------------
    bool pushGlobalFunction(const char* name);
    bool pushMethod(const char* name, int instanceRef, const Uuid& env);
    // Prepares a call of the instance's method as pushMethod does, for the callbacks the game
    // makes all the time: the method is looked up inside the call itself, so call returns false,
    // having run and logged nothing, when the instance has no function under the name. False
    // here only for an instance that is no table or an unknown content. Push the arguments after
    // it. The name must stay valid until the call.
    bool prepareMethod(const char* name, int instanceRef, const Uuid& env);
    // The same for a callback of a script type, whose interned name is kept per callback.
    bool prepareCallback(const ScriptCallback& callback, int instanceRef, const Uuid& env);
    bool pushEnvFunction(const char* name, const Uuid& env);
    bool pushEnvField(const char* name, const Uuid& env);
    // Whether the table on top has a function under the name (read as pushField does).
    bool hasFunctionField(const char* name);
    // Pushes value[name] for the value at the index as Lua would read it, but never runs script
    // code unguarded: a chain of __index tables is followed by raw reads; an __index function (a
    // script's class may set one) runs as a call of its own, under the budget and the error
    // handler. Pushes nil when that call fails.
    void pushField(int index, const char* name);
    void pushRef(int ref) { lua_rawgeti(m_pLuaState, LUA_REGISTRYINDEX, ref); }
    void pushInteger(std::int64_t value) { lua_pushnumber(m_pLuaState, double(value)); }
    void pushNumber(double value) { lua_pushnumber(m_pLuaState, value); }
    void pushBoolean(bool value) { lua_pushboolean(m_pLuaState, value ? 1 : 0); }
    void pushString(const std::string& value) { lua_pushlstring(m_pLuaState, value.data(), value.size()); }
    // Runs the prepared function with the values above it as arguments. On failure the wanted
    // number of nils stands in place of the results, so callers pop the same count either way.
    bool call(int results);
    bool isFunctionPrepared() const { return m_iFunctionIndex != -1; }
    // Keeps the value on top in the weak table and returns its index; the value stays on the stack.
    int storeWeak();
    int getWeakTableRef() const { return m_iWeakTableRef; }

    // Results. popString pops; the others leave the value in place.
    std::string popString();
    bool toVec3(float out[3]) const;
    bool toQuat(float out[4]) const;
    Uuid toUuid() const;

    // The traceback handler placed below every function the VM calls.
    static int tracebackHandler(lua_State* L);

private:
    bool runFile(ScriptFileRecord& record, bool registerRecord);
    // Pushes the file's chunk, with the environment set: compiled once per file text and content
    // outside developer mode, so that every instance made of a file shares its code (each run of
    // the chunk still makes fresh closures, locals and tables). False, with the error logged and
    // nothing pushed, when the text does not compile.
    bool pushChunk(const ScriptFileRecord& record, const std::shared_ptr<FileRead>& file);
    // lua_pcall of the function below the arguments under the traceback handler and the call's
    // limits; reports what the handler cannot (memory). The error value stays on the stack.
    int protectedCall(int arguments, int results);
    // The logging protectedCall and dispatchMethod share for a failed call: what the handler
    // could not report, and the release of an instance that went past the memory cap.
    void reportFailedCall(int status, const std::string& script, bool outermost);
    // Whether a line about a call refused for memory may be written now.
    bool admitMemoryLine();
    // After every outermost call: hands memory pressure to its owner.
    void relieveMemoryPressure();
    // Instead of a call whose content ran its tick's instructions: the error on the stack, and a
    // line for the content's first refusal of the tick, within a few a minute.
    void refuseForTickBudget();
    // The call of a prepared method at the stack index function, found by table reads or looked
    // up by the dispatcher; missing tells a method the dispatcher did not find.
    int dispatchMethod(int function, int results, bool viaDispatcher, bool& missing);
    // The script that holds the instance's method, "?" when it cannot be told without running
    // script code.
    std::string methodScriptName(int instanceRef, const char* name);
    void makeDispatcher();
    // Asked before every callback: the environment found last is told by two word compares.
    bool isKnownEnvironment(const Uuid& env)
    {
        std::uint64_t asked[2], last[2];
        std::memcpy(asked, env.data(), sizeof(asked));
        std::memcpy(last, m_lastMethodEnv.data(), sizeof(last));
        return (m_hasLastMethodEnv && asked[0] == last[0] && asked[1] == last[1]) || findKnownEnvironment(env);
    }
    bool findKnownEnvironment(const Uuid& env);
    void openLibraries();
    void runSandboxChunk();
    void logTraceback(const std::string& message);
    // Pushes the interned string of the name, from the key cache when it holds it.
    void pushKey(const char* name);
    // The interned name of the callback, found by its name hash (the game tells its callbacks
    // apart by their hashes everywhere).
    void pushCallbackKey(const ScriptCallback& callback);
    // What the error lines of the call name. The pointer form is for a name that outlives the
    // call; the other keeps a copy.
    void setCallName(const char* name) { m_pCallName = name; }
    void setCallName(std::string name)
    {
        m_strFunctionName = std::move(name);
        m_pCallName = m_strFunctionName.c_str();
    }
    // Names a prepared method's call.
    void nameCall(const char* name);
    // With the handler at its index and the name's key above it: the method, or the dispatcher
    // where the method is not found by table reads; false, with both taken off, when the
    // instance is no table or has no function under the name.
    bool prepareFound(int handler, int instanceRef, const Uuid& env, const char* name);

    // Declared before the state: the state allocates through it until it is closed.
    std::unique_ptr<LuaLimits> m_limits;
    lua_State* m_pLuaState = nullptr;
    LuaVMOptions m_options;
    LuaCallContext m_context;
    std::vector<ScriptFileRecord> m_vecLoadedFiles;
    std::vector<ScriptFileRecord> m_vecNewFiles;
    std::deque<std::string> m_dequeFileDirs;
    Uuid m_currentEnv;
    int m_iWeakTableRef = LUA_NOREF;
    int m_iEnvKeysRef = LUA_NOREF;
    int m_iTracebackRef = LUA_NOREF;
    int m_iIndexKeyRef = LUA_NOREF;
    int m_iGetTableRef = LUA_NOREF;
    int m_iDispatcherRef = LUA_NOREF;
    int m_iDispatcherForgetRef = LUA_NOREF;
    struct CachedKey {
        const char* pointer = nullptr;
        std::string name;
        int ref = LUA_NOREF;
    };
    std::array<CachedKey, 32> m_keyCache;
    struct CallbackKey {
        std::uint64_t hash = 0;
        const char* name = nullptr;
        int ref = LUA_NOREF;
    };
    std::array<CallbackKey, 32> m_callbackKeys;
    int m_iFunctionIndex = -1;
    // What the prepared function is: any function (pushGlobalFunction and the like), an
    // instance's method found by table reads, or the dispatcher that looks the method up.
    enum class Prepared : std::uint8_t { Function, Method, Dispatcher };
    Prepared m_prepared = Prepared::Function;
    int m_iPreparedInstanceRef = LUA_NOREF;
    // Where the prepared method's handler stands, below what its lookup left on the stack.
    int m_iPreparedHandler = 0;
    std::string m_strFunctionName;
    const char* m_pCallName = "";
    float m_fReloadInterval_s = 0.5f;
    float m_fReloadTimer_s = 0.0f;
    std::function<void(const ScriptFileRecord&)> m_onFileReloaded;
    std::function<bool(const ScriptFileRecord&)> m_fileRunFilter;
    std::function<void(bool)> m_onFileRunFinished;
    std::function<void(std::int32_t)> m_onMemoryBreach;
    std::function<void()> m_onMemoryPressure;
    bool m_bRelievingMemory = false;
    // Calls refused for memory, their tracebacks included: a few lines a minute.
    LogRateLimiter m_memoryLog{8, 60'000'000'000ull};
    // Calls refused for their content's tick budget: a few lines a minute.
    LogRateLimiter m_tickLog{8, 60'000'000'000ull};
    // Lines each content's scripts make us write.
    static constexpr std::uint32_t kContentLinesPerWindow = 400;
    static constexpr std::uint64_t kContentLineWindow_ns = 10'000'000'000ull;
    std::map<Uuid, std::unique_ptr<LogRateLimiter>> m_contentLogs;
    struct HeldObject {
        std::uint32_t account = 0;
        std::size_t bytes = 0;
    };
    std::unordered_map<std::uint64_t, HeldObject> m_heldObjects;
    std::map<std::uint32_t, const LuaUserdataDescriptor*> m_mapUserdataTypes;
    std::map<Uuid, int> m_mapEnvironments;
    // Compiled chunks by content and resolved path, with the file text they were compiled from: a
    // file whose text changed is compiled anew.
    struct CompiledChunk {
        std::shared_ptr<FileRead> file;
        int ref = LUA_NOREF;
    };
    std::map<std::pair<Uuid, std::string>, CompiledChunk> m_compiledChunks;
    // The environment pushMethod found last: environments are never taken out of the map, so
    // one found stays valid, and the instances of a callback's type mostly share one.
    Uuid m_lastMethodEnv;
    bool m_hasLastMethodEnv = false;
};

// The part of a path before its last '/', or empty.
std::string getParentPath(const std::string& path);
// Pieces between delimiters, read as lines ending at the delimiter.
void splitString(const std::string& text, char delimiter, std::vector<std::string>& out);

// Calls a method of a script instance on the VM, inside a stack-balance guard.
struct LuaScriptInstance {
    Uuid env;
    int ref = LUA_NOREF;
};
bool callInstanceMethod(LuaVM& vm, const LuaScriptInstance& instance, const char* method);
