/*
 * Turns the cursor ray and the create button into a candidate shape with a grid position and a
 * turn, tests it for collisions and queues a build request on release. The simulation code writes
 * m_builderVars, and synchronize() copies it to m_builderVarsSync, which the collision test, the
 * request and the drawing read. The physics step tests the synced candidate but writes the result
 * back into m_builderVars, so a result is seen only after the next synchronize. That is why a
 * release may have to wait: the request goes out only once the synced result belongs to the synced
 * placement.
 */
#include "game/Building/Construction.h"

#include <algorithm>
#include <climits>

#include <glm/gtc/type_ptr.hpp>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBodyDetail.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/Building/BuildGrid.h"

namespace {

// Zero stands for a missing shape manager, a nil uuid and an unknown shape alike, so a caller that
// masks the result treats all three as an item without a preview.
std::uint32_t itemShapeFlags(const Uuid& uuid)
{
    if (g_vorlixShapeManager == nullptr || uuid.isNil()) return 0;
    const ShapeEntry* entry = g_vorlixShapeManager->findShapeEntry(uuid);
    return entry != nullptr ? entry->m_flags : 0;
}

GridVec3 gridOf(const Vec3i& v) { return {v.x, v.y, v.z}; }

glm::mat4 glmOf(const btTransform& t)
{
    glm::mat4 m;
    t.getOpenGLMatrix(glm::value_ptr(m));
    return m;
}

void constructionAssert(bool condition, const char* text, int line)
{
    if (!condition) assertFailed(text, "Construction", line);
}

// The target of a candidate for the "target changed" test: bodies only.
std::int32_t bodyTargetOf(const Construction::BuilderVars& vars)
{
    // Kinds 4 and 7 are the ones whose targetId names a body: a hit on a joint stores the id of
    // the joint's body A. Other kinds give -1, so a move between two of them does not count as a
    // new target.
    return vars.kind == 4 || vars.kind == 7 ? vars.targetId : -1;
}

// The joint-graph walk that gathers the shapes a candidate touches face to face.
struct TouchWalk {
    const ChildShape* candidate = nullptr;
    // Owned by the caller. Being a set, it keeps a shape once even if the walk reports it again.
    std::set<std::shared_ptr<ChildShape>>* touching = nullptr;
};

// The joint argument is not needed: each visited body has its shapes compared with the candidate
// one by one.
void collectTouchingShapes(const std::shared_ptr<RigidBody>& body, const RigidBody::JointPtr&, void* context)
{
    auto& walk = *static_cast<TouchWalk*>(context);
    const CellBox box = walk.candidate->getCellBox();
    for (const std::shared_ptr<ChildShape>& shape : body->getShapes()) {
        if (cellBoxesTouch(shape->getCellBox(), shape->getPosition(), box, walk.candidate->getPosition()) == 1)
            walk.touching->insert(shape);
    }
}

}  // namespace

Construction::Construction()
{
    m_resizeSound = controllerCreateAudioEventHook("Construction - Resize");
    m_builderVarsSync = m_builderVars;
}

Construction::~Construction()
{
    // synchronize() releases a synced shape's collision shape when another shape replaces it. The
    // last one is never replaced, so it is released here.
    if (m_builderVarsSync.m_newShape_l) m_builderVarsSync.m_newShape_l->releaseCollisionShape();
    if (m_resizeSound) m_resizeSound->release(false);
}

// Looks up the target of the simulation side, not the synced one. Targets other than a body or a
// joint give null, and so does a missing object manager.
std::shared_ptr<RigidBody> Construction::targetBody() const
{
    if (g_vorlixGOMBase == nullptr || (m_builderVars.kind != 4 && m_builderVars.kind != 7)) return nullptr;
    return g_vorlixGOMBase->getBody(m_builderVars.targetId);
}

// Marks the candidate unusable but keeps its shape, item and axes, so that updateTarget() can go
// on with the same shape object when the cursor finds a target again.
void Construction::clearCandidate()
{
    m_uPlacementValid = 0;
    m_builderVars.valid = 0;
    m_builderVars.touchingShapes.clear();
}

void Construction::setSelectedItem(const ItemData& item)
{
    // Being handed the same item again must not disturb a drag. A real change drops the candidate
    // and any commit still waiting, but the rotation index carries over to the new item.
    if (item.isSameItem(m_selectedItem)) return;
    m_selectedItem = item;
    m_iState = Idle;
    cancel();
    clearCandidate();
}

