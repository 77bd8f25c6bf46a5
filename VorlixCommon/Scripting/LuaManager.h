#pragma once
// The scripting runtime of a play session: one VM, the kinds of scripted objects (script types),
// the live script instances and the queue through which the game calls them. A manager made as
// server runs the server and the client callbacks of every instance; one made as client runs only
// client callbacks. Game code never calls Lua directly: it queues creations, destructions and
// callbacks, and the manager delivers them once per frame on the simulation chore.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Scripting/LuaCallBuffer.h"
#include "VorlixCommon/Scripting/LuaVM.h"

class LuaManager;
class PhysicsBase;
class ScriptBlobStore;
struct ReceivedScriptBlob;

// Constant descriptor of one kind of scripted object.
struct ScriptType {
    const char* name = nullptr;
    std::uint32_t scriptTypeID = 0;
    // Fills the new instance table (registry[scriptRef]) and records scriptRef in the object.
    bool (*setup)(LuaManager& manager, std::uint32_t objectId, std::int32_t scriptRef, std::uint32_t instanceId) = nullptr;
    // The scriptRef of the object's instance; -1 when it has none.
    std::int32_t (*scriptRefOf)(std::uint32_t objectId) = nullptr;
    // Ends with an entry whose name is null.
    const ScriptCallback* callbacks = nullptr;
};

struct ScriptInstance {
    Uuid env;
    std::uint64_t fileHash = 0;
    std::uint64_t classHash = 0;
    std::uint32_t objectId = 0;
    std::int32_t scriptRef = -1;
    std::uint32_t instanceId = 0;
    std::uint8_t scriptTypeID = 0;
    bool hasServerFixedUpdate = false;
    bool hasClientFixedUpdate = false;
    bool hasClientUpdate = false;
    bool hasServerRefresh = false;
    bool hasClientRefresh = false;
    // Set by a failing update call; cleared by a reload.
    bool disabled = false;
    // Set when the instance's content was stopped for what it held: it gets no calls again, and
    // what its table held was let go.
    bool stopped = false;
    // Set while the instance's end waits for its content's next tick (the content had run its
    // tick's budget): it gets no updates meanwhile.
    bool ending = false;
    // The account of the VM's limits that what the instance allocates is charged to: its
    // content's, which every instance of the content shares.
    std::uint32_t account = 0;
};

// {type name, register function}; ends with {nullptr, nullptr}.
struct ScriptTypeRegistration {
    const char* name;
    bool (*registerFunction)(LuaManager& manager);
};

// Limits on the script data clients send to the host, per client and frame.
struct ScriptDataLimits {
    std::uint32_t maxMessagesPerFrame = 64;
    std::uint32_t maxBytesPerFrame = 256u << 10;
};

// What one script instance may send as script data per game tick (frames between two ticks count
// toward the later one). A single message may be up to 65,436 bytes; one of those always fits.
struct ScriptSendLimits {
    std::uint32_t maxMessagesPerTick = 32;
    std::uint32_t maxBytesPerTick = 64u << 10;
    // What all the instances of one content may send together per tick.
    std::uint32_t maxMessagesPerContentTick = 512;
    std::uint32_t maxBytesPerContentTick = 1u << 20;
};

// What one content may keep in the host's stores (vd.storage, the Storage of its parts, the data
// manager's entries), in serialized bytes before compression, over the session.
struct ScriptStorageLimits {
    std::size_t maxBytesPerContent = std::size_t(64) << 20;
    // What a row costs on top of its value's bytes: its key and its entry in the store (about
    // 210 bytes of the host's memory for a small value, 94 in the save), and its slot in the
    // count kept here.
    std::size_t bytesPerRow = 256;
};

// The stores a script may write to, for the keys a content's stored bytes are counted under.
enum class ScriptStore : std::uint8_t { Content = 1, Object = 2, DataManager = 3 };

// Engine objects a content's scripts make the host hold or do through the API tables, each
// bounded per content.
enum class ScriptObjectKind : std::uint8_t { Window, Projectile, Raycast, Explosion, Particle, Sound, Force, Trigger };
inline constexpr std::size_t kScriptObjectKinds = 8;

