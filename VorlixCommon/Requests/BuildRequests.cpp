// Building one block or part per request: the record's values are checked, the placement is
// tested against the world, and the items are taken only once the shape will be placed.
#include <climits>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Requests/ClientCommunication.h"

namespace {

// The targetType values a build request may carry. The switch in handleBuildShape refuses any
// other value before a shape is created or an item is taken.
constexpr std::uint8_t kTargetTerrainSurface = 2;
constexpr std::uint8_t kTargetTerrainAsset = 3;
constexpr std::uint8_t kTargetBody = 4;
constexpr std::uint8_t kTargetLift = 5;
constexpr std::uint8_t kTargetJoint = 7;

Vec3i toVec(const GridVec3& v) { return Vec3i(v.x, v.y, v.z); }

// A grid cell is a quarter of a world unit wide, so cell (4, 8, -2) gives the point (1.0, 2.0,
// -0.5). The point is still in the grid's own frame; for a cell of a body it needs that body's
// transform to become a world position.
btVector3 cellPoint(const Vec3i& cell) { return btVector3(float(cell.x), float(cell.y), float(cell.z)) * 0.25f; }

void warnShape(const Uuid& uuid) { LOG_WARNING_REMOTE("Could not create shape with uuid: ", uuid.toString()); }

}  // namespace

