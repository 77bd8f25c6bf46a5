#pragma once
// The physics of one world: a fixed-step dynamics world stepped once per 40 Hz tick, two
// query-only collision worlds (objects as of the last tick, and as the frame shows them), the
// tables of registered proxies, and queues of impulses, torques and gravity changes through
// which the game asks for forces without touching the simulation directly.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/Framework/Queue.h"
#include "VorlixCommon/Framework/Task.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/CharacterControllerBase.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"

class MyCollisionDispatcher;
class MyConstraintSolverPool;
class MyDiscreteDynamicsWorld;
class PartnerPairCache;

// One queued force. With isWorldSpace, vector and point are in world orientation (point is the
// offset from the rigid body's centre of mass); otherwise both are in localFrame, a frame given
// relative to the body frame.
struct ForceRequest {
    std::int32_t bodyId = 0;
    btVector3 vector{0, 0, 0};
    bool isWorldSpace = true;
    btVector3 point{0, 0, 0};
    btTransform localFrame = btTransform::getIdentity();
};

// The world a PhysicsBase belongs to, as the frame task sees it.
class PhysicsWorldOwner {
public:
    virtual ~PhysicsWorldOwner() = default;
    virtual void prePhysicsUpdate(float dt) = 0;
    virtual void postPhysicsUpdate(float dt, std::uint32_t ticks) = 0;
};

// What the physics asks of the object manager.
class PhysicsObjectDirectory {
public:
    virtual ~PhysicsObjectDirectory() = default;
    // Every body joined to the body through joints, itself included; false for an unknown body.
    virtual bool getCreationBodyIds(std::int32_t bodyId, std::vector<std::int32_t>& bodyIds) const = 0;
    // Body A of a joint; false when the joint or its body is gone.
    virtual bool getJointBodyA(std::int32_t jointId, std::int32_t& bodyId) const = 0;
};

// Set by the object manager for the session; null outside one.
extern PhysicsObjectDirectory* g_physicsObjectDirectory;

class PhysicsBase;
// The physics of a world by id, through the world manager. Null when no such world exists.
std::shared_ptr<PhysicsBase> getWorldPhysics(std::uint16_t worldId);
// Installed by the world manager.
extern std::function<std::shared_ptr<PhysicsBase>(std::uint16_t worldId)> g_worldPhysicsLookup;

class alignas(16) PhysicsBase : public Task {
public:
    // The contact pool holds up to this many persistent manifolds (past them, contacts are made
    // on the heap). Its memory is made a chunk at a time as contacts need it: made up front, the
    // pool was most of an empty world's memory. Collision algorithms always come from the heap,
    // so their pool is one chunk that stays unused.
    static constexpr std::int32_t kContactPoolSize = 262144;
    static constexpr std::int32_t kContactPoolChunk = 4096;
    explicit PhysicsBase(std::int32_t contactPoolSize = kContactPoolSize, std::int32_t contactPoolChunk = kContactPoolChunk);
    ~PhysicsBase() override;
    PhysicsBase(const PhysicsBase&) = delete;
    PhysicsBase& operator=(const PhysicsBase&) = delete;

    // Frame task: pre-physics update, the frame's ticks, post-physics update.
    void execute(float dt) override;
    virtual void onReserved(int) {}

    void initWorld();
    void destroyWorld();
    void createTunnelingGhost();

    void setPreTickCallback(std::function<void(std::uint32_t subTick)> callback) { m_preTickCallback = std::move(callback); }
    void setPostTickCallback(std::function<void(std::uint32_t subTick)> callback) { m_postTickCallback = std::move(callback); }

    // Steps once per tick of the frame, rescues tunnelled objects, then applies the queues.
    std::uint32_t stepTicks();
    void updateInterpolation();

    // Requests from any thread; applied after the next step (or at the end of a tickless frame).
    void pushImpulse(const ForceRequest& request);
    void pushTorque(const ForceRequest& request);
    void pushGravity(float magnitude);
    // The negated z of the world's gravity.
    float getGravity() const;