struct ScriptObjectLimits {
    // Windows (vd.gui.load) a content keeps: until destroyed or their handle is collected.
    std::uint32_t windowsPerContent = 64;
    // Projectiles a content may have in flight: the shots it fired in the last
    // kProjectileFlightTicks ticks. Never more than the world's projectiles over the contents
    // that run, so that the others' shots and the players' always fly.
    std::uint32_t projectilesPerContent = 2048;
    // Per content and tick (frames between two ticks count toward the later one).
    std::uint32_t raycastsPerContentTick = 4096;
    std::uint32_t explosionsPerContentTick = 16;
    std::uint32_t particlesPerContentTick = 32;
    // Particle systems a content's scripts may keep alive at once (a system may emit for as long
    // as the session): never more than the world's over the contents that run.
    std::uint32_t particlesPerContent = 1024;
    std::uint32_t soundsPerContentTick = 64;
    // Sounds a content's scripts may have playing at once (a looping one plays until the session
    // ends): never more than the audio system's voices over the contents that run.
    std::uint32_t soundsPerContent = 64;
    // Impulses, torques and gravity changes queued for the physics step.
    std::uint32_t forcesPerContentTick = 4096;
    // Area triggers (vd.areaTrigger.createBox) a content keeps: until destroyed or their handle is
    // collected. Each one placed costs the broad phase a test against every trigger and body its
    // box overlaps, at its placing and whenever it moves.
    std::uint32_t triggersPerContent = 4096;
};

class LuaManager {
public:
    // The fixed step handed to the fixed updates, in seconds.
    static constexpr float kFixedStep_s = 0.025f;
    // Environment of the game's own scripts, which lie under no content folder.
    static const Uuid& gameScriptsEnvironment();

    LuaManager();
    ~LuaManager();
    LuaManager(const LuaManager&) = delete;
    LuaManager& operator=(const LuaManager&) = delete;

    // With the session's type list (Tool and Shape) and the API lists of its side.
    void initialize(bool isServer, const ScriptTypeRegistration* types, const LuaRegistration* const* apiLists,
                    LuaVMOptions options = {});
    // The session's form: the types and API lists of the game for the side; in developer mode
    // (the -dev flag) prints go to the Lua channel and changed script files run again.
    void initialize(bool isServer, bool developerMode = false);

    // --- Per frame, on the simulation chore ------------------------------------------------------
    // File watch (and reloads), network script data, then every queued record in queue order.
    void update(float dt = 0.0f);
    void fixedUpdate();
    void clientUpdate(float dt);

    // --- Queueing ---------------------------------------------------------------------------------
    void queueCreateScript(std::uint8_t scriptTypeID, std::uint32_t objectId, const std::string& path,
                           const std::string& className);
    void queueCallback(const ScriptCallback& callback, std::int32_t scriptRef);
    // A typed callback with its payload bytes.
    void queueCallback(const ScriptCallback& callback, std::int32_t scriptRef, const void* payload, std::uint32_t size);
    // Client form: runs as a client callback.
    void pushGenericCallback(const std::string& name, std::int32_t scriptRef);
    // Server form: runs as a server callback with the serialized values as arguments.
    void pushGenericCallback(const std::string& name, std::int32_t scriptRef, std::uint32_t payloadSize, const void* payload);
    LuaCallBuffer& callBuffer() { return m_callBuffer; }

    // --- Registries and instances ------------------------------------------------------------------
    Uuid getContentEnvironment(const std::string& path) const;
    std::uint64_t registerScriptFile(const std::string& path);
    std::uint64_t registerClassName(const std::string& name);
    void registerScriptType(const ScriptType& type);
    const ScriptType* findScriptType(std::uint8_t scriptTypeID) const;
    ScriptInstance* createScriptInstance(std::uint8_t scriptTypeID, std::uint32_t objectId, const Uuid& env,
                                         std::uint64_t fileHash, std::uint64_t classHash);
    void destroyScriptInstance(std::int32_t scriptRef);
    ScriptInstance* findInstance(std::int32_t scriptRef);
    bool isBlacklisted(std::uint64_t hash) const { return m_blacklist.count(hash) != 0; }

    // Delivers one script data message: label is "lua server request" or "lua client request".
    void deliverScriptData(std::uint32_t objectId, const std::uint8_t* bytes, std::size_t size, bool isServer,
                           const char* label, std::uint32_t sender = 0);

    // --- Hooks the VM calls around files ---------------------------------------------------------
    bool loadFile(const std::string& path);
    void loadFileDone(bool ok);
    void onRefreshVMCallback(const std::string& path);

