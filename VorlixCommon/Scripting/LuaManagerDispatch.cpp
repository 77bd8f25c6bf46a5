// The call buffer's queue operations, the per-frame flush and the delivery of script data
// messages.
#include <cstring>
#include <map>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/ScriptBlobStore.h"

namespace {

// Carries script calls from request to Lua, along two paths. The queueing methods pack calls into
// records with optional payload bytes in m_callBuffer; flush() first retries parked creations and
// destructions, then drains the buffer, and dispatchRecord routes a record by its scriptRef, type
// ID and hash. deliverNetworkData() bypasses that buffer: it pulls peer messages from the blob
// store, and deliverScriptData checks and runs them at once. Both paths share context(), which is
// claimed with beginCall before Lua runs and must be released with reset() afterwards, or later
// calls are refused as overlapping.
constexpr std::uint64_t kClientOnCreateHash = hashName64("client_onCreate");
constexpr std::uint64_t kClientOnDestroyHash = hashName64("client_onDestroy");
// Environment Uuid, file hash, class hash and object ID, packed without padding. The fixed offsets
// 16, 24 and 32 used below rely on a 16-byte Uuid, which makes the total 16 + 8 + 8 + 4 = 36.
constexpr std::size_t kCreationPayloadSize = Uuid::kSize + 8 + 8 + 4;

void logLuaChannelError(const std::string& text)
{
    logWrite(text, LogColour::Error, LogFlag::Error | LogFlag::Lua);
}

// Linear search by exact name. It returns a reference and so cannot report a miss as null: a name
// that matches nothing yields the first entry.
const ScriptCallback& systemCallback(const char* name)
{
    for (const ScriptCallback& callback : systemCallbacks) {
        if (std::strcmp(callback.name, name) == 0)
            return callback;
    }
    return systemCallbacks[0];
}

}  // namespace

// --- Queueing -------------------------------------------------------------------------------------------------

void LuaManager::queueCreateScript(std::uint8_t scriptTypeID, std::uint32_t objectId, const std::string& path,
                                   const std::string& className)
{
    const Uuid env = getContentEnvironment(path);
    // The strings themselves are not queued. Registering them yields hashes, which keep the
    // payload at a fixed size and are what dispatchCreation later hands to createScriptInstance.
    const std::uint64_t fileHash = registerScriptFile(path);
    const std::uint64_t classHash = registerClassName(className);
    std::uint8_t payload[kCreationPayloadSize];
    // This layout must stay in step with the reads in dispatchCreation. memcpy is used since the
    // byte array carries no alignment for the wider fields.
    std::memcpy(payload, env.data(), Uuid::kSize);
    std::memcpy(payload + 16, &fileHash, 8);
    std::memcpy(payload + 24, &classHash, 8);
    std::memcpy(payload + 32, &objectId, 4);
    LuaCallRecord record;
    record.callbackHash = kClientOnCreateHash;
    // No instance exists yet, so there is no ref to give. dispatchRecord accepts -2 together with
    // the client_onCreate hash as a creation and logs any other negative ref as an error.
    record.scriptRef = -2;
    record.scriptTypeID = scriptTypeID;
    record.payloadSize = kCreationPayloadSize;
    m_callBuffer.push(record, payload);
}

void LuaManager::queueCallback(const ScriptCallback& callback, std::int32_t scriptRef)
{
    queueCallback(callback, scriptRef, nullptr, 0);
}

void LuaManager::queueCallback(const ScriptCallback& callback, std::int32_t scriptRef, const void* payload,
                               std::uint32_t size)
{
    LuaCallRecord record;
    record.callbackHash = callback.hash;
    record.scriptRef = scriptRef;
    // Only the low byte is stored: 0x102 would become 2. A low byte of 0 sends the record down
    // dispatchRecord's untyped branch instead of dispatchTyped.
    record.scriptTypeID = std::uint8_t(callback.scriptTypeID & 0xFF);
    // A null payload forces the size to 0, because flush copies payloadSize bytes from the pointer
    // whenever the size is above 0.
    record.payloadSize = payload ? size : 0;
    m_callBuffer.push(record, payload);
}