// Works in stages: tests that only read, then a child shape without a body, then the items, then
// the attachment. A refusal after createChildShape has to remove the child shape again, and one
// after moveItems has to give the items back too, so a new check belongs as early as its data
// allows.
bool ClientCommunication::handleBuildShape(const BuildRecord& record, std::uint64_t senderUserId)
{
    RequestSender sender;
    if (!acceptSender(senderUserId, "Build request", sender)) return false;
    GOMBase& registry = *m_services.registry;
    ShapeManager* shapes = m_services.shapes;
    const ShapeEntry* entry = shapes != nullptr ? shapes->findShapeEntry(record.shapeUuid) : nullptr;
    // An unknown uuid, or a session without a shape manager, ends in an exception instead of a
    // false result. Nothing has been created or taken at this point.
    if (entry == nullptr) throw InvalidShapeException("");

    const Vec3i position = toVec(record.position);
    const Vec3i xAxis = toVec(record.xAxis);
    const Vec3i zAxis = toVec(record.zAxis);
    const bool isBlock = (entry->m_flags & ShapeFlag_Block) != 0;
    // The steps below scale and add these values, so they must be known to be in range first. The
    // axes are checked together because the orientation is built from both.
    if (!recordlimits::arePlacementAxesValid(zAxis, xAxis) || !recordlimits::isGridPositionInRange(position) ||
        !recordlimits::isGridPositionInRange(toVec(record.jointPosition))) {
        LOG_INFO_REMOTE("Build request from user ", senderUserId, " refused: axes or position out of range");
        return false;
    }
    // A part costs one item and a block one item per cell, so a block of 2 x 3 x 4 cells costs 24.
    std::int64_t itemCount = 1;
    if (isBlock) {
        const Vec3i size = toVec(record.blockSize);
        if (!recordlimits::isGridSizeInRange(size)) {
            LOG_INFO_REMOTE("Build request from user ", senderUserId, " refused: block size out of range");
            return false;
        }
        // Widening the first factor makes the whole product 64 bits wide: 2048 x 2048 x 1024 is
        // 4294967296, which does not fit in 32 bits. The test below then keeps the count within
        // what the 32-bit item count for moveItems can hold.
        itemCount = std::int64_t(size.x) * size.y * size.z;
        if (itemCount > INT_MAX) {
            LOG_INFO_REMOTE("Build request from user ", senderUserId, " refused: block too large");
            return false;
        }
    }

    // The frame the record's grid position is given in.
    btTransform frame = btTransform::getIdentity();
    // Stays empty for terrain and lift targets. The frame is then the identity, so the record's
    // position counts as world cells, and the id of -1 tells isPlacementFree that there is no
    // body.
    std::shared_ptr<RigidBody> targetBody;
    std::int32_t targetBodyId = -1;
    if (record.targetType == kTargetBody) {
        targetBody = registry.getBody(record.targetId);
        targetBodyId = record.targetId;
    } else if (record.targetType == kTargetJoint) {
        // A joint stands for the body at its A side, so the record's position is read in that
        // body's grid.
        if (const auto joint = registry.getJoint(record.targetId)) targetBody = joint->getBodyA();
        if (targetBody) targetBodyId = targetBody->getId();
    }
    if (targetBody) frame = targetBody->getWorldTransform();
    // Without a target body the world is the sender's own, so the world test in withinReach can
    // then refuse nothing and only the distance counts.
    const std::uint16_t worldId = targetBody ? targetBody->getWorldId() : sender.character->getWorldId();
    // Permission and reach are settled here, ahead of the joint branch, because placeJointPart
    // tests neither of them itself.
    if (targetBody && !mayChangeBody(*targetBody, senderUserId, "Build request")) return false;
    if (!withinReach(sender, worldId, frame * cellPoint(position), "Build request")) return false;

    // Joint parts go only onto bodies. When placeJointPart refuses, control falls into the next
    // test, which logs the failure, so a joint part never reaches createPartShape below.
    if (record.targetType == kTargetBody && (entry->m_flags & ShapeFlag_Joint) != 0 && placeJointPart(record)) {
        playAudio("Construction - Block placed", {}, frame.getOrigin() + cellPoint(position), true);
        return true;
    }
    if ((entry->m_flags & ShapeFlag_Joint) != 0) {
        warnShape(record.shapeUuid);
        return false;
    }

    // Whatever can refuse the placement is asked before any item is taken.
    switch (record.targetType) {
    case kTargetBody:
    case kTargetJoint:
        if (!targetBody) return false;
        break;
    case kTargetLift:
        // An id that finds no lift is not refused here; placeOnTarget then gives the shape a
        // static body that belongs to no lift.
        if (const auto lift = registry.getLift(record.targetId)) {
            if (lift->getOwnerId() != senderUserId) {
                LOG_INFO_REMOTE("Build request from user ", senderUserId, " refused: lift ", record.targetId,
                        " belongs to another player");
                return false;
            }
            // An occupied lift takes no second structure. A shape meant for what already stands on
            // it has to name that body as its target.
            if (!lift->getBodies().empty()) return false;
        }
        break;
    case kTargetTerrainSurface:
    case kTargetTerrainAsset: break;
    default: return false;
    }

    std::shared_ptr<Shape> shape = isBlock ? shapes->createBlockShape(record.shapeUuid, 0, toVec(record.blockSize))
                                           : shapes->createPartShape(record.shapeUuid);
    if (!shape) {
        warnShape(record.shapeUuid);
        return false;
    }
    AudioParameters parameters;
    {
        // The impact sound's parameters are gathered once here, since both ways of succeeding
        // below use them. Without a material manager the default material supplies the sound id.
        const PhysicsMaterial& material = g_vorlixPhysicsMaterialManager != nullptr
                                              ? g_vorlixPhysicsMaterialManager->getMaterial(shapes->getPhysicsMaterial(*shape))
                                              : getDefaultPhysicsMaterial();
        parameters["Material"] = material.hitSoundMaterialId;
        // Scales the mass down linearly: a mass of 7680 gives a Size of 0.1.
        parameters["Size"] = shape->getMass() * (1.0f / 76800.0f);
        parameters["Velocity"] = 4.0f;
    }

    // From here on the child shape exists without a parent body. Every refusal below removes it,
    // otherwise it would be left behind with nothing holding it.
    const auto childShape = registry.createChildShape(position, zAxis, xAxis, shape);
    if (!childShape) return false;
    // A shape the free joints it meets will carry becomes a body of its own that moves, unless a
    // lift holds it.
    const bool carried = targetBody && !targetBody->isOnLift() && !touchingFreeJoints(targetBody, childShape).empty();
    // The last argument makes the overlap test count terrain as well. A shape that stays fixed may
    // reach into the ground, one that will swing on a joint may not.
    if (!isPlacementFree(targetBodyId, childShape, worldId, carried)) {
        LOG_INFO_REMOTE("Create shape {", record.shapeUuid.toString(), "} failed due to collision");
        registry.removeChildShape(childShape);
        return false;
    }
    // Aimed at a joint, the block must meet a free end: there is nothing else to build on.
    if (record.targetType == kTargetJoint && touchingFreeJoints(targetBody, childShape).empty()) {
        registry.removeChildShape(childShape);
        return false;
    }
    // Taken after the last test of the placement itself, so only a failed attachment has to return
    // items. Outside inventory mode this succeeds without touching a container.
    if (!moveItems(sender, {{record.shapeUuid, static_cast<std::int32_t>(itemCount)}}, false)) {
        LOG_INFO_REMOTE("Build request from user ", senderUserId, " refused: not enough items");
        registry.removeChildShape(childShape);
        return false;
    }
    // Worked out before the attachment, because placeOnTarget may shift the child shape into the
    // grid of a new body. After that, frame times the local transform would no longer give the
    // spot where the shape stands.
    const btVector3 soundPosition = frame * childShape->getLocalTransform().getOrigin();
    // The earlier lookups only asked; this call links the joints. A non-empty result means the
    // shape already has its body, so placeOnTarget must not run as well.
    const auto carriedBy = attachToTouchingJoints(targetBody, childShape);
    if (!carriedBy.empty()) {
        createController(record.shapeUuid, childShape);
        bool bearing = false;
        // One bearing among the joints is enough for the joint sound; springs and pistons alone
        // keep the plain one.
        for (const auto& joint : carriedBy) bearing = bearing || joint->getJointType() == JointType_Bearing;
        playAudio(bearing ? "Construction - Block attached to joint" : "Construction - Block placed", {},
                  soundPosition, true);
        playAudio("Collision - Single", parameters, soundPosition, true);
        return true;
    }
    // A joint target has no case in placeOnTarget, so it ends in the refund below if the joints
    // could not be given a body.
    if (!placeOnTarget(record, childShape, worldId)) {
        // Only a target that vanished in between gets here; the items go back.
        registry.removeChildShape(childShape);
        (void)moveItems(sender, {{record.shapeUuid, static_cast<std::int32_t>(itemCount)}}, true);
        return false;
    }
    // Created only once the shape is attached, so a refused placement leaves no controller behind.
    createController(record.shapeUuid, childShape);
    playAudio("Construction - Block placed", {}, soundPosition, true);
    playAudio("Collision - Single", parameters, soundPosition, false);
    return true;
}

