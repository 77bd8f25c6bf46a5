/*
 * Gives controllers their shared behaviour: attachment to a host, links to other controllers and
 * joints, network state, and placement in the world. A host is either a child shape or a joint;
 * the _setHost methods record it, and the placement methods then derive a frame from the host's
 * body and local transform. Creation data names the host, update state carries the two connection
 * lists, and destroy data undoes links and host together. The virtual methods at the end are
 * neutral defaults for derived controllers to override.
 */
#include "VorlixCommon/Interactables/ControllerBase.h"

#include <cstdio>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

namespace {

btVector3 toBt(const Vec3f& v) { return btVector3(v.x, v.y, v.z); }
Vec3f toVec3f(const btVector3& v) { return Vec3f{v.x(), v.y(), v.z()}; }

// Null when the body's world has no physics, so callers check the result before using it.
std::shared_ptr<BodyPhysicsProxy> bodyProxyOf(const RigidBody& body)
{
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(body.getWorldId());
    return physics ? physics->getBodyPhysics(static_cast<std::uint32_t>(body.getId())) : nullptr;
}

}  // namespace

std::string colorToHexString(std::uint32_t color)
{
    char text[7];
    // The lowest byte comes first and the top byte is dropped: 0xFFB04AEE gives "ee4ab0". The
    // buffer holds these six digits and the terminator.
    std::snprintf(text, sizeof(text), "%02x%02x%02x", color & 0xFFu, (color >> 8) & 0xFFu, (color >> 16) & 0xFFu);
    return text;
}

ControllerBase::ControllerBase(std::uint32_t id) : NetObj(static_cast<std::int32_t>(id)) {}

ControllerBase::~ControllerBase() = default;

// ---- NetObj ------------------------------------------------------------------------------------

void ControllerBase::destroy()
{
    NetObj::destroy();
    controllerLinks().removeControllerRender(m_worldId, getId());
}

bool ControllerBase::isPersistent() const
{
    // A controller is saved or not along with its host body; without a body it counts as
    // persistent.
    std::shared_ptr<RigidBody> body = getHostBody();
    return body ? body->isPersistent() : true;
}

void ControllerBase::writeCreationData(BitStream& stream, bool) const
{
    // The order and widths must match readCreationData, and derived classes may put their own data
    // in front.
    stream.write(m_hostId);
    stream.write(m_hostType);
}

void ControllerBase::readCreationData(BitStream& stream, bool)
{
    std::uint32_t hostId = 0;
    std::uint8_t hostType = 0;
    // Read into locals first, so data that ends early leaves the host id as it was.
    if (!stream.read(hostId) || !stream.read(hostType)) {
        LOG_ERROR("Controller ", getId(), ": creation data ends before the host");
        return;
    }
    m_hostId = hostId;
    ControllerLinks& links = controllerLinks();
    const auto id = static_cast<std::int32_t>(hostId);
    if (hostType == ControllerHostType_ChildShape) {
        // If the host is not found, the controller keeps the id just read but is attached to
        // nothing and no render entry is added.
        if (std::shared_ptr<ChildShape> host = links.getChildShape(id)) {
            host->setController(self());
            links.addChildShapeRender(host->getWorldId(), host);
        }
    } else if (hostType == ControllerHostType_Joint) {
        if (JointPtr host = links.getJoint(id)) {
            links.setJointHostedController(*host, self());
            links.addJointRender(m_worldId, host);
        }
    }
}

void ControllerBase::readDestroyData(BitStream&, bool)
{
    // Holds a reference to this controller while the links that may own it are taken apart. The
    // lists are copied because disconnecting changes the originals, which would break iteration
    // over them.
    const ControllerPtr me = self();
    const ControllerList parents = m_parentList;
    const ControllerList children = m_controllerList;
    const JointList joints = m_jointList;
    for (const ControllerPtr& parent : parents) {
        // A parent that no longer lists this controller still must not be left in the list.
        if (!parent->disconnectController(me)) removeParent(parent);
    }
    for (const ControllerPtr& child : children) disconnectController(child);
    for (const JointPtr& joint : joints) disconnectJoint(joint);
    if (std::shared_ptr<ChildShape> host = m_hostChildShape) {
        // The host may have been given another controller by now; only a link that still points
        // here is cleared.
        if (host->getController().get() == this) host->setController(nullptr);
        m_hostChildShape.reset();
    }
    if (JointPtr host = m_hostJoint) {
        controllerLinks().setJointHostedController(*host, nullptr);
        m_hostJoint.reset();
    }
    controllerLinks().removeControllerRender(m_worldId, getId());
}

