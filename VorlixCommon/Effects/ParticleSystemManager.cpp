/*
 * Turns named requests into running particle systems and keeps their state in step with the
 * particle engine. Definitions come from a JSON list and are indexed by hashes of name and path. A
 * request waits in the locked queue until synchronize() moves it to the pending batch, and
 * preRender() then spawns it into a slot shared by two parallel arrays, one for control state and
 * one for the instance the engine works on. m_active lists the slots in use until their live count
 * runs out. Requests start in a frame only if synchronize() runs before preRender().
 */
#include "VorlixCommon/Effects/ParticleSystemManager.h"

#include <algorithm>
#include <limits>

#include <json/json.h>

#include "VorlixCommon/Constants/ParticleVocabulary.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/InstancedParticleEngine.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"

ParticleSystemManager* g_vorlixParticleSystemManager = nullptr;

namespace {

// Strips the folder and the last extension: "fx/smoke.json" gives "smoke". A dot before the last
// slash is ignored, so "fx/v1.2/smoke", with its dot at 5 and its name starting at 8, also gives
// "smoke".
std::string particleFileStem(const std::string& text)
{
    const std::size_t slash = text.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = text.find_last_of('.');
    if (dot == std::string::npos || dot < start)
        return text.substr(start);
    return text.substr(start, dot - start);
}

}  // namespace

ParticleSystemManager::ParticleSystemManager()
    : m_instances(new ParticleSystemInstance[kMaxSystems]), m_activeSystems(new ActiveParticleSystem[kMaxSystems])
{
    VORLIX_ASSERT(g_vorlixParticleSystemManager == nullptr);
    g_vorlixParticleSystemManager = this;
}

ParticleSystemManager::~ParticleSystemManager()
{
    unloadParticles();
    if (g_vorlixParticleSystemManager == this)
        g_vorlixParticleSystemManager = nullptr;
}

void ParticleSystemManager::initialize()
{
    // An engine handed over earlier through setEngine() is kept. One has to exist before
    // loadParticles(), which passes it into the read context of the definition files.
    if (!m_engine)
        m_engine = createParticleEngine();
    m_uAllocationCounter = 0;
    onParticleSystemUpdate = nullptr;
    onParticleSystemRemoved = nullptr;
    m_bEngineResourcesPrepared = false;
    loadParticles();
}

void ParticleSystemManager::attachRenderer()
{
    if (!m_engine)
        m_engine = createParticleEngine();
    if (auto* instanced = dynamic_cast<InstancedParticleEngine*>(m_engine.get()))
        instanced->attachRenderer();
}

void ParticleSystemManager::loadResources()
{
    // Prepares once per load: further calls skip the engine until loadParticles() lowers the flag
    // again.
    if (m_engine && !m_bEngineResourcesPrepared)
        m_engine->prepareResources();
    m_bEngineResourcesPrepared = true;
}

void ParticleSystemManager::setViewMatrix(const glm::mat4& view)
{
    if (m_engine)
        m_engine->setCamera(view);
}

void ParticleSystemManager::loadParticles()
{
    m_bEngineResourcesPrepared = false;
    if (m_engine)
        m_engine->clearRegisteredEmitters();
    loadParticleList(particleFolderPath, "");
}

// Registers each usable entry under two keys, the hash of prefix plus file stem and the hash of
// its path. A bad entry is skipped alone, while a missing, empty or unparsable list ends the load
// and leaves earlier definitions in place. On a repeated key the later definition wins the lookup.
void ParticleSystemManager::loadParticleList(const std::string& folder, const std::string& prefix)
{
    const std::string path = folder + "particles.json";
    if (!pathExists(path)) {
        LOG_ERROR("Failed to load particles file does not exist: '", path, "'");
        return;
    }
    const std::string text = readTextFile(path);
    if (text.empty()) {
        LOG_ERROR("Failed to read file: '", path, "'");
        return;
    }
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        LOG_ERROR("Failed to parse: '", path, "'");
        return;
    }
    const Json::Value& list = root["particleSystemList"];
    if (!list.isArray())
        return;
    const ParticleReadContext context{&m_emissionMeshCache, m_engine.get()};
    for (const Json::Value& entry : list) {
        if (!entry.isString()) {
            LOG_ERROR("A particle system entry is not a text in '", path, "'");
            continue;
        }
        const std::string name = entry.asString();
        auto definition = std::make_unique<ParticleSystemDefinition>();
        definition->name = particleFileStem(name);
        definition->folder = folder;
        definition->path = particleContentPath(folder, name, "particleSystemList");
        if (definition->path.empty())
            continue;
        loadDefinitionFile(*definition, context);
        // The pointer outlives the move below and any growth of the vector, because the definition
        // itself stays put on the heap.
        ParticleSystemDefinition* raw = definition.get();
        m_definitions.push_back(std::move(definition));
        const std::uint64_t nameKey = hashName64(prefix + raw->name);
        m_definitionsByKey[nameKey] = raw;
        m_keyTexts[nameKey] = raw->name;
        const std::uint64_t pathKey = hashName64(raw->path);
        m_definitionsByKey[pathKey] = raw;
        m_keyTexts[pathKey] = raw->path;
    }
}

