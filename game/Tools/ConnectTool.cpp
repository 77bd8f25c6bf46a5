/*
 * Lets the player drag links between bearings and controllers and reverse driven bearings, by
 * queueing connect records and sending tool states. update lists part ids in the working state,
 * synchronize copies that state to the render state, onWorldStep picks a target along the copied
 * ray, and onUse turns button states into a source and a request. A picked target therefore
 * reaches onUse only after the next synchronize. Animations follow when a sent state comes back
 * through onToolStateEvent. Parts are held as ids, with -1 for none, and looked up again at each
 * use because they may vanish between frames.
 */
#include "game/Tools/ConnectTool.h"

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/Character/AnimatedCharacterShared.h"
#include "game/Character/FirstPersonHands.h"
#include "game/Player/CameraRig.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/HudGui.h"
#include "game/Player/MyPlayer.h"

namespace {

const Vec3f kConnectSoundForward{0.0f, 1.0f, 0.0f};
const Vec3f kConnectSoundUp{0.0f, 0.0f, 1.0f};
const Vec3f kConnectNoVelocity{0.0f, 0.0f, 0.0f};
constexpr float kConnectBlend = 0.2f;

Vec3f connectToVec3f(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// Null also for a controller that is waiting to be destroyed, so callers treat it as already gone.
// Callers must check the result even for an id they picked a moment ago.
std::shared_ptr<ControllerBase> connectController(std::int32_t id)
{
    if (g_vorlixGOMBase == nullptr || id == -1) return nullptr;
    auto controller = g_vorlixGOMBase->getController(id);
    return controller && !controller->wantsDestruction() ? controller : nullptr;
}

// Null for -1 or without an object model; callers rely on this to pass "no target" ids straight
// through.
std::shared_ptr<Joint> connectJoint(std::int32_t id)
{
    if (g_vorlixGOMBase == nullptr || id == -1) return nullptr;
    return g_vorlixGOMBase->getJoint(id);
}

// Isolates the lowest set bit through two's complement: 12 (1100) gives 4 (0100), and 0 gives 0.
std::uint32_t lowestConnectBit(std::uint32_t mask) { return mask & (~mask + 1u); }

// Remaining room of a part for the types: none when its outputs share no bit with them.
std::int32_t connectCapacity(const ControllerBase& controller, std::uint32_t mask, bool alert)
{
    // When several types match, the slots of the lowest one decide. With outputs 14 (1110) and
    // mask 12 (1100), shared is 12 and the slots of type 4 are asked for.
    const std::uint32_t shared = controller.getConnectionOutput() & mask;
    if (shared == 0) return 0;
    return controller.getFreeChildSlots(lowestConnectBit(shared), alert);
}

std::uint32_t jointConnectionType(const Joint& joint) { return controllerLinks().getJointConnectionType(joint); }

// Silent when no audio hook is installed, so callers need no check of their own.
void playConnectSound(const char* event, const Vec3f& position, const Vec3f& velocity)
{
    if (controllerPlayAudioHook) controllerPlayAudioHook(event, position, velocity, false);
}

}  // namespace

ConnectTool::ConnectTool() = default;

// Covers a tool that goes away without destroy. After destroy both pointers are null, so nothing
// is released twice.
ConnectTool::~ConnectTool()
{
    if (m_connectSound) m_connectSound->release(false);
    if (m_idleSound) m_idleSound->release(false);
}

// ---- Set-up and tear-down ------------------------------------------------------------------------

void ConnectTool::initialize(const std::shared_ptr<Tool>& tool)
{
    // The base comes first because it takes the tool that later calls such as isLocal depend on.
    ClientToolBase::initialize(tool);
    m_working.visualsDirty = false;
    m_working.sourceJoint = m_working.sourceInteractable = -1;
    m_working.targetJoint = m_working.targetInteractable = -1;
    m_working.rotateJoint = -1;
    // Without the hook both sounds stay null, which is why each later use of them is guarded.
    if (controllerCreateAudioEventHook) {
        m_connectSound = controllerCreateAudioEventHook("ConnectTool");
        m_idleSound = controllerCreateAudioEventHook("ConnectTool - Idle");
    }
    // Drawing needs the renderer; a peer without one (a server, a test) only computes the content.
    if (g_vorlixResourceManager != nullptr && rend::g_vorlixRenderStateManager != nullptr)
        m_drawing.setUp(*g_vorlixResourceManager, &rend::g_vorlixRenderStateManager->processor(0),
                        g_vorlixTransformManager != nullptr ? g_vorlixTransformManager->getBufferState() : nullptr);
}

void ConnectTool::destroy()
{
    m_drawing.destroy();
    m_visuals.clear();
    if (m_connectSound) m_connectSound->release(false);
    if (m_idleSound) m_idleSound->release(false);
    m_connectSound.reset();
    m_idleSound.reset();
}

// Emptying the id lists makes the next equipped update take a new snapshot of the world's parts.
// The idle sound is not handled here; synchronizedUpdate stops it.
void ConnectTool::onUnequip()
{
    ClientToolBase::onUnequip();
    m_working.interactableIds.clear();
    m_working.jointIds.clear();
    if (m_connectSound && m_connectSound->isPlaying()) m_connectSound->stop(true);
}

// ---- Per frame -----------------------------------------------------------------------------------

void ConnectTool::update(float dt)
{
    if (isEquipped() && g_vorlixGOMBase != nullptr) {
        // The map is copied only while the list is empty, so a part created later is missing until
        // something clears the list: onUnequip, or a create release without a source in onUse.
        if (m_working.interactableIds.empty()) {
            const auto& controllers = g_vorlixGOMBase->getControllerMap();
            for (std::uint32_t i = 0; i < controllers.count(); ++i) m_working.interactableIds.push_back(controllers.keyAt(i));
        }
        // Joints are refilled on their own test, as either list may be empty without the other.
        if (m_working.jointIds.empty()) {
            const auto& joints = g_vorlixGOMBase->getJointMap();
            for (std::uint32_t i = 0; i < joints.count(); ++i) m_working.jointIds.push_back(joints.keyAt(i));
        }
        // Set on each equipped update, so preRender rebuilds the visuals while the tool is out and
        // moving parts keep their lines in place.
        m_working.visualsDirty = true;
    }
    updateTpAnimations(dt);
    updateFpAnimations(dt);
}

// The one place where working state becomes render state. onWorldStep, onUse and preRender read
// m_render, so whatever they need must be in m_working before this copy.
void ConnectTool::synchronize()
{
    ClientToolBase::synchronize();
    m_render = m_working;
    m_bShowDirectionHint = false;
    // A hint needs a bearing under the cursor that has a driver, and the driver must not be a
    // sequence controller. With no target the lookup gives null and the hint stays off.
    if (const auto joint = connectJoint(m_render.targetJoint))
        if (const auto& driver = joint->getController())
            m_bShowDirectionHint = driver->getControllerType() != ControllerType_Sequence;
    // The HUD's prompt offers to reverse the bearing under the cursor.
    if (isLocal() && g_vorlixGuiManager != nullptr && g_vorlixGuiManager->getHud() != nullptr)
        g_vorlixGuiManager->getHud()->m_bCanReverseBearing = m_bShowDirectionHint;
    // The sound is moved along with the player on each synchronize, whether or not it is playing.
    if (m_connectSound) m_connectSound->set3DAttributes(getToolSoundPosition(), kConnectNoVelocity, kConnectSoundForward, kConnectSoundUp);
}

// Drives the idle sound of the local player's hands: it is started at a fixed moment of the
// "use_idle" clip and stopped as soon as another role is current or the tool is put away.
void ConnectTool::synchronizedUpdate(float dt)
{
    if (!isLocal()) return;
    ToolAnimationController& hands = firstPerson();
    if (isStateEquipped() && hands.getCurrentRole() == "use_idle") {
        // The role can be current without a record in the table; an empty one is entered so the
        // pointer below is valid.
        ToolAnimationController::ToolAnimation* useIdle = hands.find("use_idle");
        if (useIdle == nullptr) {
            hands.enter("use_idle", {});
            useIdle = hands.find("use_idle");
        }
        const float t = useIdle->time;
        if (m_idleSound) {
            // True only in the frame whose step passes kIdleSoundTime, that is when the time was
            // below it before dt was added and is at or above it now. Testing for equality would
            // miss it, as frame times rarely land on the exact value.
            if (t - dt < kIdleSoundTime && kIdleSoundTime <= t) m_idleSound->start();
            if (m_idleSound->isPlaying())
                m_idleSound->set3DAttributes(getToolSoundPosition(), kConnectNoVelocity, kConnectSoundForward, kConnectSoundUp);
        }
        return;
    }
    // Reached when the tool is not state-equipped or the hands play another role, so the sound
    // cannot outlast the drag pose.
    if (m_idleSound && m_idleSound->isPlaying()) m_idleSound->stop(true);
}

// Works from m_render alone, so the drawing matches one consistent copy of the state even while
// the working state changes.
void ConnectTool::preRender(float)
{
    if (!m_render.visualsDirty) return;
    buildConnectVisuals(m_render, m_visuals);
    m_drawing.show(m_visuals);
}

// Clears the drawn content too, as preRender no longer replaces it once the tool is away.
void ConnectTool::preRenderUnequipped(float)
{
    m_visuals.clear();
    m_drawing.clear();
}

// ---- Target pick ---------------------------------------------------------------------------------

btVector3 ConnectTool::jointWorldPosition(const Joint& joint)
{
    // A bearing is placed by its body A: the attach offset along the local frame's z axis, moved
    // into the world by the body's interpolated transform. A missing body or proxy yields the
    // origin, which a caller cannot tell from a real position.
    const auto body = joint.getBodyA();
    if (!body || g_vorlixGOMBase == nullptr) return btVector3(0, 0, 0);
    const auto proxy = g_vorlixGOMBase->getBodyProxy(body->getId());
    if (!proxy) return btVector3(0, 0, 0);
    return proxy->getInterpolatedWorldTransform() * (joint.getLocalFrameA() * btVector3(0, 0, kBearingAttachOffset));
}

namespace {
// Squared distance of p from the render ray's line when it projects into the window; negative
// when it does not.
float connectRayDistanceSquared(const btVector3& start, const btVector3& end, const btVector3& p)
{
    // d is not normalized. With start at the origin, d = (0,1,0) and p = (0.3,2,0), t is 2 and the
    // cross product has squared length 0.09, so the result is 0.09, provided the window reaches 2.
    const btVector3 d = end - start;
    const btVector3 toPoint = p - start;
    const float t = toPoint.dot(d);
    // t is the distance along the ray times the length of d, so it equals the distance only for a
    // unit d. The negated form also rejects NaN, which a plain "t <= 0" test would let through.
    if (!(t > 0.0f && t <= ConnectTool::kPickWindow)) return -1.0f;
    // A ray without length would divide by zero below.
    const float length2 = d.length2();
    if (!(length2 > 0.0f)) return -1.0f;
    return d.cross(toPoint).length2() / length2;
}
}  // namespace

// best is both limit and result: only a bearing strictly nearer the ray than best is taken, and
// best then shrinks to its squared distance. On a tie the earlier id stays; with no hit best is
// unchanged and -1 is returned.
std::int32_t ConnectTool::pickJoint(float& best, const std::vector<std::int32_t>& ids) const
{
    std::int32_t found = -1;
    for (const std::int32_t id : ids) {
        const auto joint = connectJoint(id);
        if (!joint || joint->getJointType() != JointType_Bearing) continue;
        const auto body = joint->getBodyA();
        // Bearings on ghost bodies cannot be picked.
        if (!body || body->isGhost()) continue;
        const auto proxy = g_vorlixGOMBase->getBodyProxy(body->getId());
        if (!proxy) {
            LOG_ERROR("Could not find physics proxy");
            continue;
        }
        const btVector3 p =
            proxy->getInterpolatedWorldTransform() * (joint->getLocalFrameA() * btVector3(0, 0, kBearingAttachOffset));
        const float d2 = connectRayDistanceSquared(m_render.rayStart, m_render.rayEnd, p);
        // The first test drops the negative "outside the window" answer, which would otherwise
        // beat every real distance.
        if (d2 >= 0.0f && d2 < best) {
            best = d2;
            found = id;
        }
    }
    return found;
}

// Same contract for best and the result as pickJoint, but measured to the origin of the
// controller's host shape.
std::int32_t ConnectTool::pickController(float& best, const std::vector<std::int32_t>& ids) const
{
    std::int32_t found = -1;
    for (const std::int32_t id : ids) {
        const auto controller = connectController(id);
        if (!controller) continue;
        const auto host = controller->getHostChildShape();
        const auto body = controller->getHostBody();
        if (!body || !host) {
            LOG_ERROR("pRigidBody");
            continue;
        }
        const auto proxy = g_vorlixGOMBase->getBodyProxy(body->getId());
        if (!proxy) {
            LOG_ERROR("Could not find physics proxy");
            continue;
        }
        const btVector3 p = (proxy->getInterpolatedWorldTransform() * host->getLocalTransform()).getOrigin();
        const float d2 = connectRayDistanceSquared(m_render.rayStart, m_render.rayEnd, p);
        if (d2 >= 0.0f && d2 < best) {
            best = d2;
            found = id;
        }
    }
    return found;
}

// Picks along the ray of the last synchronize among that copy's candidates, so a drag limited by
// selectCandidates can hit only parts of the chosen group.
void ConnectTool::onWorldStep(float)
{
    if (g_vorlixGOMBase == nullptr) return;
    float bestJoint = kPickDistanceSquared;
    m_working.targetJoint = pickJoint(bestJoint, m_render.candidateJoints);
    float bestController = kPickDistanceSquared;
    m_working.targetInteractable = pickController(bestController, m_render.candidateInteractables);
    // At most one target survives. Both searches start from the same limit, so a kind without a
    // hit cannot beat one that has a hit; on equal distances the controller wins. If neither hits,
    // both ids are -1 already.
    if (bestController <= bestJoint)
        m_working.targetJoint = -1;
    else
        m_working.targetInteractable = -1;
}

// ---- Input ---------------------------------------------------------------------------------------

bool ConnectTool::onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& ray, float)
{
    // The ray is stored before any early return, so aiming goes on during every button state.
    m_working.rayStart = ray.originWorld;
    m_working.rayEnd = ray.originWorld + ray.directionWorld;
    // Both buttons together count as neither, which runs the default cases below and drops a drag
    // in progress.
    if (attackState != 0 && createState != 0) {
        m_iAttackState = 0;
        m_iCreateState = 0;
    } else {
        m_iAttackState = attackState;
        m_iCreateState = createState;
    }

    // An active attack state returns before the create switch, so reversing a bearing never starts
    // or ends a drag.
    switch (m_iAttackState) {
    case 1:
        // The bearing is remembered at the press so the release can check that the cursor is still
        // on it.
        m_working.rotateJoint = m_render.targetJoint;
        return true;
    case 2:
        return true;
    case 3:
        // Releasing over a different target cancels the reversal. If both are -1 they match too,
        // but reverseDirection then finds no joint and does nothing.
        if (m_working.rotateJoint == m_render.targetJoint) reverseDirection();
        m_working.rotateJoint = -1;
        return true;
    default:
        m_working.rotateJoint = -1;
        break;
    }

    switch (m_iCreateState) {
    case 1: {
        m_working.sourceJoint = m_render.targetJoint;
        m_working.sourceInteractable = m_render.targetInteractable;
        m_working.visualsDirty = true;
        // A controller with neither inputs nor outputs can take part in no link, so it is no
        // source.
        if (const auto source = connectController(m_working.sourceInteractable))
            if (source->getConnectionInput() == 0 && source->getConnectionOutput() == 0) m_working.sourceInteractable = -1;
        // Must follow the source choice above, since the candidates depend on it.
        selectCandidates();
        if (!m_working.hasSource()) return false;
        sendToolState("use_idle");
        if (m_connectSound) m_connectSound->start();
        return true;
    }
    case 2:
        return m_working.hasSource();
    case 3:
        if (!m_working.hasSource()) {
            // Empty lists make the next equipped update read the world again, so a click on
            // nothing refreshes the known parts.
            m_working.interactableIds.clear();
            m_working.jointIds.clear();
            return false;
        }
        releaseWithSource();
        return true;
    default:
        // Ends a drag whose release was never seen here, for example when both buttons were down.
        // Testing for a source keeps "idle" from being sent every frame.
        if (m_working.hasSource()) {
            m_working.sourceJoint = m_working.sourceInteractable = -1;
            sendToolState("idle");
            keyOffConnectSound();
        }
        // Without a drag every known part may be aimed at.
        m_working.candidateJoints = m_working.jointIds;
        m_working.candidateInteractables = m_working.interactableIds;
        m_working.visualsDirty = true;
        return false;
    }
}