// Shapes whose uuid yields no controller are left as they are. The child shape is linked to its
// controller before the registry takes the controller in.
void ClientCommunication::createController(const Uuid& uuid, const std::shared_ptr<ChildShape>& childShape)
{
    if (auto controller = m_services.shapes->createController(uuid)) {
        childShape->setController(controller);
        m_services.registry->addController(controller);
    }
}

// Changes nothing, so it can be asked before the placement is decided and again when the joints
// are really linked. A missing target body gives an empty set, and a joint found more than once
// counts once.
std::set<std::shared_ptr<Joint>> ClientCommunication::touchingFreeJoints(const std::shared_ptr<RigidBody>& targetBody,
                                                                          const std::shared_ptr<ChildShape>& childShape)
{
    std::set<std::shared_ptr<Joint>> joints;
    if (!targetBody) return joints;
    for (const auto& found : RigidBody::findTouchingJoints(childShape, targetBody, false)) {
        auto joint = std::dynamic_pointer_cast<Joint>(found);
        // A joint that already carries a shape at its far end keeps it.
        if (joint && !joint->wantsDestruction() && !joint->getChildShapeB()) joints.insert(std::move(joint));
    }
    return joints;
}

// Gives the new shape a body of its own at the target's transform and ties the far end of each
// free joint to it. An empty result means that nothing was attached, because no free joint touches
// the shape or no body could be made; the child shape then still has no parent.
std::set<std::shared_ptr<Joint>> ClientCommunication::attachToTouchingJoints(
    const std::shared_ptr<RigidBody>& targetBody, const std::shared_ptr<ChildShape>& childShape)
{
    auto joints = touchingFreeJoints(targetBody, childShape);
    if (joints.empty()) return joints;
    GOMBase& registry = *m_services.registry;
    std::shared_ptr<RigidBody> body;
    std::shared_ptr<Lift> lift;
    // The cast to StaticBody is valid only for a static body, so isStatic is asked first. If the
    // lift cannot be found, the new body is dynamic, as it is away from a lift.
    if (targetBody->isStatic() && targetBody->isOnLift())
        lift = registry.getLift(std::static_pointer_cast<StaticBody>(targetBody)->getLiftId());
    if (lift) {
        // On a lift the new body is static and joins the lift's bodies, like the target it hangs
        // on. It copies the target's transform, which is what lets both share one grid.
        auto carried = registry.createStaticBody(targetBody->getSimulationTransform(), targetBody->getWorldId());
        if (carried) lift->addBody(carried);
        body = carried;
    } else {
        body = registry.createDynamicBody(targetBody->getSimulationTransform(), targetBody->getWorldId());
    }
    if (!body) return {};
    registry.attachShapeToBody(childShape, body, true);
    // A joint at cell (2, 0, 5) with the axis (0, 0, 1) and a length of 3 ends at (2, 0, 8). The
    // link is stored on both sides, in the joint and in the shape, before the joint is marked as
    // changed.
    for (const auto& joint : joints) {
        // The far end: the joint's cell plus its length along its axis, in the grid both bodies share.
        const Vec3i end = joint->getPositionA() + joint->getZAxisA() * static_cast<std::int32_t>(joint->getLength());
        joint->setAttachmentB(end, joint->getZAxisA(), joint->getXAxisA(), childShape);
        childShape->addJoint(end, joint);
        joint->markChanged();
    }
    // Comes last, when the new body has its shape and all its joints are linked.
    if (lift) lift->validateBodies();
    return joints;
}