void ParticleSystemManager::unloadParticles()
{
    // Running systems point at the definitions: they go first.
    if (m_engine)
        m_engine->clearAllEmitters();
    m_engine.reset();
    // The indices must return to the free list, since m_uNextFresh is not rewound and slots left
    // out would be lost to later loads. The removal hook is not called here.
    for (ParticleSystemHandle handle : m_active) {
        m_activeSystems[handle.index].state = ParticleSystemState_Removed;
        m_activeSystems[handle.index].owner = 0;
        m_freedIndices.push_back(handle.index);
    }
    m_active.clear();
    m_definitions.clear();
    m_definitionsByKey.clear();
    m_keyTexts.clear();
    m_emissionMeshCache.clear();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_owned.clear();
        m_ownerStops.clear();
    }
    m_pending.clear();
}

bool ParticleSystemManager::hasParticleSystem(const std::string& name) const
{
    return m_definitionsByKey.count(hashName64(name)) != 0;
}

void ParticleSystemManager::createParticleSystem(const std::string& name, const glm::vec3& position,
                                                 const glm::quat& rotation,
                                                 const std::map<std::uint64_t, TaggedValue>& params,
                                                 std::uint64_t owner)
{
    // Nothing is looked up yet, so an unknown name is reported only when the batch starts. The
    // owner's count rises at once, which lets ownedSystems() include requests still waiting.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back({name, position, rotation, params, owner});
    if (owner != 0)
        ++m_owned[owner];
}

std::uint32_t ParticleSystemManager::ownedSystems(std::uint64_t owner) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_owned.find(owner);
    return found == m_owned.end() ? 0 : found->second;
}

// Takes one off the owner's count and erases the entry at zero, so m_owned lists just owners with
// something outstanding. A counted request is paid back when it is dropped, fails to start or its
// system is removed.
void ParticleSystemManager::releaseOwned(std::uint64_t owner)
{
    const auto found = m_owned.find(owner);
    if (found == m_owned.end())
        return;
    if (--found->second == 0)
        m_owned.erase(found);
}

void ParticleSystemManager::dropRequestsOf(std::vector<ParticleSystemRequest>& requests, std::uint64_t owner)
{
    std::erase_if(requests, [this, owner](const ParticleSystemRequest& request) {
        if (request.owner != owner)
            return false;
        releaseOwned(owner);
        return true;
    });
}

void ParticleSystemManager::stopOwnedSystems(std::uint64_t owner)
{
    if (owner == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The queue can be cleaned right away under the lock. The main thread works through m_pending
    // and m_active without holding it, so stopping those is left to applyOwnerStops().
    dropRequestsOf(m_queue, owner);
    m_ownerStops.push_back(owner);
}

void ParticleSystemManager::applyOwnerStops()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::uint64_t owner : m_ownerStops) {
        // Pending requests vanish before they start, whereas running systems only change state:
        // their slot and the owner's count last until removeStoppedParticleSystems() finds no live
        // count.
        dropRequestsOf(m_pending, owner);
        for (const ParticleSystemHandle handle : m_active) {
            ActiveParticleSystem& system = m_activeSystems[handle.index];
            if (system.owner == owner && system.state == ParticleSystemState_Playing)
                system.state = ParticleSystemState_Stopping;
        }
    }
    m_ownerStops.clear();
}