// Limits targets to the joint group of the source's body and plays the selection sound at the
// source. It reads the complete id lists, not the old candidates, so an earlier limit does not
// carry over.
void ConnectTool::selectCandidates()
{
    std::int32_t group = -1;
    if (const auto joint = m_working.sourceJoint != -1 ? connectJoint(m_working.sourceJoint) : nullptr) {
        if (const auto body = joint->getBodyA()) group = body->getJointGroupId();
        playConnectSound("ConnectTool - Selected", connectToVec3f(jointWorldPosition(*joint)), kConnectNoVelocity);
    } else if (const auto source = connectController(m_working.sourceInteractable)) {
        if (const auto body = source->getHostBody()) group = body->getJointGroupId();
        playAtController("ConnectTool - Selected", *source);
    }
    // A group of 0 or below, or a source without a body, sets no limit.
    if (group > 0) {
        m_working.candidateJoints.clear();
        m_working.candidateInteractables.clear();
        for (const std::int32_t id : m_working.jointIds) {
            const auto joint = connectJoint(id);
            const auto body = joint ? joint->getBodyA() : nullptr;
            if (body && body->getJointGroupId() == group) m_working.candidateJoints.push_back(id);
        }
        for (const std::int32_t id : m_working.interactableIds) {
            const auto controller = connectController(id);
            const auto body = controller ? controller->getHostBody() : nullptr;
            if (body && body->getJointGroupId() == group) m_working.candidateInteractables.push_back(id);
        }
    } else {
        m_working.candidateJoints = m_working.jointIds;
        m_working.candidateInteractables = m_working.interactableIds;
    }
}

