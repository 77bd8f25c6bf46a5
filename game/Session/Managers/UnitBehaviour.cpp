/*
 * Makes a unit's decisions from the live positions of its own and the players' characters. On each
 * step Unit::update calls unitUpdateTarget first, since the destination and facing are both worked
 * out from the target it leaves in the UnitBehaviour. While walking, Unit::steer then fills an
 * ignore set through unitIgnoreTarget and passes it to unitSteer, whose sum of sweeps bends the
 * path. Players are looked up by id on each call, so a target that has left is noticed without
 * being told.
 */
#include "game/Session/Managers/UnitBehaviour.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Physics/CharacterController.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "game/Session/Managers/PlayerManager.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSweepRadius = 0.125f;

// The published player of that id, with its record.
std::shared_ptr<PlayerBase> findPlayer(std::uint32_t id)
{
    if (g_vorlixPlayerManager == nullptr)
        return nullptr;
    for (const std::shared_ptr<PlayerBase>& player : g_vorlixPlayerManager->getAllPlayers())
        if (player && player->getId() == id)
            return player;
    return nullptr;
}

std::shared_ptr<Character> unitCharacter(const UnitBehaviour& unit)
{
    return unit.actor ? unit.actor->getCharacter() : nullptr;
}

// The target's character, when the target is a known player with one.
std::shared_ptr<Character> targetCharacter(const UnitBehaviour& unit)
{
    if (unit.target == UnitBehaviour::kNoTarget)
        return nullptr;
    const std::shared_ptr<PlayerBase> player = findPlayer(unit.target);
    return player ? player->getCharacter() : nullptr;
}

// Either object may be absent, so each is tested before it joins the set.
void addControllerObjects(const Character& character, CollisionObjectSet& set)
{
    const std::shared_ptr<CharacterController>& controller = character.getController();
    if (!controller)
        return;
    if (const btCollisionObject* ghost = controller->getGhostObject())
        set.insert(ghost);
    if (const btCollisionObject* ray = controller->getRayObject())
        set.insert(ray);
}

Vec3f toVec3f(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }

}  // namespace

void unitUpdateTarget(UnitBehaviour& unit, UnitEventSender& events)
{
    // Clamping to exactly 0 is what lets the attack test below compare with ==. After an attack
    // the 3 s cool-down takes about 120 calls of 0.025 s to run out.
    unit.attackCoolDown = std::max(unit.attackCoolDown - UnitBehaviour::kTickSeconds, 0.0f);
    const std::shared_ptr<Character> own = unitCharacter(unit);
    if (unit.target != UnitBehaviour::kNoTarget) {
        const std::shared_ptr<PlayerBase> player = findPlayer(unit.target);
        // Only the player's absence drops the target; distance does not, so a chase goes on beyond
        // the detection radius. The next choice waits for the following call.
        if (!player) {
            unit.target = UnitBehaviour::kNoTarget;
            return;
        }
        // A player without a character stays the target, and the chase resumes once there is one.
        const std::shared_ptr<Character> target = player->getCharacter();
        if (!target || !own)
            return;
        // Squared distances are compared, which avoids a root: a radius of 1.5 gives 2.25.
        const float reach = unit.attackRadius * unit.attackRadius;
        if (target->getPosition().distance2(own->getPosition()) <= reach && unit.attackCoolDown == 0.0f) {
            unit.attackCoolDown = UnitBehaviour::kAttackCoolDown;
            events.sendUnitEvent(UnitEventSender::kAttack, unit.actor->getId());
        }
        return;
    }
    if (!own || g_vorlixPlayerManager == nullptr)
        return;
    const float range = unit.detectionRadius * unit.detectionRadius;
    // Starting at the squared radius makes one test do for both range and nearest: with a radius
    // of 16, a player at exactly 16 gives 256 < 256 and is not taken. Of two equally near players
    // the first listed wins. A target chosen here can be attacked from the next call on.
    float nearest = range;
    for (const std::shared_ptr<PlayerBase>& player : g_vorlixPlayerManager->getAllPlayers()) {
        const std::shared_ptr<Character> character = player ? player->getCharacter() : nullptr;
        if (!character)
            continue;
        const float distance = character->getPosition().distance2(own->getPosition());
        if (distance < nearest) {
            nearest = distance;
            unit.target = player->getId();
        }
    }
}

