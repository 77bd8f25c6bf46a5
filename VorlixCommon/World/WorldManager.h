#pragma once
// The session's registry of worlds. It makes the session's one world (id 0) from the game mode,
// keeps every world by id, hands the per-tick and synchronise phases on to them and tells the
// object model which physics belongs to a world id. World descriptions that arrive as data blobs
// are kept as pending descriptions; run-time creation of further worlds is not provided.
//
// The worlds are made with plain new and owned by raw pointer; deleteWorlds releases them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/World/WorldData.h"

class World;

// The key of a received data blob.
struct BlobKey {
    std::uint32_t id = 0;
    std::uint16_t worldId = 0;
    std::uint8_t channel = 0;
};

// Received data blobs as the world manager takes them (the save-game subsystem's blob queue).
class WorldDataSource {
public:
    enum Result : std::int32_t {
        Taken = 0,
        NothingWaiting = 1,
        DecompressionFailed = 2,
    };
    virtual ~WorldDataSource() = default;
    // worldFilter 0xffff: any world. The data stays in the source's buffer.
    virtual std::int32_t popReceivedData(std::uint8_t channel, std::uint16_t worldFilter, BlobKey& key,
                                         const std::uint8_t*& data, std::size_t& size) = 0;
};

class WorldManager {
public:
    static constexpr std::uint8_t kWorldDataChannel = 2;

    // contactPoolSize: the physics of every world it makes (tests use small pools).
    explicit WorldManager(std::int32_t contactPoolSize = PhysicsBase::kContactPoolSize);
    // Clears g_vorlixWorldManager only while it still names this manager; the worlds are not
    // touched.
    ~WorldManager();
    WorldManager(const WorldManager&) = delete;
    WorldManager& operator=(const WorldManager&) = delete;

    // Makes the session world (id 0) from the game mode, the 32-bit seed and the session's
    // second text (the terrain script's argument). An unsupported game mode logs "Unimplemented
    // game mode" and still makes a world without terrain; the result is false then.
    bool createWorld(bool newGame, std::int32_t gameMode, std::uint32_t seed, const std::string& scriptArgument);
    // Run-time creation of a further world: logs the request as an error and makes nothing.
    World* createWorldById(std::uint16_t worldId);

    void onGameTick(std::uint32_t ticks);
    void synchronize(float dt);

    // The made world's description first, else a pending one.
    bool getWorldData(std::uint16_t worldId, WorldData& out) const;
    // TerrainType_None when neither a world nor a pending description has the id.
    std::uint8_t getWorldTerrainType(std::uint16_t worldId) const;
    // Null for an id no world has.
    PhysicsBase* getWorldPhysics(std::uint16_t worldId) const;
    PhysicsBase* getCurrentWorldPhysics() const;

    World* getWorld(std::uint16_t worldId) const;
    World* getSessionWorld() const { return m_pSessionWorld; }
    World* getCurrentWorld() const { return m_pCurrentWorld; }
    // Set by the client world when it shows a world (null when it lets go).
    void setCurrentWorld(World* world) { m_pCurrentWorld = world; }
    const std::unordered_map<std::uint16_t, World*>& getWorlds() const { return m_worlds; }
    const std::unordered_map<std::uint16_t, WorldData>& getPendingWorldData() const { return m_pendingWorldData; }

    // Session clean-up, after every world was cleaned up: deletes every world.
    void deleteWorlds();

    void setWorldDataSource(WorldDataSource* source) { m_pWorldDataSource = source; }

private:
    void receiveWorldData();

    World* m_pSessionWorld = nullptr;
    std::unordered_map<std::uint16_t, WorldData> m_pendingWorldData;
    std::unordered_map<std::uint16_t, World*> m_worlds;
    World* m_pCurrentWorld = nullptr;
    WorldDataSource* m_pWorldDataSource = nullptr;
    std::int32_t m_contactPoolSize;
};

extern WorldManager* g_vorlixWorldManager;