    void addProxy(const std::shared_ptr<PhysicsProxy>& proxy);
    void removeProxy(const std::shared_ptr<PhysicsProxy>& proxy);
    void addBodyPhysics(const std::shared_ptr<BodyPhysicsProxy>& proxy);
    void removeBodyPhysics(const std::shared_ptr<BodyPhysicsProxy>& proxy);
    std::shared_ptr<BodyPhysicsProxy> getBodyPhysics(std::uint32_t bodyId) const;
    void addJointPhysics(const std::shared_ptr<JointPhysicsProxy>& proxy);
    void removeJointPhysics(const std::shared_ptr<JointPhysicsProxy>& proxy);
    std::shared_ptr<JointPhysicsProxy> getJointPhysics(std::int32_t jointId) const;
    void addStaticProxy(const std::shared_ptr<PhysicsProxy>& proxy);
    void removeStaticProxy(const std::shared_ptr<PhysicsProxy>& proxy);
    void removeStaticObjects(btRigidBody* rb, btCollisionObject* tickObject, btCollisionObject* interpolatedObject);
    bool hasStaticPenetration(const std::shared_ptr<PhysicsProxy>& proxy);
    void addCharacterController(const std::shared_ptr<CharacterControllerBase>& controller);
    void removeCharacterController(const std::shared_ptr<CharacterControllerBase>& controller);
    void wakeBodiesOverlapping(btCollisionObject* object);

    // Queries (segment end = from + delta unless the name says otherwise).
    bool rayTestClosest(EPhysicsCastWorld castWorld, const btVector3& from, const btVector3& delta, PhysicsHit& hit);
    bool convexSweepClosest(const btConvexShape* shape, const btVector3& from, const btVector3& delta, PhysicsHit& hit);
    bool convexSweepClosestIgnoring(const btConvexShape* shape, const btVector3& from, const btVector3& delta, PhysicsHit& hit,
                                    CollisionObjectSet ignoreSet);
    bool rayTestShapeIndex(const btVector3& from, const btVector3& delta, RaycastResult& result);
    bool rayTestShapeIndexIgnoring(const btVector3& from, const btVector3& delta, RaycastResult& result, CollisionObjectSet ignoreSet);
    bool raycast(EPhysicsCastWorld castWorld, const btVector3& from, const btVector3& to, RaycastResult& result,
                 btCollisionWorld::ClosestRayResultCallback& callback);
    float cameraSweep(const btVector3& from, const btVector3& delta);
    bool contactPairTest(btCollisionObject* objectA, btCollisionObject* objectB, VirtualContact& contact);
    std::int32_t countPenetrations(btCollisionObject* object, bool includeTerrain, CollisionObjectSet ignoreSet);
    std::int32_t listPenetratingBodies(btCollisionObject* object, PenetrationList& list);
    std::int32_t listPenetratingStaticBodies(btCollisionObject* object, PenetrationList& list);
    std::int32_t listPenetratingBodiesInTickWorld(btCollisionObject* object, PenetrationList& list);

    MyDiscreteDynamicsWorld* getDynamicsWorld() const { return m_pDynamicsWorld; }
    btCollisionWorld* getTickRaycastWorld() const { return m_pTickRaycastWorld; }
    btCollisionWorld* getInterpolatedRaycastWorld() const { return m_pInterpolatedRaycastWorld; }
    MyConstraintSolverPool* getSolverPool() const { return m_pSolver; }
    btPairCachingGhostObject* getTunnelingGhost() const { return m_pTunnelingGhost; }
    std::size_t getBodyCount() const { return m_bodyPhysicsMap.size(); }
    // The dynamic bodies whose pose and sleep the server's pull must read again after a step:
    // all but those that slept at their last pull and sleep still (nothing places a sleeping
    // body without ending that, see BodyPhysicsProxy::sleepsAsUpdated). Static and lift bodies
    // are not listed.
    void collectBodiesToPull(std::vector<std::int32_t>& bodyIds);
    PhysicsWorldOwner* m_pWorld = nullptr;

private:
    friend struct PhysicsBaseTickHooks;
    friend class BodyPhysicsProxy;
    // A dynamic body of this physics was written (BodyPhysicsProxy::noteWritten): both passes
    // look at it again.
    void listUnsettled(BodyPhysicsProxy& proxy);
    void applyForce(const ForceRequest& request, bool torque);
    // The tunnelling rescue: every object the ghost below the ground penetrates is brought back
    // up, a creation as a whole onto whatever lies below its bounds, a character onto the ground.
    void rescueTunneledObjects();
    void liftTunneledCreation(const btCollisionObject* object, std::set<std::int32_t>& handled);
    void dropTunneledCharacter(const btCollisionObject* object);
    btCollisionWorld* queryWorld(EPhysicsCastWorld castWorld) const;
    // Characters move in the dynamics world; their query capsules in the tick world follow them
    // to where the tick left them, so that rays and sweeps meet characters where they stand.
    void placeCharacterQueryObjects();
    void fillHit(const btCollisionObject* object, float fraction, const btVector3& point, const btVector3& normal, PhysicsHit& hit) const;
    // Takes a proxy's objects out of the worlds (body replaced under the same id, or removed).
    void removeProxyObjects(PhysicsProxy& proxy, bool wake);

