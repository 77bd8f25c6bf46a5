/*
 * Holds the live bodies, child shapes, controllers, joints, lifts, harvestables and characters by
 * id and carries them through creation, lookup, splitting, cutting, ticking and teardown. New
 * bodies and child shapes are made on the server alone and entered in their map at once. Removal
 * takes two steps: destroy() marks an object, lookups then stop returning it, and onGameTick later
 * sweeps it out of its map. Bodies, shapes and physics reach back into the registry through the
 * nested Links object, which the constructor installs in global pointers. Around each physics
 * step, applyTick feeds the objects in and synchronize brings the results out.
 */
#include "VorlixCommon/ObjectModel/GOMBase.h"

#include <algorithm>
#include <cstdlib>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/ControllerCycle.h"
#include "VorlixCommon/Network/TickLag.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/GhostBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Joints/JointScriptLinks.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Terrain/Harvestable.h"

// The registry in use: set by the constructor, and cleared by the destructor only while it still
// points at the object being destroyed.
GOMBase* g_vorlixGOMBase = nullptr;

// Reports the given text (the registry's own assertion wording) when the condition fails.
#define GOM_ASSERT_TEXT(condition, text) \
    do { if (!(condition)) ::assertFailed(text, ::logSourceName(__FILE__), __LINE__); } while (0)

namespace {

// Gives an empty pointer both for an empty input and for an object that is not a RigidBody, so
// callers test the result instead of the type.
std::shared_ptr<RigidBody> asBody(const std::shared_ptr<NetObj>& object)
{
    return std::dynamic_pointer_cast<RigidBody>(object);
}

// The link interface passes joints as const for questions and non-const for changes. Casting const
// away here lets one helper serve both; the question methods keep their own pointer const again.
Joint* asJoint(const NetObj& object)
{
    return const_cast<Joint*>(dynamic_cast<const Joint*>(&object));
}

// Without a provider every id is 0. GOMBase::getBody refuses ids of 0 and below, so a body made
// that way is registered but cannot be looked up.
std::int32_t nextId(UniqueIdKind kind)
{
    return g_vorlixUniqueIdProvider ? g_vorlixUniqueIdProvider->getNextId(kind) : 0;
}

// Cells of a shape's own (unrotated) cell box.
std::int32_t cellVolume(const ChildShape& shape)
{
    if (!shape.getShape()) return 0;
    const Vec3i& size = shape.getShape()->getCellBox().size;
    // Box sizes may be negative, so each side counts by its magnitude: a size of (-2, 3, 1) is 6
    // cells.
    return std::abs(size.x) * std::abs(size.y) * std::abs(size.z);
}

// Hands a new object its own shared pointer. This has to follow make_shared, because no shared
// pointer to the object exists yet while its constructor runs.
template <typename T>
std::shared_ptr<T> registered(const std::shared_ptr<T>& object)
{
    object->setSelf(object);
    return object;
}

}  // namespace

void mergeAabb(Aabb& target, const Aabb& operand) { target.merge(operand); }

// ---- Links ---------------------------------------------------------------------------------------
// What bodies, child shapes and the physics ask of the registry. Joints answer for themselves;
// lifts, characters' observers and the renderer's creation registry are not part of the session
// yet, so those questions get the "none" answer.
class GOMBase::Links final : public ChildShapeLinks, public RigidBodyLinks, public PhysicsObjectDirectory {
public:
    explicit Links(GOMBase& registry) : m_registry(registry) {}

    // ChildShapeLinks
    std::shared_ptr<NetObj> getBody(std::int32_t bodyId) override { return m_registry.getBody(bodyId); }
    // A body that is not a RigidBody arrives in the registry as an empty pointer, which is
    // reported there by an assertion and then ignored.
    void attachShapeToBody(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<NetObj>& body,
                           bool update) override
    {
        m_registry.attachShapeToBody(shape, asBody(body), update);
    }
    // Unlike attaching, detaching from something that is not a RigidBody is skipped without an
    // assertion.
    void detachShapeFromBody(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<NetObj>& body,
                             bool update) override
    {
        if (std::shared_ptr<RigidBody> rigid = asBody(body)) m_registry.detachShapeFromBody(shape, rigid, update);
    }
    std::shared_ptr<ChildShape> createChildShape(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis,
                                                 const std::shared_ptr<Shape>& shape) override
    {
        return m_registry.createChildShape(position, zAxis, xAxis, shape);
    }
    // Turns true partway through cleanUp, once lifts and harvestables are gone and before the
    // first child shape is taken apart.
    bool isClearing() const override { return m_registry.m_bCleaningUp; }
    std::shared_ptr<ChildShape> getJointChildShapeA(const NetObj& joint) override
    {
        const Joint* j = asJoint(joint);
        return j ? j->getChildShapeA() : nullptr;
    }
    std::shared_ptr<ChildShape> getJointChildShapeB(const NetObj& joint) override
    {
        const Joint* j = asJoint(joint);
        return j ? j->getChildShapeB() : nullptr;
    }
    void setJointWorldId(NetObj& joint, std::uint16_t worldId) override
    {
        if (Joint* j = asJoint(joint)) j->setWorldId(worldId);
    }
    void resetJointAttachment(NetObj& joint, bool sideA) override
    {
        if (Joint* j = asJoint(joint)) j->resetAttachment(sideA);
    }
    std::pair<Vec3i, Vec3i> transformJointAttachment(NetObj& joint, bool sideA, const IntTransform& t) override
    {
        Joint* j = asJoint(joint);
        return j ? j->transformAttachment(sideA, t) : std::pair<Vec3i, Vec3i>{};
    }
    void replaceJointChildShape(NetObj& joint, const std::shared_ptr<ChildShape>& from,
                                const std::shared_ptr<ChildShape>& to) override
    {
        if (Joint* j = asJoint(joint)) j->replaceChildShape(from, to);
    }
    // Does nothing for an object that is not a joint or has no controller. Otherwise the driver is
    // asked first, so that both ends of the connection are dropped.
    void disconnectJointFromDriver(NetObj& joint) override
    {
        Joint* j = asJoint(joint);
        if (!j || !j->getController()) return;
        // A copy of the pointer, not a reference: the driver stays alive through the call even if
        // the joint lets go of it meanwhile.
        const std::shared_ptr<ControllerBase> driver = j->getController();
        // When the driver answers false, the joint's pointer to it is cleared here instead, so the
        // joint does not go on naming a driver that has no connection to it.
        if (!driver->disconnectJoint(joint.getSelf())) j->setController(nullptr);
    }
    void destroyJointHostedController(NetObj& joint) override
    {
        if (Joint* j = asJoint(joint)) j->clearHostedController();
    }
    void setControllerHost(ControllerBase& controller, const std::shared_ptr<ChildShape>& host) override
    {
        controller._setHostChildShape(host);
    }
    void releaseControllerConnections(ControllerBase& controller) override { controller.releaseConnections(); }
    void addChildShapeRender(std::uint16_t, const std::shared_ptr<ChildShape>&) override {}
    void removeChildShapeRender(std::uint16_t, std::int32_t) override {}
    void addJointRender(std::uint16_t, const std::shared_ptr<NetObj>&) override {}

