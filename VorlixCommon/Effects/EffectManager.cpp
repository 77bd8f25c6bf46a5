/*
 * Loads effect sets from JSON, limits how many instances of each set may run, and drives those
 * instances. A play request, whether local, from a handle or from the network, takes one slot of
 * its set's budget and waits in the write queue. synchronize() swaps the two queues and passes
 * handle changes on; the following preRender() turns the waiting records into active instances,
 * updates them, and gives the slot back when one finishes. The two calls have to alternate in that
 * order. m_mutex guards the budgets, the write queue and the handle table, and is taken after a
 * handle's own lock.
 */
#include "VorlixCommon/Effects/EffectManager.h"

#include <json/json.h>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/FreedMemory.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"

EffectManager* g_vorlixEffectManager = nullptr;

namespace {

std::int32_t g_nextEffectId = 1;
// The smallest parameter entry on the wire: an 8-byte key and a one-byte tag with no payload.
constexpr std::size_t kSmallestEffectParameterBits = 72;

// Goes through the global, so a callback that comes after the manager has gone does nothing.
void effectParticleUpdateHook(ParticleSystemHandle* handle)
{
    if (g_vorlixEffectManager != nullptr && handle != nullptr)
        g_vorlixEffectManager->onParticleSystemUpdate(*handle);
}

void effectParticleRemovedHook(ParticleSystemHandle* handle)
{
    if (g_vorlixEffectManager != nullptr && handle != nullptr)
        g_vorlixEffectManager->onParticleSystemRemoved(*handle);
}

// On failure ok is false and errors holds the parser's text; callers test ok before using the
// result.
Json::Value parseEffectJson(const std::string& text, std::string& errors, bool& ok)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    ok = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    return root;
}

}  // namespace

EffectManager::EffectManager()
{
    VORLIX_ASSERT(g_vorlixEffectManager == nullptr);
    g_vorlixEffectManager = this;
    // The receiver captures this, so the destructor has to unregister it.
    if (g_vorlixMessageManager != nullptr)
        g_vorlixMessageManager->registerReceiver(MessageManager::Receiver_EffectManager,
                                                 [this](BitStream& stream) { onEffectMessage(stream); });
}

EffectManager::~EffectManager()
{
    if (g_vorlixEffectManager == this) {
        g_vorlixEffectManager = nullptr;
        if (g_vorlixMessageManager != nullptr)
            g_vorlixMessageManager->unregisterReceiver(MessageManager::Receiver_EffectManager);
    }
    if (g_vorlixParticleSystemManager != nullptr) {
        g_vorlixParticleSystemManager->onParticleSystemUpdate = nullptr;
        g_vorlixParticleSystemManager->onParticleSystemRemoved = nullptr;
    }
}

// The particle manager has to exist by now, or its callbacks stay unset and particle parts are
// neither kept alive nor removed.
void EffectManager::loadDatabase()
{
    if (g_vorlixParticleSystemManager != nullptr) {
        g_vorlixParticleSystemManager->onParticleSystemUpdate = effectParticleUpdateHook;
        g_vorlixParticleSystemManager->onParticleSystemRemoved = effectParticleRemovedHook;
    }
    loadEffectSetList("$GAME_DATA/Effects/Database/effectsets.json");
}

void EffectManager::loadEffectSetList(const std::string& path)
{
    std::string errors;
    bool ok = false;
    const Json::Value root = parseEffectJson(readTextFile(path), errors, ok);
    // A missing or misshapen list loads nothing and logs nothing; entries that are not strings are
    // skipped.
    if (!ok || !root.isObject() || !root.isMember("effectSetList") || !root["effectSetList"].isArray())
        return;
    for (const Json::Value& file : root["effectSetList"])
        if (file.isString())
            loadEffectSetFile(file.asString());
}

void EffectManager::loadEffectSetFile(const std::string& path)
{
    std::string errors;
    bool ok = false;
    const Json::Value root = parseEffectJson(readTextFile(path), errors, ok);
    // One unreadable file is logged and left out; the rest of the list still loads.
    if (!ok) {
        LOG_ERROR(errors);
        return;
    }
    addEffectSets(root);
}

