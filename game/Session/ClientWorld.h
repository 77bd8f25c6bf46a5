#pragma once
// The client's view of the session's world: the client physics facade, the creation renderer and
// the build preview, and the four callbacks the attached world's physics task calls around its
// step and ticks. Every game process has one, the host's included (g_vorlixClientWorld).
//
// The visible world of the object manager and of the creation renderer follows the attached
// world: its id while attached, -1 (0xffff for the renderer) otherwise. Main thread, except the
// callbacks, which run on the attached world's physics task.
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/World/World.h"

class CreationManager;
class Physics;
class Visualization;

namespace terrain {
class Terrain3;
}

class ClientWorld {
public:
    ClientWorld();
    virtual ~ClientWorld();
    ClientWorld(const ClientWorld&) = delete;
    ClientWorld& operator=(const ClientWorld&) = delete;

    // Makes the physics facade, binds the callbacks, makes the creation renderer and the preview.
    void initialize();
    // Attaches the world (null detaches); the position is where loading starts.
    void setWorld(World* world, const Vec3f& position);
    void onGameTick(std::uint32_t uTickCount);
    void update(float dt);
    void preRender(float dt);
    // (1, 0, 0) without an attached world.
    Vec3f getWorldVector() const;
    // Detaches the world, then rebuilds its terrain and attaches it again.
    void recreateTerrain(const Vec3f& position);
    // End of the session, after setWorld(null): releases the renderer, the facade and the preview.
    void cleanUp();

    World* getWorld() const { return m_pWorld; }
    CreationManager* getCreationManager() const { return m_creationManager.get(); }
    Visualization* getVisualization() const { return m_visualization.get(); }
    Physics* getPhysics() const { return m_physics.get(); }
    // The ground the player sees; null without an attached world, for a world whose terrain type
    // draws no ground, and in a process that draws nothing.
    terrain::Terrain3* getTerrain() const { return m_terrain.get(); }
    const WorldCallbacks& getWorldCallbacks() const { return m_worldCallbacks; }

    // The callbacks' members.
    void onWorldUpdate(float dt);
    void onWorldPreTick(std::uint32_t tickIndex);
    void onWorldPostTick(std::uint32_t tickIndex);
    void onWorldPostUpdate(float dt, std::uint32_t tickCount);

private:
    void detach();
    void setVisibleWorld(std::int32_t worldId);
    void createTerrain(const Vec3f& position);
    // Waits for a running load and takes the patches out of the frame.
    void releaseTerrain();

    std::shared_ptr<Visualization> m_visualization;
    std::unique_ptr<CreationManager> m_creationManager;
    std::shared_ptr<Physics> m_physics;
    std::shared_ptr<terrain::Terrain3> m_terrain;
    WorldCallbacks m_worldCallbacks;
    World* m_pWorld = nullptr;
};

extern ClientWorld* g_vorlixClientWorld;