    // RigidBodyLinks
    std::shared_ptr<StaticBody> createStaticBody(std::uint16_t worldId, const btTransform& transform) override
    {
        return m_registry.createStaticBody(transform, worldId);
    }
    std::shared_ptr<DynamicBody> createDynamicBody(std::uint16_t worldId, const btTransform& transform) override
    {
        return m_registry.createDynamicBody(transform, worldId);
    }
    bool hasLift(std::int32_t liftId) override { return m_registry.getLift(liftId) != nullptr; }
    // Only static bodies ride a lift. The answer is false, and nothing changes, when the lift is
    // not found or the body is of another kind.
    bool addBodyToLift(std::int32_t liftId, const std::shared_ptr<RigidBody>& body) override
    {
        std::shared_ptr<Lift> lift = m_registry.getLift(liftId);
        auto carried = std::dynamic_pointer_cast<StaticBody>(body);
        if (!lift || !carried) return false;
        lift->addBody(carried);
        return true;
    }
    void removeBodyFromLift(std::int32_t liftId, const std::shared_ptr<RigidBody>& body) override
    {
        std::shared_ptr<Lift> lift = m_registry.getLift(liftId);
        if (auto carried = std::dynamic_pointer_cast<StaticBody>(body); lift && carried) lift->removeBody(carried);
    }
    // Describes the joint from its A side: axis and attachment cell are those of side A. For
    // anything but a joint the answer is false and placement is left as it came in.
    bool getJointPlacement(const NetObj& joint, JointPlacement& placement) override
    {
        const Joint* j = asJoint(joint);
        if (!j) return false;
        j->getCellBox(placement.cellBox, placement.position);
        placement.axis = j->getZAxisA();
        placement.length = static_cast<std::int32_t>(j->getLength());
        placement.attachment = j->getPositionA();
        return true;
    }
    void attachJointChildShapeB(NetObj& joint, const std::shared_ptr<ChildShape>& shape, const Vec3i& cell) override
    {
        Joint* j = asJoint(joint);
        if (!j || !shape) return;
        // Side B keeps its axes relative to side A: the carried shape is turned with its body.
        j->setAttachmentB(cell, j->getZAxisB(), j->getXAxisB(), shape);
    }
    bool getObserverPosition(std::uint64_t, btVector3&) override { return false; }
    // A client plays received tick states this many ticks after its own tick; the host has no
    // samples and plays its own states at offset 0.
    std::int32_t getTickDelay() override { return g_vorlixTickLag ? g_vorlixTickLag->getDisplayOffset() : 0; }
    void setRenderTransform(std::int32_t, const btTransform&) override {}

    // PhysicsObjectDirectory
    bool getCreationBodyIds(std::int32_t bodyId, std::vector<std::int32_t>& bodyIds) const override
    {
        // Member ids are appended without clearing the caller's list, and the body asked about
        // must still be live: one marked for destruction gives false with the list untouched.
        std::shared_ptr<RigidBody> body = m_registry.getBody(bodyId);
        if (!body) return false;
        RigidBody::BodySet bodies;
        body->getCreationBodies(bodies);
        for (const auto& member : bodies) bodyIds.push_back(member->getId());
        return true;
    }
    bool getJointBodyA(std::int32_t jointId, std::int32_t& bodyId) const override
    {
        std::shared_ptr<Joint> joint = m_registry.getJoint(jointId);
        // A negative body id on side A counts as no body. The output is written only when the
        // answer is true.
        if (!joint || joint->getBodyAId() < 0) return false;
        bodyId = joint->getBodyAId();
        return true;
    }

private:
    // A plain reference is enough, because the registry owns this object through m_pLinks and so
    // outlives it.
    GOMBase& m_registry;
};

// ---- Construction --------------------------------------------------------------------------------

