/*
 * Lets body code run without the real object registry, by standing in for the link interfaces
 * through which shapes and bodies reach the rest of the program. BodyWorld owns a FakeRegistry,
 * whose constructor installs it in both global link pointers, so calls made by bodies and shapes
 * land in its maps and event lists. Tests create shapes and joints through BodyWorld and bodies
 * through its registry, then attach the shapes with addShape. The link pointers are global, so
 * only one BodyWorld may be alive at a time.
 */
#pragma once
// A small server for body tests: a shape database with one block kind and a 2 x 1 x 3 box part,
// and a fake registry that makes bodies, attaches shapes through the bodies' own add and remove,
// knows a few lifts and joints, and records what it was asked to do.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ChildShapeTestSupport.h"
#include "NetObjTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/GhostBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

namespace bodytest {

using testsupport::testUuid;

// A joint as the body model sees it: two ends and a placement on the grid of end A's body.
class TestJoint : public NetObj {
public:
    explicit TestJoint(std::int32_t id) : NetObj(id) {}
    NetObjType getNetObjType() const override { return NetObjType::Joint; }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::RotationalJoint; }
    std::shared_ptr<ChildShape> a, b;
    JointPlacement placement;
    Vec3i cellB;
};

class FakeRegistry : public ChildShapeLinks, public RigidBodyLinks {
public:
    // Must run before a shape or body uses its links. A second registry would replace these
    // pointers, and destroying either one would clear them for both.
    FakeRegistry()
    {
        g_pChildShapeLinks = this;
        g_pRigidBodyLinks = this;
    }
    ~FakeRegistry() override
    {
        g_pChildShapeLinks = nullptr;
        g_pRigidBodyLinks = nullptr;
    }

    // Makes a body of the given kind, gives it the next id and keeps it in the bodies map, so it
    // lives until the world is torn down even if the test drops its pointer. setSelf comes after
    // make_shared because a constructor cannot yet hand out a shared pointer to its own object.
    template <typename Body>
    std::shared_ptr<Body> make(std::uint16_t worldId = 1, const btTransform& transform = btTransform::getIdentity())
    {
        auto body = std::make_shared<Body>(nextBodyId++, worldId, transform);
        body->setSelf(body);
        body->markChanged();
        bodies[body->getId()] = body;
        return body;
    }

