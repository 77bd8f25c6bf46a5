/*
 * Links two child shapes at grid cells and carries that link through network updates, controllers,
 * sound and physics. Each side stores a cell, a z and an x axis and its child shape; bodies,
 * physics proxies, frames and the current length are worked out from these when asked for. On the
 * receiving end readUpdateState fills both sides and files the joint with its shapes, and
 * onPreUpdate takes it out again. Both sides must be empty before the joint is destructed.
 */
#include "VorlixCommon/ObjectModel/Joints/Joint.h"

#include <cmath>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

#define JOINT_ASSERT_TEXT(condition, text) \
    do { if (!(condition)) ::assertFailed(text, ::logSourceName(__FILE__), __LINE__); } while (0)

namespace {

btVector3 toVector(const Vec3i& v)
{
    return btVector3(btScalar(v.x), btScalar(v.y), btScalar(v.z));
}

std::shared_ptr<RigidBody> parentBodyOf(const std::shared_ptr<ChildShape>& shape)
{
    // The result is null for an empty side, for a shape without a parent, and for a parent that is
    // not a RigidBody.
    return shape ? std::dynamic_pointer_cast<RigidBody>(shape->getParentBody()) : nullptr;
}

// Goes from shape to body to registry on every call and keeps nothing, so the answer follows the
// shape when it moves to another body.
std::shared_ptr<BodyPhysicsProxy> bodyProxyOf(const std::shared_ptr<ChildShape>& shape)
{
    std::shared_ptr<RigidBody> body = parentBodyOf(shape);
    if (!body || !g_vorlixGOMBase) return nullptr;
    return g_vorlixGOMBase->getBodyProxy(body->getId());
}

}  // namespace

std::uint8_t packJointAxes(const Vec3i& axisA, const Vec3i& axisB)
{
    // Adding 4 makes the signed axis codes fit a half byte, A in the low one and B in the high
    // one. Codes 3 and -1 become 7 and 3, packed as 0x37.
    return std::uint8_t(((Vec3i::toAxis(axisA) + 4) & 0x0F) | ((Vec3i::toAxis(axisB) + 4) << 4));
}

void unpackJointAxes(std::uint8_t packed, Vec3i& axisA, Vec3i& axisB)
{
    // Reverses packJointAxes: 0x37 gives back 3 for A and -1 for B.
    axisA.fromAxis(std::int32_t(packed & 0x0F) - 4);
    axisB.fromAxis(std::int32_t(packed >> 4) - 4);
}

Joint::Joint(std::int32_t id, const Uuid& shapeUuid, std::uint32_t color)
    : NetObj(id), m_shapeUuid(shapeUuid), m_color(color)
{
}

Joint::~Joint()
{
    // onPreUpdate or resetAttachment must have emptied both sides by now. The resets below let go
    // of whatever is still held, controllers before shapes.
    JOINT_ASSERT_TEXT(m_childShapeA == nullptr && m_childShapeB == nullptr,
                      "m_childShapeA == nullptr && m_childShapeB == nullptr");
    m_hostedController.reset();
    m_jointController.reset();
    m_childShapeB.reset();
    m_childShapeA.reset();
}

// ---- NetObj ----------------------------------------------------------------------------------------

void Joint::markChanged()
{
    // Whatever changes the joint also marks its controllers as changed, both the one it is
    // connected to and the one it hosts.
    NetObj::markChanged();
    if (m_jointController) m_jointController->markChanged();
    if (m_hostedController) m_hostedController->markChanged();
}

void Joint::destroy()
{
    // Destroying twice is reported, so callers test wantsDestruction first.
    JOINT_ASSERT_TEXT(!wantsDestruction(), "!wantsDestruction()");
    NetObj::destroy();
}

bool Joint::isPersistent() const
{
    std::shared_ptr<RigidBody> body = getBodyA();
    // Follows body A; a joint with nothing on side A counts as persistent.
    return body ? body->isPersistent() : true;
}

void Joint::writeCreationData(BitStream& stream, bool) const
{
    // The shape id is all that goes into the creation record; cells, axes, colour and shapes
    // travel in the update state.
    stream.write(m_shapeUuid);
}

