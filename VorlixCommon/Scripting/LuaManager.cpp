#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"

#include <algorithm>

#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaClientUnitScript.h"
#include "VorlixCommon/Scripting/LuaToolScript.h"
#include "VorlixCommon/Scripting/LuaUnitScript.h"
#include "VorlixCommon/Scripting/MemoryScriptBlobStore.h"
#include "platform/memory/HeapPolicy.h"

LuaManager* g_vorlixLuaManager = nullptr;

namespace {

constexpr const char* kManagerPtr = "ManagerPtr";
constexpr const char* kPhysicsBasePtr = "PhysicsBasePtr";

const ScriptCallback& systemCallback(std::size_t index)
{
    return systemCallbacks[index];
}
enum SystemCallbackIndex : std::size_t {
    ServerOnCreate = 0,
    ClientOnCreate,
    ServerOnDestroy,
    ClientOnDestroy,
    ServerOnRefresh,
    ClientOnRefresh,
    ServerOnFixedUpdate,
    ClientOnFixedUpdate,
    ClientOnUpdate,
};

}  // namespace

// --- Call context -------------------------------------------------------------------------------------

void LuaCallContext::reset()
{
    name = {};
    fileHash = 0;
    classHash = 0;
    callbackHash = 0;
    instance = nullptr;
    callback = nullptr;
    doFileCount = 0;
    objectId = 0xFFFFFFFFu;
    scriptRef = -1;
    instanceId = 0;
    scriptTypeID = 0;
    inCallback = false;
    serverCallback = false;
    sandboxPresent = false;
    sender = 0;
    account = 0;
}

bool LuaCallContext::beginSystemCall(std::string_view callName)
{
    if (!isIdle())
        return false;
    reset();
    setName(callName);
    inCallback = true;
    sandboxPresent = true;
    return true;
}

inline bool LuaCallContext::begin(const ScriptInstance& target, std::uint64_t hash, bool server)
{
    if (!isIdle())
        return false;
    // Every field reset() clears, set once (the callback's own begin names it after this).
    name = {};
    fileHash = target.fileHash;
    classHash = target.classHash;
    callbackHash = hash;
    instance = &target;
    callback = nullptr;
    doFileCount = 0;
    objectId = target.objectId;
    scriptRef = target.scriptRef;
    instanceId = target.instanceId;
    scriptTypeID = target.scriptTypeID;
    inCallback = true;
    serverCallback = server;
    sandboxPresent = true;
    sender = 0;
    account = target.account;
    return true;
}

bool LuaCallContext::beginCall(const ScriptInstance& target, std::string_view callName, std::uint64_t hash, bool server)
{
    if (!begin(target, hash, server))
        return false;
    setName(callName);
    return true;
}

bool LuaCallContext::beginCall(const ScriptInstance& target, const ScriptCallback& cb)
{
    if (!begin(target, cb.hash, cb.server))
        return false;
    name = cb.name;
    callback = &cb;
    return true;
}

// --- Construction ---------------------------------------------------------------------------------------

const Uuid& LuaManager::gameScriptsEnvironment()
{
    static const Uuid env = uuidFromString("855f5364-46be-4bbc-a533-4b7ae0a07f1f");
    return env;
}

LuaManager::LuaManager()
{
    g_vorlixLuaManager = this;
}

LuaManager::~LuaManager()
{
    if (g_vorlixLuaManager == this)
        g_vorlixLuaManager = nullptr;
    m_luaVM.reset();
    for (std::size_t drain = 0; drain < m_drains.size(); ++drain)
        platform::memory::endMassRelease();
}

LuaManager* LuaManager::fromState(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kManagerPtr);
    auto* manager = static_cast<LuaManager*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return manager;
}