GOMBase::GOMBase() : m_pLinks(std::make_unique<Links>(*this))
{
    GOM_ASSERT_TEXT(g_vorlixGOMBase == nullptr, "g_vorlixGOMBase == nullptr");
    g_vorlixGOMBase = this;
    // One object answers for all three interfaces. Each assignment converts the pointer to a
    // different base class, so the three globals may hold different addresses although they share
    // the same registry.
    g_pChildShapeLinks = m_pLinks.get();
    g_pRigidBodyLinks = m_pLinks.get();
    g_physicsObjectDirectory = m_pLinks.get();
    // Scripts reach joints through this registry; a seam already installed (tests) stays.
    if (!g_pLuaJointLinks) g_pLuaJointLinks = &jointScriptLinks();
}

GOMBase::~GOMBase()
{
    // A newer registry may have taken the globals over; they stay with it.
    if (g_vorlixGOMBase == this) g_vorlixGOMBase = nullptr;
    if (g_pChildShapeLinks == m_pLinks.get()) g_pChildShapeLinks = nullptr;
    if (g_pRigidBodyLinks == m_pLinks.get()) g_pRigidBodyLinks = nullptr;
    if (g_physicsObjectDirectory == m_pLinks.get()) g_physicsObjectDirectory = nullptr;
    if (g_pLuaJointLinks == &jointScriptLinks()) g_pLuaJointLinks = nullptr;
}

void GOMBase::queueBodyUpdate(std::int32_t) {}

// Does nothing here. onGameTick still calls it on the server, and for destroyed objects too,
// before they leave their maps, so the last state of an object can be reported.
void GOMBase::reportObject(const std::shared_ptr<NetObj>&) {}

// ---- Adding and removing -------------------------------------------------------------------------

bool GOMBase::addBody(const std::shared_ptr<RigidBody>& body)
{
    if (!body) return false;
    auto it = m_worldBodyMap.find(body->getId());
    GOM_ASSERT_TEXT(!it.found(), "it == m_worldBodyMap.end()");
    // A duplicate id never replaces an entry: the body registered first stays and the second is
    // refused.
    if (it.found()) return false;
    m_worldBodyMap.set(body->getId(), body);
    // Keeps each world id once, in order of first appearance: bodies in worlds 1, 1 and 2 give the
    // list 1, 2. pullBodiesFromPhysics walks this list. removeBody leaves the id in it, and a
    // world without physics is skipped there.
    if (std::find(m_bodyWorldIds.begin(), m_bodyWorldIds.end(), body->getWorldId()) == m_bodyWorldIds.end())
        m_bodyWorldIds.push_back(body->getWorldId());
    return true;
}

bool GOMBase::removeBody(const std::shared_ptr<RigidBody>& body)
{
    // An empty pointer short-circuits to false, so it raises the same assertion as an id that is
    // not registered.
    const bool removed = body && m_worldBodyMap.remove(body->getId());
    GOM_ASSERT_TEXT(removed, "count > 0");
    return removed;
}

bool GOMBase::addChildShape(const std::shared_ptr<ChildShape>& childShape)
{
    if (!childShape) return false;
    auto it = m_worldChildShapeMap.find(childShape->getId());
    GOM_ASSERT_TEXT(!it.found(), "it == m_worldChildShapeMap.end()");
    if (it.found()) return false;
    m_worldChildShapeMap.set(childShape->getId(), childShape);
    return true;
}

bool GOMBase::removeChildShape(const std::shared_ptr<ChildShape>& childShape)
{
    if (!childShape) return false;
    GOM_ASSERT_TEXT(childShape->getJointCount() == 0, "pChildShape->getJointCount() == 0");
    // Removing it with joints attached would leave those joints holding a child shape that is no
    // longer registered; they are detached (and told) first.
    childShape->detachAllJoints();
    const bool bRemoved = m_worldChildShapeMap.remove(childShape->getId());
    GOM_ASSERT_TEXT(bRemoved, "bRemoved");
    return bRemoved;
}

bool GOMBase::addController(const std::shared_ptr<ControllerBase>& controller)
{
    if (!controller) return false;
    auto it = m_worldControllerMap.find(controller->getId());
    GOM_ASSERT_TEXT(!it.found(), "it == m_worldControllerMap.end()");
    if (it.found()) return false;
    m_worldControllerMap.set(controller->getId(), controller);
    // Called only after the map holds the controller, so code run from here can already find it by
    // its id.
    controller->onRegistered();
    return true;
}

bool GOMBase::removeController(const std::shared_ptr<ControllerBase>& controller)
{
    const bool removed = controller && m_worldControllerMap.remove(controller->getId());
    GOM_ASSERT_TEXT(removed, "count > 0");
    return removed;
}

// ---- Lookups -------------------------------------------------------------------------------------

std::shared_ptr<RigidBody> GOMBase::getBody(std::int32_t id) const
{
    // Zero and negative ids stand for no body, so they are turned away before the search.
    if (id <= 0) return nullptr;
    auto it = m_worldBodyMap.find(id);
    // A destroyed body stays in the map until the next sweep but is hidden from lookups already.
    // Code that walks the map itself still meets it and has to check wantsDestruction on its own.
    if (!it.found() || it.value()->wantsDestruction()) return nullptr;
    return it.value();
}

std::shared_ptr<ChildShape> GOMBase::getChildShape(std::int32_t id) const
{
    auto it = m_worldChildShapeMap.find(id);
    if (!it.found() || it.value()->wantsDestruction()) return nullptr;
    return it.value();
}

std::shared_ptr<ControllerBase> GOMBase::getController(std::int32_t id) const
{
    auto it = m_worldControllerMap.find(id);
    if (!it.found() || it.value()->wantsDestruction()) return nullptr;
    return it.value();
}