void Joint::readCreationData(BitStream& stream, bool)
{
    Uuid uuid;
    if (!stream.read(uuid)) {
        LOG_ERROR("Can not find shape {", "record ends early", "}.");
        throw InvalidShapeException("Shape ID: record ends early");
    }
    m_shapeUuid = uuid;
    // A shape id the shape manager doesn't know, or a missing manager, ends the creation with an
    // exception, so no joint goes on without a shape entry behind it.
    if (!g_vorlixShapeManager || !g_vorlixShapeManager->findShapeEntry(uuid))
        throw InvalidShapeException("Shape ID: " + uuid.toString());
}

void Joint::readDestroyData(BitStream&, bool)
{
    // The destroy record holds no data of its own; receiving it means leaving both shapes.
    onPreUpdate();
}

void Joint::onPreUpdate()
{
    // The shapes' joint lists may hold the last references to this joint, so a local one keeps it
    // alive until both sides are detached.
    const std::shared_ptr<Joint> me = self();
    if (m_childShapeB) {
        // The local copy keeps the shape valid even if detaching leads back here and clears
        // m_childShapeB.
        const std::shared_ptr<ChildShape> b = m_childShapeB;
        // Joints are detached by cell, so this must run while m_positionB still holds the cell
        // under which the joint was filed.
        if (!b->getJointsAt(m_positionB).empty()) b->detachJoints(m_positionB);
        m_childShapeB.reset();
    }
    if (m_childShapeA) {
        const std::shared_ptr<ChildShape> a = m_childShapeA;
        if (!a->getJointsAt(m_positionA).empty()) a->detachJoints(m_positionA);
        m_childShapeA.reset();
    }
}

void Joint::writeUpdateState(BitStream& stream, bool, bool) const
{
    // An empty side is sent as -1. The order of these writes must match the reads in
    // readUpdateState.
    stream.write(m_childShapeA ? m_childShapeA->getId() : std::int32_t(-1));
    stream.write(m_childShapeB ? m_childShapeB->getId() : std::int32_t(-1));
    writeVec3i(stream, m_positionA);
    writeVec3i(stream, m_positionB);
    stream.write(packJointAxes(m_zAxisA, m_zAxisB));
    stream.write(packJointAxes(m_xAxisA, m_xAxisB));
    stream.write(m_color);
}

void Joint::readUpdateState(BitStream& stream, bool)
{
    std::int32_t idA = -1, idB = -1;
    Vec3i positionA, positionB;
    std::uint8_t zAxes = 0x44, xAxes = 0x44;
    std::uint32_t color = 0;
    // All fields go into locals first, and the chain stops at the first failed read. A record cut
    // short therefore leaves the joint exactly as it was, revision included.
    const bool complete = stream.read(idA) && stream.read(idB) && readVec3i(stream, positionA) &&
                          readVec3i(stream, positionB) && stream.read(zAxes) && stream.read(xAxes) && stream.read(color);
    if (!complete) {
        LOG_ERROR("Joint ", getId(), ": update record ends early.");
        return;
    }
    // The cells are set before the shapes are looked up, because addJoint below files the joint
    // under them.
    m_positionA = positionA;
    m_positionB = positionB;
    unpackJointAxes(zAxes, m_zAxisA, m_zAxisB);
    unpackJointAxes(xAxes, m_xAxisA, m_xAxisB);
    m_color = color;

    const std::shared_ptr<Joint> me = self();
    // An id of -1 or 0 skips the lookup, and the side keeps the pointer it had; emptying a side is
    // done by onPreUpdate.
    if (idA > 0) {
        m_childShapeA = g_vorlixGOMBase ? g_vorlixGOMBase->getChildShape(idA) : nullptr;
        // The shape has to be known here, with an update of its own already applied, before a
        // joint that refers to it arrives.
        JOINT_ASSERT_TEXT(m_childShapeA && m_childShapeA->getRevision() > 0,
                          "m_childShapeA && m_childShapeA->getRevision() > 0");
        if (m_childShapeA && me) m_childShapeA->addJoint(m_positionA, me);
    }
    if (idB > 0) {
        m_childShapeB = g_vorlixGOMBase ? g_vorlixGOMBase->getChildShape(idB) : nullptr;
        JOINT_ASSERT_TEXT(m_childShapeB && m_childShapeB->getRevision() > 0,
                          "m_childShapeB && m_childShapeB->getRevision() > 0");
        if (m_childShapeB && me) m_childShapeB->addJoint(m_positionB, me);
    }
    // Raised last, when all fields are in place. The registry's physics passes assert that a
    // joint's revision is not 0, and buildConstraint passes it on with the constraint.
    bumpRevision();
}