// Ends a drag. A bearing that already has a driver is tried first, since dropping it can move the
// drive; otherwise the kinds of source and target choose the request, and a pair that fits no case
// just returns to "idle".
void ConnectTool::releaseWithSource()
{
    if (!releaseFromDrivenBearing()) {
        const char* animation = "idle";
        if (m_working.sourceJoint != -1 && m_render.targetInteractable != -1) {
            requestJointConnection(m_working.targetInteractable, m_working.sourceJoint);
            animation = "use_connect";
        } else if (m_working.sourceInteractable != -1 && m_render.targetInteractable != -1) {
            requestControllerLink(m_working.sourceInteractable, m_working.targetInteractable);
            animation = "use_connect";
        } else if (m_working.sourceInteractable != -1 && m_render.targetJoint != -1) {
            const auto joint = connectJoint(m_working.targetJoint);
            // Dropping a controller on a bearing it already drives detaches the bearing; any other
            // bearing goes to requestJointConnection, which refuses one that has a driver.
            if (joint && joint->getController() && joint->getController()->getId() == m_working.sourceInteractable) {
                queue(kDisconnect | kOtherJoint, m_working.sourceInteractable, m_working.targetJoint);
                playAtJoint("ConnectTool - Released", *joint);
                animation = "use_disconnect";
            } else {
                requestJointConnection(m_working.sourceInteractable, m_working.targetJoint);
                animation = "use_connect";
            }
        }
        sendToolState(animation);
    }
    // Cleared only now, as the requests above still read the source.
    m_working.sourceJoint = m_working.sourceInteractable = -1;
    m_working.visualsDirty = true;
    keyOffConnectSound();
}

