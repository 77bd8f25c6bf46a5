#pragma once
// What a script-driven unit decides each tick: the player it chases (the nearest one within its
// detection radius), where it walks and which way it faces, when it may attack again, and how it
// steers around obstacles by sweeping small spheres in a fan about its heading. The unit manager
// owns one UnitBehaviour per unit and calls these from its tick, on the host.
#include <cstdint>
#include <memory>
#include <vector>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"

class ActorBase;
class Character;

// Where the unit's attack is announced (the unit manager's unit event message).
class UnitEventSender {
public:
    static constexpr std::uint8_t kAttack = 2;

    virtual ~UnitEventSender() = default;
    virtual void sendUnitEvent(std::uint8_t event, std::uint32_t unitId) = 0;
};

struct UnitBehaviour {
    static constexpr std::uint32_t kNoTarget = 0xFFFFFFFFu;
    // The unit manager's tick.
    static constexpr float kTickSeconds = 0.025f;
    static constexpr float kAttackCoolDown = 3.0f;

    // The unit's actor; its character is the unit's body.
    std::shared_ptr<ActorBase> actor;
    // Id of the targeted player.
    std::uint32_t target = kNoTarget;
    // World units: players strictly inside it can become the target.
    float detectionRadius = 0.0f;
    // Within it (boundary included) the unit stops approaching and attacks.
    float attackRadius = 0.0f;
    // Seconds until the next attack is allowed.
    float attackCoolDown = 0.0f;
};

// One swept ray of the steering fan, for drawing.
struct UnitSteerRay {
    Vec3f start;
    Vec3f hit;
    float fraction = 1.0f;
};

// The steering sweeps start inside the unit's own capsule; a script may ask for many rays, but a
// fan never sweeps more than this many pairs in one call.
constexpr std::int32_t kMaxUnitSteerRays = 64;

// Counts the cool-down down, drops a target that left, keeps a far one, attacks one in reach, or
// picks the nearest player in detection range.
void unitUpdateTarget(UnitBehaviour& unit, UnitEventSender& events);
// The target's position while it is out of attack reach, else (and without a target) the unit's.
btVector3 unitGetDestination(const UnitBehaviour& unit);
// The yaw that faces the target (0 faces +y), else the unit's current yaw.
float unitGetFacingAngle(const UnitBehaviour& unit);
// Lets the steering sweeps pass through the target's character.
void unitIgnoreTarget(const UnitBehaviour& unit, CollisionObjectSet& ignore);
// n pairs of sweeps fanned about the heading baseYaw + pi/2, the widest (fan to either side) the
// shortest (minimum distance), each direction weighted by how far it got: the sum points towards
// open space. (0, 0, 0) without the character's world physics or without rays. The character's
// own collision objects join the ignore set.
btVector3 unitSteer(const Character& character, std::int32_t rayCount, float baseYaw, float fan, float minimumDistance,
                    float maximumDistance, std::vector<UnitSteerRay>* debugRays, CollisionObjectSet& ignore);