    // ChildShapeLinks
    std::shared_ptr<NetObj> getBody(std::int32_t bodyId) override
    {
        // Uses find and not indexing, so asking for an unknown id returns null without adding an
        // empty entry that the teardown loop would dereference.
        auto it = bodies.find(bodyId);
        return it == bodies.end() ? nullptr : it->second;
    }
    // Records the event and then runs the body's real addShape, so the order of events shows the
    // order of the calls. The cast is unchecked: the object passed in must be a RigidBody.
    void attachShapeToBody(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<NetObj>& body, bool) override
    {
        events.push_back("attach " + std::to_string(shape->getId()) + " to " + std::to_string(body->getId()));
        std::static_pointer_cast<RigidBody>(body)->addShape(shape);
    }
    void detachShapeFromBody(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<NetObj>& body, bool) override
    {
        events.push_back("detach " + std::to_string(shape->getId()) + " from " + std::to_string(body->getId()));
        std::static_pointer_cast<RigidBody>(body)->removeShape(shape);
    }
    std::shared_ptr<ChildShape> createChildShape(const Vec3i&, const Vec3i&, const Vec3i&,
                                                 const std::shared_ptr<Shape>&) override
    {
        // No shape is ever created here, so code that asks for a new child shape through the links
        // gets null.
        return nullptr;
    }
    bool isClearing() const override { return false; }
    // Gives write access to a joint that the links interface passes as const. The cast is
    // unchecked, so the object must be a TestJoint; where another kind may arrive, the type has to
    // be tested first, as getJointPlacement does.
    static TestJoint& j(const NetObj& joint) { return const_cast<TestJoint&>(static_cast<const TestJoint&>(joint)); }
    std::shared_ptr<ChildShape> getJointChildShapeA(const NetObj& joint) override { return j(joint).a; }
    std::shared_ptr<ChildShape> getJointChildShapeB(const NetObj& joint) override { return j(joint).b; }
    void setJointWorldId(NetObj&, std::uint16_t) override {}
    // Clears one end of the joint and leaves the other. The shape's own joint list is not touched
    // here.
    void resetJointAttachment(NetObj& joint, bool sideA) override { (sideA ? j(joint).a : j(joint).b).reset(); }
    std::pair<Vec3i, Vec3i> transformJointAttachment(NetObj& joint, bool sideA, const IntTransform& t) override
    {
        // End A's cell is the placement's position and end B's is cellB. Since pos refers into the
        // joint, the old cell is copied before the assignment overwrites it, and the caller gets
        // both.
        Vec3i& pos = sideA ? j(joint).placement.position : j(joint).cellB;
        const Vec3i old = pos;
        pos = t.transformPoint(pos);
        return {old, pos};
    }
    void replaceJointChildShape(NetObj& joint, const std::shared_ptr<ChildShape>& from,
                                const std::shared_ptr<ChildShape>& to) override
    {
        // The ends are tested separately, so a joint with both ends on the same shape is moved
        // over at both.
        if (j(joint).a == from) j(joint).a = to;
        if (j(joint).b == from) j(joint).b = to;
    }
    void disconnectJointFromDriver(NetObj&) override {}
    void destroyJointHostedController(NetObj&) override {}
    void setControllerHost(ControllerBase&, const std::shared_ptr<ChildShape>&) override {}
    void releaseControllerConnections(ControllerBase&) override {}
    void addChildShapeRender(std::uint16_t, const std::shared_ptr<ChildShape>&) override {}
    void removeChildShapeRender(std::uint16_t, std::int32_t) override {}
    void addJointRender(std::uint16_t, const std::shared_ptr<NetObj>&) override {}

    // RigidBodyLinks
    std::shared_ptr<StaticBody> createStaticBody(std::uint16_t worldId, const btTransform& transform) override
    {
        // Goes through make, so a body created by the code under test gets an id and is emptied at
        // teardown like one made by a test.
        return make<StaticBody>(worldId, transform);
    }
    std::shared_ptr<DynamicBody> createDynamicBody(std::uint16_t worldId, const btTransform& transform) override
    {
        return make<DynamicBody>(worldId, transform);
    }
    bool hasLift(std::int32_t liftId) override { return lifts.count(liftId) > 0; }
    bool addBodyToLift(std::int32_t liftId, const std::shared_ptr<RigidBody>& body) override
    {
        // The test has to come first, because indexing the map below would create the missing
        // lift.
        if (!hasLift(liftId)) return false;
        lifts[liftId].push_back(body->getId());
        // Only a StaticBody stores a lift id. Other kinds are entered in the lift's list and keep
        // no note of it themselves.
        if (auto s = std::dynamic_pointer_cast<StaticBody>(body)) s->setLiftId(liftId);
        return true;
    }
    void removeBodyFromLift(std::int32_t liftId, const std::shared_ptr<RigidBody>& body) override
    {
        // Removes each entry with this id, so a body that was added twice is gone after one call.
        // The lift id held by the body stays as it is.
        std::erase(lifts[liftId], body->getId());
    }
    bool getJointPlacement(const NetObj& joint, JointPlacement& placement) override
    {
        // The kind is checked before j casts, so an object that is not a joint yields false and
        // leaves the placement unwritten.
        if (joint.getNetObjType() != NetObjType::Joint) return false;
        placement = j(joint).placement;
        return true;
    }
    // Changes the joint's side of the link only; the shape's joint list is not updated here.
    void attachJointChildShapeB(NetObj& joint, const std::shared_ptr<ChildShape>& shape, const Vec3i& cell) override
    {
        j(joint).b = shape;
        j(joint).cellB = cell;
    }
    bool getObserverPosition(std::uint64_t userId, btVector3& position) override
    {
        auto it = observers.find(userId);
        // For an unknown user the position argument is left unwritten, so callers must look at the
        // result first.
        if (it == observers.end()) return false;
        position = it->second;
        return true;
    }
    std::int32_t getTickDelay() override { return tickDelay; }
    // Keeps the id of the body and drops the transform. Repeated calls add repeated ids, so a test
    // can count them.
    void setRenderTransform(std::int32_t bodyId, const btTransform&) override { renderTransforms.push_back(bodyId); }