void ControllerBase::writeUpdateState(BitStream& stream, bool, bool) const
{
    // The asserts report an oversized list, and the counts below are still cut to the limit in
    // case execution goes on.
    if (!(m_controllerList.size() <= kMaxControllerLinks))
        ::assertFailed("m_controllerList.size() <= 0xffui8", ::logSourceName(__FILE__), __LINE__);
    if (!(m_jointList.size() <= kMaxControllerLinks))
        ::assertFailed("m_jointList.size() <= 0xffui8", ::logSourceName(__FILE__), __LINE__);
    // The counts are single bytes: never more entries than the count can say.
    const std::size_t childCount = std::min(m_controllerList.size(), kMaxControllerLinks);
    // Layout: a count byte, then for each child its id as 32 bits followed by its link data; the
    // joints follow in the same form. Uncut, a count of 300 would be written as 44 while 300
    // entries followed, and the reader would take the rest for joints.
    stream.write(static_cast<std::uint8_t>(childCount));
    for (std::size_t i = 0; i < childCount; ++i) {
        stream.write(static_cast<std::uint32_t>(m_controllerList[i]->getId()));
        // The link data has no length of its own, so an override must write exactly the bytes that
        // its reading counterpart takes.
        writeControllerLinkData(m_controllerList[i], stream);
    }
    const std::size_t jointCount = std::min(m_jointList.size(), kMaxControllerLinks);
    stream.write(static_cast<std::uint8_t>(jointCount));
    for (std::size_t i = 0; i < jointCount; ++i) {
        stream.write(static_cast<std::uint32_t>(m_jointList[i]->getId()));
        writeJointLinkData(m_jointList[i], stream);
    }
}

void ControllerBase::readUpdateState(BitStream& stream, bool)
{
    if (!readConnections(stream)) LOG_ERROR("Controller ", getId(), ": update state ends inside the connection lists");
    // Done after a failed read too.
    bumpRevision();
}

void ControllerBase::onLoaded()
{
    removeIllegalConnections();
}

// ---- Definition and host -----------------------------------------------------------------------

bool ControllerBase::loadDefinition(const Json::Value&)
{
    return true;
}

void ControllerBase::_setHostChildShape(const std::shared_ptr<ChildShape>& childShape)
{
    m_hostChildShape = childShape;
    // Null only clears the pointer; the world, host id and host type keep their last values.
    if (!childShape) return;
    m_worldId = childShape->getWorldId();
    m_hostId = static_cast<std::uint32_t>(childShape->getId());
    // The shape's uuid selects the setup below. Without a shape the method stops with the host
    // pointer, world and id set, but without a setup, a host type or a change mark.
    if (!childShape->getShape()) {
        LOG_ERROR("ControllerBase::_setHostChildShape: WARNING: m_hostChildShape->getShape == null");
        return;
    }
    // World and host id are already in place when the setup runs; the host type follows it.
    if (g_vorlixShapeManager) g_vorlixShapeManager->setupController(childShape->getShape()->getUuid(), self());
    m_hostType = ControllerHostType_ChildShape;
    markChanged();
}

void ControllerBase::_setHostJoint(const JointPtr& joint)
{
    m_hostJoint = joint;
    if (!joint) return;
    ControllerLinks& links = controllerLinks();
    // Body A gives the world, or body B when there is no A. With neither, the world id stays
    // unchanged.
    std::shared_ptr<RigidBody> body = links.getJointBodyA(*joint);
    if (!body) body = links.getJointBodyB(*joint);
    if (body) m_worldId = body->getWorldId();
    m_hostId = static_cast<std::uint32_t>(joint->getId());
    if (g_vorlixShapeManager) g_vorlixShapeManager->setupController(links.getJointShapeUuid(*joint), self());
    m_hostType = ControllerHostType_Joint;
    markChanged();
}