void LuaManager::initialize(bool isServer, const ScriptTypeRegistration* types, const LuaRegistration* const* apiLists,
                            LuaVMOptions options)
{
    m_bServer = isServer;
    options.isHost = isServer;
    m_luaVM = std::make_shared<LuaVM>(apiLists, options);
    lua_State* L = m_luaVM->state();
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_REGISTRYINDEX, kManagerPtr);
    m_luaVM->context().reset();
    m_luaVM->context().isServer = isServer;
    m_luaVM->setOnFileReloaded([this](const ScriptFileRecord& record) { onRefreshVMCallback(record.path); });
    m_luaVM->setFileRunFilter([this](const ScriptFileRecord& record) { return loadFile(record.path); });
    m_luaVM->setOnFileRunFinished([this](bool ok) { loadFileDone(ok); });
    m_luaVM->setOnMemoryBreach([this](std::int32_t scriptRef) { stopForMemory(scriptRef); });
    m_luaVM->setOnMemoryPressure([this]() { relieveMemory(); });
    for (const ScriptTypeRegistration* type = types; type && type->name; ++type)
        type->registerFunction(*this);
    for (const ScriptCallback& callback : systemCallbacks)
        m_blacklist.insert(callback.hash);
}

void LuaManager::initialize(bool isServer, bool developerMode)
{
    static const ScriptTypeRegistration types[] = {
        {"Shape", registerShapeScriptType}, {"Tool", registerToolScriptType},
        {"ClientUnit", registerClientUnitScriptType}, {"Unit", registerUnitScriptType}, {nullptr, nullptr}};
    static const LuaRegistration* const serverLists[] = {g_objectLuaRegistrations, g_clientLuaRegistrations,
                                                         g_storageLuaRegistrations, nullptr};
    static const LuaRegistration* const clientLists[] = {g_objectLuaRegistrations, g_clientLuaRegistrations, nullptr};
    LuaVMOptions options;
    options.developerMode = developerMode;
    initialize(isServer, types, isServer ? serverLists : clientLists, options);
    if (!m_pBlobStore) {
        m_ownedBlobStore = std::make_unique<MemoryScriptBlobStore>(isServer);
        m_pBlobStore = m_ownedBlobStore.get();
    }
}

void LuaManager::setPhysicsBase(PhysicsBase* physics)
{
    VORLIX_ASSERT(m_luaVM);
    if (!m_luaVM)
        return;
    lua_State* L = m_luaVM->state();
    lua_pushlightuserdata(L, physics);
    lua_setfield(L, LUA_REGISTRYINDEX, kPhysicsBasePtr);
}

// --- Registries ---------------------------------------------------------------------------------------------

void LuaManager::addContentFolder(const std::string& folder, const Uuid& localId)
{
    // A content without a valid key would run its code as the game's own: it gets no folder.
    if (localId.isNil()) {
        LOG_ERROR("addContentFolder - content without a local id refused: '", folder, "'");
        return;
    }
    m_contentFolders.emplace_back(folder, localId);
}

std::string LuaManager::getContentFolder(const Uuid& localId) const
{
    if (localId.isNil()) return {};
    for (const auto& [folder, key] : m_contentFolders)
        if (key == localId) return folder;
    return {};
}

Uuid LuaManager::getContentEnvironment(const std::string& path) const
{
    // "$MOD_<localId>/..." names its content directly.
    if (path.rfind("$MOD_", 0) == 0) {
        const std::size_t slash = path.find('/');
        const Uuid key = uuidFromString(path.substr(5, slash == std::string::npos ? std::string::npos : slash - 5));
        if (!key.isNil())
            return key;
    }
    if (g_vorlixDirectoryManager && !m_contentFolders.empty()) {
        const std::string absolute = g_vorlixDirectoryManager->getAbsolutePath(path);
        for (const auto& [folder, key] : m_contentFolders) {
            if (absolute.size() > folder.size() && absolute.compare(0, folder.size(), folder) == 0 &&
                absolute[folder.size()] == '/')
                return key;
        }
    }
    return gameScriptsEnvironment();
}

std::uint64_t LuaManager::registerScriptFile(const std::string& path)
{
    const std::uint64_t hash = hashName64(path);
    m_scriptFiles[hash] = path;
    return hash;
}

std::uint64_t LuaManager::registerClassName(const std::string& name)
{
    const std::uint64_t hash = hashName64(name);
    m_classNames[hash] = name;
    return hash;
}