// Goes through getBody, so a body marked for destruction gives no proxy here even while the
// physics still holds one. updateBodyPhysics therefore asks the physics directly.
std::shared_ptr<BodyPhysicsProxy> GOMBase::getBodyProxy(std::int32_t bodyId) const
{
    std::shared_ptr<RigidBody> body = getBody(bodyId);
    if (!body) return nullptr;
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(body->getWorldId());
    return physics ? physics->getBodyPhysics(static_cast<std::uint32_t>(bodyId)) : nullptr;
}

// ---- Creation ------------------------------------------------------------------------------------

std::shared_ptr<StaticBody> GOMBase::createStaticBody(const btTransform& transform, std::uint16_t worldId)
{
    // Body ids are handed out on the server only. A client gets an assertion and an empty pointer,
    // so callers that can run on a client must test the result.
    if (!SharedCore::isServer()) {
        ::assertFailed("0 && \"Create StaticBody on client :o\"", ::logSourceName(__FILE__), __LINE__);
        return nullptr;
    }
    // The object learns its own pointer before it enters the map, so whoever finds it there gets a
    // complete object.
    auto body = registered(std::make_shared<StaticBody>(nextId(UniqueIdKind::Body), worldId, transform));
    addBody(body);
    return body;
}

std::shared_ptr<DynamicBody> GOMBase::createDynamicBody(const btTransform& transform, std::uint16_t worldId)
{
    if (!SharedCore::isServer()) {
        ::assertFailed("0 && \"Create DynamicBody on client :o\"", ::logSourceName(__FILE__), __LINE__);
        return nullptr;
    }
    auto body = registered(std::make_shared<DynamicBody>(nextId(UniqueIdKind::Body), worldId, transform));
    addBody(body);
    return body;
}

std::shared_ptr<GhostBody> GOMBase::createGhostBody(const btTransform& transform, std::uint16_t worldId)
{
    if (!SharedCore::isServer()) {
        ::assertFailed("0 && \"Create GhostBody on client :o\"", ::logSourceName(__FILE__), __LINE__);
        return nullptr;
    }
    // Ghost bodies draw from the same id sequence and live in the same map as the other bodies,
    // which is why onGameTick has to tell them apart before it updates physics.
    auto body = registered(std::make_shared<GhostBody>(nextId(UniqueIdKind::Body), worldId, transform));
    addBody(body);
    return body;
}

std::shared_ptr<ChildShape> GOMBase::createChildShape(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis,
                                                      const std::shared_ptr<Shape>& shape)
{
    if (!SharedCore::isServer()) {
        ::assertFailed("0 && \"Create ChildShape on client :o\"", ::logSourceName(__FILE__), __LINE__);
        return nullptr;
    }
    auto childShape =
        registered(std::make_shared<ChildShape>(position, zAxis, xAxis, shape, nextId(UniqueIdKind::ChildShape)));
    // Registers the shape only. It belongs to no body until attachShapeToBody places it.
    addChildShape(childShape);
    return childShape;
}

// ---- Child shapes in bodies ----------------------------------------------------------------------
// The body's grid store of occupied cells and the renderer's creation registry are told about
// attached and detached shapes once those subsystems exist; until then the body's own shape
// vector is the whole record.

void GOMBase::attachShapeToBody(const std::shared_ptr<ChildShape>& childShape, const std::shared_ptr<RigidBody>& body,
                                bool)
{
    GOM_ASSERT_TEXT(body && body->getWorldId() != 0xffff, "pBody && pBody->getWorldId() != 0xffffui16");
    if (!body || !childShape) return;
    // Merging happens on the server only and before the shape joins the body. Neighbours absorbed
    // into the new block are destroyed here. They stay in the shape map, hidden from lookups,
    // until onGameTick sweeps them.
    if (SharedCore::isServer() && childShape->isBlock()) {
        std::list<std::shared_ptr<ChildShape>> absorbed;
        body->mergeAdjacentBlocks(absorbed, childShape);
        for (const auto& shape : absorbed) {
            if (!shape->wantsDestruction()) shape->destroy();
        }
    }
    body->addShape(childShape);
}

void GOMBase::detachShapeFromBody(const std::shared_ptr<ChildShape>& childShape, const std::shared_ptr<RigidBody>& body,
                                  bool)
{
    if (!body || !childShape) return;
    GOM_ASSERT_TEXT(body->getRevision() > 0, "pBody->getRevision() > 0");
    body->removeShape(childShape);
}

bool GOMBase::destroyChildShape(std::int32_t childShapeId, std::shared_ptr<RigidBody> body)
{
    GOM_ASSERT_TEXT(SharedCore::isServer(), "SharedCore::isServer()");
    // The lookup hides shapes already marked, so a second call for the same id returns false
    // instead of destroying the shape twice.
    std::shared_ptr<ChildShape> childShape = getChildShape(childShapeId);
    if (!childShape || !body) return false;
    // A child shape of another body is refused: destroying it there would leave that body holding
    // a child shape the next tick removes.
    if (childShape->getParentBody() != body) return false;
    // Body, controller and joints are released before the shape is marked, because the sweep in
    // onGameTick asserts that a destroyed shape has no controller, no parent body and no joints.
    detachShapeFromBody(childShape, body, true);
    childShape->destroyController();
    childShape->detachAllJoints();
    childShape->destroy();
    return true;
}

// ---- Separation ----------------------------------------------------------------------------------

