#pragma once
// The projectiles flying in one world: firing, adding received records, the flight step with its
// sphere sweeps, and the frame's instance data for drawing.
//
// The flight step runs on the simulation chore while drawing runs on the main thread, and scripts
// fire from either; every access to the instance vector holds m_mutex, so none of them ever sees
// another half done.
#include <cstdint>
#include <mutex>
#include <vector>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Projectiles/ProjectileInstance.h"
#include "VorlixCommon/Projectiles/ProjectileNetRecord.h"

class PhysicsBase;
class ProjectileManager;

class ProjectileWorldState {
public:
    static constexpr std::size_t kMaxInstances = 16384;
    static constexpr std::size_t kReservedInstances = 128;
    // Ten seconds of flight.
    static constexpr std::uint32_t kLifeTicks = 400;

    ProjectileWorldState(ProjectileManager& manager, std::uint16_t worldId, PhysicsBase* physics);
    ProjectileWorldState(const ProjectileWorldState&) = delete;
    ProjectileWorldState& operator=(const ProjectileWorldState&) = delete;

    // Builds the record, publishes it (server) or sends it to the server (client), and adds the
    // projectile here with the local visual start.
    void fire(std::uint32_t id, std::uint16_t definitionIndex, std::uint8_t ownerKind, std::uint32_t ownerId,
              const btVector3& position, const btVector3& velocity, const btVector3& remoteVisualStart,
              const btVector3& localVisualStart, std::int32_t tickOffset);
    // Dropped when the world already holds kMaxInstances.
    void addInstance(const ProjectileNetRecord& record);

    // One tick of the frame (index 0 for the first): flies every projectile up to the tick, then
    // processes the tick's hits in order.
    void step(std::uint32_t tickIndex);

    // Adds the frame's instances of this world to the definitions' batches; instanceId counts on
    // over all batches of the frame.
    void prepareDrawing(float dt, std::uint32_t& instanceId);
    btVector3 visualPosition(const ProjectileInstance& instance, const btVector3& start, float t) const;

    std::uint16_t getWorldId() const { return m_worldId; }
    PhysicsBase* getPhysics() const { return m_physics; }
    std::size_t getInstanceCount() const;
    std::vector<ProjectileInstance> copyInstances() const;
    void clear();

private:
    // Flies one instance from lastTick up to targetTick; true when it hit (a copy then went to
    // m_hits when the hit was classified).
    bool simulate(ProjectileInstance& instance, std::uint32_t targetTick);
    // Turns a shape-fired projectile's position, visual start and velocity from the firing shape's
    // frame into world values (at the spawn tick).
    void placeInShapeFrame(ProjectileInstance& instance) const;
    void classifyHit(ProjectileInstance& instance, const class ProjectileConvexResultCallback& callback) const;

    ProjectileManager& m_manager;
    mutable std::mutex m_mutex;
    std::vector<ProjectileInstance> m_instances;
    std::vector<ProjectileInstance> m_hits;
    PhysicsBase* m_physics = nullptr;
    std::uint16_t m_worldId = 0xffff;
};