void LuaManager::registerScriptType(const ScriptType& type)
{
    const std::uint8_t id = std::uint8_t(type.scriptTypeID & 0xFF);
    ScriptType& stored = m_scriptTypes[id];
    stored = type;
    m_scriptTypeIndex[id] = &stored;
    for (const ScriptCallback* callback = type.callbacks; callback && callback->name; ++callback)
        m_blacklist.insert(callback->hash);
}

const ScriptType* LuaManager::findScriptType(std::uint8_t scriptTypeID) const
{
    return m_scriptTypeIndex[scriptTypeID];
}

ScriptInstance* LuaManager::findInstance(std::int32_t scriptRef)
{
    return scriptRef >= 0 && std::size_t(scriptRef) < m_instanceByRef.size() ? m_instanceByRef[std::size_t(scriptRef)]
                                                                            : nullptr;
}

ScriptInstance* LuaManager::storeInstance(const ScriptInstance& instance)
{
    if (m_freeInstances.empty()) {
        m_instanceBlocks.push_back(std::make_unique<ScriptInstance[]>(kInstanceBlock));
        ScriptInstance* block = m_instanceBlocks.back().get();
        // Taken from the back: the block's first slot goes first.
        for (std::size_t i = kInstanceBlock; i-- > 0;)
            m_freeInstances.push_back(block + i);
    }
    ScriptInstance* slot = m_freeInstances.back();
    m_freeInstances.pop_back();
    *slot = instance;
    const std::size_t ref = std::size_t(instance.scriptRef);
    if (ref >= m_instanceByRef.size())
        m_instanceByRef.resize(ref + 1, nullptr);
    m_instanceByRef[ref] = slot;
    ++m_instanceCount;
    return slot;
}

void LuaManager::forgetInstance(ScriptInstance& instance)
{
    m_instanceByRef[std::size_t(instance.scriptRef)] = nullptr;
    instance = ScriptInstance{};
    m_freeInstances.push_back(&instance);
    --m_instanceCount;
}

// --- Files ------------------------------------------------------------------------------------------------

bool LuaManager::loadFile(const std::string& path)
{
    LuaCallContext& ctx = context();
    if (ctx.inCallback && ctx.doFileCount <= 0) {
        LOG_ERROR("loadFile - callback during ongoing callback '", ctx.name, "'");
        // A refused load is kept out of the count: loadFileDone follows and balances this.
        --ctx.doFileCount;
        return false;
    }
    ctx.serverCallback = false;
    ctx.setName(path);
    ++ctx.doFileCount;
    ctx.inCallback = true;
    ctx.sandboxPresent = true;
    return true;
}

void LuaManager::loadFileDone(bool)
{
    LuaCallContext& ctx = context();
    if (ctx.doFileCount < 0) {
        // The refused load of a running callback: the callback's context stays as it was.
        ++ctx.doFileCount;
        return;
    }
    --ctx.doFileCount;
    if (ctx.doFileCount == 0)
        ctx.reset();
    VORLIX_ASSERT(ctx.doFileCount >= 0);
}

// --- Instances ------------------------------------------------------------------------------------------------

void LuaManager::readCallbackFlags(ScriptInstance& instance)
{
    instance.hasServerFixedUpdate = m_luaVM->hasFunctionField("server_onFixedUpdate");
    instance.hasClientFixedUpdate = m_luaVM->hasFunctionField("client_onFixedUpdate");
    instance.hasClientUpdate = m_luaVM->hasFunctionField("client_onUpdate");
    instance.hasServerRefresh = m_luaVM->hasFunctionField("server_onRefresh");
    instance.hasClientRefresh = m_luaVM->hasFunctionField("client_onRefresh");
}