void LuaManager::pushGenericCallback(const std::string& name, std::int32_t scriptRef)
{
    pushGenericCallback(name, scriptRef, 0, nullptr);
    // The client form runs as a client callback.
}

void LuaManager::pushGenericCallback(const std::string& name, std::int32_t scriptRef, std::uint32_t payloadSize,
                                     const void* payload)
{
    const std::uint64_t hash = hashName64(name);
    if (isBlacklisted(hash)) {
        LOG_ERROR("pushGenericCallback - mehtod name '", name, "' is blacklisted");
        return;
    }
    // The record holds just the hash, and a hash cannot be turned back into a name.
    // dispatchGeneric looks the name up here when the call finally runs.
    m_genericNames[hash] = name;
    LuaCallRecord record;
    record.callbackHash = hash;
    record.scriptRef = scriptRef;
    record.scriptTypeID = 0;
    // The presence of a payload pointer, not its size, marks the call as a server one. A non-null
    // pointer with size 0 is still a server call, though dispatchGeneric then runs it without
    // arguments.
    record.isServer = payload ? 1 : 0;
    record.payloadSize = payload ? payloadSize : 0;
    m_callBuffer.push(record, payload);
}

// --- Flush ------------------------------------------------------------------------------------------------------

bool LuaManager::callLuaCallback(const LuaCallRecord& record, const ScriptCallback& callback)
{
    LUA_STACK_GUARD(m_luaVM->state());
    // The short circuit matters: call() runs only if prepareCallback succeeded. The record's env
    // and scriptRef must be filled in before this point; the stack guard covers both steps.
    return m_luaVM->prepareCallback(callback, record.scriptRef, record.env) && m_luaVM->call(0);
}

// Runs one create or destroy callback in its own context claim. The refusal text ends in an open
// quote, which the name of the call already in progress and the closing quote complete.
void LuaManager::runSystemCallback(ScriptInstance& instance, const ScriptCallback& callback, const char* refusal)
{
    if (instance.stopped)
        return;
    if (!context().beginCall(instance, callback)) {
        LOG_ERROR(refusal, context().name, "'");
        return;
    }
    LuaCallRecord record;
    record.callbackHash = callback.hash;
    record.env = instance.env;
    record.scriptRef = instance.scriptRef;
    // The result is not checked, so a failing callback does not stop the creation or destruction
    // around it, and the context is released either way.
    callLuaCallback(record, callback);
    context().reset();
}

// Returns true when the record has been parked, in which case the caller must leave without doing
// its work. An unknown or stopped content is not parked, so its record goes ahead now.
bool LuaManager::waitForNextTick(const Uuid& env, const LuaCallRecord& record)
{
    // A making or an end is never cut short once begun (an instance half made or half ended
    // would be lost), so a content that has run its tick's budget makes and ends its instances
    // in later ticks, a budget's worth a tick; one that stays past it is stopped as a whole.
    const auto content = m_contents.find(env);
    if (content == m_contents.end() || content->second.stopped ||
        !m_luaVM->limits().pastTickBudget(content->second.account))
        return false;
    WaitingRecord waiting{env, record, {}};
    // The bytes are copied because record.payload points at storage that does not outlast this
    // dispatch: flush reuses m_payloadCopy for the next record and drops its list of waiting
    // entries after the loop.
    if (record.payloadSize > 0)
        waiting.payload.assign(record.payload, record.payload + record.payloadSize);
    // The old pointer is cleared so that it cannot dangle; flush points it at the entry's own copy
    // before dispatching again.
    waiting.record.payload = nullptr;
    m_waitingLifecycle.push_back(std::move(waiting));
    return true;
}

void LuaManager::flush()
{
    if (!m_waitingLifecycle.empty()) {
        std::vector<WaitingRecord> waiting;
        // The list is swapped out first because dispatching may park a record again, which appends
        // to m_waitingLifecycle. Each entry is thus tried once per flush: if five wait and the
        // budget is passed after two, the other three return to the member list in their old
        // order.
        waiting.swap(m_waitingLifecycle);
        for (WaitingRecord& entry : waiting) {
            entry.record.payload = entry.payload.empty() ? nullptr : entry.payload.data();
            dispatchRecord(entry.record);
        }
    }
    LuaCallRecord record;
    // Records queued by the calls made here are popped by this same loop, so they run in this
    // flush rather than the next.
    while (m_callBuffer.pop(record)) {
        // A call may queue more records and so move the buffer: work on a copy of the payload.
        if (record.payloadSize > 0) {
            m_payloadCopy.assign(record.payload, record.payload + record.payloadSize);
            record.payload = m_payloadCopy.data();
        }
        dispatchRecord(record);
    }
    m_callBuffer.clear();
}

