/*
 * Builds the session's single world from a game mode and then drives the registered worlds through
 * their tick and synchronise phases. createWorld fills a WorldData, registers the new world under
 * id 0 and has it create or load its terrain. Each tick first takes at most one received
 * description into the pending map, which getWorldData consults only when no made world has the
 * id. The constructor publishes the manager and a physics lookup through globals, and deleteWorlds
 * has to be called to free the worlds.
 */
#include "VorlixCommon/World/WorldManager.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Terrain/HarvestableManager.h"
#include "VorlixCommon/Triggers/AreaTriggerManager.h"
#include "VorlixCommon/World/World.h"

WorldManager* g_vorlixWorldManager = nullptr;

namespace {

// Modes without a case, such as 3, give TerrainType_None, which createWorld reports as
// unsupported.
std::uint8_t terrainTypeForGameMode(std::int32_t gameMode)
{
    switch (gameMode) {
    case 0: return TerrainType_Alpha;
    case 1: return TerrainType_Flat;
    case 2: return TerrainType_Creative;
    case 4: return TerrainType_Custom;
    case 14: return TerrainType_Overworld;
    case 16: return TerrainType_Dev;
    default: return TerrainType_None;
    }
}

// The words begin with a space because createWorld appends them directly: a new game in mode 1
// logs "Creating new flat terrain...". Null means that no terrain script is set.
const char* terrainWord(std::uint8_t terrainType)
{
    switch (terrainType) {
    case TerrainType_Alpha: return " alpha";
    case TerrainType_Flat: return " flat";
    case TerrainType_Creative: return " creative";
    case TerrainType_Custom: return " created";
    case TerrainType_Dev: return " dev";
    case TerrainType_Overworld: return " overworld";
    default: return nullptr;
    }
}

}  // namespace

WorldManager::WorldManager(std::int32_t contactPoolSize) : m_contactPoolSize(contactPoolSize)
{
    if (g_vorlixWorldManager != nullptr) ::assertFailed("g_vorlixWorldManager == nullptr", ::logSourceName(__FILE__), __LINE__);
    g_vorlixWorldManager = this;
    // The lambda captures this, so the destructor has to reset it together with the global
    // pointer. It returns a shared_ptr, which keeps the physics alive for its holder; the raw
    // pointers from getWorldPhysics do not.
    g_worldPhysicsLookup = [this](std::uint16_t worldId) -> std::shared_ptr<PhysicsBase> {
        World* world = getWorld(worldId);
        return world ? world->getPhysicsBase() : nullptr;
    };
}

WorldManager::~WorldManager()
{
    // A newer manager may have taken the globals over; they stay with it.
    if (g_vorlixWorldManager == this) {
        g_vorlixWorldManager = nullptr;
        g_worldPhysicsLookup = nullptr;
    }
}

bool WorldManager::createWorld(bool newGame, std::int32_t gameMode, std::uint32_t seed, const std::string& scriptArgument)
{
    WorldData data;
    data.worldId = 0;
    data.seed = seed;
    data.scriptArgument = scriptArgument;
    data.terrainType = terrainTypeForGameMode(gameMode);
    const bool supported = data.terrainType != TerrainType_None;
    if (!supported) LOG_ERROR("Unimplemented game mode");

    std::string line = newGame ? "Creating new" : "Loading";
    if (const char* word = terrainWord(data.terrainType)) {
        setTerrainScript(data);
        line += word;
    } else {
        LOG_ERROR("Unimplemented terrain type");
    }
    line += " terrain...";
    logInfo(line);

    countAllocation();
    auto* world = new World(0, m_contactPoolSize);
    // Registered before the terrain is built, so lookups of id 0 already find the world while
    // createTerrain or loadTerrain runs.
    m_pSessionWorld = world;
    m_worlds[0] = world;

    if (newGame) {
        world->createTerrain(data);
        logHighlighted("Terrain created");
    } else {
        world->loadTerrain(data);
        logHighlighted("Terrain loaded");
    }
    return supported;
}