    // Knows each proxy's pairs, so that a body leaves the world at the cost of its own pairs.
    PartnerPairCache* m_pPairCache = nullptr;
    btDbvtBroadphase* m_pBroadphase = nullptr;
    btDefaultCollisionConfiguration* m_pCollisionConfiguration = nullptr;
    MyCollisionDispatcher* m_pDispatcher = nullptr;
    MyConstraintSolverPool* m_pSolver = nullptr;
    MyDiscreteDynamicsWorld* m_pDynamicsWorld = nullptr;
    btPairCachingGhostObject* m_pTunnelingGhost = nullptr;
    btGhostPairCallback* m_pGhostPairCallback = nullptr;
    // Body id -> proxy. Kept in a flat array with an index map: iteration follows the value
    // array, and a removal moves the last entry into the hole.
    std::vector<std::shared_ptr<BodyPhysicsProxy>> m_bodyProxies;
    std::unordered_map<std::uint32_t, std::size_t> m_bodyPhysicsMap;
    // The dynamic bodies the interpolation pass and the pull look at: those not left settled by
    // their last pass (asleep, with nothing placed since) and those placed since. A settled body
    // is found again when it is placed (listUnsettled) or wakes (a look at the moving bodies that
    // are not resting in the world), so a world of sleeping bodies costs nothing here.
    // The lists do not keep a proxy alive: one taken out or gone leaves them at their next pass.
    using ProxyList = std::vector<std::weak_ptr<BodyPhysicsProxy>>;
    ProxyList m_unshownProxies;
    ProxyList m_unpulledProxies;
    // The proxies that are not dynamic (static and lift bodies), for the interpolation pass.
    ProxyList m_fixedProxies;
    // Finds the awake moving bodies' dynamic proxies of this physics (awake: not asleep for the
    // pull, active for the interpolation) and lists those not listed yet.
    void listAwakeProxies(ProxyList& list, PhysicsBase* BodyPhysicsProxy::*listed, bool pull);
    // The list's proxies still added here, for which `settled` is false; the others leave it.
    template <typename Settled>
    std::vector<std::shared_ptr<BodyPhysicsProxy>>& pruneList(ProxyList& list, PhysicsBase* BodyPhysicsProxy::*listed, Settled settled);
    std::vector<std::shared_ptr<BodyPhysicsProxy>> m_passProxies;
    std::vector<btRigidBody*> m_unrestingBodies;
    void forgetProxy(BodyPhysicsProxy& proxy);
    std::unordered_map<std::int32_t, std::shared_ptr<JointPhysicsProxy>> m_jointPhysicsMap;
    std::unordered_map<std::int32_t, std::shared_ptr<CharacterControllerBase>> m_characterControllerMap;
    std::unordered_multimap<btCollisionObject*, std::shared_ptr<PhysicsProxy>> m_staticProxyMap;
    // The query worlds answer rays and box tests from their broadphase trees and keep no pairs:
    // nothing there would drop a pair whose boxes parted, and each removal would walk them all.
    btNullPairCache* m_pTickRaycastPairs = nullptr;
    btNullPairCache* m_pInterpolatedRaycastPairs = nullptr;
    btDefaultCollisionConfiguration* m_pTickRaycastConfiguration = nullptr;
    btDbvtBroadphase* m_pTickRaycastBroadphase = nullptr;
    btCollisionDispatcher* m_pTickRaycastDispatcher = nullptr;
    btCollisionWorld* m_pTickRaycastWorld = nullptr;
    btDefaultCollisionConfiguration* m_pInterpolatedRaycastConfiguration = nullptr;
    btDbvtBroadphase* m_pInterpolatedRaycastBroadphase = nullptr;
    btCollisionDispatcher* m_pInterpolatedRaycastDispatcher = nullptr;
    btCollisionWorld* m_pInterpolatedRaycastWorld = nullptr;
    std::int32_t m_contactPoolSize;
    std::int32_t m_contactPoolChunk;
    std::uint32_t m_currentSubTick = 0;
    std::function<void(std::uint32_t)> m_preTickCallback;
    std::function<void(std::uint32_t)> m_postTickCallback;
    // Scripts push from the session's simulation chore while this world's frame task drains, so
    // pushes and the drain are mutually exclusive.
    std::mutex m_queueMutex;
    Queue<ForceRequest, int> m_impulseQueue;
    Queue<ForceRequest, int> m_torqueQueue;
    Queue<float, int> m_gravityQueue;
};