void LuaManager::dispatchRecord(const LuaCallRecord& record)
{
    if (record.scriptRef < 0) {
        // Creation is the one kind of record that is valid without an instance ref.
        if (record.scriptRef == -2 && record.callbackHash == kClientOnCreateHash)
            dispatchCreation(record);
        else
            LOG_ERROR("Lua call buffer - call has an invalid scriptRef: ", record.scriptRef);
        return;
    }
    // Type ID 0 stands for calls not bound to a script type's callback table: either a
    // destruction, told apart by its hash, or a method called by name.
    if (record.scriptTypeID == 0) {
        if (record.callbackHash == kClientOnDestroyHash)
            dispatchDestruction(record);
        else
            dispatchGeneric(record);
        return;
    }
    dispatchTyped(record);
}

void LuaManager::dispatchCreation(const LuaCallRecord& record)
{
    // Must come before the copies below, which read all 36 bytes without looking at the size
    // again.
    if (record.payloadSize < kCreationPayloadSize) {
        LOG_ERROR("Lua call buffer - call has an invalid scriptRef: ", record.scriptRef);
        return;
    }
    std::array<std::uint8_t, Uuid::kSize> envBytes{};
    std::uint64_t fileHash = 0, classHash = 0;
    std::uint32_t objectId = 0;
    std::memcpy(envBytes.data(), record.payload, Uuid::kSize);
    std::memcpy(&fileHash, record.payload + 16, 8);
    std::memcpy(&classHash, record.payload + 24, 8);
    std::memcpy(&objectId, record.payload + 32, 4);
    // Checked before anything is created, so a parked record leaves no trace and the whole
    // dispatch is simply repeated from the same bytes in a later flush.
    if (waitForNextTick(Uuid(envBytes), record))
        return;
    // Held until the method returns, so that creating the instance and running its create
    // callbacks all fall within this object's lifetime.
    const LuaLimits::LifecycleCalls lifecycle(m_luaVM->limits());
    ScriptInstance* instance = createScriptInstance(record.scriptTypeID, objectId, Uuid(envBytes), fileHash, classHash);
    if (!instance)
        return;
    // Kept by value so that the instance can be found again after server_onCreate without touching
    // the old pointer.
    const std::int32_t scriptRef = instance->scriptRef;
    // A host runs server_onCreate and then client_onCreate on the same instance; a pure client
    // runs only the second.
    if (m_bServer)
        runSystemCallback(*instance, systemCallback("server_onCreate"),
                          "server_onCreate - callback during ongoing callback '");
    // server_onCreate cannot remove the instance (removals are queued), but look it up again all
    // the same rather than trust the pointer across a Lua call.
    if (ScriptInstance* again = findInstance(scriptRef))
        runSystemCallback(*again, systemCallback("client_onCreate"),
                          "client_onCreate - callback during ongoing callback '");
}

