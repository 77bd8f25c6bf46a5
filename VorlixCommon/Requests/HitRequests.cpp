// Sledgehammer hits. The push is the server's own strength along the unit direction of the swing,
// the hit's size is the hit shape's own mass, and a hit counts only at a point on the hit shape
// within reach of the swinging character, at the pace a hammer swings.
#include <algorithm>
#include <cmath>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Projectiles/DestructionRequests.h"
#include "VorlixCommon/Requests/ClientCommunication.h"

namespace {

// Turns one hit record from a client into its results on the server: sounds, an effect message, a
// controller callback, a push and a queued destruction. The sender, the numbers and the sender's
// hit budget are checked first, then the target type picks the path. Hits on the ground, a terrain
// asset or a harvestable end inside the switch, while body and joint hits go on to look up a shape
// and test the hit point against its cells. The budgets in m_hitBudgets outlive the call.
constexpr std::uint8_t kTargetTerrainSurface = 2;
constexpr std::uint8_t kTargetTerrainAsset = 3;
constexpr std::uint8_t kTargetBody = 4;
constexpr std::uint8_t kTargetJoint = 7;
constexpr std::uint8_t kTargetHarvestable = 8;
constexpr float kMassToSize = 1.0f / 76800.0f;
// The mass a hit on the ground or a terrain asset sounds with.
constexpr float kGroundHitMass = 2000.0f;

btVector3 toBt(const Vec3f& v) { return btVector3(v.x, v.y, v.z); }

bool isFinite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

const PhysicsMaterial& materialNamed(const std::string& name)
{
    return g_vorlixPhysicsMaterialManager != nullptr ? g_vorlixPhysicsMaterialManager->getMaterial(name)
                                                     : getDefaultPhysicsMaterial();
}

}  // namespace

