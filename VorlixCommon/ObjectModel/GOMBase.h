#pragma once
// The registry of every simulated object of a play session, of all worlds at once: it owns them
// through shared pointers, finds them by id, runs their per-tick and per-frame phases, keeps
// bodies and child shapes consistent with each other and separates bodies that fell apart.
//
// One registry per process (g_vorlixGOMBase). The process is the server exactly when the network
// object manager exists (SharedCore::isServer); only the server creates objects, clients file the
// replicated copies through the add operations.
//
// The maps are not split by world: each holds the objects of every world keyed by id alone, and
// ids are unique per kind only (a body and a child shape may share a number).
//
// Joints are registered with their constraints kept in step by the tick (GOMBaseJoints.cpp), and
// joint groups are recomputed at the start of every tick. Lifts and harvestables are
// filed in maps of their own.
#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/Bodies/Aabb.h"
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"

class BodyPhysicsProxy;
class Character;
class ChildShape;
class ControllerBase;
class DynamicBody;
class GhostBody;
class Harvestable;
class Joint;
class JointPhysicsProxy;
class Lift;
class NetObj;
class PistonJoint;
class RotationalJoint;
class SpringJoint;
class RigidBody;
class Shape;
class StaticBody;

// Per joint group, rebuilt every tick: the group's bounds and the ids of its live bodies in the
// order the tick met them.
struct JointGroupRecord {
    Aabb m_bounds;  // starts null (Aabb::Empty)
    std::vector<std::int32_t> m_bodyIds;
};

// A null operand changes nothing; a null target becomes the operand; unbounded wins; otherwise
// the componentwise hull, finite.
void mergeAabb(Aabb& target, const Aabb& operand);

// Joint group ids of the process: never reused, never 0.
extern std::int32_t g_nextJointGroupId;

class GOMBase {
public:
    static constexpr std::int32_t kInitialMapCapacity = 32;

    GOMBase();
    // Clears g_vorlixGOMBase only while it still names this registry. Neither destroys nor
    // detaches objects: the session calls cleanUp first.
    virtual ~GOMBase();
    GOMBase(const GOMBase&) = delete;
    GOMBase& operator=(const GOMBase&) = delete;

    // Empties the registry at the end of a session; sets the cleaning flag for good.
    virtual void cleanUp();
    virtual void queueBodyUpdate(std::int32_t bodyId);

    // ---- Phases ---------------------------------------------------------------------------------
    // Main thread, once per frame in which fixed ticks ran: the controllers' game tick (and joint
    // group check on the server), removals of objects marked for destruction, physics proxies
    // brought in line with their bodies, replication reports. The session runs the controllers'
    // evaluate and physics tick inside its simulation step (ControllerCycle).
    virtual void onGameTick(std::uint32_t uTickCount);
    virtual void synchronizedUpdate(float dt);
    // Physics task thread, once per fixed tick; walks the maps without changing them.
    virtual void applyTick(std::int32_t tickIndex);
    virtual void updateJoints(std::uint32_t tickIndex);
    // The session's task, between the two ticks of a two-tick frame while the worlds wait at the
    // tick barriers: the controllers commit and the joints take over what the first tick wrote.
    void handOverBetweenTicks();
    // Physics task, once per frame of the world: every character's walk velocity from its input.
    virtual void updateMovement(float dt);
    // Main thread, after the frame's tasks were joined: controllers commit, joints take over the
    // last tick and synchronise, bodies take their simulated state, controllers post-synchronise.
    virtual void synchronize(float dt, std::uint32_t tickCount);
    void unloadWorld(std::uint16_t worldId);

    // Keeps the body's proxy in its world's physics at the body's revision; a rebuild carries the
    // old proxy's transforms and velocities over.
    void updateBodyPhysics(const std::shared_ptr<RigidBody>& body);

    // ---- Adding and removing (true on success) --------------------------------------------------
    // An id already present is refused: the map keeps the object it had.
    virtual bool addBody(const std::shared_ptr<RigidBody>& body);
    virtual bool removeBody(const std::shared_ptr<RigidBody>& body);
    virtual bool addChildShape(const std::shared_ptr<ChildShape>& childShape);
    // Joints still attached are detached first, so that none is left pointing at a child shape
    // the registry no longer holds.
    virtual bool removeChildShape(const std::shared_ptr<ChildShape>& childShape);
    virtual bool addController(const std::shared_ptr<ControllerBase>& controller);
    virtual bool removeController(const std::shared_ptr<ControllerBase>& controller);
    virtual bool addJoint(const std::shared_ptr<Joint>& joint);
    virtual bool removeJoint(const std::shared_ptr<Joint>& joint);
    // Adding puts the character's controller into its world's physics; removing releases the
    // seat first, then takes the controller out.
    virtual bool addCharacter(const std::shared_ptr<Character>& character);
    virtual bool removeCharacter(const std::shared_ptr<Character>& character);