void LuaManager::dispatchDestruction(const LuaCallRecord& record)
{
    ScriptInstance* instance = findInstance(record.scriptRef);
    if (!instance) {
        LOG_ERROR("Lua call buffer - onDestroy failed to find script instance with script ref: ", record.scriptRef);
        return;
    }
    // A stopped instance is only taken out: its table was emptied, and it gets no more calls.
    if (instance->stopped) {
        destroyScriptInstance(record.scriptRef);
        return;
    }
    if (waitForNextTick(instance->env, record)) {
        // Marks the instance while its destruction is parked. It still exists and can be found by
        // its ref until the record is dispatched again.
        instance->ending = true;
        return;
    }
    const LuaLimits::LifecycleCalls lifecycle(m_luaVM->limits());
    if (m_bServer)
        runSystemCallback(*instance, systemCallback("server_onDestroy"),
                          "server_onDestroy - callback during ongoing callback '");
    const ScriptCallback& clientOnDestroy = systemCallback("client_onDestroy");
    if (!context().beginCall(*instance, clientOnDestroy)) {
        LOG_ERROR("client_onDestroy - callback during ongoing callback '", context().name, "'");
        return;
    }
    // callbackHash can stay unset here, since callLuaCallback takes the callback itself as an
    // argument and reads only the ref and env from the record.
    LuaCallRecord call;
    call.env = instance->env;
    call.scriptRef = instance->scriptRef;
    callLuaCallback(call, clientOnDestroy);
    context().reset();
    {
        LUA_STACK_GUARD(m_luaVM->state());
        // Optional step: without a global cleanTable function it is skipped. It must precede
        // destroyScriptInstance, because the instance's table is passed to it through the script
        // ref.
        if (m_luaVM->pushGlobalFunction("cleanTable")) {
            m_luaVM->pushRef(record.scriptRef);
            m_luaVM->call(0);
        }
    }
    destroyScriptInstance(record.scriptRef);
}

void LuaManager::dispatchGeneric(const LuaCallRecord& record)
{
    // The name was already checked when queued by pushGenericCallback; this repeats the check on
    // the hash just before the call.
    if (isBlacklisted(record.callbackHash)) {
        LOG_ERROR("Lua call buffer - generic method attempted to call blacklisted method name ");
        return;
    }
    ScriptInstance* instance = findInstance(record.scriptRef);
    // Silent on purpose of order: the instance may have been destroyed or stopped by a record that
    // ran between queueing and now.
    if (!instance || instance->stopped)
        return;
    const auto name = m_genericNames.find(record.callbackHash);
    if (name == m_genericNames.end()) {
        LOG_ERROR("Lua call buffer - generic method cound not find its method name with hash: ", record.callbackHash);
        return;
    }
    // Checked by hand before claiming, so that an ongoing call keeps its context and its name can
    // be logged.
    if (!context().isIdle()) {
        LOG_ERROR(" generic callback - callback during ongoing callback '", context().name, "'");
        return;
    }
    context().beginCall(*instance, name->second, record.callbackHash, record.isServer != 0);
    lua_State* L = m_luaVM->state();
    {
        LUA_STACK_GUARD(L);
        if (record.payloadSize > 0) {
            // The method goes on the stack first and the deserialized values on top of it as its
            // arguments, then the call is made. If the method cannot be pushed, the payload is
            // left unread.
            if (m_luaVM->pushMethod(name->second.c_str(), instance->scriptRef, instance->env)) {
                BitStream stream(record.payload, record.payloadSize);
                // The true flag permits references to this VM's weak table. Payloads here come
                // through pushGenericCallback, whereas deliverScriptData reads peer data without
                // that flag.
                LuaObjectSerializer::Deserialize(L, stream, true);
                m_luaVM->call(0);
            }
        } else {
            callInstanceMethod(*m_luaVM, LuaScriptInstance{instance->env, instance->scriptRef}, name->second.c_str());
        }
    }
    context().reset();
}