std::int32_t GOMBase::separateBody(const std::shared_ptr<RigidBody>& body)
{
    std::int32_t count = 0;
    // Splits off one group at a time until the body has no further group to give. If two groups
    // come off, the loop runs twice and the result is 2. A piece counts whether it stays static or
    // is released as a dynamic body.
    for (std::shared_ptr<RigidBody> piece = splitOffBody(body); piece; piece = splitOffBody(body)) {
        if (releaseUnsupportedBody(piece)) removeBody(piece);
        ++count;
    }
    // What is left of the original may have lost its support along with the pieces. If it is
    // replaced it is not unregistered here: onGameTick removes its physics proxy first and then
    // its map entry.
    releaseUnsupportedBody(body);
    return count;
}

std::shared_ptr<RigidBody> GOMBase::splitOffBody(const std::shared_ptr<RigidBody>& body)
{
    if (!body) return nullptr;
    std::list<std::shared_ptr<ChildShape>> group;
    // This takes the group's shapes out of the body. A false answer means there was nothing to
    // split off, and it is what ends the loop in separateBody.
    if (!body->detachLastShapeGroup(group)) return nullptr;

    std::shared_ptr<RigidBody> piece;
    if (!body->isDynamic()) {
        piece = createStaticBody(body->getStoredTransform(), body->getWorldId());
    } else {
        // A dynamic body moves in the physics world, and its stored transform can lag behind. The
        // piece starts from the live transform so that it appears where the body is now. The
        // stored one is only the fallback when no proxy is found.
        std::shared_ptr<BodyPhysicsProxy> p = getBodyProxy(body->getId());
        GOM_ASSERT_TEXT(p, "p");
        piece = createDynamicBody(p ? p->getWorldTransform() : body->getStoredTransform(), body->getWorldId());
    }
    if (!piece) return nullptr;
    for (const auto& shape : group) attachShapeToBody(shape, piece, true);
    // Both casts to StaticBody rest on lifts carrying static bodies only. The piece is static as
    // well, since a body that is not dynamic took the static branch above.
    if (body->isOnLift()) {
        // The piece rides on the same lift as the body it came from.
        if (std::shared_ptr<Lift> lift = getLift(static_cast<const StaticBody&>(*body).getLiftId()))
            lift->addBody(std::static_pointer_cast<StaticBody>(piece));
    }
    return piece;
}

// Turns a static body that nothing holds up into a dynamic one. Returns the new body when that
// happened, and empty when the body stays as it is: not static, still supported, or without shapes
// or physics to test with.
std::shared_ptr<RigidBody> GOMBase::releaseUnsupportedBody(const std::shared_ptr<RigidBody>& body)
{
    if (!body || !body->isStatic()) return nullptr;
    if (body->isOnLift()) {
        // A body on a lift is supported by the platform while its creation still rests there.
        std::shared_ptr<Lift> lift = getLift(static_cast<const StaticBody&>(*body).getLiftId());
        if (!lift || lift->isCreationOnLift(body)) return nullptr;
        return lift->releaseBody(btVector3(0, 0, 0), std::static_pointer_cast<StaticBody>(body));
    }

    // A trial proxy, built only to test for contact with static surroundings. It is never added to
    // the world. A body without shapes gives none and so cannot be released.
    std::shared_ptr<BodyPhysicsProxy> p = body->getShapeCount() > 0 ? body->rebuildPhysics(false) : nullptr;
    GOM_ASSERT_TEXT(p, "p");
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(body->getWorldId());
    if (!p || !physics) return nullptr;
    // Touching static geometry counts as support, so the body stays static.
    if (physics->hasStaticPenetration(p)) return nullptr;
    // The trial proxy has done its work and is let go before the shapes move over to the dynamic
    // body.
    p.reset();

    std::shared_ptr<DynamicBody> dynamic = makeDynamicFromStatic(body, btVector3(0, 0, 0));
    if (!dynamic) return nullptr;
    // The sweep in onGameTick asserts that a destroyed body has no shapes, so the conversion must
    // have emptied this one before it is marked.
    body->destroy();
    return dynamic;
}

// ---- Cutting -------------------------------------------------------------------------------------

bool GOMBase::removeBlockRegion(const Vec3i& regionMin, const Vec3i& regionMax, std::map<Uuid, std::int32_t>& counts,
                                const std::shared_ptr<RigidBody>& body)
{
    if (!body) return false;
    // The upper corner is exclusive, since the size is the plain difference: from (0, 0, 0) to (2,
    // 1, 1) the region is two cells, x = 0 and x = 1.
    const CellBox region{regionMax - regionMin, CellFace::All};
    // Hit blocks are collected before anything is cut, because detaching a block changes the shape
    // list this loop walks.
    std::vector<std::shared_ptr<ChildShape>> hit;
    for (const auto& shape : body->getShapes()) {
        if (!shape->isBlock()) continue;
        if (cellBoxesTouch(shape->getCellBox(), shape->getPosition(), region, regionMin) == 2) hit.push_back(shape);
    }
    if (hit.empty()) return false;

    // The pieces go into the body only after every hit block is cut: attached earlier, a piece
    // could merge with a hit block still waiting to be cut, and cells of the region would survive.
    std::vector<std::shared_ptr<ChildShape>> remaining;
    for (const auto& block : hit) {
        std::list<std::shared_ptr<ChildShape>> pieces;
        Vec3i inLow, inHigh;
        block->removeBlockRegion(regionMin, regionMax, pieces, inLow, inHigh);
        // The map ends up with the net number of cells removed for each shape uuid: the whole
        // block is added, then each surviving piece is subtracted. A block of 4 cells that leaves
        // pieces of 1 and 2 adds 4 - 1 - 2 = 1. Amounts are added to what the caller's map already
        // holds.
        counts[block->getShape()->getUuid()] += cellVolume(*block);
        detachShapeFromBody(block, body, true);
        for (const auto& piece : pieces) {
            // Counted before the pieces are attached, because merging in attachShapeToBody can
            // change their sizes.
            counts[piece->getShape()->getUuid()] -= cellVolume(*piece);
            remaining.push_back(piece);
        }
        block->detachAllJoints();
        block->destroy();
    }
    for (const auto& piece : remaining) attachShapeToBody(piece, body, true);
    return true;
}

