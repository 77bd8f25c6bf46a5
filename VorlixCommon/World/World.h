#pragma once
// One simulated world of a play session: its physics, its terrain and, for most terrain types,
// five invisible border boxes (inner faces at +-704, ceiling at 896). Its physics runs as a task
// beside the session's simulation step and calls back into the world around every step and every
// fixed tick; the world hands these moments to four replaceable callbacks.
//
// The ground is the terrain physics: 64 x 64-unit cells built from the world's generators, one
// per processor. Fixed-size worlds build their 22 x 22 centre cells once at initialisation; the
// others follow the world's characters (update gathers them, the physics step adds and removes
// cell bodies, synchronize frees the removed cells). The per-world services (harvestables, the
// renderer's creations, projectiles, area triggers) hear of the world as it is set up.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Framework/Barrier.h"
#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Terrain/TerrainGenerator.h"
#include "VorlixCommon/World/WorldData.h"

class btBoxShape;
class InvalidPhysicsProxy;

namespace terrain {
class SimplePhysicsTerrain;
class StaticAssetPhysics;
}  // namespace terrain

// Each may be empty; an empty one is skipped. They run on the physics task's thread.
struct WorldCallbacks {
    std::function<void(float dt)> update;                           // start of every physics step
    std::function<void(std::uint32_t tick)> preTick;                // before every fixed tick
    std::function<void(std::uint32_t tick)> postTick;               // after every fixed tick
    std::function<void(float dt, std::uint32_t ticks)> postUpdate;  // end of every physics step
};

// The session's simulation step and every world's physics task meet here between the two ticks
// of a two-tick frame. The session arms both with (number of worlds + 1) every frame with ticks.
extern Barrier g_tickDoneBarrier;
extern Barrier g_tickResumeBarrier;

class World : public PhysicsWorldOwner {
public:
    static constexpr float kBorderInnerDistance = 704.0f;

    // contactPoolSize: the physics' contact pools (tests use small ones).
    explicit World(std::uint16_t worldId, std::int32_t contactPoolSize = PhysicsBase::kContactPoolSize);
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    virtual void beginPhysicsStep(float dt);
    virtual void onPreTick(std::uint32_t tick);
    // With tick 0 of a two-tick frame, waits at both phase barriers after the callback.
    virtual void onPostTick(std::uint32_t tick);
    virtual void endPhysicsStep(float dt, std::uint32_t ticks);
    // The characters' positions reach the terrain's cells (simulation side).
    virtual void update(float dt);
    // The world manager's per-tick step, main thread: finished cells join the world.
    void onGameTick();
    virtual void synchronize(float dt);

    void prePhysicsUpdate(float dt) override { beginPhysicsStep(dt); }
    void postPhysicsUpdate(float dt, std::uint32_t ticks) override { endPhysicsStep(dt, ticks); }

    // A new game generates its terrain; a loaded one loads it, except alpha terrain, which is
    // always generated again from the seed.
    void createTerrain(const WorldData& data);
    void loadTerrain(const WorldData& data);
    void init(const WorldData& data, bool createTerrain);
    // Undoes what init registered; the world can be initialised again.
    void cleanUp();

    void setCallbacks(WorldCallbacks callbacks) { m_callbacks = std::move(callbacks); }
    const WorldCallbacks& getCallbacks() const { return m_callbacks; }
    void clearCallbacks() { m_callbacks = WorldCallbacks{}; }

    std::shared_ptr<PhysicsBase> getPhysicsBase() const { return m_pPhysics; }
    std::uint16_t getWorldId() const { return m_uWorldId; }
    const WorldData& getWorldData() const { return m_worldData; }
    const terrain::CellBounds& getCellBounds() const { return m_cellBounds; }
    const btVector3& getWorldVector() const { return m_worldVector; }
    const std::vector<std::shared_ptr<terrain::ITerrainGenerator>>& getTerrainGenerators() const { return m_generators; }
    std::size_t getBorderCount() const { return m_borderProxies.size(); }
    bool hasGround() const;
    terrain::SimplePhysicsTerrain* getTerrainPhysics() const { return m_pTerrainPhysics.get(); }
    // The positions the terrain's cells follow: on the server every character of this world, on
    // a client only the local user's character while it is in this world.
    std::vector<Vec3f> gatherObserverPositions() const;

private:
    void createTerrainGenerators(bool create, std::uint32_t count,
                                 std::vector<std::shared_ptr<terrain::ITerrainGenerator>>& out) const;
    void createWorldBorders(float innerDistance);
    void removeWorldBorders();
    void createTerrainPhysics(const TerrainFeatures& features);

    std::uint16_t m_uWorldId;
    WorldData m_worldData;
    WorldCallbacks m_callbacks;
    std::shared_ptr<PhysicsBase> m_pPhysics;
    btVector3 m_worldVector{0, 0, 0};
    std::vector<std::shared_ptr<InvalidPhysicsProxy>> m_borderProxies;
    std::vector<std::unique_ptr<btBoxShape>> m_borderShapes;
    std::vector<std::shared_ptr<terrain::ITerrainGenerator>> m_generators;
    std::shared_ptr<terrain::StaticAssetPhysics> m_pAssetPhysics;
    std::shared_ptr<terrain::SimplePhysicsTerrain> m_pTerrainPhysics;
    terrain::CellBounds m_cellBounds;
};