void EffectManager::addEffectSets(const Json::Value& root)
{
    if (!root.isObject())
        return;
    for (const std::string& name : root.getMemberNames()) {
        const std::uint64_t key = hashName64(name);
        EffectSetDefinition definition;
        // Caught per set, so a bad definition costs that set alone; an earlier definition under
        // the same name stays.
        try {
            definition = parseEffectSet(root[name]);
        } catch (const Json::Exception& error) {
            LOG_ERROR("Effect set '", name, "' could not be read: ", error.what());
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // A redefinition keeps the instances of the old definition on the budget: the free count
        // moves by the change of the limit, so retiring them cannot lift it above the new limit.
        const auto old = m_sets.find(key);
        const auto remaining = m_mRemainingEffectInstances.find(key);
        if (old != m_sets.end() && remaining != m_mRemainingEffectInstances.end()) {
            // With an old limit of 10 and 4 free, 6 are running; a new limit of 8 leaves 2 free,
            // and when the six retire the count is back at 8. The sums are signed and 64 bits wide
            // so that a difference below zero is caught rather than wrapping.
            const std::int64_t running = std::int64_t(old->second.maxInstances) - std::int64_t(remaining->second);
            const std::int64_t free = std::int64_t(definition.maxInstances) - std::max<std::int64_t>(running, 0);
            remaining->second = static_cast<std::uint32_t>(std::max<std::int64_t>(free, 0));
        } else {
            m_mRemainingEffectInstances[key] = definition.maxInstances;
        }
        m_sets[key] = std::move(definition);
    }
}

bool EffectManager::hasEffectSet(const std::string& name) const { return m_sets.count(hashName64(name)) != 0; }

const EffectSetDefinition* EffectManager::findEffectSet(std::uint64_t key) const
{
    const auto found = m_sets.find(key);
    return found != m_sets.end() ? &found->second : nullptr;
}

// No value means the set is unknown; 0 means it is known and its budget is used up.
std::optional<std::uint32_t> EffectManager::remainingInstances(std::uint64_t key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_mRemainingEffectInstances.find(key);
    if (found == m_mRemainingEffectInstances.end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<Effect> EffectManager::getEffect(std::int32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_effects.find(id);
    return found != m_effects.end() ? found->second : nullptr;
}

// Registers a handle but plays nothing until its start(). The name is not checked here: with an
// unknown set each start gives no instance. A hostId of -1 makes a free effect.
std::shared_ptr<Effect> EffectManager::createEffectOnHost(const std::string& name, std::int32_t hostId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::int32_t id = g_nextEffectId++;
    auto effect = std::make_shared<Effect>(hashName64(name), id, hostId);
    m_effects[id] = effect;
    return effect;
}

std::shared_ptr<EffectInstance> EffectManager::playEffect(const std::string& name,
                                                          const EffectNamedParameters& parameters,
                                                          const Vec3f& position, const Vec3f& velocity,
                                                          const glm::quat& rotation)
{
    EffectParameterMap byKey;
    for (const auto& [parameter, value] : parameters)
        byKey[hashName64(parameter)] = value;
    return playEffectByHash(hashName64(name), byKey, position, velocity, rotation);
}

std::shared_ptr<EffectInstance> EffectManager::playEffect(const std::string& name, const Vec3f& position,
                                                          const Vec3f& velocity, const glm::quat& rotation)
{
    return playEffectByHash(hashName64(name), {}, position, velocity, rotation);
}

// The record and its owner go into the same side in the same order, which lets preRender() pair
// them up. The slot is taken now rather than when the parts start, so several plays between two
// frames cannot pass the limit together.
std::shared_ptr<EffectInstance> EffectManager::queueInstance(std::uint64_t key, std::shared_ptr<EffectInstance> instance)
{
    // Caller holds m_mutex and has checked the budget.
    m_queues[m_uWriteQueueIndex].push({key, instance.get()});
    m_pendingOwners[m_uWriteQueueIndex].push_back(instance);
    --m_mRemainingEffectInstances[key];
    return instance;
}

std::shared_ptr<EffectInstance> EffectManager::playEffectByHash(std::uint64_t key, const EffectParameterMap& parameters,
                                                                const Vec3f& position, const Vec3f& velocity,
                                                                const glm::quat& rotation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Budgets are looked up, never made: keys from outside must not grow the table.
    const auto remaining = m_mRemainingEffectInstances.find(key);
    // Null tells the caller that the set is unknown or has no free slot; neither is logged.
    if (remaining == m_mRemainingEffectInstances.end() || remaining->second == 0)
        return nullptr;
    return queueInstance(key, std::make_shared<EffectInstance>(key, parameters, position, velocity, rotation));
}

std::shared_ptr<EffectInstance> EffectManager::playHostedEffect(std::uint64_t key, const EffectParameterMap& parameters,
                                                                std::int32_t hostId, const Vec3f& offsetPosition,
                                                                const glm::quat& offsetRotation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto remaining = m_mRemainingEffectInstances.find(key);
    if (remaining == m_mRemainingEffectInstances.end() || remaining->second == 0)
        return nullptr;
    return queueInstance(key,
                         std::make_shared<EffectInstance>(key, parameters, hostId, offsetPosition, offsetRotation));
}

// The layout has to match onEffectMessage(): key, count, key and value pairs, position, velocity,
// rotation as x, y, z, w. The velocity goes out as zeros, since this method is given none.
void EffectManager::writeEffectMessage(BitStream& stream, std::uint64_t key, const EffectParameterMap& parameters,
                                       const Vec3f& position, const glm::quat& rotation)
{
    stream.write(key);
    stream.write(static_cast<std::uint32_t>(parameters.size()));
    for (const auto& [parameter, value] : parameters) {
        stream.write(parameter);
        writeTaggedValue(value, stream);
    }
    const float where[3] = {position.x, position.y, position.z};
    const float still[3] = {0.0f, 0.0f, 0.0f};
    const float turn[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
    stream.writeCompound(where, 3);
    stream.writeCompound(still, 3);
    stream.writeCompound(turn, 4);
}

void EffectManager::sendEffect(const std::string& name, const Vec3f& position, const glm::quat& rotation)
{
    sendEffect(name, EffectNamedParameters{}, position, rotation);
}

void EffectManager::sendEffect(const std::string& name, const EffectNamedParameters& parameters, const Vec3f& position,
                               const glm::quat& rotation)
{
    if (g_vorlixMessageManager == nullptr)
        return;
    EffectParameterMap byKey;
    for (const auto& [parameter, value] : parameters)
        byKey[hashName64(parameter)] = value;
    BitStream stream;
    writeEffectMessage(stream, hashName64(name), byKey, position, rotation);
    // The effect is queued as a message and not played by this call.
    g_vorlixMessageManager->queueMessage(MessageManager::Receiver_EffectManager, stream);
}

void EffectManager::onEffectMessage(BitStream& stream)
{
    std::uint64_t key = 0;
    std::uint32_t count = 0;
    (void)stream.read(key);
    (void)stream.read(count);
    // The count cannot exceed what the payload can hold; a read that fails ends the list.
    const std::size_t possible = stream.getNumberOfUnreadBits() / kSmallestEffectParameterBits;
    // With 200 unread bits at most 200 / 72 = 2 entries fit, so a claimed 1000 becomes 2.
    if (count > possible)
        count = static_cast<std::uint32_t>(possible);
    EffectParameterMap parameters;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t parameter = 0;
        TaggedValue value;
        if (!stream.read(parameter))
            break;
        if (!readTaggedValue(value, stream)) {
            // An overlong text was read past: the entry is dropped, the rest of the message stays
            // aligned. A stream that ended has nothing more to give.
            if (stream.getNumberOfUnreadBits() == 0)
                break;
            continue;
        }
        parameters[parameter] = value;
    }
    float where[3] = {0.0f, 0.0f, 0.0f}, velocity[3] = {0.0f, 0.0f, 0.0f}, turn[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    (void)stream.readCompound(where, 3);
    (void)stream.readCompound(velocity, 3);
    // A failed read may leave part of the array written, so the identity rotation is put back.
    if (!stream.readCompound(turn, 4)) {
        turn[0] = turn[1] = turn[2] = 0.0f;
        turn[3] = 1.0f;
    }
    // The wire order is x, y, z, w, while glm takes w first. The play goes through the same budget
    // check as a local one.
    playEffectByHash(key, parameters, {where[0], where[1], where[2]}, {velocity[0], velocity[1], velocity[2]},
                     glm::quat(turn[3], turn[0], turn[1], turn[2]));
}

void EffectManager::synchronize()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // From here new plays go to the other side, and preRender() reads the side filled so far.
        m_uWriteQueueIndex = m_uWriteQueueIndex == 0 ? 1 : 0;
    }
    m_bParticlesEnabledRender = m_bParticlesEnabled;
    // The handles are copied and the mutex let go, because Effect::synchronize() takes the
    // handle's lock and, on destroying, this mutex again; calling it with the mutex held would
    // deadlock.
    std::vector<std::shared_ptr<Effect>> effects;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [id, effect] : m_effects)
            effects.push_back(effect);
    }
    for (const auto& effect : effects)
        effect->synchronize();
    // Instances come after the handles, so a kill caused by a lost host reaches them in this same
    // pass. The mutex is held because handles write the same fields under it.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& instance : m_vActiveInstances)
        instance->synchronize();
}