// ---- Tick phases ---------------------------------------------------------------------------------

void GOMBase::onGameTick(std::uint32_t uTickCount)
{
    GOM_ASSERT_TEXT(uTickCount > 0, "uTickCount > 0");
    const bool server = SharedCore::isServer();
    // Runs first because the body pass below files every body with shapes under its joint group
    // id.
    updateJointGroups(server);
    const auto report = [&](const std::shared_ptr<NetObj>& object) {
        if (server) reportObject(object);
    };

    ControllerCycle::gameTick(ControllerCycle::controllersOf(m_worldControllerMap), uTickCount);

    // The maps are walked by index, so dead objects are gathered first and removed after the loop.
    // Removing them inside it would change the positions still to be visited. The later passes do
    // the same.
    std::vector<std::shared_ptr<ControllerBase>> deadControllers;
    for (std::uint32_t i = 0; i < m_worldControllerMap.count(); ++i) {
        const std::shared_ptr<ControllerBase> controller = m_worldControllerMap.valueAt(i);
        report(controller);
        if (controller->wantsDestruction()) deadControllers.push_back(controller);
    }
    for (const auto& controller : deadControllers) removeController(controller);

    jointRemovalPass();
    // The records are rebuilt from nothing each tick by the body pass, so groups that no longer
    // exist do not linger.
    m_jointGroupMap.clear();

    std::vector<std::shared_ptr<RigidBody>> deadBodies;
    for (std::uint32_t i = 0; i < m_worldBodyMap.count(); ++i) {
        const std::shared_ptr<RigidBody> body = m_worldBodyMap.valueAt(i);
        // Runs for destroyed bodies as well: this is where their proxy leaves the physics, before
        // the body leaves the map.
        if (!body->isGhost()) updateBodyPhysics(body);
        if (body->wantsDestruction()) {
            deadBodies.push_back(body);
            GOM_ASSERT_TEXT(body->getShapeCount() == 0, "pRigidBody->getShapeCount() == 0");
        } else if (body->getShapeCount() > 0) {
            if (body->isDynamic()) {
                std::shared_ptr<BodyPhysicsProxy> proxy = getBodyProxy(body->getId());
                GOM_ASSERT_TEXT(proxy, "0 && \"Proxy not found!\"");
                if (proxy && proxy->getRigidBody()) {
                    const int state = proxy->getRigidBody()->getActivationState();
                    // A body that sleeps or is not simulated has not moved, so its last bounds
                    // still hold and the update is saved.
                    if (state != ISLAND_SLEEPING && state != DISABLE_SIMULATION) body->updateWorldAabb(proxy);
                }
            }
            // Collects the bounds and body ids of each joint group. If bodies 4 and 7 share a
            // group, its record lists both ids and a box that encloses both. Bodies without shapes
            // are left out.
            JointGroupRecord& record = m_jointGroupMap.findOrInsert(body->getJointGroupId());
            mergeAabb(record.m_bounds, body->getWorldAabb());
            record.m_bodyIds.push_back(body->getId());
        }
        report(body);
    }
    for (const auto& body : deadBodies) removeBody(body);

    // Shapes are swept after controllers and bodies, in keeping with the assertions below that a
    // dead shape has neither a controller nor a parent body.
    std::vector<std::shared_ptr<ChildShape>> deadShapes;
    for (std::uint32_t i = 0; i < m_worldChildShapeMap.count(); ++i) {
        const std::shared_ptr<ChildShape> shape = m_worldChildShapeMap.valueAt(i);
        report(shape);
        if (shape->wantsDestruction()) {
            GOM_ASSERT_TEXT(shape->getController() == nullptr, "pChildShape->getController() == nullptr");
            GOM_ASSERT_TEXT(shape->getParentBody() == nullptr, "pChildShape->getParentBody() == nullptr");
            deadShapes.push_back(shape);
        }
    }
    for (const auto& shape : deadShapes) removeChildShape(shape);

    // Joints are created only after the dead shapes and bodies have left their maps, so a new
    // joint cannot find one of them there.
    jointCreationPass();
    characterTickPass();
    std::vector<std::shared_ptr<Lift>> deadLifts;
    for (std::uint32_t i = 0; i < m_worldLiftMap.count(); ++i) {
        const std::shared_ptr<Lift> lift = m_worldLiftMap.valueAt(i);
        report(lift);
        if (lift->wantsDestruction()) deadLifts.push_back(lift);
    }
    for (const auto& lift : deadLifts) removeLift(lift);

    std::vector<std::shared_ptr<Harvestable>> deadHarvestables;
    for (std::uint32_t i = 0; i < m_worldHarvestableMap.count(); ++i) {
        const std::shared_ptr<Harvestable> harvestable = m_worldHarvestableMap.valueAt(i);
        report(harvestable);
        if (harvestable->wantsDestruction()) deadHarvestables.push_back(harvestable);
    }
    for (const auto& harvestable : deadHarvestables) removeHarvestable(harvestable);
}