// Returns false for a refused hit and true once the hit has taken effect, even if nothing was
// pushed or destroyed. For body and joint hits every check that can refuse stands before the
// controller call, so a refused hit changes nothing on the shape. A new check belongs before that
// call too.
bool ClientCommunication::handleHit(const HitRecord& record, std::uint64_t senderUserId)
{
    RequestSender sender;
    if (!acceptSender(senderUserId, "Hit request", sender)) return false;
    const btVector3 hitPosition = toBt(record.hitPosition);
    btVector3 normal = toBt(record.hitNormal);
    btVector3 direction = toBt(record.pushDirection);
    // Comparisons with NaN are false, so a NaN hit point would pass the cell bounds test further
    // down if it were not refused here.
    if (!isFinite(hitPosition) || !isFinite(normal) || !isFinite(direction) || !std::isfinite(record.impactMass)) {
        LOG_INFO_REMOTE("Hit request from user ", senderUserId, " refused: values not finite");
        return false;
    }
    // A zero normal cannot be normalised, so straight up takes its place. The test is on the
    // squared length: 1e-12 means a length of 1e-6.
    normal = normal.length2() > 1e-12f ? normal.normalized() : btVector3(0, 0, 1);
    {
        const double time = now();
        // try_emplace leaves an existing budget alone, so only a user without one starts with a
        // full burst.
        HitBudget& budget = m_hitBudgets.try_emplace(senderUserId, HitBudget{kHitBurst, time}).first->second;
        // Tokens return with the time passed and stop at kHitBurst, so a long pause saves up no
        // more than one burst. The max with 0 keeps a clock that steps back from taking tokens
        // away. With 0.4 left and time for 0.5 more, the budget holds 0.9: the hit is refused, but
        // the 0.9 is kept.
        budget.tokens = std::min(kHitBurst, budget.tokens + std::max(0.0, time - budget.lastTime) * kHitsPerSecond);
        budget.lastTime = time;
        if (budget.tokens < 1.0) {
            LOG_INFO_REMOTE("Hit request from user ", senderUserId, " refused: swinging faster than a hammer can");
            return false;
        }
        // Paid before the target is looked at, so a hit refused later for its reach or target
        // still costs a token.
        budget.tokens -= 1.0;
    }
    // The client's size and strength are not read: the server knows what was hit.
    float impactMass = kGroundHitMass;
    // impactMass is captured by reference and read at the call: a terrain hit sounds with
    // kGroundHitMass, a shape hit with the mass assigned just before its sound. Captured by value,
    // every hit would sound like the ground.
    auto hitParameters = [&](const PhysicsMaterial& material) {
        return AudioParameters{{"Material", material.hitSoundMaterialId},
                               {"Size", impactMass * kMassToSize},
                               {"Velocity", 10.0f}};
    };
    auto effect = [&] {
        if (m_services.sendEffect) m_services.sendEffect("Sledgehammer", hitPosition);
    };

    switch (record.targetType) {
    case kTargetHarvestable:
        // No body is looked up for this target, so the character's own world id is used; body and
        // joint hits pass the body's.
        if (!withinReach(sender, sender.character->getWorldId(), hitPosition, "Hit request")) return false;
        playAudio("Collision - Single", {{"Material", 7.0f}, {"Size", 0.005f}}, hitPosition, true);
        return true;
    case kTargetTerrainAsset:
        if (!withinReach(sender, sender.character->getWorldId(), hitPosition, "Hit request")) return false;
        effect();
        return true;
    case kTargetTerrainSurface: {
        if (!withinReach(sender, sender.character->getWorldId(), hitPosition, "Hit request")) return false;
        effect();
        const PhysicsMaterial& material =
            g_vorlixPhysicsMaterialManager != nullptr
                ? g_vorlixPhysicsMaterialManager->getTerrainMaterialAt(glm::vec3(hitPosition.x(), hitPosition.y(), hitPosition.z()))
                : getDefaultPhysicsMaterial();
        if (!material.hitSound.empty()) playAudio(material.hitSound, hitParameters(material), hitPosition, true);
        return true;
    }
    case kTargetBody:
    case kTargetJoint: break;
    default: return false;
    }

    GOMBase& registry = *m_services.registry;
    std::shared_ptr<ChildShape> childShape;
    std::shared_ptr<Joint> joint;
    if (record.targetType == kTargetBody) {
        childShape = registry.getChildShape(record.targetId);
    } else if ((joint = registry.getJoint(record.targetId))) {
        // From here on childShape is the joint's host, which takes the push, while a non-null
        // joint still marks that the joint itself was hit.
        childShape = joint->getChildShapeA();
    }
    if (!childShape || !childShape->getShape()) return false;
    const auto body = std::dynamic_pointer_cast<RigidBody>(childShape->getParentBody());
    if (!body || body->wantsDestruction()) return false;
    if (!withinReach(sender, body->getWorldId(), hitPosition, "Hit request")) return false;

    // The hit point, in cells of the body's grid, must lie on the shape's cells; on a joint, on the
    // joint's: the cells it stands out of its host's face through, one at least.
    const btTransform bodyTransform = body->getSimulationTransform();
    const btVector3 localHit = bodyTransform.inverse() * hitPosition;
    {
        Vec3i low, high;
        if (joint) {
            const Vec3i& axis = joint->getZAxisA();
            const auto length = static_cast<std::int32_t>(std::max<std::uint32_t>(joint->getLength(), 1));
            const Vec3i first = joint->getPositionA() + axis;
            const Vec3i last = joint->getPositionA() + axis * length;
            for (int i = 0; i < 3; ++i) {
                // The axis can point either way, so the ends are sorted, and the + 1 makes high
                // the far edge of the last cell. Position 5, axis -1 and length 3 cover cells 4
                // down to 2: low 2, high 5, or 0.5 to 1.25 in body units.
                low[i] = std::min(first[i], last[i]);
                high[i] = std::max(first[i], last[i]) + 1;
            }
        } else {
            cellBoxExtent(childShape->getCellBox(), childShape->getPosition(), low, high);
        }
        const float tolerance = requestlimits::kHitTolerance;
        for (int i = 0; i < 3; ++i) {
            if (localHit[i] < low[i] * 0.25f - tolerance || localHit[i] > high[i] * 0.25f + tolerance) {
                LOG_INFO_REMOTE("Hit request from user ", senderUserId, " refused: the hit point is not on shape ",
                        childShape->getId());
                return false;
            }
        }
    }

    if (const auto& controller = childShape->getController()) {
        ControllerHit hit;
        hit.position = {hitPosition.x(), hitPosition.y(), hitPosition.z()};
        hit.normal = {normal.x(), normal.y(), normal.z()};
        controller->onSledgehammer(hit);
    }
    const auto proxy = body->getBodyProxy();
    if (!proxy) return true;

    // Any swing with a sideways part pushes; a downward swing does not press the body down.
    const float horizontal = std::sqrt(direction.x() * direction.x() + direction.y() * direction.y());
    // This test also guards the normalize below, since a swing of (0, 0, -1) is a zero vector once
    // its z is cleared. A swing of (0.6, 0, -0.8) pushes along (1, 0, 0). A swing straight up
    // fails the test as well and pushes nothing.
    if (body->isDynamic() && horizontal > 1.1920929e-07f && proxy->getRigidBody() != nullptr) {
        btVector3 push = direction;
        if (push.z() < 0.0f) push.setZ(0.0f);
        push.normalize();
        btRigidBody& rigid = *proxy->getRigidBody();
        // Bullet takes the point of an impulse relative to the centre of mass, so an off-centre
        // hit also spins the body.
        rigid.applyImpulse(push * requestlimits::kHammerImpulse, hitPosition - rigid.getCenterOfMassPosition());
        // Bullet does not move a sleeping body, so a resting one has to be woken for the push to
        // show.
        rigid.activate(true);
        proxy->noteWritten();
        std::static_pointer_cast<DynamicBody>(body)->m_hitMark = 1;
    }

    impactMass = childShape->getShape()->getMass();
    const Uuid& uuid = childShape->getShape()->getUuid();
    const std::string materialName = m_services.shapes != nullptr ? m_services.shapes->getPhysicsMaterial(uuid) : "";
    const PhysicsMaterial& material = materialNamed(materialName);
    playAudio("Collision - Single", hitParameters(material), hitPosition, true);
    effect();

    const ShapeEntry* entry = m_services.shapes != nullptr ? m_services.shapes->findShapeEntry(uuid) : nullptr;
    const bool weak = entry != nullptr && entry->m_qualityLevel != 0 && entry->m_qualityLevel <= 1;
    // The cell behind a joint's face is the joint's, not its host's: a hit there cuts nothing.
    if (!weak || joint) return true;
    // The transpose of a rotation is its inverse, so this brings the world normal into the body's
    // space; the minus sign points it into the shape.
    const btVector3 localNormal = -(bodyTransform.getBasis().transpose() * normal);
    if (childShape->isBlock()) {
        // Half a cell into the shape from the hit face: the cell behind it.
        const btVector3 inside = localHit * 4.0f + localNormal * 0.5f;
        // A plain cast rounds towards zero and would put -0.5 in cell 0 instead of -1, hence
        // floor. A hit at local x = 1.0 on a face with normal +x gives 4.0 - 0.5 = 3.5, cell 3;
        // with normal -x it gives 4.5, cell 4.
        const Vec3i cell(static_cast<std::int32_t>(std::floor(inside.x())),
                         static_cast<std::int32_t>(std::floor(inside.y())),
                         static_cast<std::int32_t>(std::floor(inside.z())));
        BlockDestructionRequest request;
        request.bodyId = body->getId();
        request.childShapeId = childShape->getId();
        request.regionMin = cell;
        request.regionMax = cell + Vec3i(1, 1, 1);
        request.level = 1;
        request.shapeUuid = uuid;
        // The swing's own direction in world space: the effect is turned and set back along it.
        request.direction = direction;
        request.source = DestructionSource_Sledgehammer;
        request.position = bodyTransform * btVector3(cell.x * 0.25f, cell.y * 0.25f, cell.z * 0.25f) + btVector3(0.125f, 0.125f, 0.125f);
        if (m_services.queueBlockDestruction) m_services.queueBlockDestruction(request);
    } else {
        ShapeDestructionRequest request;
        request.bodyId = body->getId();
        request.childShapeId = childShape->getId();
        request.shapeUuid = uuid;
        request.level = 1;
        request.position = bodyTransform * childShape->getLocalTransform().getOrigin();
        request.direction = direction;
        request.source = DestructionSource_Sledgehammer;
        if (m_services.queueShapeDestruction) m_services.queueShapeDestruction(request);
    }
    AudioParameters destroyed{{"Material", material.destroySoundMaterialId},
                              {"Size", childShape->getShape()->getMass() * kMassToSize},
                              {"Velocity", 10.0f}};
    if (!material.destroySound.empty()) playAudio(material.destroySound, destroyed, hitPosition, true);
    return true;
}