void EffectManager::preRender(float dt)
{
    EffectInstance::frameLights().clear();
    const std::uint32_t readIndex = 1 - m_uWriteQueueIndex;
    Queue<PendingInstance>& queue = m_queues[readIndex];
    std::vector<std::shared_ptr<EffectInstance>>& owners = m_pendingOwners[readIndex];
    std::size_t owner = 0;
    while (!queue.empty()) {
        const PendingInstance record = queue.pop();
        // Owners are walked in step with the queue, and ownership moves out of the list; a record
        // without its matching owner is skipped.
        std::shared_ptr<EffectInstance> instance = owner < owners.size() ? std::move(owners[owner]) : nullptr;
        ++owner;
        if (!instance || instance.get() != record.instance)
            continue;
        const EffectSetDefinition* definition = findEffectSet(record.key);
        if (definition == nullptr) {
            // The set went away after the play: its budget entry gets the instance back.
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto remaining = m_mRemainingEffectInstances.find(record.key);
            if (remaining != m_mRemainingEffectInstances.end())
                ++remaining->second;
            continue;
        }
        instance->initialize(*definition);
        m_vActiveInstances.push_back(std::move(instance));
    }
    owners.clear();

    for (std::size_t index = m_vActiveInstances.size(); index-- > 0;) {
        EffectInstance& instance = *m_vActiveInstances[index];
        instance.update(m_bParticlesEnabledRender, dt);
        if (!instance.isFinished())
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        std::uint32_t& remaining = m_mRemainingEffectInstances[instance.getNameHash()];
        ++remaining;
        // An unsigned count that is 0 after being raised has wrapped around.
        if (remaining == 0)
            assertFailed("m_mRemainingEffectInstances[m_vActiveInstances[index]->getNameHash()] > 0", "EffectManager",
                         __LINE__);
        // The reference named instance points at the object this may free, so it must not be used
        // afterwards. A handle that still shares the object sees a use count of 1 and drops it at
        // its next synchronize().
        m_vActiveInstances[index] = std::move(m_vActiveInstances.back());
        m_vActiveInstances.pop_back();
    }

    std::size_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_effects.begin(); it != m_effects.end();) {
            // Tests the flag copied in Effect::synchronize(), so the kill has been written into
            // the handle's instances before the table lets go of it. Other owners may still hold
            // the handle.
            if (it->second->isDestroyedRender()) {
                it = m_effects.erase(it);
                ++dropped;
            } else {
                ++it;
            }
        }
    }
    FreedMemory::objectsDropped(dropped);
}

// With particles off no part is kept alive, so running systems get no further calls from here.
void EffectManager::onParticleSystemUpdate(ParticleSystemHandle handle)
{
    if (!m_bParticlesEnabledRender)
        return;
    for (const auto& instance : m_vActiveInstances)
        if (instance->onParticleSystemUpdate(handle))
            return;
}

// Passed on even with particles off, since an instance cannot finish while a part still has a
// valid handle. The first instance that knows the handle ends the search.
void EffectManager::onParticleSystemRemoved(ParticleSystemHandle handle)
{
    for (const auto& instance : m_vActiveInstances)
        if (instance->onParticleSystemRemoved(handle))
            return;
}