// Returns true when it has handled the release, state and sound included, so the caller must not
// send a second state. False leaves the decision to the caller's general cases.
bool ConnectTool::releaseFromDrivenBearing()
{
    if (m_working.sourceJoint == -1 || m_working.sourceJoint == m_working.targetJoint) return false;
    const auto joint = connectJoint(m_working.sourceJoint);
    const auto driver = joint ? joint->getController() : nullptr;
    if (!driver) return false;
    const std::int32_t driverId = driver->getId();
    // Dropped on a controller other than the driver: the request goes out in the driver's name,
    // and the bearing is taken off the driver.
    if (m_working.targetInteractable != -1 && m_working.targetInteractable != driverId) {
        requestControllerLink(driverId, m_working.targetInteractable);
        queue(kDisconnect | kOtherJoint, driverId, m_working.sourceJoint);
        playAtController("ConnectTool - Released", *driver);
        sendToolState("use_connect");
        return true;
    }
    // Dropped on its own driver: the bearing is detached.
    if (m_working.targetInteractable == driverId) {
        queue(kDisconnect | kOtherJoint, driverId, m_working.sourceJoint);
        playAtJoint("ConnectTool - Released", *joint);
        sendToolState("use_disconnect");
        return true;
    }
    // Dropped on a bearing without a driver: the drive moves there. The records are queued
    // directly because requestJointConnection would count the driver's free slots with the old
    // bearing still attached and could refuse a full driver. The disconnect is queued ahead of the
    // connect.
    if (m_working.targetInteractable == -1) {
        const auto target = connectJoint(m_working.targetJoint);
        if (target && !target->getController()) {
            queue(kDisconnect | kOtherJoint, driverId, m_working.sourceJoint);
            queue(kConnect | kOtherJoint, driverId, m_working.targetJoint);
            playAtJoint("ConnectTool - Released", *target);
            sendToolState("use_connect");
            return true;
        }
    }
    return false;
}