// A block costs one item per cell, so a drag over 2 by 3 by 1 cells needs 6; any other shape costs
// one. Outside a drag nothing is needed.
std::int32_t Construction::getRequiredCount() const
{
    if (m_iState != Dragging) return 0;
    const std::shared_ptr<Shape>& shape = m_builderVars.m_newShape_l;
    if (shape && shape->getShapeType() == ShapeType_Block) {
        const std::int64_t cells = shape->getCellBox().size.volume();
        // The count is capped while it still has 64 bits; narrowing first could turn a huge volume
        // into a negative number.
        return static_cast<std::int32_t>(std::min<std::int64_t>(cells, INT32_MAX));
    }
    return 1;
}

// ---- Simulation chore ---------------------------------------------------------------------------

bool Construction::update(std::int32_t createButtonState, const RaycastResult& ray, float dt)
{
    const std::uint32_t flags = itemShapeFlags(m_selectedItem.uuid);
    // An item without a preview leaves before the state machine, so neither the state nor the
    // candidate is touched in this tick.
    if ((flags & kPreviewFlagMask) == 0) return false;
    m_uShapeFlags = flags;

    // A waiting commit ignores the button. The 0 that follows a release would otherwise set the
    // state to Idle and lose the build before its collision result is back.
    if (m_iState != Commit) {
        // The button reads 0 at rest, 1 on the press, 2 while held and 3 on the release.
        switch (createButtonState) {
        case 0:
            m_iState = Idle;
            m_fHoldTime = 0.0f;
            m_bDragIndicator = false;
            break;
        case 1:
            m_iState = Pressed;
            m_fHoldTime = 0.0f;
            // Kept for preRender(), which places the arrows where the press hit even after the
            // cursor has moved on.
            m_pressRay = ray;
            break;
        case 2:
            m_fHoldTime += dt;
            if (m_fHoldTime >= kDragIndicatorSeconds) m_bDragIndicator = true;
            break;
        case 3:
            if (m_iState == Pressed || m_iState == Dragging) m_iState = Commit;
            else if (m_iState == Blocked) m_iState = Idle;
            m_fHoldTime = 0.0f;
            m_bDragIndicator = false;
            break;
        default: break;
        }
    }

    // The frame the ray is taken into: the hit's while following the cursor, the body's at the
    // last collision test while dragging, so that the drag follows the body as it was then.
    btTransform frame = btTransform::getIdentity();
    if (ray.valid && (m_iState == Idle || m_iState == Pressed)) frame = ray.objectTransform;
    else if (m_iState == Dragging && m_builderVarsSync.placementState != NotTested) frame = m_builderVarsSync.bodyTransform;
    LocalRay localRay;
    // A rotation's inverse is its transpose. The frame's origin is taken off the ray's origin
    // only, because a direction has no position: with an unturned frame at (10, 0, 0), a ray from
    // (12, 0, 5) starts at (2, 0, 5) and keeps its direction.
    const btMatrix3x3 toFrame = frame.getBasis().transpose();
    localRay.origin = toFrame * (ray.originWorld - frame.getOrigin());
    localRay.direction = toFrame * ray.directionWorld;

    bool sent = false;
    Vec3i position, adjacentCell;
    // Choosing a target needs a real hit. A drag already has its target, so it goes on in the next
    // branch even when the ray hits nothing.
    if (ray.valid && (m_iState == Idle || m_iState == Pressed) && ray.type != PhysicsProxyType::Invalid) {
        // The target comes first: the evaluation works with the shape, flags, aimed normal and
        // axes that this call sets.
        updateTarget(ray, flags, m_selectedItem);
        evaluatePlacement(localRay, position, adjacentCell);
        // A press on a usable target starts a drag; idle, the preview just follows the cursor.
        if (m_iState == Pressed) m_iState = Dragging;
    } else if (m_iState == Dragging) {
        // The target and the aimed face stay those of the press. Only the turn is worked out
        // again, so that a rotation made during the drag takes effect.
        turnCandidate();
        evaluatePlacement(localRay, position, adjacentCell);
    } else if (m_iState == Commit) {
        // The release commits the synced candidate, but its collision result may belong to the one
        // before it: a press retargets with the ray and rotation of its frame (Q and the click in
        // one frame). The candidate is held until the test of it comes back, and only a placement
        // that test found free is ever sent.
        const bool tested = m_builderVarsSync.tested == placementOf(m_builderVarsSync);
        // The time limit keeps a commit from hanging when no matching result arrives. A candidate
        // that runs into it is dropped without a request.
        if (tested || m_fCommitWait >= kCommitWaitSeconds) {
            if (tested && m_builderVarsSync.placementState == Free) sent = sendBuildRequest();
            m_fCommitWait = 0.0f;
            clearCandidate();
            m_iState = Idle;
        } else {
            m_fCommitWait += dt;
        }
    } else {
        // Reached without a usable hit, and also in Blocked, where the candidate stays cleared
        // until the button is released or pressed again.
        clearCandidate();
    }
    // A press on nothing.
    if (m_iState == Pressed) m_iState = Idle;
    // With no count callback set, a stock of one is assumed.
    m_builderVars.inventoryCount = m_inventoryCount ? m_inventoryCount() : 1;
    return sent;
}