ScriptInstance* LuaManager::createScriptInstance(std::uint8_t scriptTypeID, std::uint32_t objectId, const Uuid& env,
                                                 std::uint64_t fileHash, std::uint64_t classHash)
{
    lua_State* L = m_luaVM->state();
    LUA_STACK_GUARD(L);
    const ScriptType* type = findScriptType(scriptTypeID);
    if (!type) {
        LOG_ERROR("createScriptInstance - unknown scriptTypeID: ", unsigned(scriptTypeID), " id: ", objectId);
        return nullptr;
    }
    if (!type->setup) {
        LOG_ERROR("createScriptInstance - script type has no setup function '", type->name);
        return nullptr;
    }
    const auto file = m_scriptFiles.find(fileHash);
    if (file == m_scriptFiles.end()) {
        LOG_ERROR("createScriptInstance - unknown script file with hash: ", fileHash, " scriptType '", type->name,
                  "' id: ", objectId);
        return nullptr;
    }
    const auto className = m_classNames.find(classHash);
    if (className == m_classNames.end()) {
        LOG_ERROR("createScriptInstance - unknown class name with hash: ", classHash, " scriptType '", type->name,
                  "' id: ", objectId, " file '", file->second, "'");
        return nullptr;
    }
    // Content code never runs under the nil key.
    if (env.isNil()) {
        LOG_ERROR("createScriptInstance - failed to load file '", file->second, " scriptType '", type->name,
                  "' id: ", objectId);
        return nullptr;
    }
    // A stopped content stays stopped for the session: what it made would only fill the state again.
    ContentRecord& content = contentRecord(env);
    if (content.stopped) {
        if (m_refusedLog.admit(VORLIX_LOG_FILE, __LINE__, LogColour::Error, LogFlag::Error))
            LOG_ERROR("createScriptInstance - ", contentName(env), " was stopped for ",
                      content.stoppedForTime ? "the processor time it took" : "the memory it held", "; no instance of '",
                      file->second, "' is made");
        return nullptr;
    }
    // What the file and the class build is the content's.
    const std::uint32_t account = content.account;
    context().account = account;
    const int top = lua_gettop(L);
    const bool loaded = m_luaVM->doFile(file->second, env);
    context().account = 0;
    lua_settop(L, top);
    if (!loaded) {
        LOG_ERROR("createScriptInstance - failed to load file '", file->second, " scriptType '", type->name,
                  "' id: ", objectId);
        return nullptr;
    }
    if (!m_luaVM->pushEnvFunction(className->second.c_str(), env)) {
        LOG_ERROR("createScriptInstance - failed find class function '", className->second, "' in file '",
                  file->second, " scriptType '", type->name, "' id: ", objectId);
        return nullptr;
    }
    if (!context().beginSystemCall("system onCreate - create class")) {
        LOG_ERROR("createScriptInstance - create class during ongoing callback  '", context().name, "'");
        lua_pop(L, 1);
        return nullptr;
    }
    context().account = account;
    const bool called = m_luaVM->call(1);
    context().reset();
    if (!called || !lua_istable(L, -1)) {
        LOG_ERROR("createScriptInstance - failed to call class '", className->second, "' in file '", file->second,
                  " scriptType '", type->name, "' id: ", objectId);
        lua_pop(L, 1);
        return nullptr;
    }
    ScriptInstance instance;
    readCallbackFlags(instance);
    const std::int32_t scriptRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const std::uint32_t instanceId = ++m_instanceCounter;
    if (!type->setup(*this, objectId, scriptRef, instanceId)) {
        LOG_ERROR("createScriptInstance - failed to call setup function on scriptType:", type->name, " id: ", objectId);
        luaL_unref(L, LUA_REGISTRYINDEX, scriptRef);
        return nullptr;
    }
    instance.env = env;
    instance.fileHash = fileHash;
    instance.classHash = classHash;
    instance.objectId = objectId;
    instance.scriptRef = scriptRef;
    instance.instanceId = instanceId;
    instance.scriptTypeID = scriptTypeID;
    instance.account = account;
    ScriptInstance* stored = storeInstance(instance);
    if (stored->hasServerFixedUpdate && m_bServer)
        m_serverFixedUpdates.push_back(stored);
    if (stored->hasClientFixedUpdate)
        m_clientFixedUpdates.push_back(stored);
    if (stored->hasClientUpdate)
        m_clientUpdates.push_back(stored);
    m_fileIndex[fileHash].push_back(stored);
    ++content.running;
    updateContentShare();
    return stored;
}