std::shared_ptr<RigidBody> ControllerBase::getHostBody() const
{
    // The child shape is asked before the joint. A parent that is not a RigidBody gives null
    // through the cast, and a joint answers with its body A only.
    if (m_hostChildShape) return std::dynamic_pointer_cast<RigidBody>(m_hostChildShape->getParentBody());
    if (m_hostJoint) return controllerLinks().getJointBodyA(*m_hostJoint);
    return nullptr;
}

void ControllerBase::releaseConnections()
{
    // Called with no character, before the links go.
    onCharacterRemoved(nullptr);
    disconnectAllControllers();
    disconnectAllJoints();
    const ControllerPtr me = self();
    // Each round takes the front entry, held by its own reference while it is unlinked.
    // removeParent is called even if the parent no longer listed this controller; the loop relies
    // on it to shrink the list and end.
    while (!m_parentList.empty()) {
        const ControllerPtr parent = m_parentList.front();
        parent->disconnectController(me);
        removeParent(parent);
    }
}

// ---- Placement -----------------------------------------------------------------------------------

std::shared_ptr<BodyPhysicsProxy> ControllerBase::getBodyProxy(const RigidBody& body)
{
    return bodyProxyOf(body);
}

std::shared_ptr<BodyPhysicsProxy> ControllerBase::getHostBodyProxy() const
{
    std::shared_ptr<RigidBody> body = getHostBody();
    return body ? bodyProxyOf(*body) : nullptr;
}

bool ControllerBase::getHostSimulationTransform(btTransform& out) const
{
    // Works for child shapes only. On false, out is untouched and the caller must choose another
    // frame.
    if (!m_hostChildShape) return false;
    std::shared_ptr<RigidBody> body = getHostBody();
    if (!body) return false;
    std::shared_ptr<BodyPhysicsProxy> proxy = bodyProxyOf(*body);
    if (!proxy) return false;
    // The local transform is applied first, then the body's, so the order of the product matters.
    out = proxy->getWorldTransform() * m_hostChildShape->getLocalTransform();
    return true;
}

btTransform ControllerBase::getWorldMatrix() const
{
    if (m_hostChildShape) {
        btTransform world;
        // Prefers the proxy's transform, then the body's stored one, and with no body at all the
        // shape's local transform alone. The result is always usable, but in the last case it is
        // not a world position.
        if (getHostSimulationTransform(world)) return world;
        std::shared_ptr<RigidBody> body = getHostBody();
        const btTransform local = m_hostChildShape->getLocalTransform();
        return body ? body->getStoredTransform() * local : local;
    }
    if (m_hostJoint) return controllerLinks().getJointWorldTransform(*m_hostJoint);
    return btTransform::getIdentity();
}

btTransform ControllerBase::getTickWorldMatrix() const
{
    // A body's world transform is its proxy's tick copy (its stored frame without a proxy).
    if (m_hostChildShape) {
        std::shared_ptr<RigidBody> body = getHostBody();
        const btTransform local = m_hostChildShape->getLocalTransform();
        return body ? body->getWorldTransform() * local : local;
    }
    if (m_hostJoint) {
        ControllerLinks& links = controllerLinks();
        // Unlike getWorldMatrix, this builds the joint's frame from body A and the joint's local
        // transform, so that it too follows the tick copy.
        std::shared_ptr<RigidBody> body = links.getJointBodyA(*m_hostJoint);
        const btTransform local = links.getJointLocalTransform(*m_hostJoint);
        return body ? body->getWorldTransform() * local : local;
    }
    return btTransform::getIdentity();
}