    // --- Services ------------------------------------------------------------------------------------
    void setPhysicsBase(PhysicsBase* physics);
    // The store of script data, storage entries and script messages (not owned).
    void setBlobStore(ScriptBlobStore* store) { m_pBlobStore = store; }
    ScriptBlobStore* blobStore() const { return m_pBlobStore; }
    void setScriptDataLimits(const ScriptDataLimits& limits) { m_limits = limits; }
    void setScriptSendLimits(const ScriptSendLimits& limits) { m_sendLimits = limits; }
    // Counts a message of the instance, and of the content whose call sends it, against this
    // tick's limits. False, with the reason for the script's error, when it does not fit; nothing
    // is counted then.
    bool chargeScriptSend(std::int32_t scriptRef, std::size_t bytes, std::string& refusal);
    void setScriptStorageLimits(const ScriptStorageLimits& limits) { m_storageLimits = limits; }
    // Counts bytes the calling content is about to store under the key (replacing what the
    // content stored there before), and the row itself when the key is new, against its share. False when they do not fit; nothing is
    // counted then.
    bool chargeStorage(const Uuid& content, ScriptStore store, std::uint64_t key, std::size_t bytes);
    // What the content has stored this session, in the bytes chargeStorage counts.
    std::size_t storedBytes(const Uuid& content) const;
    void setScriptObjectLimits(const ScriptObjectLimits& limits) { m_objectLimits = limits; }
    const ScriptObjectLimits& scriptObjectLimits() const { return m_objectLimits; }
    // Counts one use of the kind (a ray, an explosion, a particle system, a shot) by the
    // content's code against its bound. False, with the end of the script's error, past it;
    // nothing is counted then.
    bool chargeEngineUse(const Uuid& content, ScriptObjectKind kind, std::string& refusal);
    // The key the particle systems and sounds a content's scripts make are owned under in the
    // world's particle and audio managers.
    static std::uint64_t particleOwner(const Uuid& content);
    // Keeps an engine object the content's code made (a window) under the key: counted against
    // the content's bound and its cost held in the calling account of the state's limits until
    // letGoEngineObject. At the bound the content's objects of the kind for which stillLive
    // answers false are let go first. False, with the end of the script's error, when it does
    // not fit; nothing is kept then.
    bool keepEngineObject(const Uuid& content, ScriptObjectKind kind, std::uint64_t key, std::size_t bytes,
                          bool (*stillLive)(std::uint64_t key), std::string& refusal);
    // Idempotent: a key not kept is ignored.
    void letGoEngineObject(std::uint64_t key);
    // Objects of the kind the content keeps now.
    std::uint32_t keptEngineObjects(const Uuid& content, ScriptObjectKind kind) const;
    // Ticks a script's shot may live: its flight plus the furthest tick offset it may be given.
    static constexpr std::uint32_t kProjectileFlightTicks = 520;
    static constexpr std::int32_t kMaxProjectileTickOffset = 120;
    // The world whose received script data this manager delivers.
    void setCurrentWorld(std::uint16_t worldId) { m_currentWorld = worldId; m_bHasWorld = true; }
    // Content folders: a script under the folder runs in that content's environment.
    void addContentFolder(const std::string& folder, const Uuid& localId);
    // The folder of the content with that key; empty for the game's own code or an unknown key.
    std::string getContentFolder(const Uuid& localId) const;

    std::shared_ptr<LuaVM> getCurrentVM() const { return m_luaVM; }
    LuaCallContext& context() { return m_luaVM->context(); }
    bool isServer() const { return m_bServer; }

    // The manager of the state's VM (the registry's "ManagerPtr"); null when the VM has none.
    static LuaManager* fromState(lua_State* L);

    // Update lists, for inspection.
    const std::vector<ScriptInstance*>& serverFixedUpdateList() const { return m_serverFixedUpdates; }
    const std::vector<ScriptInstance*>& clientFixedUpdateList() const { return m_clientFixedUpdates; }
    const std::vector<ScriptInstance*>& clientUpdateList() const { return m_clientUpdates; }
    std::size_t instanceCount() const { return m_instanceCount; }
    // Whether stopped contents still wait for the collector to free what they held.
    bool drainsPending() const { return !m_drains.empty(); }

    // Calls a method of the instance that takes no arguments; false when missing or failed.
    bool callLuaCallback(const LuaCallRecord& record, const ScriptCallback& callback);

private:
    void flush();
    void deliverNetworkData();
    void dispatchRecord(const LuaCallRecord& record);
    void dispatchCreation(const LuaCallRecord& record);
    void dispatchDestruction(const LuaCallRecord& record);
    void dispatchGeneric(const LuaCallRecord& record);
    void dispatchTyped(const LuaCallRecord& record);
    void runSystemCallback(ScriptInstance& instance, const ScriptCallback& callback, const char* refusal);
    void runUpdateList(const std::vector<ScriptInstance*>& list, const ScriptCallback& callback, float value,
                       const char* refusal);
    static void updateListMembership(std::vector<ScriptInstance*>& list, ScriptInstance* instance, bool had, bool has);
    void readCallbackFlags(ScriptInstance& instance);

