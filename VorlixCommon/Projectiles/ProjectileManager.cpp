/*
 * Holds the projectile kinds, their batches and one state per world, and converts between local
 * and server ticks. Definitions are read from JSON and appended; a kind's place in that list is
 * the index that instances and network records carry, while a hash of the name leads to the index.
 * Lookups by name or index fall back to the first kind, or to a built-in one when there is none.
 * Kinds must be loaded in the same order in every process, or the indices disagree.
 */
#include "VorlixCommon/Projectiles/ProjectileManager.h"

#include <algorithm>

#include <json/json.h>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Network/TickLag.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"

ProjectileManager* g_vorlixProjectileManager = nullptr;

// Services are never null afterwards, since a default object stands in for them. The channel may
// be null, and its users test for that.
ProjectileManager::ProjectileManager(std::shared_ptr<ProjectileServices> services,
                                     std::shared_ptr<ProjectileChannel> channel)
    : m_services(services ? std::move(services) : std::make_shared<ProjectileServices>()),
      m_channel(std::move(channel))
{
    // What lookups answer while the database gave nothing: the database's own defaults, no mesh.
    m_fallbackDefinition.name = "Default";
    g_vorlixProjectileManager = this;
}

ProjectileManager::~ProjectileManager()
{
    cleanUp();
    // A newer manager may have taken over the global pointer; it is then left alone.
    if (g_vorlixProjectileManager == this) g_vorlixProjectileManager = nullptr;
}

void ProjectileManager::loadDefinitions(const std::string& path)
{
    loadDefinitionText(readTextFile(path));
}

// Text that is empty, does not parse or lacks a "projectiles" object adds nothing and keeps the
// kinds already there. A value of the wrong type falls back to its default, as a missing one does.
void ProjectileManager::loadDefinitionText(const std::string& text)
{
    if (text.empty()) return;
    Json::Value root;
    std::string errors;
    if (!parseJsonText(text, root, errors) || !root.isObject()) return;
    const Json::Value& projectiles = root["projectiles"];
    if (!projectiles.isObject()) return;

    const auto number = [](const Json::Value& entry, const char* key, float fallback) {
        const Json::Value& value = entry[key];
        return value.isNumeric() ? value.asFloat() : fallback;
    };
    const auto text_ = [](const Json::Value& entry, const char* key, const char* fallback) {
        const Json::Value& value = entry[key];
        return value.isString() ? value.asString() : std::string(fallback);
    };
    // Member names come sorted byte-wise, so every process numbers the kinds alike whatever the
    // file order. A kind is added even when its mesh is missing or fails to load: the index
    // travels on the wire, so it must not depend on what a process could load.
    for (const std::string& name : projectiles.getMemberNames()) {
        const Json::Value& entry = projectiles[name];
        if (!entry.isObject()) continue;
        const float friction = std::clamp(number(entry, "friction", 0.5f), 0.0f, 1.0f);
        // The file gives the radius in quarter units: the default 0.5 becomes 0.125 world units.
        addDefinition(name, number(entry, "radius", 0.5f) * 0.25f, text_(entry, "effect", ""),
                      number(entry, "audiomass", 250.0f), number(entry, "spin", 0.0f),
                      text_(entry, "effectmaterial", "Default"), text_(entry, "mesh", ""),
                      number(entry, "mass", 1.0f), friction);
    }
}

void ProjectileManager::addDefinition(const std::string& name, float radius, const std::string& effect, float audioMass,
                                      float spin, const std::string& effectMaterial, const std::string& meshPath,
                                      float mass, float friction)
{
    ProjectileDefinition definition;
    definition.name = name;
    definition.effect = effect;
    definition.effectMaterial = effectMaterial;
    definition.mass = mass;
    definition.friction = friction;
    definition.radius = radius;
    definition.audioMass = audioMass;
    definition.spin = spin;
    // Every kind gets a batch of its own, even when two kinds share a mesh.
    m_batches.push_back(std::make_unique<ProjectileInstanceBatch>(meshPath));
    // The raw pointer survives growth of m_batches, because the vector moves the unique_ptrs and
    // not the batches they own.
    definition.batch = m_batches.back().get();

    const std::uint64_t hash = hashName64(name);
    if (m_definitionIndex.count(hash)) LOG_WARNING("Projectile '", name, "' overwritten!");
    // An overwritten kind keeps its place, so indices already handed out stay valid.
    m_definitionIndex[hash] = static_cast<std::uint16_t>(m_definitions.size());
    // Appending may reallocate, so references returned by the getters do not hold across a new
    // definition. After a repeated name both entries exist: the name leads to the new one, the old
    // index still to the old one.
    m_definitions.push_back(std::move(definition));
}