// Checks run from the type to the instance to the callback, and the context is claimed only after
// all have passed, so none of the earlier exits needs a reset().
void LuaManager::dispatchTyped(const LuaCallRecord& record)
{
    const ScriptType* type = findScriptType(record.scriptTypeID);
    if (!type) {
        LOG_ERROR("Lua call buffer - callback to unknown script type: ", unsigned(record.scriptTypeID));
        return;
    }
    ScriptInstance* instance = findInstance(record.scriptRef);
    if (!instance) {
        LOG_ERROR("Lua call buffer - callback to unknown instance with script ref: ", record.scriptRef);
        return;
    }
    if (instance->stopped)
        return;
    // Callback hashes are looked up in the type's own table, so a record for one type must not run
    // on an instance of another.
    if (instance->scriptTypeID != record.scriptTypeID) {
        LOG_ERROR("Lua call buffer - callback and instance is miss matching script types. Call type: ",
                  unsigned(record.scriptTypeID), " != instance type: ", unsigned(instance->scriptTypeID));
        return;
    }
    const ScriptCallback* callback = nullptr;
    // The table ends at an entry with a null name. A type without a table skips the loop and is
    // reported as having no such callback.
    for (const ScriptCallback* entry = type->callbacks; entry && entry->name; ++entry) {
        if (entry->hash == record.callbackHash) {
            callback = entry;
            break;
        }
    }
    if (!callback) {
        LOG_ERROR("Lua call buffer - callback with name hash: ", record.callbackHash, " and script type ID: ",
                  unsigned(record.scriptTypeID), " could not be found");
        return;
    }
    if (callback->server && !m_bServer) {
        LOG_ERROR("Lua call buffer - callback attempted to call a server callback in a client VM. Callback name '",
                  callback->name, "'");
        return;
    }
    if (!context().beginCall(*instance, *callback)) {
        LOG_ERROR("'", callback->name, "' callback - callback during ongoing callback '", context().name, "'");
        return;
    }
    // The incoming record is const and was queued without an environment, so a copy receives the
    // instance's env before invoke sees it.
    LuaCallRecord call = record;
    call.env = instance->env;
    // A callback without an invoke function counts as failed and is logged like one whose
    // invocation returned false.
    const bool ok = callback->invoke && callback->invoke(*this, call, *callback);
    if (!ok)
        LOG_ERROR("Lua call buffer - failed to call callback '", callback->name, "'");
    context().reset();
}

// --- Script data messages -----------------------------------------------------------------------------------------

void LuaManager::deliverNetworkData()
{
    if (!m_pBlobStore)
        return;
    ReceivedScriptBlob blob;
    if (m_bServer) {
        // What one client may make the host run in one frame; the rest of its messages that frame
        // are dropped, with one line per client.
        std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> perSender;
        std::map<std::uint32_t, bool> reported;
        for (std::uint8_t channel = kFirstScriptDataChannel; channel <= kLastScriptDataChannel; ++channel) {
            while (m_pBlobStore->popClientBlob(channel, blob)) {
                auto& [messages, bytes] = perSender[blob.sender];
                ++messages;
                bytes += std::uint32_t(blob.bytes.size());
                // Counting comes before the test, so dropped messages add to the totals too. With
                // a limit of 100 bytes, messages of 60, 30 and 20 reach 60, 90 and 110: the third
                // is dropped, and so is everything after it from that client, however small.
                if (messages > m_limits.maxMessagesPerFrame || bytes > m_limits.maxBytesPerFrame) {
                    if (!reported[blob.sender]) {
                        reported[blob.sender] = true;
                        logPeerDataRefusal(__LINE__, logConcat("lua server request - rate limit reached, messages of client ",
                                                               blob.sender, " dropped this frame"));
                    }
                    // Keeps popping instead of leaving the loop, since messages of other clients
                    // may follow in the same channel.
                    continue;
                }
                deliverScriptData(blob.key.id, blob.bytes.data(), blob.bytes.size(), true, "lua server request",
                                  blob.sender);
            }
            m_pBlobStore->clearClientBlobs(channel);
        }
    }
    // Not an alternative to the server branch: a host that also has a world goes through both.
    if (m_bHasWorld) {
        for (std::uint8_t channel = kFirstScriptDataChannel; channel <= kLastScriptDataChannel; ++channel) {
            while (m_pBlobStore->popReceivedBlob(m_currentWorld, channel, blob))
                deliverScriptData(blob.key.id, blob.bytes.data(), blob.bytes.size(), false, "lua client request");
            m_pBlobStore->clearReceivedBlobs(channel);
        }
    }
}