    std::map<std::int32_t, std::shared_ptr<RigidBody>> bodies;
    std::map<std::int32_t, std::vector<std::int32_t>> lifts;
    std::map<std::uint64_t, btVector3> observers;
    std::vector<std::string> events;
    std::vector<std::int32_t> renderTransforms;
    std::int32_t nextBodyId = 1;
    std::int32_t tickDelay = 0;
};

// Everything a body test needs, made and torn down in order. Bodies are emptied at the end so
// that the shapes' and bodies' destructor checks hold.
class BodyWorld {
public:
    // Runs once the members exist, so the temporary folder is there when the shape manager
    // receives its path. The two block kinds differ only in uuid, which lets a test tell apart
    // blocks that otherwise match.
    BodyWorld()
    {
        m_shapes = std::make_unique<ShapeManager>(m_folder.path());
        ShapeEntry block;
        block.m_uuid = blockUuid;
        block.m_flags = ShapeFlag_Box | ShapeFlag_Block;
        block.m_density = 500.0f;
        m_shapes->addShapeEntry(block);
        ShapeEntry other;
        other.m_uuid = otherBlockUuid;
        other.m_flags = ShapeFlag_Box | ShapeFlag_Block;
        other.m_density = 500.0f;
        m_shapes->addShapeEntry(other);
        ShapeEntry part;
        part.m_uuid = partUuid;
        part.m_flags = ShapeFlag_Box;
        part.m_size = {2, 1, 3};
        m_shapes->addShapeEntry(part);
    }
    // Works in stages: empty the bodies, release the shapes, drop the bodies, and finally drop the
    // shape manager.
    ~BodyWorld()
    {
        for (auto& [id, body] : registry.bodies) {
            while (body->getShapeCount() > 0) {
                // Taking the last shape spares the body from moving another into the gap. The
                // copied pointer keeps the shape alive for release after the body has let go of
                // it.
                auto shape = body->getShapes().back();
                body->removeShape(shape);
                release(shape);
            }
        }
        // This list also holds shapes that were attached and released above. For those the joint
        // loop finds nothing left and only onDetached runs again.
        for (auto& shape : loose) release(shape);
        registry.bodies.clear();
        m_shapes.reset();
    }

    // Creates a block that belongs to no body yet; the caller attaches it with addShape. A null
    // uuid selects the first block kind. The loose list keeps the shape alive whether or not it is
    // ever attached.
    std::shared_ptr<ChildShape> block(const Vec3i& position, const Vec3i& size = {1, 1, 1}, std::uint32_t color = 0,
                                      const Uuid* uuid = nullptr, const Vec3i& zAxis = {0, 0, 1},
                                      const Vec3i& xAxis = {1, 0, 0})
    {
        auto shape = m_shapes->createBlockShape(uuid ? *uuid : blockUuid, color, size);
        auto child = std::make_shared<ChildShape>(position, zAxis, xAxis, shape, nextShapeId++);
        child->setSelf(child);
        loose.push_back(child);
        return child;
    }
    // Like block, but the size comes from the database entry, so only the position and the axes
    // can be chosen.
    std::shared_ptr<ChildShape> part(const Vec3i& position, const Vec3i& zAxis = {0, 0, 1}, const Vec3i& xAxis = {1, 0, 0})
    {
        auto child = std::make_shared<ChildShape>(position, zAxis, xAxis, m_shapes->createPartShape(partUuid), nextShapeId++);
        child->setSelf(child);
        loose.push_back(child);
        return child;
    }
    std::shared_ptr<Shape> blockShape(const Vec3i& size = {1, 1, 1}) { return m_shapes->createBlockShape(blockUuid, 0, size); }