const ProjectileDefinition& ProjectileManager::getDefinition(const std::string& name) const
{
    if (auto index = findDefinitionIndex(name)) return m_definitions[*index];
    if (m_definitions.empty()) {
        LOG_WARNING("Projectile '", name, "' not found and no projectiles are defined! Using the built-in '",
                    m_fallbackDefinition.name, "'.");
        return m_fallbackDefinition;
    }
    LOG_WARNING("Projectile '", name, "' not found! Here have a '", m_definitions.front().name, "'.");
    return m_definitions.front();
}

const ProjectileDefinition& ProjectileManager::getDefinitionByIndex(std::uint32_t index) const
{
    if (index < m_definitions.size()) return m_definitions[index];
    if (m_definitions.empty()) {
        LOG_WARNING("Projectile index out of range and no projectiles are defined! Using the built-in '",
                    m_fallbackDefinition.name, "'.");
        return m_fallbackDefinition;
    }
    LOG_WARNING("Projectile index out of range! Here have a '", m_definitions.front().name, "'.");
    return m_definitions.front();
}

// Gives nothing for an unknown name, without a warning or substitute, so fire can refuse the shot
// instead of launching another kind.
std::optional<std::uint16_t> ProjectileManager::findDefinitionIndex(const std::string& name) const
{
    auto it = m_definitionIndex.find(hashName64(name));
    if (it == m_definitionIndex.end()) return std::nullopt;
    return it->second;
}

void ProjectileManager::addWorld(std::uint16_t worldId, PhysicsBase* physics)
{
    // A world that is already there keeps its state and its physics; the new pointer is ignored.
    if (m_worlds.count(worldId)) return;
    m_worlds.emplace(worldId, std::make_unique<ProjectileWorldState>(*this, worldId, physics));
}

ProjectileWorldState* ProjectileManager::getWorld(std::uint16_t worldId) const
{
    auto it = m_worlds.find(worldId);
    return it == m_worlds.end() ? nullptr : it->second.get();
}

// The world must have been added before: an unknown id gives null just as no id does, and then
// nothing is drawn.
void ProjectileManager::setCurrentWorld(std::optional<std::uint16_t> worldId)
{
    m_currentWorld = worldId ? getWorld(*worldId) : nullptr;
}

// Carries the newest lag sample forward to the current tick. With tick 1000 and a sample of server
// tick 5000, lag 6 and echoed client tick 990, half the lag rounded up is 3, and the result is
// 1000 + 5000 - 3 - 990 = 5007. Without a sample the local tick is returned as it is.
std::uint32_t ProjectileManager::estimateServerTick() const
{
    const std::uint32_t tick = g_physicsTickState.tickNumber;
    if (!g_vorlixTickLag || g_vorlixTickLag->getSampleCount() == 0) return tick;
    const TickLag::Sample s = g_vorlixTickLag->getNewestSample();
    return tick + s.serverTick - ((s.lag + 1) >> 1) - s.echoedClientTick;
}

// Reverses estimateServerTick for the same sample: 5007 - 3 - 5000 + 6 + 990 = 1000. With an odd
// lag the rounding makes the way back end one tick lower.
std::uint32_t ProjectileManager::serverTickToLocal(std::uint32_t serverTick) const
{
    if (!g_vorlixTickLag || g_vorlixTickLag->getSampleCount() == 0) return serverTick;
    const TickLag::Sample s = g_vorlixTickLag->getNewestSample();
    return serverTick - ((s.lag + 1) >> 1) - s.serverTick + s.lag + s.echoedClientTick;
}

// The destructor runs this too, so it may come twice; the second time there are no worlds left and
// no drawings to release.
void ProjectileManager::cleanUp()
{
    for (auto& [id, world] : m_worlds) world->clear();
    for (auto& batch : m_batches) {
        batch->clear();
        // The GPU side goes now, while the renderer that made it still runs.
        batch->releaseDrawing();
    }
    // Definitions keep pointing at their batches: the session frees the manager right after.
    m_worlds.clear();
    // It pointed into m_worlds, whose states have just been freed.
    m_currentWorld = nullptr;
}