// ---- Controllers -----------------------------------------------------------------------------------

void Joint::setController(const std::shared_ptr<ControllerBase>& controller)
{
    // Stores the link and nothing more; unlike setHostedController it doesn't tell the controller.
    m_jointController = controller;
}

void Joint::setHostedController(const std::shared_ptr<ControllerBase>& controller)
{
    // The previous controller loses its host before the new one gets it, so setting the same
    // controller again ends with the link in place. The previous one is not destroyed here;
    // clearHostedController does that.
    if (m_hostedController) m_hostedController->_setHostJoint(nullptr);
    m_hostedController = controller;
    if (m_hostedController) m_hostedController->_setHostJoint(getSelf());
}

void Joint::clearHostedController()
{
    if (!m_hostedController) return;
    // The copy keeps the controller alive through all the calls below, even if one of them leads
    // back and changes m_hostedController. Its connections go first, while it still knows its
    // host.
    const std::shared_ptr<ControllerBase> hosted = m_hostedController;
    hosted->releaseConnections();
    hosted->_setHostJoint(nullptr);
    if (!hosted->wantsDestruction()) hosted->destroy();
    m_hostedController.reset();
}

// ---- Attachment ------------------------------------------------------------------------------------

std::shared_ptr<RigidBody> Joint::getBodyA() const { return parentBodyOf(m_childShapeA); }
std::shared_ptr<RigidBody> Joint::getBodyB() const { return parentBodyOf(m_childShapeB); }

std::int32_t Joint::getBodyAId() const
{
    std::shared_ptr<RigidBody> body = getBodyA();
    // Gives -1 when side A is empty or its shape has no rigid body.
    return body ? body->getId() : -1;
}

bool Joint::isComplete() const
{
    // The registry or a body owns every child shape a joint holds; the joint alone never does.
    VORLIX_ASSERT(!m_childShapeA || m_childShapeA.use_count() > 1);
    VORLIX_ASSERT(!m_childShapeB || m_childShapeB.use_count() > 1);
    return m_childShapeA && m_childShapeB;
}

btVector3 Joint::cellCentre(const Vec3i& position)
{
    // A cell is 0.25 units wide, so 0.125 moves from its low corner to its middle: cell (4, 0, -1)
    // gives (1.125, 0.125, -0.125).
    return toVector(position) * btScalar(0.25) + btVector3(0.125f, 0.125f, 0.125f);
}

btTransform Joint::localFrame(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis)
{
    const btVector3 x = toVector(xAxis);
    const btVector3 z = toVector(zAxis);
    // z cross x completes a right-handed set. The axes are the columns of the basis, while the
    // constructor takes its values row by row, hence the interleaved order. For z = (0, 0, 1) and
    // x = (1, 0, 0) the result is the identity.
    const btVector3 y = z.cross(x);
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, cellCentre(position));
}

// Sets the joint's half of the link and does not touch the shape's joint list, so whoever calls
// this must keep the two in step. The revision stays as it is too.
void Joint::setAttachmentA(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis,
                           const std::shared_ptr<ChildShape>& childShape)
{
    m_positionA = position;
    m_zAxisA = zAxis;
    m_xAxisA = xAxis;
    m_childShapeA = childShape;
}

