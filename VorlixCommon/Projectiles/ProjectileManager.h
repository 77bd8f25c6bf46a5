#pragma once
// The projectiles of a play session: the table of projectile kinds read from the projectile
// database, one ProjectileWorldState per loaded world, the exchange of fire records on blob
// channel 3, what a hit does, and the per-frame instance batches of the kinds.
//
// Projectiles are no world objects: each is a light record on a fixed ballistic path, and every
// process simulates every projectile itself from its fire record.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Projectiles/ProjectileDefinition.h"
#include "VorlixCommon/Projectiles/ProjectileInstance.h"
#include "VorlixCommon/Projectiles/ProjectileInstanceBatch.h"
#include "VorlixCommon/Projectiles/ProjectileServices.h"
#include "VorlixCommon/Projectiles/ProjectileWorldState.h"

class PhysicsBase;

class ProjectileManager {
public:
    // A client record is relayed when its tick lies at most this many ticks from the server's.
    static constexpr std::uint32_t kRelayTickWindow = 120;
    // Checks on what a client fires: where it may start (units from the sender's character), how
    // fast it may fly (units per second), and how many records one client may have relayed per
    // second of ticks.
    static constexpr float kRelayReach = 32.0f;
    static constexpr float kRelayMaxSpeed = 1000.0f;
    static constexpr std::uint32_t kRelayRateWindowTicks = 40;
    static constexpr std::uint32_t kRelayMaxPerWindow = 200;

    explicit ProjectileManager(std::shared_ptr<ProjectileServices> services = nullptr,
                               std::shared_ptr<ProjectileChannel> channel = nullptr);
    // Clears g_vorlixProjectileManager while it names this manager.
    ~ProjectileManager();
    ProjectileManager(const ProjectileManager&) = delete;
    ProjectileManager& operator=(const ProjectileManager&) = delete;

    // ---- Definitions (filled at start-up, read-only afterwards) ---------------------------------
    // One database file; missing, empty or unparsable files add nothing, without a message.
    void loadDefinitions(const std::string& path);
    void loadDefinitionText(const std::string& text);
    void loadDefinitionFile(const std::string& path) { loadDefinitions(path); }
    // radius in world units, friction already in [0, 1].
    void addDefinition(const std::string& name, float radius, const std::string& effect, float audioMass, float spin,
                       const std::string& effectMaterial, const std::string& meshPath, float mass, float friction);
    // Unknown names and indices log a warning and answer the first definition, or the built-in
    // fallback while there is none.
    const ProjectileDefinition& getDefinition(const std::string& name) const;
    const ProjectileDefinition& getDefinitionByIndex(std::uint32_t index) const;
    std::optional<std::uint16_t> findDefinitionIndex(const std::string& name) const;
    std::size_t getDefinitionCount() const { return m_definitions.size(); }
    const std::vector<std::unique_ptr<ProjectileInstanceBatch>>& getBatches() const { return m_batches; }

    // ---- Worlds ---------------------------------------------------------------------------------
    // An existing state is kept unchanged.
    void addWorld(std::uint16_t worldId, PhysicsBase* physics);
    ProjectileWorldState* getWorld(std::uint16_t worldId) const;
    // The world the local player is in; none when the id is not loaded here.
    void setCurrentWorld(std::optional<std::uint16_t> worldId);
    ProjectileWorldState* getCurrentWorld() const { return m_currentWorld; }

    // ---- Firing and flight ----------------------------------------------------------------------
    // Owner kind 0 (a shape): positions and velocity in the shape's frame. The server fires into
    // the shape's own world; otherwise the projectile goes into the current world.
    void fire(const std::string& name, std::uint8_t ownerKind, std::uint32_t ownerId, const btVector3& position,
              const btVector3& velocity, const btVector3& remoteVisualStart, const btVector3& localVisualStart,
              std::int32_t tickOffset);
    // Main thread, frames with pending ticks: takes in the published records.
    void onGameTick(std::uint32_t ticks = 0);
    // Simulation step, once per tick of the frame.
    void update(std::uint32_t tickIndex);
    void advanceTick(std::uint32_t tickIndex) { update(tickIndex); }
    // What a hit does: particles, sounds, effects, pushes, the part's controller, and on the
    // server the destruction requests.
    void processHit(const ProjectileInstance& instance);

    // ---- Drawing --------------------------------------------------------------------------------
    void preRender(float dt);
    // The processor every kind is drawn through, before the first frame; without one the frame
    // renderer's scene processor is used.
    void setRenderProcessor(rend::RenderableProcessor* processor)
    {
        for (auto& batch : m_batches) batch->setProcessor(processor);
    }
    void cleanUp();
    void clear() { cleanUp(); }

    // ---- Ticks ----------------------------------------------------------------------------------
    // Client: the server's tick now, from the newest round-trip sample. Without one the local
    // tick is used, so a shot fired before the first sample still flies.
    std::uint32_t estimateServerTick() const;
    std::uint32_t serverTickToLocal(std::uint32_t serverTick) const;

    ProjectileServices& services() const { return *m_services; }
    ProjectileChannel* channel() const { return m_channel.get(); }
    std::uint32_t peekNextProjectileId() const { return m_nextProjectileId; }

private:
    friend class ProjectileWorldState;
    // Server: client records, checked, given ids and published to everyone.
    void relayClientRecords();
    bool acceptClientRecord(const ProjectileBlob& blob, ProjectileNetRecord& record);

    std::map<std::uint16_t, std::unique_ptr<ProjectileWorldState>> m_worlds;
    ProjectileWorldState* m_currentWorld = nullptr;
    std::vector<ProjectileDefinition> m_definitions;
    std::unordered_map<std::uint64_t, std::uint16_t> m_definitionIndex;
    std::vector<std::unique_ptr<ProjectileInstanceBatch>> m_batches;
    std::uint32_t m_nextProjectileId = 1;
    ProjectileDefinition m_fallbackDefinition;
    std::shared_ptr<ProjectileServices> m_services;
    std::shared_ptr<ProjectileChannel> m_channel;
    struct RelayBudget {
        std::uint32_t windowStart = 0;
        std::uint32_t count = 0;
    };
    std::unordered_map<std::uint64_t, RelayBudget> m_relayBudgets;
};

extern ProjectileManager* g_vorlixProjectileManager;