// The shape's flags choose the kind of joint. Any other type gives null, which placeJointPart
// turns into a refusal.
std::shared_ptr<Joint> ClientCommunication::createJointForShape(const Uuid& uuid)
{
    GOMBase& registry = *m_services.registry;
    const std::uint32_t color = defaultColorOf(uuid);
    switch (m_services.shapes->getTypeFromFlags(uuid)) {
    case JointType_Bearing: return registry.createRotationalJoint(uuid, color);
    case JointType_Spring: return registry.createSpringJoint(uuid, color);
    case JointType_Piston: return registry.createPistonJoint(uuid, color);
    default: return nullptr;
    }
}

// The new joint gets only its A end here, on the host shape. Its B end stays free until a later
// build request touches it and attachToTouchingJoints links it. The host is checked before the
// joint is created, so a refusal leaves no joint behind.
bool ClientCommunication::placeJointPart(const BuildRecord& record)
{
    GOMBase& registry = *m_services.registry;
    const auto host = registry.getChildShape(record.hostChildShapeId);
    // The host must be a shape of the body the request aims at, so the reach test covers it.
    if (!host || !host->getParentBody() || host->getParentBody()->getId() != record.targetId) return false;
    const Vec3i cell = toVec(record.jointPosition);
    const auto joint = createJointForShape(record.shapeUuid);
    if (!joint) return false;
    joint->setAttachmentA(cell, toVec(record.zAxis), toVec(record.xAxis), host);
    registry.createControllerForJoint(record.shapeUuid, joint);
    host->addJoint(cell, joint);
    joint->markChanged();
    return true;
}