namespace {
void eraseFirst(std::vector<ScriptInstance*>& list, ScriptInstance* instance)
{
    const auto found = std::find(list.begin(), list.end(), instance);
    if (found != list.end())
        list.erase(found);
}

}  // namespace

LuaManager::ContentRecord& LuaManager::contentRecord(const Uuid& env)
{
    const auto found = m_contents.find(env);
    if (found != m_contents.end())
        return found->second;
    ContentRecord& made = m_contents[env];
    made.account = m_luaVM->limits().openAccount();
    return made;
}

void LuaManager::updateContentShare()
{
    std::size_t running = 0;
    for (const auto& [env, content] : m_contents)
        running += !content.stopped && content.running > 0 ? 1 : 0;
    LuaLimits& limits = m_luaVM->limits();
    limits.setShare(limits.memoryCap() / (running > 0 ? running : 1));
}

std::string LuaManager::contentName(const Uuid& env) const
{
    if (env == gameScriptsEnvironment())
        return "the game's own scripts";
    const std::string folder = getContentFolder(env);
    return "content " + (folder.empty() ? env.toString() : "'" + folder + "'");
}

void LuaManager::stopContent(const Uuid& env, ContentRecord& content, std::string line)
{
    content.stopped = true;
    content.running = 0;
    lua_State* L = m_luaVM->state();
    LUA_STACK_GUARD(L);
    const auto clear = [L](int table) {
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            lua_pop(L, 1);
            // Clearing a field that exists is allowed while the traversal goes on.
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, table);
        }
    };
    // Each instance's table stays (its game object still names it), emptied and without its
    // class, whose methods' upvalues may be what it fills.
    forEachInstance([&](ScriptInstance& instance) {
        if (instance.env != env)
            return;
        instance.stopped = true;
        instance.disabled = true;
        lua_rawgeti(L, LUA_REGISTRYINDEX, instance.scriptRef);
        if (lua_istable(L, -1)) {
            clear(lua_gettop(L));
            lua_pushnil(L);
            lua_setmetatable(L, -2);
        }
        lua_pop(L, 1);
    });
    // Every global of the content goes, code and classes with them; the environment table itself
    // stays, with the sandbox it reads from. No other content's environment is touched.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_luaVM->getEnvironment(env));
    if (lua_istable(L, -1))
        clear(lua_gettop(L));
    lua_pop(L, 1);
    m_luaVM->forgetCompiledChunks(env);
    m_luaVM->forgetDispatchedMethod();
    // Its particle systems stop emitting (one may emit for as long as the session) and end with
    // their particles.
    if (g_vorlixParticleSystemManager != nullptr)
        g_vorlixParticleSystemManager->stopOwnedSystems(particleOwner(env));
    // Its sounds stop too (a looping one plays for as long as the session).
    if (g_vorlixAudioManagerInterface != nullptr)
        g_vorlixAudioManagerInterface->stopOwnedSounds(particleOwner(env));
    // Nothing of it is reached now; the collector's steps free it over the next ticks
    // (drainStopped), and its line is written once they have. Whichever threads' heaps its blocks
    // came from hand the memory back as the collector frees it.
    LuaLimits& limits = m_luaVM->limits();
    limits.setLeaving(content.account, true);
    platform::memory::startMassRelease();
    m_drains.push_back(Drain{content.account, std::move(line), 0});
    updateContentShare();
}

void LuaManager::stopForMemory(std::int32_t scriptRef)
{
    const ScriptInstance* found = findInstance(scriptRef);
    if (!found || found->stopped)
        return;
    const Uuid env = found->env;
    const std::uint32_t instanceId = found->instanceId;
    ContentRecord& content = contentRecord(env);
    const std::size_t held = m_luaVM->limits().accountBytes(content.account);
    const std::string call(context().name);
    stopContent(env, content,
                logConcat("Script instance ", instanceId, " went past the memory cap on '", call,
                          "' and is stopped with all of ", contentName(env), ", which held ", held >> 20, " MiB"));
}