void Construction::updateTarget(const RaycastResult& ray, std::uint32_t shapeFlags, const ItemData& item)
{
    BuilderVars& vars = m_builderVars;
    vars.kind = static_cast<std::uint8_t>(ray.type);
    m_iTargetShapeId = -1;
    // A target that is not found below leaves no id behind from an earlier one.
    vars.targetId = 0;
    vars.jointId = -1;
    switch (ray.type) {
    case PhysicsProxyType::Lift:
        // Kind 1 is a target without an id. A joint that cannot take the build falls back to it as
        // well.
        if (ray.extra == 0) vars.kind = 1;
        else vars.targetId = ray.id;
        break;
    case PhysicsProxyType::Body:
        if (g_vorlixGOMBase != nullptr) {
            const std::shared_ptr<RigidBody> body = g_vorlixGOMBase->getBody(ray.id);
            const std::shared_ptr<ChildShape> shape =
                body && ray.extra >= 0 && ray.extra < body->getShapeCount() ? body->getShape(ray.extra) : nullptr;
            if (shape) {
                vars.targetId = body->getId();
                m_iTargetShapeId = shape->getId();
            }
        }
        break;
    case PhysicsProxyType::Joint: {
        const std::shared_ptr<Joint> joint = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getJoint(ray.id) : nullptr;
        // A joint takes a build only at its free end, on the face along its axis.
        if (joint && !joint->isComplete() && closestAxisDirection(ray.normalLocal) == joint->getZAxisA()) {
            // The body that carries the joint becomes the target, so targetBody() and the touch
            // walk treat a joint hit like a body hit. The joint itself is remembered in jointId
            // for the request.
            const std::shared_ptr<RigidBody> bodyA = joint->getBodyA();
            vars.targetId = bodyA ? bodyA->getId() : -1;
            m_iTargetShapeId = joint->getChildShapeA() ? joint->getChildShapeA()->getId() : -1;
            vars.jointId = joint->getId();
        } else {
            vars.kind = 1;
        }
        break;
    }
    default: break;
    }
    m_uShapeFlags = shapeFlags;
    m_pointLocal = ray.pointLocal;
    // Reduced to a whole axis in the hit object's frame. It stays fixed through a drag, because
    // this method does not run then.
    m_normalLocal_l = closestAxisDirection(ray.normalLocal);

    // The same item keeps its shape object. synchronize() compares shapes by pointer and releases
    // the collision shape of a replaced one, so a new object in each tick would cause that release
    // again and again.
    const bool sameItem = vars.m_newShape_l && vars.item.isSameItem(item);
    if (!sameItem && g_vorlixShapeManager != nullptr) {
        vars.m_newShape_l = (shapeFlags & kBlockFlag) != 0 ? g_vorlixShapeManager->createBlockShape(item.uuid, 0, {1, 1, 1})
                                                           : g_vorlixShapeManager->createPartShape(item.uuid);
        vars.item = item;
    }
    // Comes last because the turn depends on the kind, the normal and the shape set above.
    turnCandidate();
}

