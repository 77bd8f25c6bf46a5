#pragma once
// The host's behaviour of one script-driven unit: once per game tick its brain picks the nearest
// player to chase, and the unit steers its character toward it, bending its path away from
// obstacles and turning at a bounded rate. The unit manager hands the result to the character
// after the frame.
#include <cstdint>
#include <memory>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/ObjectModel/Characters/CharacterMovement.h"
#include "game/Session/Managers/UnitBehaviour.h"

class ActorBase;
class Character;

// The heading (0 faces +y) that walks along toTarget, a unit vector, bent toward the open space the
// avoidance sweeps found, or straight to the target where the bent way would lead away from it;
// the current heading when their sum has no direction, as when every sweep is blocked where it
// starts.
float unitWalkHeading(const btVector3& toTarget, const btVector3& open, float heading);

class Unit {
public:
    static constexpr float kSightRadius = 16.0f;
    static constexpr float kReach = 1.5f;
    // Nearer than this (horizontally) the unit stands and only turns.
    static constexpr float kStopDistance = 0.75f;
    // How strongly open space bends the path away from the straight line to the target.
    static constexpr float kAvoidanceWeight = 6.0f;
    // The avoidance fan: three pairs of sweeps at 30, 60 and 90 degrees, two units long.
    static constexpr std::int32_t kSweepCount = 3;
    static constexpr float kSweepLength = 2.0f;

    explicit Unit(std::shared_ptr<ActorBase> actor);

    // Queues the unit's server script and starts it where its character stands.
    void initialize();
    // Adds dt; when a tick's worth has passed, thinks and steers. True when it stepped.
    bool update(float dt, UnitEventSender& events);
    // Walks toward the target unless it is within reach, facing the way it goes (the brain's
    // facing when standing), turning at most turnRate x one tick per step.
    void steer(const btVector3& target);
    // The unit's end: the brain lets its target go and the character is destroyed.
    void destroy();

    std::shared_ptr<Character> getCharacter() const;
    const std::shared_ptr<ActorBase>& getActor() const { return m_actor; }
    std::uint32_t getId() const;
    bool hasStepped() const { return m_bStepped; }
    bool isWalking() const { return (m_movementState.flags & MovementFlag::Moving) != 0; }
    // Whether the last step started or ended a walk.
    bool hasWalkChanged() const { return m_bWalkChanged; }
    // Horizontal distance between the unit's and its target's characters; negative without them.
    float distanceToTarget() const;
    const MovementState& getMovementState() const { return m_movementState; }
    float getHeading() const { return m_movementState.yaw; }
    void setHeading(float heading) { m_movementState.yaw = heading; }
    void setTurnRate(float radiansPerSecond) { m_fTurnRate = radiansPerSecond; }
    const UnitBehaviour& getBrain() const { return m_brain; }
    UnitBehaviour& brain() { return m_brain; }
    std::int32_t getScriptRef() const { return m_iScriptRef; }
    void setScriptRef(std::int32_t scriptRef) { m_iScriptRef = scriptRef; }

private:
    std::shared_ptr<ActorBase> m_actor;
    UnitBehaviour m_brain;
    float m_fTimer = 0.0f;
    bool m_bStepped = false;
    bool m_bWalkChanged = false;
    // Heading is the view yaw (0 faces +y); the walk direction is pi/2, straight ahead.
    MovementState m_movementState;
    btVector3 m_target{0, 0, 0};
    float m_fDesiredHeading = 0.0f;
    float m_fTurnRate = 3.14159265358979f;
    std::int32_t m_iScriptRef = -1;
};