World* WorldManager::createWorldById(std::uint16_t worldId)
{
    LOG_ERROR("Trying to create world: ", worldId);
    return nullptr;
}

void WorldManager::onGameTick(std::uint32_t)
{
    // Runs before the worlds tick and pops one blob at most, so several waiting descriptions are
    // spread over several ticks.
    receiveWorldData();
    for (auto& [id, world] : m_worlds) world->onGameTick();
}

void WorldManager::receiveWorldData()
{
    if (!m_pWorldDataSource) return;
    BlobKey key;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    if (m_pWorldDataSource->popReceivedData(kWorldDataChannel, 0xFFFF, key, bytes, size) != WorldDataSource::Taken)
        return;
    // The first description for an id stays. A later one has already been popped from the source
    // and is dropped here.
    if (m_pendingWorldData.count(key.worldId)) return;

    WorldData data;
    data.worldId = key.worldId;
    BitStream stream(bytes, bytes ? size : 0);
    std::uint32_t skipped = 0;
    // Two 32-bit words must follow the description. Their values are discarded, but a blob that
    // ends before them is rejected as a whole.
    if (!data.read(stream) || !stream.read(skipped) || !stream.read(skipped)) {
        LOG_ERROR("Invalid world data for world ", key.worldId, ", dropped");
        return;
    }
    // The scripts a world runs follow from its terrain type here, never from received text.
    data.scriptFolder.clear();
    data.scriptFile.clear();
    setTerrainScript(data);
    m_pendingWorldData.emplace(key.worldId, std::move(data));
    // Each new description asks for a world once; no world can be made at run time, so the
    // request is reported and the description kept.
    createWorldById(key.worldId);
}

void WorldManager::synchronize(float dt)
{
    for (auto& [id, world] : m_worlds) world->synchronize(dt);
}

// Copies the description into out, which is left untouched when the result is false.
bool WorldManager::getWorldData(std::uint16_t worldId, WorldData& out) const
{
    if (World* world = getWorld(worldId)) {
        out = world->getWorldData();
        return true;
    }
    auto it = m_pendingWorldData.find(worldId);
    if (it == m_pendingWorldData.end()) return false;
    out = it->second;
    return true;
}

std::uint8_t WorldManager::getWorldTerrainType(std::uint16_t worldId) const
{
    WorldData data;
    return getWorldData(worldId, data) ? data.terrainType : std::uint8_t(TerrainType_None);
}

World* WorldManager::getWorld(std::uint16_t worldId) const
{
    auto it = m_worlds.find(worldId);
    return it == m_worlds.end() ? nullptr : it->second;
}

PhysicsBase* WorldManager::getWorldPhysics(std::uint16_t worldId) const
{
    World* world = getWorld(worldId);
    return world ? world->getPhysicsBase().get() : nullptr;
}

PhysicsBase* WorldManager::getCurrentWorldPhysics() const
{
    return m_pCurrentWorld ? m_pCurrentWorld->getPhysicsBase().get() : nullptr;
}

void WorldManager::deleteWorlds()
{
    // Cleared first, so getCurrentWorldPhysics gives null while the worlds are being torn down.
    m_pCurrentWorld = nullptr;
    for (auto& [id, world] : m_worlds) {
        if (g_vorlixHarvestableManager) g_vorlixHarvestableManager->removeWorld(id);
        // Trigger sensors leave the physics world before it goes.
        if (g_vorlixAreaTriggerManager) g_vorlixAreaTriggerManager->removeWorld(id);
        // Pairs with the new and countAllocation in createWorld. Both managers have let go of the
        // world's id by now.
        delete world;
        countDeallocation();
    }
    m_worlds.clear();
    // With the map empty and both pointers null, a second call does nothing. Pending descriptions
    // are kept.
    m_pSessionWorld = nullptr;
}