    // A joint from shape a (hosting it at the joint's position) to shape b.
    std::shared_ptr<TestJoint> joint(const std::shared_ptr<ChildShape>& a, const std::shared_ptr<ChildShape>& b,
                                     const Vec3i& position, const Vec3i& axis = {0, 0, 1}, std::int32_t length = 0)
    {
        auto jt = std::make_shared<TestJoint>(nextJointId++);
        jt->setSelf(jt);
        jt->a = a;
        jt->b = b;
        jt->placement.position = position;
        jt->placement.axis = axis;
        jt->placement.length = length;
        // The box is length cells long along the axis and one cell wide across it, with bonding
        // faces at its two ends only. Axis (0, 0, 1) with length 3 gives (0, 0, 3) + (1, 1, 0) =
        // (1, 1, 3). Length 0 counts as 1, and abs makes a negative axis give the same size.
        jt->placement.cellBox = CellBox{axis.abs() * (length > 0 ? length : 1) + (Vec3i(1, 1, 1) - axis.abs()),
                                        std::uint8_t(axis.x ? (CellFace::NegX | CellFace::PosX)
                                                            : axis.y ? (CellFace::NegY | CellFace::PosY)
                                                                     : (CellFace::NegZ | CellFace::PosZ))};
        if (a) a->addJoint(position, jt);
        // farEnd is worked out from the placement, so the fields above must be set first. Either
        // shape may be null, which leaves that end open.
        if (b) b->addJoint(jt->placement.farEnd(), jt);
        jt->cellB = jt->placement.farEnd();
        joints.push_back(jt);
        return jt;
    }

    // Lists shape ids in slot order, so comparing the result checks the order of the shapes as
    // well as their presence.
    static std::vector<std::int32_t> ids(const RigidBody& body)
    {
        std::vector<std::int32_t> out;
        for (const auto& s : body.getShapes()) out.push_back(s->getId());
        return out;
    }

    const Uuid blockUuid = testUuid(1);
    const Uuid otherBlockUuid = testUuid(3);
    const Uuid partUuid = testUuid(2);
    // Record mode collects assertion reports in log.asserts for the tests to compare. Members are
    // destroyed in reverse order, so the log outlives the registry, and the registry with its link
    // pointers outlives the loose shapes and joints.
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    testsupport::ServerScope server;
    UuidNetworkMap networkMap;
    FakeRegistry registry;
    std::vector<std::shared_ptr<ChildShape>> loose;
    std::vector<std::shared_ptr<TestJoint>> joints;
    std::int32_t nextShapeId = 1;
    std::int32_t nextJointId = 500;

private:
    // Takes the joints off a shape and then marks it detached. The list is copied because
    // removeJoint changes the map it comes from, which would invalidate a loop over the original.
    static void release(const std::shared_ptr<ChildShape>& shape)
    {
        while (shape->getJointCount() > 0) {
            const ChildShape::JointList list = shape->getJointMap().begin()->second;
            for (const auto& jt : list) shape->removeJoint(jt);
        }
        shape->onDetached();
    }

    // Declared before the manager, so the folder still exists while the manager is destroyed.
    testsupport::TempFolder m_folder;
    std::unique_ptr<ShapeManager> m_shapes;
};

// Every shape's neighbour set against a test of every pair of the body's shapes.
inline void expectNeighboursOfEveryPair(const RigidBody& body)
{
    for (int i = 0; i < body.getShapeCount(); ++i) {
        std::set<std::uint32_t> expected;
        for (int j = 0; j < body.getShapeCount(); ++j) {
            if (i != j && RigidBody::shapesTouch(*body.getShape(i), *body.getShape(j))) expected.insert(std::uint32_t(j));
        }
        const NeighbourSet& found = body.getShape(i)->m_neighbourSet;
        EXPECT_EQ(std::set<std::uint32_t>(found.begin(), found.end()), expected)
            << "body " << body.getId() << " shape " << i << " at " << body.getShape(i)->getPosition();
    }
}

// The bytes of a written stream.
inline std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    return std::vector<std::uint8_t>(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed());
}

}  // namespace bodytest