// Expected layout: 32-bit name length, name bytes, 8-bit script type ID, then the serialized
// values. A name of 10 characters therefore puts the values 15 bytes in. The checks follow that
// order, and a refused message is dropped without running the method.
void LuaManager::deliverScriptData(std::uint32_t objectId, const std::uint8_t* bytes, std::size_t size, bool isServer,
                                   const char* label, std::uint32_t sender)
{
    const std::string prefix(label);
    if (size > kMaxScriptDataPacket) {
        logPeerDataRefusal(__LINE__, prefix + " - data larger than the packet limit refused");
        return;
    }
    BitStream stream(bytes, size);
    std::uint32_t length = 0;
    // The length is checked against what the message holds before anything is read into it.
    if (!stream.read(length) || std::uint64_t(length) * 8 > stream.getNumberOfUnreadBits()) {
        logPeerDataRefusal(__LINE__, prefix + " - malformed script data");
        return;
    }
    std::string name(length, '\0');
    if (!stream.readBytes(name.data(), length)) {
        logPeerDataRefusal(__LINE__, prefix + " - malformed script data");
        return;
    }
    const std::uint64_t hash = hashName64(name);
    if (isBlacklisted(hash)) {
        logPeerDataRefusal(__LINE__, prefix + " - attempt to call blacklisted method: '" + name + "'");
        return;
    }
    // A client may only reach the server half of an instance.
    if (isServer && name.rfind("server_", 0) != 0) {
        logPeerDataRefusal(__LINE__, prefix + " - attempt to call a non-server method: '" + name + "'");
        return;
    }
    std::uint8_t scriptTypeID = 0;
    if (!stream.read(scriptTypeID)) {
        logPeerDataRefusal(__LINE__, prefix + " - malformed script data");
        return;
    }
    const ScriptType* type = findScriptType(scriptTypeID);
    if (!type || !type->scriptRefOf) {
        logPeerDataRefusal(__LINE__, logConcat(prefix, " - call to '", name, "' has unknown script type ID: ", unsigned(scriptTypeID)));
        return;
    }
    // Peers send an object ID, not a script ref; the type's own function maps it to a ref in this
    // VM. The result may be invalid, which the lookup below catches.
    const std::int32_t scriptRef = type->scriptRefOf(objectId);
    ScriptInstance* instance = findInstance(scriptRef);
    if (!instance || instance->scriptTypeID != scriptTypeID) {
        logPeerDataRefusal(__LINE__, logConcat(prefix, " - call to '", name, "' has invalid scriptRef: ", scriptRef));
        return;
    }
    if (instance->stopped)
        return;
    if (!context().beginCall(*instance, name, hash, isServer)) {
        logPeerDataRefusal(__LINE__, prefix + " - callback during ongoing callback: '" + std::string(context().name) + "'");
        return;
    }
    context().sender = sender;
    lua_State* L = m_luaVM->state();
    {
        LUA_STACK_GUARD(L);
        // Damaged values refuse the message: the method never runs on what the peer did not
        // send. They are read once on their own first, since nothing may lie above the method
        // once it is pushed.
        if (stream.getNumberOfUnreadBits() > 0) {
            // Reading the copy leaves the position of stream at the first value, so the real read
            // further down starts from the same place.
            BitStream probe = stream;
            std::string damage;
            // Deserialize returns how many values it pushed, and all are popped at once: this pass
            // only serves to fill damage.
            lua_pop(L, LuaObjectSerializer::Deserialize(L, probe, false, damage));
            if (!damage.empty()) {
                logPeerDataRefusal(__LINE__, prefix + " - malformed script data: '" + name + "' was given " + damage);
                // This exit lies after beginCall, so it has to release the context itself.
                context().reset();
                return;
            }
        }
        if (!m_luaVM->pushMethod(name.c_str(), instance->scriptRef, instance->env)) {
            logPeerDataRefusal(__LINE__, prefix + " - callback does not exist: '" + name + "'");
        } else {
            // Values from a peer never refer to this VM's weak table.
            const int count = stream.getNumberOfUnreadBits() > 0 ? LuaObjectSerializer::Deserialize(L, stream) : 0;
            if (isServer) {
                // The sender always follows the data, in second place: (self, data, player).
                if (count == 0)
                    lua_pushnil(L);
                else if (count > 1)
                    lua_pop(L, count - 1);
                luaPushPlayer(L, sender);
            }
            m_luaVM->call(0);
        }
    }
    context().reset();
}

// The line comes from the caller because admit is given file and line: each refusal site is thus
// told apart, while __LINE__ taken here would make them all look like one.
void LuaManager::logPeerDataRefusal(int line, const std::string& text)
{
    if (m_peerDataLog.admit(VORLIX_LOG_FILE, line, LogColour::Error, LogFlag::Error | LogFlag::Lua))
        logLuaChannelError(text);
}