    // ---- Joint physics (the tick's two joint passes) --------------------------------------------
    // Drops the joint's constraint when the joint moved past it, is being destroyed or asks for
    // a rebuild.
    virtual void removeJointPhysics(const std::shared_ptr<Joint>& joint);
    // Builds the constraint of a complete joint that has none.
    virtual void addJointPhysics(const std::shared_ptr<Joint>& joint);

    // ---- Joint groups ---------------------------------------------------------------------------
    // Every body whose proxy is missing or stale, and on the server every body of its previous
    // group, is regrouped with what is joined to it now under a fresh id. On the server a static
    // body whose lift id is 0 becomes dynamic here.
    void updateJointGroups(bool isServer);
    // The bodies of the group as the last tick met them; empty for an unknown group.
    const std::vector<std::int32_t>& getJointGroupBodyIds(std::int32_t groupId) const;

    // ---- Lookups (empty when nothing is found) --------------------------------------------------
    // Empty for id <= 0 and for a body that wants destruction.
    std::shared_ptr<RigidBody> getBody(std::int32_t id) const;
    // Empty for a child shape that wants destruction.
    std::shared_ptr<ChildShape> getChildShape(std::int32_t id) const;
    std::shared_ptr<ControllerBase> getController(std::int32_t id) const;
    std::shared_ptr<BodyPhysicsProxy> getBodyProxy(std::int32_t bodyId) const;
    // Empty for a joint that wants destruction.
    std::shared_ptr<Joint> getJoint(std::int32_t id) const;
    std::shared_ptr<JointPhysicsProxy> getJointProxy(std::uint16_t worldId, std::int32_t jointId) const;
    // Also a character that wants destruction.
    std::shared_ptr<Character> getCharacter(std::int32_t id) const;

    // ---- Creation (server only; a client asserts and gets an empty pointer) ---------------------
    std::shared_ptr<StaticBody> createStaticBody(const btTransform& transform, std::uint16_t worldId);
    std::shared_ptr<DynamicBody> createDynamicBody(const btTransform& transform, std::uint16_t worldId);
    std::shared_ptr<GhostBody> createGhostBody(const btTransform& transform, std::uint16_t worldId);
    std::shared_ptr<ChildShape> createChildShape(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis,
                                                 const std::shared_ptr<Shape>& shape);
    std::shared_ptr<RotationalJoint> createRotationalJoint(const Uuid& uuid, std::uint32_t color);
    std::shared_ptr<SpringJoint> createSpringJoint(const Uuid& uuid, std::uint32_t color);
    std::shared_ptr<PistonJoint> createPistonJoint(const Uuid& uuid, std::uint32_t color);
    std::shared_ptr<Character> createCharacter(std::uint16_t worldId, std::uint64_t owner, const std::string& data,
                                               const btVector3& position);
    // Character creation without the server test and without taking an id.
    std::shared_ptr<Character> makeCharacter(std::int32_t id, std::uint16_t worldId, std::uint64_t owner,
                                             const std::string& data, const btVector3& position);
    // A character to create at the start of the next tick's character walk, with an id already
    // taken.
    struct PendingCharacter {
        std::int32_t id = 0;
        std::uint16_t worldId = 0;
        std::uint64_t owner = 0;
        std::string characterData;
        btVector3 position{0, 0, 0};
    };
    void queuePendingCharacter(PendingCharacter record) { m_pendingCharacters.push_back(std::move(record)); }
    std::size_t getPendingCharacterCount() const { return m_pendingCharacters.size(); }
    // The part's controller hosted by the joint, filed; empty when the part has none.
    std::shared_ptr<ControllerBase> createControllerForJoint(const Uuid& uuid, const std::shared_ptr<Joint>& joint);

    // ---- Child shapes in bodies -----------------------------------------------------------------
    // updateStore: on the server the body's grid store takes (or gives up) the cells as well.
    // On the server an attached block first merges with equal neighbouring blocks; the absorbed
    // blocks are marked for destruction.
    void attachShapeToBody(const std::shared_ptr<ChildShape>& childShape, const std::shared_ptr<RigidBody>& body,
                           bool updateStore);
    void detachShapeFromBody(const std::shared_ptr<ChildShape>& childShape, const std::shared_ptr<RigidBody>& body,
                             bool updateStore);
    // Server: takes the child shape out of the body, destroys its part and joints and marks it
    // for destruction. False when either is missing or the child shape already wants destruction.
    bool destroyChildShape(std::int32_t childShapeId, std::shared_ptr<RigidBody> body);

    // ---- Separation after removals (server) -----------------------------------------------------
    // Moves every disconnected piece into a new body of the same kind and turns unsupported static
    // pieces dynamic. Returns the number of pieces split off.
    std::int32_t separateBody(const std::shared_ptr<RigidBody>& body);
    std::shared_ptr<RigidBody> splitOffBody(const std::shared_ptr<RigidBody>& body);
    // The dynamic body that replaced a static body touching no static object, or empty.
    std::shared_ptr<RigidBody> releaseUnsupportedBody(const std::shared_ptr<RigidBody>& body);