// Turns the rotation index into the candidate's two axes. For a part aimed at a body or a joint it
// first collects the distinct turns that put a bonding face against the aimed one, then steps
// through those alone: with 6 such turns, index 8 picks entry 8 % 6 = 2, the third.
void Construction::turnCandidate()
{
    BuilderVars& vars = m_builderVars;
    if (!vars.m_newShape_l || g_vorlixShapeManager == nullptr) return;
    const Uuid& uuid = vars.m_newShape_l->getUuid();
    g_vorlixShapeManager->getRotation(uuid, static_cast<std::uint32_t>(m_iRotationIndex), m_normalLocal_l,
                                      vars.m_zAxis_l, vars.xAxis);
    // On the ground and on a lift nothing bonds; a block takes its own two turns.
    if ((vars.kind != 4 && vars.kind != 7) || vars.m_newShape_l->getShapeType() == ShapeType_Block) return;
    // The part's face that would lie against the aimed one: its low face on a face that points up
    // its axis, its high face on one that points down it.
    const std::int32_t axis = dominantAxisIndex(m_normalLocal_l);
    // Bits 0 to 2 stand for the low faces on x, y and z, and bits 3 to 5 for the high ones. An
    // aimed +Z gives bit 2; an aimed -X gives 0 + 3 = 3.
    const std::int32_t against = m_normalLocal_l[axis] > 0 ? axis : axis + 3;
    const CellBox box = vars.m_newShape_l->getCellBox();
    struct Turn {
        Vec3i z, x;
    };
    std::vector<Turn> bonding;
    for (std::int32_t i = 0; i < kRotationCount; ++i) {
        Turn turn;
        g_vorlixShapeManager->getRotation(uuid, static_cast<std::uint32_t>(i), m_normalLocal_l, turn.z, turn.x);
        // The box is turned before its face bits are read, so that they refer to the axes of the
        // aimed face and not to the part's own.
        if (((rotateCellBox(box, turn.z, turn.x).faces >> against) & 1u) == 0) continue;
        // A set of fewer than 24 turns comes round again.
        const bool seen = std::any_of(bonding.begin(), bonding.end(),
                                      [&](const Turn& t) { return t.z == turn.z && t.x == turn.x; });
        if (!seen) bonding.push_back(turn);
    }
    // When no turn bonds, the plain turn for the index, set at the top, stays in place.
    if (bonding.empty()) return;
    // The cast relies on the index never being negative, which rotateNext() and rotatePrevious()
    // ensure.
    const Turn& turn = bonding[static_cast<std::size_t>(m_iRotationIndex) % bonding.size()];
    vars.m_zAxis_l = turn.z;
    vars.xAxis = turn.x;
}

// Works out where the candidate goes and which shapes it would touch. The new position and face
// cell are stored only on success, so a failure leaves the previous ones standing but marked
// invalid.
bool Construction::evaluatePlacement(const LocalRay& localRay, Vec3i& position, Vec3i& adjacentCell)
{
    // This exit leaves m_iState alone, so a drag survives it, whereas a failed placement below
    // ends the drag.
    if (isLiftTargetBlocked() || !m_builderVars.m_newShape_l) {
        m_uPlacementValid = 0;
        m_builderVars.valid = 0;
        return false;
    }
    const bool block = (m_uShapeFlags & kBlockFlag) != 0;
    const bool ok = block ? placeBlock(localRay, position, adjacentCell) : placePart(localRay, position, adjacentCell);
    if (!ok) {
        m_iState = Blocked;
        m_builderVars.touchingShapes.clear();
    } else {
        m_builderVars.position = position;
        m_adjacentCell = adjacentCell;
        m_builderVars.touchingShapes.clear();
        if (const std::shared_ptr<RigidBody> body = targetBody()) {
            // Blocks are not turned: the touch test uses the same fixed axes that
            // sendBuildRequest() puts into a block's record, whatever m_zAxis_l and xAxis hold.
            const Vec3i z = block ? Vec3i(0, 0, 1) : m_builderVars.m_zAxis_l;
            const Vec3i x = block ? Vec3i(1, 0, 0) : m_builderVars.xAxis;
            const auto candidate = rigid_body_detail::scratchShape(position, z, x, m_builderVars.m_newShape_l);
            // The walk holds only a raw pointer, so candidate has to stay alive until the visit
            // below is over.
            TouchWalk walk{candidate.get(), &m_builderVars.touchingShapes};
            // Bodies connected to the target through joints are visited too, so a shape on one of
            // them can also count as touched.
            RigidBody::visitJointGraph(collectTouchingShapes, &walk, body);
        }
    }
    // The result is kept twice: valid travels through synchronize() to the physics step, while
    // preRender() reads m_uPlacementValid directly.
    m_builderVars.valid = ok ? 1 : 0;
    m_uPlacementValid = ok ? 1 : 0;
    return ok;
}

