#pragma once
// The client's registry of what is drawn of the creations in each world: bodies (a custom
// transform slot and their block grid), parts (instances under their child shape id), joints
// (instances under joint id + kJointInstanceOffset) and the interactable parts whose poses and uv
// frames animate their host's instance. One BatchManager per world; only the visible world's
// batches are shown. The client world owns the one registry (g_vorlixCreationManager).
//
// A body's instances and grid chunks carry its slot, so a moving body rewrites one matrix; the
// whole slot table goes up once per frame in preRender.
//
// Block changes are queued and applied to the visible world only, removals before additions, so
// a block replaced within one tick ends up present: per game tick, and before each frame is drawn
// for the changes reported after that frame's ticks. Main thread only.
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/Framework/Vec3i.h"
#include <functional>

#include "VorlixCommon/renderer/CreationBatches.h"

class ChildShape;
class ControllerBase;
class Joint;
class RigidBody;
class TransformManager;

class CreationManager {
public:
    static constexpr std::uint16_t kNoWorld = 0xffff;
    static constexpr std::uint32_t kJointInstanceOffset = 0x40000000u;

    using BlockChange = std::pair<std::shared_ptr<ChildShape>, std::shared_ptr<RigidBody>>;

    struct WorldInstance {
        Map<std::uint32_t, std::shared_ptr<ControllerBase>> controllers{1};
        Map<std::uint32_t, std::shared_ptr<Joint>> joints{1};
        std::unique_ptr<CreationBatches> batchManager;
        std::list<BlockChange> pendingBlockAdditions;
        std::list<BlockChange> pendingBlockRemovals;
        // Where each block's cells went in its grid (position and signed size): a block whose
        // look changed since is cleared where it was drawn, not where it is now.
        std::unordered_map<std::int32_t, std::pair<Vec3i, Vec3i>> drawnBlocks;
    };

    // Makes the drawing of one world; an empty maker (a process that draws nothing) gives every
    // world a drawing that keeps nothing.
    using BatchMaker = std::function<std::unique_ptr<CreationBatches>()>;

    // The bodies' slots come from the transform manager (none: bodies get no slot and nothing of
    // theirs is drawn).
    CreationManager(BatchMaker makeBatches, TransformManager* transforms);
    ~CreationManager();
    CreationManager(const CreationManager&) = delete;
    CreationManager& operator=(const CreationManager&) = delete;

    void addWorld(std::uint16_t worldId);
    // kNoWorld hides the current world and shows none.
    void setVisibleWorld(std::uint16_t worldId);
    std::uint16_t getVisibleWorld() const { return static_cast<std::uint16_t>(m_iVisibleWorldId); }

    void addBody(std::uint16_t worldId, const std::shared_ptr<RigidBody>& body);
    void removeBody(std::uint16_t worldId, const std::shared_ptr<RigidBody>& body);
    void addChildShape(std::uint16_t worldId, const std::shared_ptr<ChildShape>& shape);
    void removeChildShape(std::uint16_t worldId, std::uint32_t childShapeId);
    void addJoint(std::uint16_t worldId, const std::shared_ptr<Joint>& joint);
    void removeJoint(std::uint16_t worldId, std::uint32_t jointId);
    void addController(std::uint16_t worldId, const std::shared_ptr<ControllerBase>& controller);
    void removeController(std::uint16_t worldId, std::uint32_t controllerId);
    // The world is the body's.
    void queueBlockAddition(const BlockChange& change);
    void queueBlockRemoval(const BlockChange& change);

    void onGameTick(std::uint32_t uTickCount);
    void preRender(float dt);

    // Null for a world that was never added.
    WorldInstance* findWorld(std::uint16_t worldId);
    std::uint32_t getWorldCount() const { return static_cast<std::uint32_t>(m_mapWorldInstances.count()); }

private:
    // Asserts on kNoWorld; null for a world without an instance.
    WorldInstance* lookUp(std::uint16_t worldId);
    // The world a body is drawn in: none for ghosts, unknown worlds or without a transform table.
    WorldInstance* drawnBodyWorld(std::uint16_t worldId, const std::shared_ptr<RigidBody>& body);
    void applyBlockChanges(WorldInstance& instance);
    void animate(WorldInstance& instance, float dt);

    BatchMaker m_makeBatches;
    TransformManager* m_pTransformManager;
    std::int32_t m_iVisibleWorldId = kNoWorld;
    Map<std::uint32_t, std::unique_ptr<WorldInstance>> m_mapWorldInstances{1};
};

extern CreationManager* g_vorlixCreationManager;