Vec3f ControllerBase::getWorldPosition() const
{
    if (m_hostChildShape) return toVec3f(getWorldMatrix().getOrigin());
    if (m_hostJoint) {
        ControllerLinks& links = controllerLinks();
        const Vec3i cell = links.getJointPosition(*m_hostJoint);
        // Cells are 0.25 wide and the 0.125 moves to the middle: cell (2, 0, -1) has its centre at
        // (0.625, 0.125, -0.125).
        const btVector3 centre(cell.x * 0.25f + 0.125f, cell.y * 0.25f + 0.125f, cell.z * 0.25f + 0.125f);
        // The cell centre is on body A's grid; the body's transform takes it into the world.
        std::shared_ptr<RigidBody> body = links.getJointBodyA(*m_hostJoint);
        return toVec3f(body ? body->getStoredTransform() * centre : centre);
    }
    return Vec3f{};
}

// Sounds are placed from evaluate, on the session's task, while the worlds step their bodies: the
// frame and velocities come from the proxy's copy of the last tick, never the simulated body.
bool ControllerBase::getAudioAttributes(Vec3f& position, Vec3f& velocity, Vec3f& axisA, Vec3f& axisB) const
{
    std::shared_ptr<RigidBody> body = getHostBody();
    std::shared_ptr<BodyPhysicsProxy> proxy = body ? bodyProxyOf(*body) : nullptr;
    if (!proxy) return false;
    btTransform frame;
    if (m_hostChildShape) {
        // Uses the tick transform rather than getWorldTransform, in keeping with the velocities
        // read below.
        frame = proxy->getTickWorldTransform() * m_hostChildShape->getLocalTransform();
    } else if (m_hostJoint) {
        frame = proxy->getTickWorldTransform() * controllerLinks().getJointLocalTransform(*m_hostJoint);
    } else {
        return false;
    }
    position = toVec3f(frame.getOrigin());
    if (proxy->getRigidBody()) {
        // The velocity of a point on a turning body is the linear velocity plus the angular
        // velocity crossed with the offset from the centre. An angular velocity of (0, 0, 2) at an
        // offset of (3, 0, 0) adds (0, 6, 0). Without a rigid body the caller's value is left
        // alone.
        const btVector3 offset = frame.getOrigin() - proxy->getTickCentreTransform().getOrigin();
        velocity = toVec3f(proxy->m_tickLinearVelocity + proxy->m_tickAngularVelocity.cross(offset));
    }
    // The axes are both input and output: a local direction comes in and is replaced by the world
    // one. Only the basis is applied, since a direction must not be moved by the origin. A zero
    // axis is left as it is.
    if (!(axisA == Vec3f{})) axisA = toVec3f(frame.getBasis() * toBt(axisA));
    if (!(axisB == Vec3f{})) axisB = toVec3f(frame.getBasis() * toBt(axisB));
    return false;
}

// ---- Defaults ------------------------------------------------------------------------------------

void ControllerBase::readTickStateBit(ByteTickStateHistory& history, std::int32_t tick, BitStream& stream)
{
    // If the stream has ended, the tick is recorded as inactive.
    bool active = false;
    (void)stream.read(active);
    history.append(static_cast<std::uint32_t>(tick), active ? 1 : 0);
}

bool ControllerBase::playBackTickState(const ByteTickStateHistory& history, bool& active)
{
    std::uint8_t value = 0;
    // Returns true only when the state changed, so a caller can react to the edge. A tick missing
    // from the history leaves the current state standing.
    if (!history.lookup(controllerLinks().getPlaybackTick(), value)) return false;
    const bool found = value != 0;
    if (found == active) return false;
    active = found;
    return true;
}

void ControllerBase::showAlert(const std::string& text)
{
    controllerAlertHook(text, kControllerAlertSeconds);
}

std::int32_t ControllerBase::freeChildSlots(std::uint32_t connectionType, bool alert, std::int32_t capacity,
                                            const char* alertText) const
{
    // A controller without this kind of output has no slots, and no alert is shown for it.
    if (!hasConnectionOutput(connectionType)) return 0;
    const std::int32_t used = static_cast<std::int32_t>(m_controllerList.size());
    // Never negative: with a capacity of 4, three children leave 1 slot, and five leave 0 rather
    // than -1.
    const std::int32_t free = used >= capacity ? 0 : capacity - used;
    if (free == 0 && alert && alertText) showAlert(alertText);
    return free;
}