void Joint::setAttachmentB(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis,
                           const std::shared_ptr<ChildShape>& childShape)
{
    m_positionB = position;
    m_zAxisB = zAxis;
    m_xAxisB = xAxis;
    m_childShapeB = childShape;
}

void Joint::resetAttachment(bool sideA)
{
    // An emptied side has zero vectors as axes, so its frame means nothing until it is attached
    // again.
    if (sideA)
        setAttachmentA({}, {}, {}, nullptr);
    else
        setAttachmentB({}, {}, {}, nullptr);
}

void Joint::replaceChildShape(const std::shared_ptr<ChildShape>& from, const std::shared_ptr<ChildShape>& to)
{
    VORLIX_ASSERT(SharedCore::isServer());
    // The sides are tested one by one, since both can sit on the same shape. Cell and axes stay,
    // so the new shape must use the same grid coordinates.
    if (m_childShapeA == from) m_childShapeA = to;
    if (m_childShapeB == from) m_childShapeB = to;
}

std::shared_ptr<ChildShape> Joint::getOtherChildShape(const std::shared_ptr<ChildShape>& shape) const
{
    // When both sides sit on the same shape, the answer is that shape itself. A shape that belongs
    // to neither side gives null.
    if (shape == m_childShapeA) return m_childShapeB;
    if (shape == m_childShapeB) return m_childShapeA;
    return nullptr;
}

void Joint::getCellBox(CellBox& cellBox, Vec3i& position) const
{
    // Picks the axis with the largest absolute component, which for a unit vector is the one it
    // points along: (0, -1, 0) gives 1.
    const Vec3i a = m_zAxisA.abs();
    int axis;
    if (a.x < a.y)
        axis = a.y < a.z ? 2 : 1;
    else
        axis = a.x < a.z ? 2 : 0;
    static constexpr std::uint8_t kFaces[3] = {9, 18, 36};
    cellBox.size = {1, 1, 1};
    cellBox.faces = kFaces[axis];
    position = m_positionA;
    const auto length = static_cast<std::int32_t>(getLength());
    if (m_zAxisA[axis] > 0) {
        cellBox.size[axis] = length;
    } else {
        // A box pointing the negative way starts at the far face of its cell. With length 3 along
        // -z from cell 5, position becomes 6 and size -3, which spans 6 down to 3 and so covers
        // cells 5, 4 and 3.
        cellBox.size[axis] = -length;
        position[axis] = Vec3i::add(position[axis], 1);
    }
}

std::pair<Vec3i, Vec3i> Joint::transformAttachment(bool sideA, const IntTransform& t)
{
    Vec3i& position = sideA ? m_positionA : m_positionB;
    Vec3i& zAxis = sideA ? m_zAxisA : m_zAxisB;
    Vec3i& xAxis = sideA ? m_xAxisA : m_xAxisB;
    // Both the old and the new cell are returned, because shapes look up their joints by cell and
    // the caller needs both to file the joint anew.
    const Vec3i old = position;
    zAxis = mat4iRotateVector(t, zAxis);
    xAxis = mat4iRotateVector(t, xAxis);
    // The cell is a unit box: where the rotation flips an axis, its low corner moves down one.
    const Vec3i flipped = mat4iRotateVector(t, Vec3i(1, 1, 1));
    // A quarter turn about z takes cell (2, 0, 0) to (0, 2, 0) and (1, 1, 1) to (-1, 1, 1). The x
    // axis is flipped, so the cell ends at (-1, 2, 0).
    position = t.transformPoint(position);
    for (int i = 0; i < 3; ++i) {
        if (flipped[i] < 0) position[i] = Vec3i::sub(position[i], 1);
    }
    markChanged();
    return {old, position};
}