// Brings the physics in line with the body: removes a proxy no longer wanted, adds a missing one,
// and rebuilds one that is older than the body's revision while keeping its motion.
void GOMBase::updateBodyPhysics(const std::shared_ptr<RigidBody>& body)
{
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(body->getWorldId());
    if (!physics) return;
    // Asked of the physics directly and not through getBodyProxy, which finds nothing for a
    // destroyed body and would leave its proxy behind in the world.
    std::shared_ptr<BodyPhysicsProxy> proxy = physics->getBodyPhysics(static_cast<std::uint32_t>(body->getId()));

    if (body->getShapeCount() == 0 || body->wantsDestruction()) {
        GOM_ASSERT_TEXT(!body->wantsDestruction() || body->getShapeCount() == 0, "pBody->getShapeCount() == 0");
        if (proxy) physics->removeBodyPhysics(proxy);
        return;
    }
    if (!proxy) {
        physics->addBodyPhysics(body->rebuildPhysics(true));
        return;
    }
    // The proxy remembers the revision it was built from. Built at 5 with the body still at 5, it
    // is kept; once the body reaches 6, it is rebuilt.
    if (proxy->m_builtRevision >= body->getRevision()) return;

    // The three poses are read from the old proxy before it is replaced, so that simulation, tick
    // queries and interpolated queries each continue from their own pose without a jump.
    const btTransform world = proxy->getWorldTransform();
    const btTransform tick = proxy->getTickWorldTransform();
    const btTransform interpolated = proxy->getInterpolatedWorldTransform();
    body->setTransform(world);
    std::shared_ptr<BodyPhysicsProxy> rebuilt = body->rebuildPhysics(true);
    // If no new proxy comes out, the old one stays in the world. Its revision is still behind, so
    // the next tick tries again.
    if (!rebuilt) return;
    // The physics object sits at the body's pose times the inverse of the local offset, and the
    // new shapes may have changed that offset. Without rotation, a body at x = 5 with an offset of
    // -1 puts the physics object at 5 + 1 = 6.
    const btTransform inverseOffset = rebuilt->m_localOffset.inverse();
    if (btRigidBody* rb = rebuilt->getRigidBody()) {
        if (const btRigidBody* old = proxy->getRigidBody()) {
            // A newly built rigid body is at rest. Without this copy a moving creation would stop
            // whenever its shapes change.
            rb->setLinearVelocity(old->getLinearVelocity());
            rb->setAngularVelocity(old->getAngularVelocity());
        }
        rb->setCenterOfMassTransform(world * inverseOffset);
    }
    if (rebuilt->getTickQueryObject())
        rebuilt->getTickQueryObject()->setWorldTransform(tick * inverseOffset);
    if (rebuilt->getInterpolatedQueryObject())
        rebuilt->getInterpolatedQueryObject()->setWorldTransform(interpolated * inverseOffset);
    // Both proxies stand for the same body id, so the old one has to leave before the new one is
    // added.
    physics->removeBodyPhysics(proxy);
    physics->addBodyPhysics(rebuilt);
}

void GOMBase::synchronizedUpdate(float dt)
{
    for (std::uint32_t i = 0; i < m_worldCharacterMap.count(); ++i) m_worldCharacterMap.valueAt(i)->synchronizedUpdate(dt);
    // Characters are updated on every machine, but only the server steers the lifts.
    if (!SharedCore::isServer()) return;
    for (std::uint32_t i = 0; i < m_worldLiftMap.count(); ++i) m_worldLiftMap.valueAt(i)->applyDirection();
}

void GOMBase::applyTick(std::int32_t tickIndex)
{
    // The body work first, so controllers that act on physics see this tick's bodies.
    if (!SharedCore::isServer()) {
        // Finds which tick of this frame is being played. With tick number 100 and 3 ticks this
        // frame, indexes 0 to 2 give ticks 97 to 99. The casts to signed let the result drop below
        // zero early in a session instead of wrapping around.
        const std::int32_t tick = static_cast<std::int32_t>(g_physicsTickState.tickNumber) -
                                  static_cast<std::int32_t>(g_physicsTickState.ticksThisFrame) + tickIndex;
        for (std::uint32_t i = 0; i < m_worldBodyMap.count(); ++i) {
            const std::shared_ptr<RigidBody>& body = m_worldBodyMap.valueAt(i);
            if (body->isDynamic()) static_cast<DynamicBody&>(*body).applyTickState(tick);
        }
    }
    ControllerCycle::physicsTick(ControllerCycle::controllersOf(m_worldControllerMap));
    for (std::uint32_t i = 0; i < m_worldJointMap.count(); ++i) {
        Joint& joint = *m_worldJointMap.valueAt(i);
        if (joint.getWorldId() != Joint::kNoWorld) joint.beforePhysicsStep();
    }
    for (std::uint32_t i = 0; i < m_worldLiftMap.count(); ++i) m_worldLiftMap.valueAt(i)->applyTick();
}

void GOMBase::updateJoints(std::uint32_t)
{
    for (std::uint32_t i = 0; i < m_worldJointMap.count(); ++i) m_worldJointMap.valueAt(i)->afterPhysicsStep();
}

// Passes results on between two ticks of the same frame, controllers before joints. synchronize
// does the same in the same order after the last tick.
void GOMBase::handOverBetweenTicks()
{
    ControllerCycle::commitAll(ControllerCycle::controllersOf(m_worldControllerMap));
    for (std::uint32_t i = 0; i < m_worldJointMap.count(); ++i) m_worldJointMap.valueAt(i)->handOverTick();
}