void LuaManager::relieveMemory()
{
    LuaLimits& limits = m_luaVM->limits();
    lua_State* L = m_luaVM->state();
    // A state refused at its cap again and again is not collected after every call: until it has
    // grown by an eighth of the cap since the last look, what that look found stands (what the
    // refused calls left is garbage the collector's own steps take).
    if (limits.usedBytes() <= m_liveAfterCollection + limits.memoryCap() / 8) {
        limits.setPressureLevel(m_liveAfterCollection + limits.memoryCap() / 8);
        return;
    }
    // While a stopped content's blocks are being freed a full collection would free them all in
    // one tick: what is left of them does not count, and the state is judged without it.
    if (m_drains.empty()) {
        // Protected: a collection may run finalizers.
        lua_cpcall(L, [](lua_State* S) { lua_gc(S, LUA_GCCOLLECT, 0); return 0; }, nullptr);
        m_liveAfterCollection = limits.usedBytes();
    }
    // What is left is live. A state this full leaves the others no room: the content holding the
    // most goes as a whole, whether it filled the state at once or a little every call, in one
    // instance or spread over many. Holders of less than a sixteenth are never taken for it.
    while (limits.usedBytes() - std::min(limits.leavingBytes(), limits.usedBytes()) > limits.stopLevel()) {
        const Uuid* largest = nullptr;
        ContentRecord* record = nullptr;
        std::size_t held = limits.memoryCap() / 16;
        for (auto& [env, content] : m_contents) {
            const std::size_t bytes = limits.accountBytes(content.account);
            if (!content.stopped && bytes >= held) {
                largest = &env;
                record = &content;
                held = bytes;
            }
        }
        if (!largest)
            break;
        std::uint32_t instances = 0;
        forEachInstance([&](const ScriptInstance& instance) {
            instances += instance.env == *largest && !instance.stopped ? 1 : 0;
        });
        stopContent(*largest, *record,
                    logConcat(contentName(*largest), " held ", held >> 20, " MiB of the ", limits.memoryCap() >> 20,
                              " MiB that scripts may use (script instances: ", instances, ") and is stopped"));
    }
    // Past what is live now by an eighth of the cap, so that a state full of what no content
    // holds is not collected after every call; one that is being freed counts from where it was.
    const std::size_t staying = limits.usedBytes() - std::min(limits.leavingBytes(), limits.usedBytes());
    m_liveAfterCollection = std::max(m_liveAfterCollection, staying);
    limits.setPressureLevel(limits.usedBytes() + limits.memoryCap() / 8);
}

void LuaManager::destroyScriptInstance(std::int32_t scriptRef)
{
    ScriptInstance* instance = findInstance(scriptRef);
    if (!instance) {
        LOG_ERROR("destroyScriptInstance - unkowned script ref '", scriptRef, "'");
        return;
    }
    if (!instance->stopped) {
        ContentRecord& content = contentRecord(instance->env);
        if (content.running > 0)
            --content.running;
        updateContentShare();
    }
    eraseFirst(m_serverFixedUpdates, instance);
    eraseFirst(m_clientFixedUpdates, instance);
    eraseFirst(m_clientUpdates, instance);
    auto file = m_fileIndex.find(instance->fileHash);
    if (file != m_fileIndex.end())
        eraseFirst(file->second, instance);
    forgetInstance(*instance);
    if (scriptRef != -2)
        luaL_unref(m_luaVM->state(), LUA_REGISTRYINDEX, scriptRef);
}

// --- Per-frame entry points ---------------------------------------------------------------------------------

void LuaManager::update(float dt)
{
    m_luaVM->update(dt);
    deliverNetworkData();
    flush();
}