// ---- Requests ------------------------------------------------------------------------------------

void ConnectTool::queue(std::uint8_t action, std::int32_t interactableId, std::int32_t otherId) const
{
    if (g_vorlixClient2ServerEvents == nullptr) return;
    ConnectRecord record;
    record.flags = action;
    record.controllerId = static_cast<std::uint32_t>(interactableId);
    record.targetId = static_cast<std::uint32_t>(otherId);
    g_vorlixClient2ServerEvents->m_connect.push_back(record);
}

// Refuses a missing part, a bearing that already has a driver and a controller without a free slot
// for the joint's type; a refusal queues nothing and plays no sound.
void ConnectTool::requestJointConnection(std::int32_t interactableId, std::int32_t jointId)
{
    const auto controller = connectController(interactableId);
    const auto joint = connectJoint(jointId);
    if (!controller || !joint || joint->getController()) return;
    if (connectCapacity(*controller, jointConnectionType(*joint), true) <= 0) return;
    queue(kConnect | kOtherJoint, interactableId, jointId);
    // The sound comes from the end where the drag began.
    if (m_render.sourceJoint != -1)
        playAtJoint("ConnectTool - Released", *joint);
    else
        playAtController("ConnectTool - Released", *controller);
}

// Removes a link found in either direction before it thinks of making one, so repeating the same
// drag undoes it. A new link runs from a to b and needs a free slot of a for one of b's input
// types; false means nothing was queued.
bool ConnectTool::requestLinkToggle(const std::shared_ptr<ControllerBase>& a, const std::shared_ptr<ControllerBase>& b)
{
    if (a->findController(b)) {
        queue(kDisconnect | kOtherInteractable, a->getId(), b->getId());
    } else if (b->findController(a)) {
        queue(kDisconnect | kOtherInteractable, b->getId(), a->getId());
    } else if (connectCapacity(*a, b->getConnectionInput(), true) > 0) {
        queue(kConnect | kOtherInteractable, a->getId(), b->getId());
    } else {
        return false;
    }
    return true;
}