// Fills a build record from the synced candidate and returns true only when the record was queued.
// The face cell, the aimed normal and the target shape's id come from unsynced members, which do
// not change during a commit because update() neither retargets nor evaluates then.
bool Construction::sendBuildRequest()
{
    const BuilderVars& synced = m_builderVarsSync;
    if (!synced.m_newShape_l || g_vorlixClient2ServerEvents == nullptr) return false;
    BuildRecord record;
    record.targetType = synced.kind;
    record.shapeUuid = synced.m_newShape_l->getUuid();
    record.position = gridOf(synced.position);
    record.jointPosition = gridOf(m_adjacentCell);

    bool bearing = false;
    const std::shared_ptr<RigidBody> body = (synced.kind == 4 || synced.kind == 7) && g_vorlixGOMBase != nullptr
                                                ? g_vorlixGOMBase->getBody(synced.targetId)
                                                : nullptr;
    const std::shared_ptr<ChildShape> target = body && g_vorlixGOMBase != nullptr
                                                   ? g_vorlixGOMBase->getChildShape(m_iTargetShapeId)
                                                   : nullptr;
    if (body && target) {
        // A body target names the body and the shape that is built against. For kind 7 the id
        // comes from the joint further down.
        if (synced.kind == 4) {
            record.targetId = body->getId();
            record.hostChildShapeId = target->getId();
        }
        std::shared_ptr<Joint> joint;
        if (synced.kind == 7) {
            joint = g_vorlixGOMBase->getJoint(synced.jointId);
        } else {
            // A shape built onto the free end of a joint names the joint. No joint at that cell is
            // a plain build on the body; more than one cannot be told apart, so nothing is sent.
            const ChildShape::JointList joints = target->getJointsAt(m_adjacentCell);
            if (joints.size() > 1) {
                logErrorAt("Construction", __LINE__, 0u,
                           "Build request not sent: " + std::to_string(joints.size()) + " joints at the aimed cell");
                return false;
            }
            if (joints.size() == 1) joint = std::dynamic_pointer_cast<Joint>(joints.front());
        }
        if (joint) {
            // Replaces the body's id and type, so a build aimed at a body face still becomes a
            // joint build when a joint sits at that cell.
            record.targetId = joint->getId();
            record.targetType = 7;
            bearing = joint->getJointType() == JointType_Bearing;
        }
    } else if (!body && synced.kind == 5) {
        // Kind 5 has no body to look up, so the id found by updateTarget() is passed on as it is.
        record.targetId = synced.targetId;
    }

    if ((m_uShapeFlags & kFaceMountedFlag) != 0) {
        constructionAssert(synced.m_zAxis_l == m_normalLocal_l, "m_builderVarsSync.m_zAxis_l == m_normalLocal_l",
                           __LINE__);
        record.zAxis = gridOf(m_normalLocal_l);
        // The x axis only has to be perpendicular to the normal: Y for a normal along X, otherwise
        // X. A normal of (0, 0, -1) therefore gives (1, 0, 0).
        record.xAxis = dominantAxisIndex(m_normalLocal_l) == 0 ? GridVec3{0, 1, 0} : GridVec3{1, 0, 0};
    } else if ((m_uShapeFlags & kBlockFlag) != 0) {
        record.xAxis = {1, 0, 0};
        record.zAxis = {0, 0, 1};
    } else {
        record.xAxis = gridOf(synced.xAxis);
        record.zAxis = gridOf(synced.m_zAxis_l);
    }
    if ((m_uShapeFlags & kBlockFlag) != 0) {
        const bool isBlockShape = synced.m_newShape_l->getShapeType() == ShapeType_Block;
        constructionAssert(isBlockShape, "m_builderVarsSync.m_newShape_l->getShapeType() == ShapeType_Block", __LINE__);
        // The server refuses a block request without a size.
        if (!isBlockShape) return false;
        record.blockSize = gridOf(synced.m_newShape_l->getCellBox().size);
    }
    // The refusals all lie above this point, so the event is not raised for a build that is never
    // queued.
    if (m_eventCallback)
        m_eventCallback(bearing ? ECharacterEvent::BuildOnBearingRequested : ECharacterEvent::BuildRequested);
    g_vorlixClient2ServerEvents->m_build.push_back(record);
    return true;
}