float Joint::getCurrentLength(bool interpolated) const
{
    const std::shared_ptr<BodyPhysicsProxy> proxyA = getBodyProxyA();
    const std::shared_ptr<BodyPhysicsProxy> proxyB = getBodyProxyB();
    // 0 also stands for "not measurable", when either body has no physics proxy.
    if (!proxyA || !proxyB) return 0.0f;
    const btTransform worldA = interpolated ? proxyA->getInterpolatedWorldTransform() : proxyA->getWorldTransform();
    const btTransform worldB = interpolated ? proxyB->getInterpolatedWorldTransform() : proxyB->getWorldTransform();
    const btVector3 delta = worldB(cellCentre(m_positionB)) - worldA(cellCentre(m_positionA));
    // Only the part of the distance along A's z axis counts, in world units: B 2 units ahead and 1
    // aside gives 2. The sign turns negative when B lies behind A.
    return float(delta.dot(worldA.getBasis() * toVector(m_zAxisA)));
}

// ---- Physics ---------------------------------------------------------------------------------------

std::shared_ptr<BodyPhysicsProxy> Joint::getBodyProxyA() const { return bodyProxyOf(m_childShapeA); }
std::shared_ptr<BodyPhysicsProxy> Joint::getBodyProxyB() const { return bodyProxyOf(m_childShapeB); }

namespace {

Vec3f toVec3f(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }

// Live velocity of the body's grid point `cell`.
btVector3 velocityAtCell(const BodyPhysicsProxy& proxy, const Vec3i& cell)
{
    const btRigidBody* body = proxy.getRigidBody();
    if (!body) return btVector3(0, 0, 0);
    const btVector3 point = proxy.getWorldTransform()(Joint::cellCentre(cell));
    // Bullet expects the point relative to the centre of mass but in world axes, so the centre is
    // subtracted without any rotation. Spin then adds to the speed of cells away from the centre.
    return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}

}  // namespace

void Joint::placeSound(AudioEventInterface& sound) const
{
    const std::shared_ptr<BodyPhysicsProxy> proxyA = getBodyProxyA();
    const std::shared_ptr<BodyPhysicsProxy> proxyB = getBodyProxyB();
    if (!proxyA || !proxyB) return;
    // The place comes from the interpolated transforms and the speed from the live bodies. Both
    // are averaged over the two sides, so the sound sits midway between the two cells. If either
    // proxy is missing, the sound keeps its last attributes.
    const btVector3 shownA = proxyA->getInterpolatedWorldTransform()(cellCentre(m_positionA));
    const btVector3 shownB = proxyB->getInterpolatedWorldTransform()(cellCentre(m_positionB));
    const btVector3 velocity = (velocityAtCell(*proxyA, m_positionA) - velocityAtCell(*proxyB, m_positionB)) * 0.5f;
    sound.set3DAttributes(toVec3f((shownA + shownB) * 0.5f), toVec3f(velocity), Vec3f{0.0f, 1.0f, 0.0f},
                          Vec3f{0.0f, 0.0f, 1.0f});
}

std::shared_ptr<JointPhysicsProxy> Joint::getPhysicsProxy() const
{
    // A joint not yet placed in a world has no constraint to look up.
    if (m_uWorldId == kNoWorld) return nullptr;
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_uWorldId);
    return physics ? physics->getJointPhysics(getId()) : nullptr;
}

// Common path for building a constraint: the caller supplies the two frames and a maker for the
// constraint itself, and the resulting proxy is given the joint's id and current revision.
std::shared_ptr<JointPhysicsProxy> Joint::buildConstraint(const btTransform& frameA, const btTransform& frameB,
                                                          const ConstraintMaker& make) const
{
    const std::shared_ptr<BodyPhysicsProxy> proxyA = getBodyProxyA();
    const std::shared_ptr<BodyPhysicsProxy> proxyB = getBodyProxyB();
    // The frames are given in grid space, and m_localOffset on the left carries them into the
    // space of the physics body. A side without a proxy passes its frame through unchanged.
    const btTransform frameInA = proxyA ? proxyA->m_localOffset * frameA : frameA;
    const btTransform frameInB = proxyB ? proxyB->m_localOffset * frameB : frameB;
    // The lambda holds the frames and the maker by reference, so it must be run before this
    // function returns and must not be stored.
    return makeJointPhysicsProxy(getId(), getRevision(), proxyA, proxyB, [&](btRigidBody& a, btRigidBody& b) {
        return make(a, b, frameInA, frameInB);
    });
}