void LuaManager::runUpdateList(const std::vector<ScriptInstance*>& list, const ScriptCallback& callback, float value,
                               const char* refusal)
{
    lua_State* L = m_luaVM->state();
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
        ScriptInstance* instance = list[i];
        if (instance->disabled || instance->ending)
            continue;
        if (!context().beginCall(*instance, callback)) {
            LOG_ERROR(refusal, context().name, "'");
            continue;
        }
        bool ok = false;
        bool called = false;
        {
            LUA_STACK_GUARD(L);
            if (m_luaVM->prepareCallback(callback, instance->scriptRef, instance->env)) {
                m_luaVM->pushNumber(value);
                called = true;
                ok = m_luaVM->call(0);
            }
        }
        // An instance whose update fails stops getting updates until its file is reloaded; the
        // rest of the session goes on. One that only found no room for what other scripts hold
        // is not at fault: it is called again next time.
        const LuaLimits& limits = m_luaVM->limits();
        const bool othersMemory =
            called && limits.breach() == LuaLimits::Breach::Memory && !limits.memoryBreachWasTheCallsOwn();
        // Nor is one refused for its content's tick: it is called again next tick.
        const bool refusedForTick = called && limits.breach() == LuaLimits::Breach::TickBudget;
        if (!ok && !othersMemory && !refusedForTick)
            instance->disabled = true;
        context().reset();
    }
}

bool LuaManager::chargeScriptSend(std::int32_t scriptRef, std::size_t bytes, std::string& refusal)
{
    SentThisTick& sent = m_sentThisTick[scriptRef];
    if (sent.messages + 1 > m_sendLimits.maxMessagesPerTick) {
        refusal = logConcat("Failed to send data. the script sent more than ", m_sendLimits.maxMessagesPerTick,
                            " messages this tick.");
        return false;
    }
    if (sent.bytes + bytes > m_sendLimits.maxBytesPerTick) {
        refusal = logConcat("Failed to send data. the script sent more than ", m_sendLimits.maxBytesPerTick,
                            " bytes this tick.");
        return false;
    }
    SentThisTick& content = m_contentSentThisTick[context().account];
    if (content.messages + 1 > m_sendLimits.maxMessagesPerContentTick) {
        refusal = logConcat("Failed to send data. the scripts of the content sent more than ",
                            m_sendLimits.maxMessagesPerContentTick, " messages this tick.");
        return false;
    }
    if (content.bytes + bytes > m_sendLimits.maxBytesPerContentTick) {
        refusal = logConcat("Failed to send data. the scripts of the content sent more than ",
                            m_sendLimits.maxBytesPerContentTick, " bytes this tick.");
        return false;
    }
    ++sent.messages;
    sent.bytes += bytes;
    ++content.messages;
    content.bytes += bytes;
    return true;
}

bool LuaManager::chargeStorage(const Uuid& content, ScriptStore store, std::uint64_t key, std::size_t bytes)
{
    ContentStorage& stored = m_storage[content];
    const std::uint64_t slot = (std::uint64_t(store) << 56) ^ key;
    // A row costs its key and its entry whatever it holds: a value of a byte under a new key
    // is a row more in the store, the save and this count.
    const std::size_t cost = bytes + m_storageLimits.bytesPerRow;
    const auto found = stored.keys.find(slot);
    const std::size_t before = found == stored.keys.end() ? 0 : found->second;
    const std::size_t after = stored.bytes - before + cost;
    if (cost > before && after > m_storageLimits.maxBytesPerContent) {
        chargeRefusedCall();
        return false;
    }
    stored.bytes = after;
    stored.keys[slot] = cost;
    return true;
}

std::size_t LuaManager::storedBytes(const Uuid& content) const
{
    const auto found = m_storage.find(content);
    return found == m_storage.end() ? 0 : found->second.bytes;
}

void LuaManager::fixedUpdate()
{
    closeTick();
    drainStopped();
    m_sentThisTick.clear();
    m_contentSentThisTick.clear();
    beginObjectTick();
    if (!m_serverFixedUpdates.empty())
        runUpdateList(m_serverFixedUpdates, systemCallback(ServerOnFixedUpdate), kFixedStep_s,
                      " server_onFixedUpdate callback - callback during ongoing callback '");
    runUpdateList(m_clientFixedUpdates, systemCallback(ClientOnFixedUpdate), kFixedStep_s,
                  " client_onFixedUpdate callback - callback during ongoing callback '");
}

void LuaManager::clientUpdate(float dt)
{
    runUpdateList(m_clientUpdates, systemCallback(ClientOnUpdate), dt,
                  " client_onUpdate callback - callback during ongoing callback '");
    context().reset();
}