// Tests the synced candidate but writes to the simulation side, which may already hold another
// one. The tested placement is stored beside the result so that update() can tell whom it belongs
// to. An invalid candidate is stamped as well, with NotTested, so a commit of it ends unsent
// instead of waiting.
void Construction::onPhysicsStep()
{
    m_builderVars.placementState = m_builderVarsSync.valid != 0 ? testCollision() : NotTested;
    m_builderVars.tested = placementOf(m_builderVarsSync);
}

// Gathers what tells one placement from another. The size is part of it because a block dragged
// from 2 to 3 cells keeps its uuid and perhaps its position, yet needs a new test. Without a
// shape, the uuid and size keep their defaults.
Construction::TestedPlacement Construction::placementOf(const BuilderVars& vars)
{
    TestedPlacement placement{vars.kind, vars.targetId, vars.jointId, {}, {}, vars.position, vars.m_zAxis_l, vars.xAxis};
    if (vars.m_newShape_l) {
        placement.shape = vars.m_newShape_l->getUuid();
        placement.size = vars.m_newShape_l->getCellBox().size;
    }
    return placement;
}

// ---- Main thread --------------------------------------------------------------------------------

void Construction::synchronize()
{
    // No stale collision result for a new target.
    if (bodyTargetOf(m_builderVarsSync) != bodyTargetOf(m_builderVars)) m_builderVars.placementState = NotTested;
    // Has to happen before the copy below, which overwrites the synced pointer to the old shape.
    if (m_builderVarsSync.m_newShape_l && m_builderVarsSync.m_newShape_l != m_builderVars.m_newShape_l)
        m_builderVarsSync.m_newShape_l->releaseCollisionShape();
    // Both sides share one shape object after this, as the copy takes the pointer and not the
    // shape.
    m_builderVarsSync = m_builderVars;
}

void Construction::updateTouchHighlight(bool show)
{
    CreationBatches* batches = g_vorlixVisualization != nullptr ? g_vorlixVisualization->m_buildBatches.get() : nullptr;
    if (batches == nullptr) return;
    // Only parts have a mesh of their own to tint: blocks are drawn as their body's block grid, and
    // the batches have no renderable to make for a block's uuid.
    auto tinted = [](const ChildShape& shape) {
        // A shape without a parent body is skipped as well, because its proxy is registered under
        // the parent's id.
        return shape.getParentBody() && shape.getShape() && shape.getShape()->getShapeType() != ShapeType_Block;
    };
    // The ids are listed in the order of the set, which does not change while the set stays the
    // same, so comparing the two lists is enough to notice a change.
    std::vector<std::uint32_t> wanted;
    if (show) {
        for (const std::shared_ptr<ChildShape>& shape : m_builderVarsSync.touchingShapes)
            if (tinted(*shape)) wanted.push_back(static_cast<std::uint32_t>(shape->getId()));
    }
    // The batches keep what they were given; only a changed set is handed over again.
    if (wanted == m_highlighted) return;
    // The old ids are all taken out before the new ones go in, including those that appear in both
    // lists.
    for (std::uint32_t id : m_highlighted) batches->removeShape(id);
    m_highlighted.clear();
    if (show) {
        for (const std::shared_ptr<ChildShape>& shape : m_builderVarsSync.touchingShapes) {
            if (!tinted(*shape)) continue;
            const std::shared_ptr<NetObj> parent = shape->getParentBody();
            const btTransform local = shape->getLocalTransform();
            const btQuaternion q = local.getRotation();
            CreationInstance instance;
            instance.shape = shape->getShape()->getUuid();
            instance.position = glm::vec3(local.getOrigin().x(), local.getOrigin().y(), local.getOrigin().z());
            // The glm constructor takes w first, unlike Bullet's x, y, z, w order.
            instance.rotation = glm::quat(q.getW(), q.getX(), q.getY(), q.getZ());
            instance.colour = kTouchTint;
            const auto id = static_cast<std::uint32_t>(shape->getId());
            batches->addGraphicsProxy(id, static_cast<std::uint32_t>(parent->getId()), instance);
            m_highlighted.push_back(id);
        }
    }
    batches->setVisible(!m_highlighted.empty());
}