// From here on the defaults do nothing or return a neutral value, so a derived controller
// overrides only what it supports.
void ControllerBase::onGameTick(std::uint32_t) {}
void ControllerBase::update(float) {}
void ControllerBase::evaluate() {}
void ControllerBase::onPhysicsTick() {}
void ControllerBase::commit() {}
void ControllerBase::postSynchronize(std::uint32_t) {}
std::shared_ptr<Container2> ControllerBase::getContainer() const { return nullptr; }
bool ControllerBase::hasContainer() const { return false; }
// Interaction is allowed by default although onInteract handles nothing; a controller that must
// not be used has to override this.
bool ControllerBase::isInteractable() const { return true; }
bool ControllerBase::onInteract(const std::shared_ptr<NetObj>&) { return false; }
bool ControllerBase::onInteractRelease(const std::shared_ptr<NetObj>&) { return false; }
void ControllerBase::onCharacterRemoved(const std::shared_ptr<NetObj>&) {}
bool ControllerBase::onAction(std::int32_t) { return false; }
bool ControllerBase::onActionRelease(std::int32_t) { return false; }
bool ControllerBase::isActive() const { return false; }
float ControllerBase::getPower() const { return 0.0f; }
std::int32_t ControllerBase::getOutputFor(const ControllerPtr&) const { return 0; }
float ControllerBase::getOutputValueFor(const ControllerPtr&) const { return 0.0f; }
void ControllerBase::updateJointTargets() {}
void ControllerBase::deactivate() {}
void ControllerBase::onProjectile(const ControllerHit&) {}
void ControllerBase::onExplosion(const ControllerHit&) {}
void ControllerBase::onSledgehammer(const ControllerHit&) {}
void ControllerBase::onCollision(const ControllerHit&) {}
// Opaque white in both states.
std::uint32_t ControllerBase::getColorNormal() const { return 0xFFFFFFFFu; }
std::uint32_t ControllerBase::getColorHighlight() const { return 0xFFFFFFFFu; }
bool ControllerBase::toggleControllerReversed(const ControllerPtr&) { return false; }
bool ControllerBase::onControllerReverseRequest(const ControllerPtr&) { return false; }
bool ControllerBase::toggleJointReversed(const JointPtr&) { return false; }
bool ControllerBase::onJointReverseRequest(const JointPtr&) { return false; }
bool ControllerBase::isJointReversed(const JointPtr&) const { return false; }
// The neutral value is 1 here because this is a scale.
float ControllerBase::getConnectionPointScale() const { return 1.0f; }
// With a count of 0, a class that overrides getPoseWeight may need to override this as well.
std::int32_t ControllerBase::getPoseWeightCount() const { return 0; }
float ControllerBase::getPoseWeight(std::int32_t) const { return 0.0f; }
bool ControllerBase::hasUvFrameIndex() const { return false; }
std::int32_t ControllerBase::getUvFrameIndex() const { return 0; }
// With these defaults, update state holds just counts and ids. The write and read of a pair must
// be overridden together, or the entries that follow are read from the wrong place.
void ControllerBase::writeControllerLinkData(const ControllerPtr&, BitStream&) const {}
void ControllerBase::readControllerLinkData(const ControllerPtr&, BitStream&) {}
void ControllerBase::writeJointLinkData(const JointPtr&, BitStream&) const {}
void ControllerBase::readJointLinkData(const JointPtr&, BitStream&) {}
bool ControllerBase::isClientStateDirty() const { return false; }
void ControllerBase::clearClientStateDirty() {}
// Writing and reading client state form a pair too, and both sides must agree on the bits.
void ControllerBase::writeClientState(BitStream&) const {}
void ControllerBase::readClientState(BitStream&) {}
// Drops the first argument and forwards, so a class that does not need it overrides
// readClientState alone.
void ControllerBase::readClientStateFrom(std::uint64_t, BitStream& stream) { readClientState(stream); }
void ControllerBase::saveJson(Json::Value&) const {}
void ControllerBase::loadJson(const Json::Value&, std::int32_t, bool) {}