// The drag's direction is only a preference: if the source neither holds the target nor has room
// for it, the roles are swapped. Dragging a part that only accepts input onto one that can drive
// it therefore still links them.
void ConnectTool::requestControllerLink(std::int32_t sourceId, std::int32_t targetId)
{
    const auto source = connectController(sourceId);
    const auto target = connectController(targetId);
    if (!source || !target || source == target) return;
    if (source->findController(target) || connectCapacity(*source, target->getConnectionInput(), true) > 0)
        requestLinkToggle(source, target);
    else if (target->findController(source) || connectCapacity(*target, source->getConnectionInput(), true) > 0)
        requestLinkToggle(target, source);
    else
        return;
    playAtController("ConnectTool - Released", *target);
}

void ConnectTool::reverseDirection()
{
    const auto joint = connectJoint(m_working.rotateJoint);
    const auto driver = joint ? joint->getController() : nullptr;
    if (!driver) return;
    // Read before the request is queued, so it tells the direction the bearing has now.
    const std::string turn = driver->isJointReversed(joint) ? "rotate_left" : "rotate_right";
    const std::string& current = firstPerson().getCurrentRole();
    // While a turn is already showing, the new turn is sent at once without the lead-in clip.
    if (current == "rotate_right" || current == "rotate_left") {
        sendToolState(turn);
    } else if (current != "rotate_in") {
        ToolAnimationController::ToolAnimation* rotateIn = firstPerson().find("rotate_in");
        if (rotateIn == nullptr) {
            firstPerson().enter("rotate_in", {});
            rotateIn = firstPerson().find("rotate_in");
        }
        // Must be set before the state is sent, as the lead-in clip passes on to this role when it
        // ends: "rotate_in", then for example "rotate_left", "rotate_out" and "idle".
        rotateIn->nextRole = turn;
        sendToolState("rotate_in");
    }
    queue(kReverse | kOtherJoint, driver->getId(), m_working.rotateJoint);
}