void Construction::preRender()
{
    Visualization* visualization = g_vorlixVisualization;
    if (visualization == nullptr) return;
    ShapePreview& preview = visualization->m_shapePreview;
    const BuilderVars& synced = m_builderVarsSync;
    // Both items are checked because the synced candidate can still be of the old item just after
    // a change. A candidate without a collision result is not shown either.
    if ((itemShapeFlags(m_selectedItem.uuid) & kPreviewFlagMask) == 0 ||
        (itemShapeFlags(synced.item.uuid) & kPreviewFlagMask) == 0 || !synced.m_newShape_l ||
        synced.placementState == NotTested) {
        preview.m_uActive = 0;
        preview.m_uArrowsActive = 0;
        updateTouchHighlight(false);
        return;
    }
    preview.m_uActive = m_uPlacementValid;
    const bool blocked = synced.placementState == Colliding;
    const glm::mat4 world = glmOf(synced.bodyTransform * synced.shapeTransform);
    const Uuid& uuid = synced.m_newShape_l->getUuid();
    if (synced.m_newShape_l->getShapeType() == ShapeType_Block) {
        // Z cross X completes a right-handed set of axes: (0, 0, 1) and (1, 0, 0) give (0, 1, 0).
        // The three become the columns of the matrix.
        const Vec3i y = synced.m_zAxis_l.cross(synced.xAxis);
        glm::mat4 axes(1.0f);
        axes[0] = glm::vec4(float(synced.xAxis.x), float(synced.xAxis.y), float(synced.xAxis.z), 0.0f);
        axes[1] = glm::vec4(float(y.x), float(y.y), float(y.z), 0.0f);
        axes[2] = glm::vec4(float(synced.m_zAxis_l.x), float(synced.m_zAxis_l.y), float(synced.m_zAxis_l.z), 0.0f);
        preview.setSizedShape(uuid, synced.m_newShape_l->getCellBox().size, world, axes, blocked ? 1 : 0);
    } else {
        preview.setShape(uuid, synced.m_newShape_l->getCellBox().size, world, blocked ? 1 : 0);
    }
    // The arrows appear only after the button was held for kDragIndicatorSeconds, so a quick click
    // does not show them.
    if (m_bDragIndicator && g_vorlixGOMBase != nullptr) {
        PlacementState state;
        state.hitPoint = glm::vec3(m_pressRay.pointLocal.x(), m_pressRay.pointLocal.y(), m_pressRay.pointLocal.z());
        state.normal = glm::vec3(m_pressRay.normalLocal.x(), m_pressRay.normalLocal.y(), m_pressRay.normalLocal.z());
        state.mode = static_cast<std::uint8_t>(m_pressRay.type);
        if (m_pressRay.type == PhysicsProxyType::Body) {
            state.body = g_vorlixGOMBase->getBody(m_pressRay.id);
            state.shapeIndex = static_cast<std::uint32_t>(m_pressRay.extra);
        } else if (m_pressRay.type == PhysicsProxyType::Joint) {
            state.joint = g_vorlixGOMBase->getJoint(m_pressRay.id);
        }
        preview.beginPlacementArrows(static_cast<std::uint32_t>(m_iRotationIndex), state);
    } else {
        preview.m_uArrowsActive = 0;
    }
    // Touched parts are tinted only while the placement is valid and does not collide.
    updateTouchHighlight(!blocked && m_uPlacementValid != 0);
}

void Construction::rotateNext()
{
    // Only the index changes here; the axes follow when update() next calls turnCandidate().
    m_iRotationIndex = ((m_iRotationIndex + 1) % kRotationCount + kRotationCount) % kRotationCount;
    const btVector3 at = (m_builderVarsSync.bodyTransform * m_builderVarsSync.shapeTransform).getOrigin();
    controllerPlayAudioHook("GUI Shape rotate", {at.x(), at.y(), at.z()}, {}, false);
}

void Construction::rotatePrevious()
{
    // The remainder keeps the sign of the dividend in C++, so stepping down from 0 gives -1.
    // Adding kRotationCount before the second remainder turns that into kRotationCount - 1, the
    // last index.
    m_iRotationIndex = ((m_iRotationIndex - 1) % kRotationCount + kRotationCount) % kRotationCount;
    const btVector3 at = (m_builderVarsSync.bodyTransform * m_builderVarsSync.shapeTransform).getOrigin();
    controllerPlayAudioHook("GUI Shape rotate", {at.x(), at.y(), at.z()}, {}, false);
}

// Clears the timers, the drag indicator and the touched shapes but not m_iState, which
// setSelectedItem() sets to Idle itself before calling this.
void Construction::cancel()
{
    m_builderVars.touchingShapes.clear();
    m_fHoldTime = 0.0f;
    m_fCommitWait = 0.0f;
    m_bDragIndicator = false;
}