void ParticleSystemManager::synchronize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A batch no pre-render started is dropped: its requests end with it.
    for (const ParticleSystemRequest& request : m_pending)
        if (request.owner != 0)
            releaseOwned(request.owner);
    m_pending = std::move(m_queue);
    // A moved-from vector has no guaranteed content, so the clear keeps a request from being
    // started twice.
    m_queue.clear();
}

void ParticleSystemManager::preRender(const Vec3f& wind, float dt)
{
    // Stops come first so that a stopped owner's pending requests never start. Removal precedes
    // creation so that slots freed now can serve this batch, and so that a new instance, whose
    // liveCount begins at 0, is not taken for a finished one before the engine has updated it.
    applyOwnerStops();
    removeStoppedParticleSystems();
    createQueuedParticleSystems();
    updateParticleSystems(dt);
    if (m_engine)
        m_engine->update(dt, glm::vec3(wind.x, wind.y, wind.z));
}

void ParticleSystemManager::createQueuedParticleSystems()
{
    for (const ParticleSystemRequest& request : m_pending) {
        const std::uint64_t key = hashName64(request.name);
        m_keyTexts[key] = request.name;
        const ParticleSystemHandle handle = spawnParticleSystem(key, request.position, request.rotation,
                                                                request.params, std::numeric_limits<float>::max());
        if (request.owner == 0)
            continue;
        if (handle.isValid()) {
            m_activeSystems[handle.index].owner = request.owner;
        } else {
            std::lock_guard<std::mutex> lock(m_mutex);
            releaseOwned(request.owner);
        }
    }
    m_pending.clear();
}

// Gives out the index that has been free longest, then untouched ones up to 4095, and 0xFFFF when
// the table is full.
std::uint16_t ParticleSystemManager::allocateIndex()
{
    if (!m_freedIndices.empty()) {
        const std::uint16_t index = m_freedIndices.front();
        m_freedIndices.erase(m_freedIndices.begin());
        return index;
    }
    if (m_uNextFresh < kMaxSystems)
        return m_uNextFresh++;
    return 0xFFFF;
}

ParticleSystemHandle ParticleSystemManager::spawnParticleSystem(std::uint64_t key, const glm::vec3& position,
                                                                const glm::quat& rotation,
                                                                const std::map<std::uint64_t, TaggedValue>& params,
                                                                float duration)
{
    const std::uint16_t index = allocateIndex();
    // The allocation number tells successive users of a slot apart: a handle {7, 12} stops
    // matching once slot 7 is given out as {7, 300}. It advances even when no slot was found, and
    // wraps after 65535.
    const std::uint16_t allocation = m_uAllocationCounter++;
    if (index == 0xFFFF) {
        LOG_ERROR("Failed to create particle system. Reason: Out of handles : '", m_keyTexts[key], "'");
        return {};
    }
    ActiveParticleSystem& system = m_activeSystems[index];
    system.handle = {index, allocation};
    system.state = ParticleSystemState_Playing;
    system.elapsed = 0.0f;
    system.duration = duration;
    system.position = position;
    system.rotation = rotation;
    system.updateCount = 0;
    system.owner = 0;
    if (!instantiateParticleSystem(key, index, params)) {
        LOG_ERROR("Failed to create particle system. Reason: Particle system not found.");
        system.state = ParticleSystemState_Idle;
        // The index never reached m_active, so the removal pass would not return it to the free
        // list.
        m_freedIndices.push_back(index);
        return {};
    }
    return system.handle;
}