    // ---- Cutting (server) -----------------------------------------------------------------------
    // Cuts the cells [regionMin, regionMax) out of every block of the body; counts[uuid] grows by
    // the number of cells of that block kind removed. True when some block overlapped the region.
    bool removeBlockRegion(const Vec3i& regionMin, const Vec3i& regionMax, std::map<Uuid, std::int32_t>& counts,
                           const std::shared_ptr<RigidBody>& body);

    // ---- Lifts ----------------------------------------------------------------------------------
    // Server: a lift on the cell position (in cells, components truncated toward zero) at the
    // level clamped to 0..20. Empty on a client and for a position outside the world borders or
    // not finite.
    std::shared_ptr<Lift> createLift(std::uint64_t ownerId, const btVector3& position, std::int32_t level);
    virtual bool addLift(const std::shared_ptr<Lift>& lift);
    // Takes the lift's physics out of its world and drops it.
    virtual bool removeLift(const std::shared_ptr<Lift>& lift);
    std::shared_ptr<Lift> getLift(std::int32_t id) const;
    std::shared_ptr<Lift> getLiftByOwner(std::uint64_t ownerId) const;
    // Server, end of a session: every lift lets its bodies go and is destroyed.
    void releaseLifts();
    const Map<std::int32_t, std::shared_ptr<Lift>>& getLiftMap() const { return m_worldLiftMap; }

    // ---- Harvestables ---------------------------------------------------------------------------
    // Server: a new harvestable of the kind in the world, filed and marked for replication. The
    // terrain cells call this once for each resource placement of a cell they visit for the first
    // time. Empty on a client and for a position or rotation that is not finite.
    std::shared_ptr<Harvestable> createHarvestable(std::uint16_t worldId, const Uuid& uuid, const Vec3f& position,
                                                   const std::array<float, 4>& rotation);
    // Files the harvestable and hands it to the harvestable manager (collision).
    virtual bool addHarvestable(const std::shared_ptr<Harvestable>& harvestable);
    virtual bool removeHarvestable(const std::shared_ptr<Harvestable>& harvestable);
    std::shared_ptr<Harvestable> getHarvestable(std::int32_t id) const;
    const Map<std::int32_t, std::shared_ptr<Harvestable>>& getHarvestableMap() const { return m_worldHarvestableMap; }

    bool isCleaningUp() const { return m_bCleaningUp; }
    const Map<std::int32_t, std::shared_ptr<RigidBody>>& getBodyMap() const { return m_worldBodyMap; }
    const Map<std::int32_t, std::shared_ptr<ChildShape>>& getChildShapeMap() const { return m_worldChildShapeMap; }
    const Map<std::int32_t, std::shared_ptr<ControllerBase>>& getControllerMap() const { return m_worldControllerMap; }
    const Map<std::int32_t, std::shared_ptr<Joint>>& getJointMap() const { return m_worldJointMap; }
    const Map<std::int32_t, std::shared_ptr<Character>>& getCharacterMap() const { return m_worldCharacterMap; }
    const Map<std::int32_t, JointGroupRecord>& getJointGroupMap() const { return m_jointGroupMap; }

protected:
    // Server, every tick, once per registered object: replication compares its revision per
    // client. The network object manager is told here once replication exists; the game's
    // subclass forwards it.
    virtual void reportObject(const std::shared_ptr<NetObj>& object);

    Map<std::int32_t, std::shared_ptr<RigidBody>> m_worldBodyMap{kInitialMapCapacity};
    Map<std::int32_t, std::shared_ptr<ChildShape>> m_worldChildShapeMap{kInitialMapCapacity};
    Map<std::int32_t, std::shared_ptr<ControllerBase>> m_worldControllerMap{kInitialMapCapacity};
    Map<std::int32_t, JointGroupRecord> m_jointGroupMap{kInitialMapCapacity};
    Map<std::int32_t, std::shared_ptr<Joint>> m_worldJointMap{kInitialMapCapacity};
    Map<std::int32_t, std::shared_ptr<Character>> m_worldCharacterMap{kInitialMapCapacity};
    Map<std::int32_t, std::shared_ptr<Lift>> m_worldLiftMap{kInitialMapCapacity};
    Map<std::int32_t, std::shared_ptr<Harvestable>> m_worldHarvestableMap{kInitialMapCapacity};
    std::deque<PendingCharacter> m_pendingCharacters;
    bool m_bCleaningUp = false;

private:
    template <typename Kind>
    std::shared_ptr<Kind> createJoint(const Uuid& uuid, std::uint32_t color, const char* clientAssert);
    // Tick steps over every joint.
    void jointRemovalPass();
    void jointCreationPass();
    void cleanUpJoints();
    void characterTickPass();
    void cleanUpCharacters();

    // Server, after a tick: every body the tick (or anything since the last pull) may have
    // moved or woken takes its pose and sleep from its physics; the rest slept through and are
    // not looked at.
    void pullBodiesFromPhysics();

    class Links;
    std::unique_ptr<Links> m_pLinks;
    // The worlds bodies were added in, for the pull; kept short, never shrunk.
    std::vector<std::uint16_t> m_bodyWorldIds;
    std::vector<std::int32_t> m_bodiesToPull;
};

extern GOMBase* g_vorlixGOMBase;