// ---- Sounds --------------------------------------------------------------------------------------

void ConnectTool::playAtJoint(const char* event, const Joint& joint) const
{
    playConnectSound(event, connectToVec3f(jointWorldPosition(joint)), kConnectNoVelocity);
}

void ConnectTool::playAtController(const char* event, const ControllerBase& controller) const
{
    // The call fills four vectors, but the two axes are not needed for a one-shot sound.
    Vec3f position{0, 0, 0}, velocity{0, 0, 0}, axisA{0, 0, 0}, axisB{0, 0, 0};
    controller.getAudioAttributes(position, velocity, axisA, axisB);
    playConnectSound(event, position, velocity);
}

void ConnectTool::keyOffConnectSound()
{
    if (m_connectSound) m_connectSound->stop(true);
}

// A point ahead and to the right of the player. With the default view d = (0,1,0) and u = (0,0,1),
// d x u is (1,0,0), so the offset is kSoundOffsetFactor times (1,1,0).
Vec3f ConnectTool::getToolSoundPosition()
{
    if (g_vorlixMyPlayer == nullptr) return {0, 0, 0};
    const Vec3f position = g_vorlixMyPlayer->getPosition();
    btVector3 d(0, 1, 0), u(0, 0, 1);
    if (const CameraRig* rig = g_vorlixMyPlayer->getCameraRig()) {
        d = rig->viewDirection;
        u = rig->up;
    }
    const btVector3 offset = kSoundOffsetFactor * (d + d.cross(u));
    return {position.x + offset.x(), position.y + offset.y(), position.z + offset.z()};
}

// ---- Animations ----------------------------------------------------------------------------------

void ConnectTool::buildThirdPersonTable()
{
    ToolAnimationController& tp = thirdPerson();
    // Starting from a fresh controller on each equip drops old roles, times and weights.
    tp = ToolAnimationController(ToolAnimationController::View::ThirdPerson);
    enterAnimations(tp, {
                            {"equip", "connecttool_pickup", "idle"},
                            {"unequip", "connecttool_putdown"},
                            {"idle", "connecttool_idle", "", 0.2f, true},
                            {"use_idle", "connecttool_use_idle", "", 0.2f, true},
                            {"use_connect", "connecttool_use_connect", "idle"},
                            {"use_disconnect", "connecttool_use_disconnect", "idle"},
                        });
    // Runs parallel to kMovementNames: index 8 pairs "land" with "connecttool_jump_land". A larger
    // MovementCount needs a new entry in both tables, or the loop would build a string from a null
    // pointer.
    static const char* const kMovementClips[ToolAnimationController::MovementCount] = {
        "connecttool_idle",           "connecttool_idle_relaxed",   "connecttool_run_fwd",
        "connecttool_run_bwd",        "connecttool_sprint",         "connecttool_jump",
        "connecttool_jump_up",        "connecttool_jump_down",      "connecttool_jump_land",
        "connecttool_jump_land_fwd",  "connecttool_jump_land_bwd",  "connecttool_crouch_idle",
        "connecttool_crouch_fwd",     "connecttool_crouch_bwd"};
    static const char* const kMovementNames[ToolAnimationController::MovementCount] = {
        "idle", "idleRelaxed", "runFwd", "runBwd", "sprint", "jump", "jumpUp",
        "jumpDown", "land", "landFwd", "landBwd", "crouchIdle", "crouchFwd", "crouchBwd"};
    for (std::size_t i = 0; i < ToolAnimationController::MovementCount; ++i)
        tp.setMovementAnimation(kMovementNames[i], kMovementClips[i]);
}