    LuaCallBuffer m_callBuffer;
    std::unordered_set<std::uint64_t> m_blacklist;
    std::unordered_map<std::uint64_t, std::string> m_scriptFiles;
    std::unordered_map<std::uint64_t, std::string> m_classNames;
    std::unordered_map<std::uint64_t, std::string> m_genericNames;
    std::unordered_map<std::uint8_t, ScriptType> m_scriptTypes;
    // Every record names its type: each looks it up here, by its id, not in the map.
    std::array<const ScriptType*, 256> m_scriptTypeIndex{};
    // Instances by scriptRef. Registry references are small integers the state reuses, so a
    // dense table finds one with a single read; the instances lie in blocks, in the order they
    // were made (which is mostly the order the game calls them in), not each in a node of its own
    // somewhere in the heap: a call touches the same few lines of memory at any instance count.
    static constexpr std::size_t kInstanceBlock = 256;
    std::vector<std::unique_ptr<ScriptInstance[]>> m_instanceBlocks;
    std::vector<ScriptInstance*> m_freeInstances;
    std::vector<ScriptInstance*> m_instanceByRef;
    std::size_t m_instanceCount = 0;
    ScriptInstance* storeInstance(const ScriptInstance& instance);
    void forgetInstance(ScriptInstance& instance);
    template <typename Visit>
    void forEachInstance(Visit visit)
    {
        for (ScriptInstance* instance : m_instanceByRef)
            if (instance)
                visit(*instance);
    }
    // Stops the content whose call went past its share at the memory cap and frees what it held.
    void stopForMemory(std::int32_t scriptRef);
    // After a call that left the state under memory pressure: collects, and while the state is
    // still full stops the content that holds the most of it.
    void relieveMemory();
    // One content (a mod, or the game's own scripts): every instance of it is charged to its
    // account, and it is stopped as a whole.
    struct ContentRecord {
        std::uint32_t account = 0;
        // Instances of it that run.
        std::uint32_t running = 0;
        // Ticks in a row its calls ran past its tick's instruction budget.
        std::uint32_t ticksPastBudget = 0;
        bool stopped = false;
        // Stopped for its instructions, not for its memory.
        bool stoppedForTime = false;
    };
    // The record of the content, made with its account on first use.
    ContentRecord& contentRecord(const Uuid& env);
    // The cap over the number of contents that run: what one may hold before its calls are
    // refused at the cap.
    void updateContentShare();
    // Stops every instance of the content at once and lets go of their tables and of every global
    // of the content; the collector frees what they held over the next ticks, and the line (what
    // made it stop) is written with what was freed once that is done. Other contents keep all
    // they have.
    void stopContent(const Uuid& env, ContentRecord& content, std::string line);
    // A stopped content whose blocks the collector is freeing, and the start of its stop line,
    // written (with what is left) once they are.
    struct Drain {
        std::uint32_t account = 0;
        std::string line;
        int cycles = 0;
    };
    std::vector<Drain> m_drains;
    // The collector's time a tick for what stopped contents held, and the cycles after which
    // what is still not freed is still reached.
    static constexpr std::chrono::microseconds kDrainSlice{4000};
    static constexpr int kDrainCycles = 3;
    // Less than this left on a stopped content's account is its emptied instance tables and
    // environment, which the game keeps.
    static constexpr std::size_t kLeftByTheGame = std::size_t(1) << 20;
    // At each tick's start: the collector's steps for stopped contents, within kDrainSlice.
    void drainStopped();
    void finishDrain(Drain& drain);
    // At each tick's start: counts the contents that ran past their instruction budget the tick
    // before, stops the one past it kTicksPastBudgetToStop ticks in a row, starts the new tick.
    static constexpr std::uint32_t kTicksPastBudgetToStop = 8;
    void closeTick();
    // The name the log gives the content.
    std::string contentName(const Uuid& env) const;
    std::map<Uuid, ContentRecord> m_contents;
    // Live bytes after the last collection relieveMemory made: a call that left the state under
    // pressure without adding much since is not worth another full collection.
    std::size_t m_liveAfterCollection = 0;
    // Stops: a few lines a minute. Instances refused for a stopped content have a budget of their
    // own, so that the refusals that come while a stop's memory is still being freed never use up
    // the budget of the stop's own line, written once it is.
    LogRateLimiter m_stopLog{8, 60'000'000'000ull};
    LogRateLimiter m_refusedLog{8, 60'000'000'000ull};
    std::vector<ScriptInstance*> m_serverFixedUpdates;
    std::vector<ScriptInstance*> m_clientFixedUpdates;
    std::vector<ScriptInstance*> m_clientUpdates;
    std::unordered_map<std::uint64_t, std::vector<ScriptInstance*>> m_fileIndex;
    std::uint32_t m_instanceCounter = 0;
    bool m_bServer = false;
    std::shared_ptr<LuaVM> m_luaVM;

    ScriptBlobStore* m_pBlobStore = nullptr;
    // The session's store until a save file backs the script data.
    std::unique_ptr<ScriptBlobStore> m_ownedBlobStore;
    ScriptDataLimits m_limits;
    // Refused script data is a peer's doing, at its pace: a few lines a minute reach the log,
    // then one count of what was left out.
    static constexpr std::uint32_t kPeerDataLogLines = 6;
    static constexpr std::uint64_t kPeerDataLogWindow_ns = 60'000'000'000ull;
    LogRateLimiter m_peerDataLog{kPeerDataLogLines, kPeerDataLogWindow_ns};
    void logPeerDataRefusal(int line, const std::string& text);
    ScriptSendLimits m_sendLimits;
    ScriptStorageLimits m_storageLimits;
    struct ContentStorage {
        std::size_t bytes = 0;
        std::unordered_map<std::uint64_t, std::size_t> keys;
    };
    std::map<Uuid, ContentStorage> m_storage;
    struct SentThisTick {
        std::uint32_t messages = 0;
        std::size_t bytes = 0;
    };
    // Per scriptRef, and per content account; emptied at the start of every tick.
    std::unordered_map<std::int32_t, SentThisTick> m_sentThisTick;
    std::unordered_map<std::uint32_t, SentThisTick> m_contentSentThisTick;
    ScriptObjectLimits m_objectLimits;
    struct ContentObjects {
        // Uses this tick, by kind.
        std::array<std::uint32_t, kScriptObjectKinds> thisTick{};
        // Objects kept now, by kind.
        std::array<std::uint32_t, kScriptObjectKinds> kept{};
        // Shots fired, by tick, over the last kProjectileFlightTicks ticks (filled on first shot).
        std::vector<std::uint32_t> shotsByTick;
        std::uint64_t shotsUpToTick = 0;
        std::uint32_t shotsInFlight = 0;
    };
    struct KeptObject {
        Uuid content;
        ScriptObjectKind kind = ScriptObjectKind::Window;
    };
    std::map<Uuid, ContentObjects> m_contentObjects;
    std::unordered_map<std::uint64_t, KeptObject> m_keptObjects;
    std::uint64_t m_objectTick = 0;
    // At the start of every tick: the per-tick uses begin again.
    void beginObjectTick();
    // Brings the content's shots up to this tick: those older than a shot's life are gone.
    void retireShots(ContentObjects& objects);
    // Charges the calling script what a refused engine call costs the host.
    void chargeRefusedCall();
    std::uint32_t projectileShare() const;
    // Of a world bound: the content's own, and never more than the world's over the contents that run.
    std::uint32_t worldShare(std::uint32_t world, std::uint32_t perContent) const;
    std::uint16_t m_currentWorld = 0;
    bool m_bHasWorld = false;
    std::vector<std::pair<std::string, Uuid>> m_contentFolders;
    // The payload of the record being dispatched: a call may grow (move) the buffer.
    std::vector<std::uint8_t> m_payloadCopy;
    // Makings and ends of instances whose content had run its tick's budget when they came up:
    // dispatched at the next flush, before what was queued since, in their order.
    struct WaitingRecord {
        Uuid env;
        LuaCallRecord record;
        std::vector<std::uint8_t> payload;
    };
    std::vector<WaitingRecord> m_waitingLifecycle;
    // Whether the content's making or end must wait for a later tick; if so it is kept.
    bool waitForNextTick(const Uuid& env, const LuaCallRecord& record);
};

extern LuaManager* g_vorlixLuaManager;

// Counts one use of the kind by the content whose code calls; past its bound raises the script's
// error, the failure followed by the reason.
void luaChargeEngineUse(lua_State* L, ScriptObjectKind kind, const char* failure);