btVector3 unitGetDestination(const UnitBehaviour& unit)
{
    const std::shared_ptr<Character> own = unitCharacter(unit);
    // Without a character the actor's stored position stands in.
    if (!own) {
        const Vec3f stored = unit.actor ? unit.actor->getPosition() : Vec3f{};
        return btVector3(stored.x, stored.y, stored.z);
    }
    const std::shared_ptr<Character> target = targetCharacter(unit);
    if (target && target->getPosition().distance2(own->getPosition()) > unit.attackRadius * unit.attackRadius)
        return target->getPosition();
    // Returning the unit's own position makes Unit::steer see no distance to cover, so the unit
    // stands.
    return own->getPosition();
}

float unitGetFacingAngle(const UnitBehaviour& unit)
{
    const std::shared_ptr<Character> own = unitCharacter(unit);
    if (!own)
        return unit.actor ? unit.actor->getViewYaw() : 0.0f;
    const std::shared_ptr<Character> target = targetCharacter(unit);
    const btVector3 offset = target ? target->getPosition() - own->getPosition() : btVector3(0, 0, 0);
    // A target standing exactly on the unit has no direction; the unit keeps facing its way.
    if (!target || offset.length2() == 0.0f)
        return own->getViewYaw();
    const btVector3 d = offset.normalized();
    // atan2 measures from +x while yaw 0 faces +y, hence the quarter turn: a target along +y gives
    // pi/2 - pi/2 = 0, one along +x gives -pi/2. The result can be negative; Unit::steer wraps it.
    return std::atan2(float(d.y()), float(d.x())) - kPi * 0.5f;
}

void unitIgnoreTarget(const UnitBehaviour& unit, CollisionObjectSet& ignore)
{
    // Otherwise the player being chased would count as an obstacle and push the path aside.
    if (const std::shared_ptr<Character> target = targetCharacter(unit))
        addControllerObjects(*target, ignore);
}

btVector3 unitSteer(const Character& character, std::int32_t rayCount, float baseYaw, float fan, float minimumDistance,
                    float maximumDistance, std::vector<UnitSteerRay>* debugRays, CollisionObjectSet& ignore)
{
    btVector3 result(0, 0, 0);
    const std::shared_ptr<PhysicsBase> physics = getWorldPhysics(character.getWorldId());
    if (!physics)
        return result;
    // Negative counts become 0, and the return below keeps 0 from reaching the divisions.
    const std::int32_t n = std::clamp(rayCount, 0, kMaxUnitSteerRays);
    addControllerObjects(character, ignore);
    if (n == 0)
        return result;
    const float angleStep = fan / float(n);
    const float distanceStep = (maximumDistance - minimumDistance) / float(n);
    const btSphereShape sphere(kSweepRadius);
    const btVector3 start = character.getPosition();
    for (std::int32_t i = 0; i < n; ++i) {
        // The maximum distance is approached but not reached: 1 to 4 with three pairs sweeps 1, 2
        // and 3.
        const float distance = minimumDistance + float(i) * distanceStep;
        // Offsets run from the full fan inward and stop one step short of 0, so nothing is swept
        // straight ahead: a 90 degree fan with three pairs gives 90, 60 and 30.
        const float offset = fan - float(i) * angleStep;
        for (const float angle : {baseYaw + offset + kPi * 0.5f, baseYaw - offset + kPi * 0.5f}) {
            const btVector3 direction(std::cos(angle), std::sin(angle), 0.0f);
            PhysicsHit hit;
            const float fraction =
                physics->convexSweepClosestIgnoring(&sphere, start, direction * distance, hit, ignore) ? hit.fraction : 1.0f;
            // The weight is the fraction travelled, not the length, so a clear short sweep counts
            // as much as a clear long one. With all six clear at 90, 60 and 30 degrees, the
            // sideways parts cancel and about 2.73 remains straight ahead.
            result += direction * fraction;
            if (debugRays != nullptr)
                debugRays->push_back({toVec3f(start), toVec3f(start + direction * distance * fraction), fraction});
        }
    }
    return result;
}