// Built once while the controller is empty and kept over later equips, unlike the third-person
// table. The 0.0f blends make the rotate clips follow one another without a fade.
void ConnectTool::buildFirstPersonTable()
{
    enterAnimations(firstPerson(), {
                                       {"equip", "connecttool_pickup", "idle"},
                                       {"unequip", "connecttool_putdown"},
                                       {"idle", "connecttool_idle", "", 0.2f, true},
                                       {"use_idle", "connecttool_use_idle", "", 0.2f, true},
                                       {"use_connect", "connecttool_use_connect", "idle"},
                                       {"use_disconnect", "connecttool_use_disconnect", "idle"},
                                       // The next role of "rotate_in" is set at each use.
                                       {"rotate_in", "connecttool_rotate_in", "", 0.0f},
                                       {"rotate_out", "connecttool_rotate_out", "idle", 0.0f},
                                       {"rotate_right", "connecttool_rotate_right", "rotate_out", 0.0f},
                                       {"rotate_left", "connecttool_rotate_left", "rotate_out", 0.0f},
                                   });
    setupSprintAnimations("sprint_into", "sprint_idle", "sprint_exit", "connecttool_sprint_into",
                          "connecttool_sprint_idle", "connecttool_sprint_exit");
}

bool ConnectTool::onToolStateEvent(const ToolStateEvent& event)
{
    ClientToolBase::onToolStateEvent(event);
    const std::string& name = event.state;
    const bool local = isLocal();
    // The renderables are set before the tables because a clip's length and looping flag come from
    // the skeleton that shows this tool.
    if (name == "equip") {
        setTpRenderables({"$GAME_DATA/Character/Char_Male/Animations/char_male_tp_connecttool.rend",
                          "$GAME_DATA/Character/Char_Tools/Char_connecttool/char_connecttool_tp_animlist.rend",
                          "$GAME_DATA/Character/Char_Tools/Char_connecttool/char_connecttool.rend"});
        buildThirdPersonTable();
        if (local) {
            setFpRenderables({"$GAME_DATA/Character/Char_Tools/Char_connecttool/char_connecttool_fp_animlist.rend",
                              "$GAME_DATA/Character/Char_Tools/Char_connecttool/char_connecttool.rend"});
            if (firstPerson().animations().empty()) buildFirstPersonTable();
        }
    }
    // Roles without a third-person clip, such as the rotate and sprint ones, are skipped here, so
    // other peers see no change for them.
    if (thirdPerson().find(name) != nullptr) thirdPerson().setAnimation(name, kConnectBlend);
    if (!local) return true;
    // Paired roles name their opposite in crossFade; the others go through setAnimation, where the
    // rotate roles start without a fade and the rest use kConnectBlend.
    ToolAnimationController& fp = firstPerson();
    if (name == "sprint_into")
        fp.crossFade(name, "sprint_exit", 0.0f);
    else if (name == "sprint_exit")
        fp.crossFade(name, "sprint_into", 0.0f);
    else if (name == "equip")
        fp.crossFade(name, "unequip", 0.0f);
    else if (name == "unequip")
        fp.crossFade(name, "equip", 0.0f);
    else
        fp.setAnimation(name, (name == "rotate_right" || name == "rotate_left" || name == "rotate_in") ? 0.0f : kConnectBlend);
    // Only the local player gets here, so the rotate sound is not played for other holders' tools.
    if (name == "rotate_in") playConnectSound("ConnectTool - Rotate", getToolSoundPosition(), kConnectNoVelocity);
    return true;
}