void GOMBase::synchronize(float dt, std::uint32_t tickCount)
{
    // Taken once and used for both controller passes, so the commit and the work after
    // synchronization cover the same controllers.
    const ControllerCycle::Controllers controllers = ControllerCycle::controllersOf(m_worldControllerMap);
    ControllerCycle::commitAll(controllers);
    for (std::uint32_t i = 0; i < m_worldJointMap.count(); ++i) {
        Joint& joint = *m_worldJointMap.valueAt(i);
        joint.handOverTick();
        joint.synchronize();
    }
    // Without a tick the physics has not advanced, so there is nothing new to pull. The pull comes
    // before the controllers' last pass, which then sees the bodies' new transforms.
    if (SharedCore::isServer() && tickCount > 0) pullBodiesFromPhysics();
    ControllerCycle::postSynchronizeAll(controllers, tickCount);
    for (std::uint32_t i = 0; i < m_worldJointMap.count(); ++i) m_worldJointMap.valueAt(i)->updateEffects(dt);
    // The jump mark is cleared only after a frame that ran a tick. In a frame without one it is
    // kept, so that a later tick can still see the jump.
    if (tickCount > 0) {
        for (std::uint32_t i = 0; i < m_worldCharacterMap.count(); ++i) m_worldCharacterMap.valueAt(i)->clearJumped();
    }
}

void GOMBase::pullBodiesFromPhysics()
{
    // Dynamic bodies come from their worlds' lists. A static body takes anything from its
    // physics only while it rides a lift, and the lifts know their bodies.
    for (std::uint16_t worldId : m_bodyWorldIds) {
        const std::shared_ptr<PhysicsBase> physics = getWorldPhysics(worldId);
        if (!physics) continue;
        physics->collectBodiesToPull(m_bodiesToPull);
        for (std::int32_t bodyId : m_bodiesToPull) {
            const auto it = m_worldBodyMap.find(bodyId);
            if (!it.found()) continue;
            const std::shared_ptr<RigidBody>& body = it.value();
            // A body is updated only from the world it belongs to now. An id listed by any other
            // world is skipped.
            if (body->getWorldId() == worldId) body->updateFromPhysics(true);
        }
    }
    for (std::uint32_t i = 0; i < m_worldLiftMap.count(); ++i) {
        for (const auto& body : m_worldLiftMap.valueAt(i)->getBodies()) body->updateFromPhysics(true);
    }
}

void GOMBase::unloadWorld(std::uint16_t worldId)
{
    // Gathered first, because removing a harvestable changes the map being walked.
    std::vector<std::shared_ptr<Harvestable>> unloaded;
    for (std::uint32_t i = 0; i < m_worldHarvestableMap.count(); ++i) {
        if (m_worldHarvestableMap.valueAt(i)->getWorldId() == worldId) unloaded.push_back(m_worldHarvestableMap.valueAt(i));
    }
    for (const auto& harvestable : unloaded) removeHarvestable(harvestable);
    logInfo("Unloaded game objects for world: ", worldId);
}

// ---- Clean-up ------------------------------------------------------------------------------------

void GOMBase::cleanUp()
{
    // Lifts are released while bodies and shapes are still registered and before the clearing flag
    // is set, so the release runs under the normal rules.
    if (SharedCore::isServer()) releaseLifts();
    for (std::uint32_t i = 0; i < m_worldLiftMap.count(); ++i) m_worldLiftMap.valueAt(i)->removeFromWorld();
    m_worldLiftMap.clear();
    // Takes the first entry over and over, since each removal shortens the map. The local copy of
    // the pointer keeps the object alive while it is being removed.
    while (m_worldHarvestableMap.count() > 0) {
        const std::shared_ptr<Harvestable> harvestable = m_worldHarvestableMap.valueAt(0);
        removeHarvestable(harvestable);
    }
    m_bCleaningUp = true;

    // The shapes are only marked during this walk and the map is emptied in one go afterwards, so
    // the indexes stay valid.
    for (std::uint32_t i = 0; i < m_worldChildShapeMap.count(); ++i) {
        const std::shared_ptr<ChildShape> shape = m_worldChildShapeMap.valueAt(i);
        if (std::shared_ptr<RigidBody> body = asBody(shape->getParentBody())) {
            body->removeShape(shape);
            // A body is destroyed along with its last shape. The check keeps one that was already
            // marked from being destroyed twice.
            if (body->getShapeCount() == 0 && !body->wantsDestruction()) body->destroy();
        }
        shape->detachAllJoints();
        shape->destroyController();
        if (!shape->wantsDestruction()) shape->destroy();
    }
    m_worldChildShapeMap.clear();
    cleanUpJoints();
    cleanUpCharacters();

    for (std::uint32_t i = 0; i < m_worldControllerMap.count(); ++i) {
        // Controllers are expected to have been ended by the teardown of shapes and joints above.
        // One that is still live here is reported before the map is emptied.
        GOM_ASSERT_TEXT(m_worldControllerMap.valueAt(i)->wantsDestruction(), "cont->wantsDestruction()");
    }
    m_worldControllerMap.clear();

    for (std::uint32_t i = 0; i < m_worldBodyMap.count(); ++i) {
        const std::shared_ptr<RigidBody>& body = m_worldBodyMap.valueAt(i);
        GOM_ASSERT_TEXT(body->getShapeCount() == 0, "body->getShapeCount() == 0");
        // No sweep will visit these bodies once the map is empty, so their proxies are taken out
        // of the physics here, while the ids are still known.
        if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(body->getWorldId())) {
            if (auto proxy = physics->getBodyPhysics(static_cast<std::uint32_t>(body->getId())))
                physics->removeBodyPhysics(proxy);
        }
    }
    m_worldBodyMap.clear();
}