// Finds or creates the body for the shape and attaches it. On false the child shape has no body,
// though it may already have been shifted, so the caller has to remove it rather than try again.
bool ClientCommunication::placeOnTarget(const BuildRecord& record, const std::shared_ptr<ChildShape>& childShape,
                                        std::uint16_t worldId)
{
    GOMBase& registry = *m_services.registry;
    std::shared_ptr<RigidBody> body;
    std::shared_ptr<Lift> lift;
    switch (record.targetType) {
    case kTargetBody:
        body = registry.getBody(record.targetId);
        if (!body) return false;
        break;
    case kTargetLift:
        lift = registry.getLift(record.targetId);
        if (lift && !lift->getBodies().empty()) return false;
        [[fallthrough]];
    case kTargetTerrainSurface:
    case kTargetTerrainAsset: {
        // Cell 35 splits into origin 32 and remainder 3: the new body sits at 32 * 0.25 = 8.0 and
        // the shape at cell 3 inside it, which is still 8.75 in the world. This keeps cell numbers
        // inside a body small.
        Vec3i position = childShape->getPosition();
        const Vec3i origin = splitGridPosition(position);
        // The shape moves by the difference between its new and old cell, here 3 - 35 = -32, which
        // undoes the origin given to the body.
        childShape->transform(mat4iTranslation(position - childShape->getPosition()));
        auto staticBody = registry.createStaticBody(
            btTransform(btQuaternion::getIdentity(), cellPoint(origin)), worldId);
        if (!staticBody) return false;
        if (lift) lift->addBody(staticBody);
        body = staticBody;
        break;
    }
    default: return false;
    }
    // The attachment comes before the merge, which compares the shape's cells in the grid of the
    // body it now belongs to.
    registry.attachShapeToBody(childShape, body, true);
    mergeTouchingStaticBodies(body, childShape);
    return true;
}

void ClientCommunication::mergeTouchingStaticBodies(const std::shared_ptr<RigidBody>& body,
                                                    const std::shared_ptr<ChildShape>& childShape)
{
    if (!body->isStatic() || body->isOnLift()) return;
    // Structures the new shape touches face to face become one with its body.
    GOMBase& registry = *m_services.registry;
    auto target = std::static_pointer_cast<StaticBody>(body);
    const auto& map = registry.getBodyMap();
    // Matches are collected first and merged after the loop, so that no merge runs while the body
    // map is being walked.
    std::vector<std::shared_ptr<RigidBody>> touching;
    for (std::uint32_t i = 0; i < map.count(); ++i) {
        const auto& other = map.valueAt(i);
        if (other == body || !other->isStatic() || other->isOnLift() || other->wantsDestruction() ||
            other->getWorldId() != body->getWorldId())
            continue;
        // Brings the other body's cells into the target's grid: with an offset of 16, its cell 1
        // is compared as cell 17.
        const Vec3i delta = target->gridOffsetOf(*other);
        for (const auto& shape : other->getShapes()) {
            // A result of 1 is contact at a face; 2 means overlap and does not count here. One
            // touching shape is enough to take in the whole body.
            if (cellBoxesTouch(shape->getCellBox(), shape->getPosition() + delta, childShape->getCellBox(),
                               childShape->getPosition()) == 1) {
                touching.push_back(other);
                break;
            }
        }
    }
    for (const auto& other : touching) target->mergeBody(other);
}

// Puts a temporary collision object where the shape would stand and counts what it penetrates. The
// object is never added to the physics world, so the test leaves nothing to undo.
bool ClientCommunication::isPlacementFree(std::int32_t bodyId, const std::shared_ptr<ChildShape>& childShape,
                                          std::uint16_t worldId, bool movesOnJoints)
{
    PhysicsBase* physics = physicsOf(worldId);
    if (physics == nullptr) return true;  // a world without physics has nothing to collide with
    btTransform frame = btTransform::getIdentity();
    std::shared_ptr<RigidBody> body;
    // An id of 0 or below means no body: the frame stays the identity and the shape's local
    // transform is its world transform. With a body, the proxy's transform is used, which is where
    // the physics has it.
    if (bodyId > 0) {
        body = m_services.registry->getBody(bodyId);
        if (body && body->getBodyProxy()) frame = body->getBodyProxy()->getWorldTransform();
    }
    Shape& shape = *childShape->getShape();
    btCollisionShape* collision = shape.getCollisionShape();
    if (collision == nullptr) collision = shape.createCollisionShape();
    // Without a collision shape the overlap cannot be tested, so the placement is refused, unlike
    // in a world without physics.
    if (collision == nullptr) return false;
    // A btCollisionObject does not own the shape set on it, so its end at the return leaves the
    // collision shape with the Shape.
    btCollisionObject object;
    object.setCollisionShape(collision);
    object.setWorldTransform(frame * childShape->getLocalTransform());
    // The ground and terrain assets may hold a structure; a moving body must stay clear of them.
    const bool includeTerrain = movesOnJoints || (body && body->isDynamic());
    return physics->countPenetrations(&object, includeTerrain, {}) == 0;
}