bool ParticleSystemManager::instantiateParticleSystem(std::uint64_t key, std::uint16_t index,
                                                      const std::map<std::uint64_t, TaggedValue>& params)
{
    const auto found = m_definitionsByKey.find(key);
    if (found == m_definitionsByKey.end()) {
        LOG_ERROR("Failed to create particle system : '", m_keyTexts[key], "'");
        return false;
    }
    const ActiveParticleSystem& control = m_activeSystems[index];
    ParticleSystemInstance& instance = m_instances[index];
    instance = ParticleSystemInstance();
    instance.emitState = 1;
    instance.liveCount = 0;
    instance.nameHash = key;
    instance.position = control.position;
    instance.rotation = control.rotation;
    instance.params = params;
    const ParticleSystemDesc& desc = found->second->system;
    if ((desc.paramsMask & 2u) != 0) {
        const auto colour = params.find(hashName64("Color"));
        if (colour != params.end()) {
            // A shape colour word: red in the lowest byte.
            const std::uint32_t word = colour->second.u32(0);
            // For the word 0x00FF8000 red is 0, green is 128 / 255, about 0.5, and blue is 1. The
            // top byte is ignored and the fourth component set to 0.
            instance.tint = glm::vec4(float(word & 0xFFu) / 255.0f, float((word >> 8) & 0xFFu) / 255.0f,
                                      float((word >> 16) & 0xFFu) / 255.0f, 0.0f);
        }
    }
    if (m_engine)
        m_engine->startParticleSystem(instance, desc);
    m_active.push_back(control.handle);
    return true;
}

void ParticleSystemManager::setParticleSystemTransform(ParticleSystemHandle handle, bool restart,
                                                       const glm::vec3& position, const glm::quat& rotation)
{
    if (handle.index >= kMaxSystems)
        return;
    ActiveParticleSystem& system = m_activeSystems[handle.index];
    // A mismatch means the slot has since gone to another system, which must not be moved through
    // an old handle.
    if (system.handle.allocation != handle.allocation) {
        assertFailed("activeEffect.handle.allocation == handle.allocation", "ParticleSystemManager", __LINE__);
        return;
    }
    // A stopping system plays again with its clock at zero. updateCount runs on, so the jump to
    // the new place still produces a delta at the next update.
    if (restart) {
        system.state = ParticleSystemState_Playing;
        system.elapsed = 0.0f;
    }
    system.position = position;
    system.rotation = rotation;
}

void ParticleSystemManager::updateParticleSystems(float dt)
{
    // By index: a hook may start systems, which appends to the list.
    const std::size_t count = m_active.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Copied because a hook that appends to m_active may move its storage. The two references
        // below point into fixed arrays and stay valid.
        ParticleSystemHandle handle = m_active[i];
        ActiveParticleSystem& control = m_activeSystems[handle.index];
        ParticleSystemInstance& instance = m_instances[handle.index];
        if (control.state == ParticleSystemState_Stopping || control.state == ParticleSystemState_Playing) {
            if (onParticleSystemUpdate != nullptr)
                onParticleSystemUpdate(&handle);
            // Tested before this frame's dt is added: with a duration of 1 and a dt of 0.5 the
            // updates see 0, 0.5, 1 and 1.5, and the fourth one begins the stop.
            if (control.elapsed > control.duration)
                control.state = ParticleSystemState_Stopping;
            // The first update has no earlier frame to measure against, so it forms no delta.
            // Afterwards the instance still holds last frame's transform here, which is why the
            // deltas come before the copy below.
            if (control.updateCount++ != 0) {
                instance.deltaRotation = control.rotation * glm::inverse(instance.rotation);
                instance.deltaPosition = control.position - instance.position;
            }
            instance.position = control.position;
            instance.rotation = control.rotation;
        }
        if (control.state <= ParticleSystemState_Removed)
            instance.emitState = control.state;
        else
            assertFailed("0 && \"Invalid particle system is active!\"", "ParticleSystemManager", __LINE__);
        control.elapsed += dt;
    }
}

void ParticleSystemManager::removeStoppedParticleSystems()
{
    std::size_t kept = 0;
    // Compacts the list in place and keeps its order: of A, B and C with B finished, C moves to
    // position 1 and the size becomes 2.
    for (std::size_t i = 0; i < m_active.size(); ++i) {
        ParticleSystemHandle handle = m_active[i];
        if (m_instances[handle.index].liveCount <= 0) {
            // The hook runs without m_mutex held, so it can queue new requests, and before the
            // index is freed, so a system it spawns cannot land in this slot.
            if (onParticleSystemRemoved != nullptr)
                onParticleSystemRemoved(&handle);
            ActiveParticleSystem& system = m_activeSystems[handle.index];
            system.state = ParticleSystemState_Removed;
            if (system.owner != 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                releaseOwned(system.owner);
                system.owner = 0;
            }
            m_freedIndices.push_back(handle.index);
            continue;
        }
        m_active[kept++] = handle;
    }
    m_active.resize(kept);
}
