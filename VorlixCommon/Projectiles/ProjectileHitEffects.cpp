// What a projectile hit does: particles, sounds and effects, pushes on dynamic bodies and
// characters, the hit part's controller, and on the server the destruction requests.
#include <algorithm>
#include <cmath>

#include <glm/vec3.hpp>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Projectiles/DestructionRequests.h"
#include "VorlixCommon/Projectiles/ProjectileHitMath.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"

namespace {
// Turns masses and sizes into the "Size" parameter of sounds and effects.
constexpr float kSizeScale = 1.3020834e-05f;
// "Size" of a terrain surface hit (a mass of 2000).
constexpr float kTerrainSurfaceSize = 0.026041666f;
// A projectile at or below this speed pushes neither bodies nor characters; a standing one has a
// zero travel direction, so its push would be zero anyway.
constexpr float kMinimumSpeed = 1.1920929e-07f;
// Projectiles destroy only shapes whose destruction level is non-zero and at most this.
constexpr std::int32_t kProjectileDestructionLevel = 1;

const PhysicsMaterial& materialNamed(const std::string& name)
{
    // Static because the caller gets a reference: the fallback has to outlive the call when no
    // material manager exists.
    static const PhysicsMaterial builtIn;
    return g_vorlixPhysicsMaterialManager ? g_vorlixPhysicsMaterialManager->getMaterial(name) : builtIn;
}

// The rotation that turns the reference direction (almost +Z) onto the hit normal.
btQuaternion hitRotation(const btVector3& normal)
{
    // Tilted slightly off +Z so that the common flat-ground normal (0, 0, 1) still gives a usable
    // cross product: its squared length is about 1e-8, above the 1e-12 limit below.
    btVector3 reference(0.0f, 0.0001f, 0.9999f);
    // A normal equal to the reference would leave no rotation axis, so the tilt is mirrored.
    if (normal == reference) reference = btVector3(0.0f, -0.0001f, 0.9999f);
    const float lengths = reference.length() * normal.length();
    // A zero normal has no direction; this also keeps the division below from dividing by zero.
    if (lengths == 0.0f) return btQuaternion::getIdentity();
    // Rounding can carry the quotient just past 1 or -1, where acos gives NaN.
    const float cosine = std::clamp(reference.dot(normal) / lengths, -1.0f, 1.0f);
    btVector3 axis = reference.cross(normal);
    // A normal straight against the reference has no cross product; any perpendicular axis turns it.
    if (axis.length2() < 1e-12f) axis = btVector3(1.0f, 0.0f, 0.0f);
    // In the opposite case the cosine is -1, so this is half a turn about X.
    return btQuaternion(axis.normalized(), std::acos(cosine));
}

Vec3f toVec3f(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
}  // namespace

// Worked example against a wall: normal (-1, 0, 0), travel (0.8, 0.6, 0) and friction 0.5 give c =
// 0.8, so the push is (0.8, 0, 0) + travel * 0.1 = (0.88, 0.06, 0). The caller multiplies this by
// mass * speed.
btVector3 projectileHitPush(const btVector3& normal, const btVector3& travel, float friction)
{
    // The share of the travel that goes into the surface: 1 head-on, 0 when grazing. The minus is
    // there because the normal points out of the surface.
    const float c = -normal.dot(travel);
    btVector3 push = -normal * c + travel * ((1.0f - c) * friction);
    // A hit on a floor from above therefore keeps just its horizontal part.
    if (push.z() < 0.0f) push.setZ(0.0f);
    return push;
}

void projectileHitCell(const btTransform& bodyFrame, const btVector3& hitPoint, const btVector3& normal, Vec3i& cell,
                       btVector3& cellPosition)
{
    const btVector3 local = bodyFrame.invXform(hitPoint);
    // The transpose of a rotation is its inverse. The normal is a direction, so it is rotated but
    // not translated.
    const btVector3 localNormal = bodyFrame.getBasis().transpose() * normal;
    // Cells are 0.25 units wide, hence the factor 4. The hit point lies on a face between two
    // cells, and the step back of 0.125 settles which one is meant: local x = 0.5 with normal +X
    // gives (0.5 - 0.125) * 4 = 1.5, so cell 1, which spans 0.25 to 0.5.
    const btVector3 inside = (local - localNormal * 0.125f) * 4.0f;
    // Floor rather than a plain cast, which would round towards zero and put -0.3 into cell 0
    // instead of -1.
    cell = Vec3i{static_cast<std::int32_t>(std::floor(inside.x())), static_cast<std::int32_t>(std::floor(inside.y())),
                 static_cast<std::int32_t>(std::floor(inside.z()))};
    cellPosition = bodyFrame(btVector3(static_cast<float>(cell.x), static_cast<float>(cell.y), static_cast<float>(cell.z)) * 0.25f) +
                   btVector3(0.125f, 0.125f, 0.125f);
}

// Particles and the projectile's own hit sound come first, whatever was hit. The switch then
// handles the target and refines the effect's name and parameters, and the effect is played last
// with what the switch left. Must run in the step that found the hit, while hitTarget still points
// at a live object.
void ProjectileManager::processHit(const ProjectileInstance& instance)
{
    ProjectileServices& out = *m_services;
    const btVector3 n = instance.hitNormal;
    const btQuaternion rotation = hitRotation(n);
    const ProjectileDefinition& definition = getDefinitionByIndex(instance.definitionIndex);
    const btVector3 still(0.0f, 0.0f, 0.0f);

    out.createParticleSystem(definition.effect, instance.hitPoint, rotation);
    // The default effect, kept unless the material that was hit names one of its own.
    std::string effectName = materialNamed("").hitEffectProjectile;

    // Speed over the tick before the step that hit, as every process computes it alike.
    const std::uint32_t ticksFlown = instance.lastTick - instance.spawnTick;
    // A tick lasts 0.025 s. Both points come from the path formula and not from the hit point, so
    // a step cut short by the hit does not lower the speed.
    const btVector3 stepFrom =
        projectilePathPosition(instance.position, instance.velocity, static_cast<float>(ticksFlown) * 0.025f);
    const btVector3 stepTo =
        projectilePathPosition(instance.position, instance.velocity, static_cast<float>(ticksFlown + 1) * 0.025f);
    const btVector3 stepDelta = stepTo - stepFrom;
    // 40 ticks make a second: a step of 0.5 units means 20 units per second.
    const float speed = 40.0f * stepDelta.length();
    // speed / 40 is the length of the step again, so travel is a unit vector, or zero when the
    // projectile did not move.
    const btVector3 travel = speed > 0.0f ? stepDelta / (speed / 40.0f) : btVector3(0, 0, 0);

    const PhysicsMaterial& own = materialNamed(definition.effectMaterial);
    // These are the projectile's own values, used for its hit sound. The shape case overwrites
    // Material and Size afterwards for the destroy sound.
    ProjectileSoundParameters sound{{"Material", own.hitSoundMaterialId},
                                    {"Size", definition.audioMass * kSizeScale},
                                    {"Velocity", speed}};
    ProjectileEffectParameters effect{{"Velocity", {false, speed, 0}}, {"Size", {false, definition.audioMass * kSizeScale, 0}}};
    if (out.hasAudio() && !own.hitSound.empty()) out.playEvent3D(own.hitSound, sound, instance.hitPoint, still, false);

    GOMBase* registry = g_vorlixGOMBase;
    // The kind tells which type hitTarget points to, so each cast below relies on the two having
    // been set together.
    switch (instance.hitKind) {
    case ProjectileHitKind_Shape: {
        const auto* shape = static_cast<const ChildShape*>(instance.hitTarget);
        // A shape already marked for destruction gets no push, no controller call and no second
        // request; the default effect still plays.
        if (!shape || shape->wantsDestruction() || !shape->getShape()) break;
        const Shape& collisionShape = *shape->getShape();
        const Uuid uuid = collisionShape.getUuid();
        const ShapeEntry* entry = g_vorlixShapeManager ? g_vorlixShapeManager->findShapeEntry(uuid) : nullptr;
        // Without an entry the empty name is looked up, the same one that gave the default effect.
        const PhysicsMaterial& hit = materialNamed(entry ? entry->m_physicsMaterial : std::string());
        if (!hit.hitEffectProjectile.empty()) effectName = hit.hitEffectProjectile;
        sound["Material"] = hit.hitSoundMaterialId;
        sound["Size"] = collisionShape.getMass() * kSizeScale;
        effect["Material"] = {false, sound["Material"], 0};
        effect["Size"] = {false, sound["Size"], 0};
        effect["Color"] = {true, 0.0f, collisionShape.getColor()};

        const auto parent = shape->getParentBody();
        const std::int32_t bodyId = parent ? parent->getId() : -1;
        const auto proxy = registry ? registry->getBodyProxy(bodyId) : nullptr;
        const auto body = registry ? registry->getBody(bodyId) : nullptr;
        // Only dynamic bodies are pushed. Body and proxy can be null, for instance without a
        // registry.
        if (proxy && body && proxy->m_isDynamic && speed > kMinimumSpeed) {
            if (auto physics = getWorldPhysics(body->getWorldId())) {
                ForceRequest push;
                push.bodyId = bodyId;
                // Direction times momentum: the push (0.88, 0.06, 0) with mass 1 and speed 20
                // becomes (17.6, 1.2, 0).
                push.vector = projectileHitPush(n, travel, definition.friction) * (definition.mass * speed);
                push.isWorldSpace = true;
                const btCollisionObject* tickObject = proxy->getTickQueryObject();
                // The impulse's point is an offset from the origin of the body's tick object,
                // along world axes.
                push.point = instance.hitPoint - (tickObject ? tickObject->getWorldTransform().getOrigin() : btVector3(0, 0, 0));
                physics->pushImpulse(push);
            }
        }

        // Not limited to the server: each process that handles the hit tells its own controller.
        if (const auto& controller = shape->getController()) {
            ControllerHit hitInfo;
            hitInfo.position = toVec3f(instance.hitPoint);
            hitInfo.normal = toVec3f(n);
            hitInfo.velocity = toVec3f(travel * speed);
            controller->onProjectile(hitInfo);
        }

        // A non-null entry implies that the shape manager exists, so it is not tested again.
        const bool destructible = entry && g_vorlixShapeManager->isDestructibleAtLevel(uuid, kProjectileDestructionLevel);
        if (SharedCore::isServer() && destructible) {
            // A block shape loses the one cell that was hit; other shapes are requested as a
            // whole.
            if (entry->m_flags & ShapeFlag_Block) {
                if (body && proxy) {
                    Vec3i cell;
                    btVector3 cellPosition;
                    projectileHitCell(proxy->getTickWorldTransform(), instance.hitPoint, n, cell, cellPosition);
                    BlockDestructionRequest request;
                    request.bodyId = bodyId;
                    request.childShapeId = shape->getId();
                    request.regionMin = cell;
                    // The region is one cell large: cell (1, 0, 0) gives the maximum (2, 1, 1).
                    request.regionMax = Vec3i{cell.x + 1, cell.y + 1, cell.z + 1};
                    request.level = 1;
                    request.force = 0;
                    request.shapeUuid = uuid;
                    request.position = cellPosition;
                    request.direction = travel;  // the flight direction, not the hit normal
                    request.source = 1;
                    out.queueBlockDestruction(request);
                }
            } else if (parent) {
                ShapeDestructionRequest request;
                request.bodyId = bodyId;
                request.childShapeId = shape->getId();
                request.level = 1;
                request.shapeUuid = uuid;
                request.position = instance.hitPoint;
                request.direction = travel;  // the flight direction, not the hit normal
                request.source = 1;
                out.queueShapeDestruction(request);
            }
            // Still inside the server branch, so a client does not play this sound here. Size
            // remains the one from the shape's mass.
            if (out.hasAudio() && !hit.destroySound.empty()) {
                sound["Material"] = hit.destroySoundMaterialId;
                out.playEvent3D(hit.destroySound, sound, instance.hitPoint, still, true);
            }
        }
        break;
    }
    case ProjectileHitKind_Character: {
        if (out.hasAudio()) out.playEvent3D("Character hit", {}, instance.hitPoint, still, false);
        const auto* proxy = static_cast<const CharacterPhysicsProxy*>(instance.hitTarget);
        if (proxy && speed > kMinimumSpeed) {
            // Friction is fixed at 1 here; the kind's own friction counts only for bodies.
            out.pushCharacter(proxy->m_characterId, projectileHitPush(n, travel, 1.0f) * (definition.mass * speed));
        }
        break;
    }
    case ProjectileHitKind_TerrainAsset: {
        const auto* proxy = static_cast<const TerrainAssetPhysicsProxy*>(instance.hitTarget);
        std::string materialName;
        float size = 0.0f;
        // If the asset's data can't be had, the default effect plays with the projectile's own
        // size and no Material.
        if (proxy && out.getTerrainAssetData(*proxy, materialName, size)) {
            const PhysicsMaterial& asset = materialNamed(materialName);
            if (!asset.hitEffectProjectile.empty()) effectName = asset.hitEffectProjectile;
            effect["Material"] = {false, asset.hitSoundMaterialId, 0};
            effect["Size"] = {false, size * kSizeScale, 0};
        }
        break;
    }
    case ProjectileHitKind_TerrainSurface: {
        static const PhysicsMaterial builtIn;
        // The terrain surface has no target object; its material is looked up by the hit position.
        const PhysicsMaterial& ground =
            g_vorlixPhysicsMaterialManager
                ? g_vorlixPhysicsMaterialManager->getTerrainMaterialAt(
                      glm::vec3(instance.hitPoint.x(), instance.hitPoint.y(), instance.hitPoint.z()))
                : builtIn;
        if (!ground.hitEffectProjectile.empty()) effectName = ground.hitEffectProjectile;
        effect["Material"] = {false, ground.hitSoundMaterialId, 0};
        effect["Size"] = {false, kTerrainSurfaceSize, 0};
        break;
    }
    default:
        break;
    }

    // Comes after the switch because the cases choose the name. It is empty when neither the
    // default nor the hit material names an effect.
    if (!effectName.empty()) out.playEffect(effectName, effect, instance.hitPoint, still, rotation);
}
