#include "game/Session/Managers/Unit.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "game/Session/Managers/PlayerManager.h"

namespace {

constexpr float kUnitPi = 3.14159265358979f;
constexpr float kUnitFullTurn = 2.0f * kUnitPi;
// Below this an avoidance sum or a bent path has no direction to take.
constexpr float kUnitNoDirection = 1e-6f;

constexpr const char* kUnitScriptClass = "SimpleUnit";
constexpr const char* kUnitScriptFile = "$SURVIVAL_DATA/Scripts/game/SimpleUnit.lua";

float wrapUnitHeading(float angle)
{
    angle = std::fmod(angle, kUnitFullTurn);
    if (angle < 0.0f) angle += kUnitFullTurn;
    // fmod of a value just below zero can round up to a whole turn.
    return angle >= kUnitFullTurn ? 0.0f : angle;
}

}  // namespace

float unitWalkHeading(const btVector3& toTarget, const btVector3& open, float heading)
{
    // Every sweep blocked at once leaves no open side: the unit keeps its heading rather than
    // turn toward a direction it cannot compute.
    const float openLength = open.length();
    if (!(openLength > kUnitNoDirection)) return heading;
    btVector3 w = toTarget + Unit::kAvoidanceWeight * (open / openLength);
    // Open space lies mostly ahead, so the sum follows the heading: with the target behind, it
    // would lead away from it (for ever, when the target is straight behind). The unit turns to
    // the target itself instead.
    if (w.dot(toTarget) < 0.0f) w = toTarget;
    if (!(w.length() > kUnitNoDirection)) return heading;
    return std::atan2(float(w.y()), float(w.x())) - kUnitPi * 0.5f;
}

Unit::Unit(std::shared_ptr<ActorBase> actor) : m_actor(std::move(actor))
{
    m_brain.actor = m_actor;
    m_brain.detectionRadius = kSightRadius;
    m_brain.attackRadius = kReach;
}

std::uint32_t Unit::getId() const { return m_actor ? m_actor->getId() : 0; }

std::shared_ptr<Character> Unit::getCharacter() const { return m_actor ? m_actor->getCharacter() : nullptr; }

void Unit::initialize()
{
    if (g_vorlixLuaManager != nullptr && m_actor)
        g_vorlixLuaManager->queueCreateScript(static_cast<std::uint8_t>(ScriptTypeId::Unit), m_actor->getId(), kUnitScriptFile, kUnitScriptClass);
    if (m_actor) {
        const Vec3f& at = m_actor->getPosition();
        m_target = btVector3(at.x, at.y, at.z);
    }
    m_fTurnRate = kUnitFullTurn;
    if (const std::shared_ptr<Character> character = getCharacter()) m_movementState = character->getMovementState();
}

bool Unit::update(float dt, UnitEventSender& events)
{
    m_fTimer += dt;
    m_bStepped = false;
    m_bWalkChanged = false;
    if (m_fTimer < UnitBehaviour::kTickSeconds) return false;
    m_bStepped = true;
    m_fTimer = 0.0f;
    unitUpdateTarget(m_brain, events);
    m_target = unitGetDestination(m_brain);
    m_fDesiredHeading = unitGetFacingAngle(m_brain);
    const bool walked = isWalking();
    steer(m_target);
    m_bWalkChanged = walked != isWalking();
    return true;
}

void Unit::steer(const btVector3& target)
{
    const std::shared_ptr<Character> character = getCharacter();
    if (!character) return;
    const btVector3 position = character->getPosition();
    btVector3 d(target.x() - position.x(), target.y() - position.y(), 0.0f);
    if (d.length2() > kStopDistance * kStopDistance) {
        m_movementState.flags |= MovementFlag::Moving;
        m_movementState.heading = kUnitPi * 0.5f;
        d.normalize();
        CollisionObjectSet ignore;
        unitIgnoreTarget(m_brain, ignore);
        const btVector3 open = unitSteer(*character, kSweepCount, m_movementState.yaw, kUnitPi * 0.5f, kSweepLength,
                                         kSweepLength, nullptr, ignore);
        m_fDesiredHeading = unitWalkHeading(d, open, m_movementState.yaw);
    } else {
        m_movementState.flags &= std::uint8_t(~MovementFlag::Moving);
    }
    const float desired = wrapUnitHeading(m_fDesiredHeading);
    // The shorter way round: the difference in (-pi, pi], at most one tick of the turn rate.
    float difference = std::remainder(desired - m_movementState.yaw, kUnitFullTurn);
    if (difference <= -kUnitPi) difference += kUnitFullTurn;
    const float step = m_fTurnRate * UnitBehaviour::kTickSeconds;
    difference = std::clamp(difference, -step, step);
    m_movementState.yaw = wrapUnitHeading(m_movementState.yaw + difference);
}

float Unit::distanceToTarget() const
{
    const std::shared_ptr<Character> own = getCharacter();
    if (!own || m_brain.target == UnitBehaviour::kNoTarget || g_vorlixPlayerManager == nullptr) return -1.0f;
    const PlayerBase* player = g_vorlixPlayerManager->getPlayer(std::int32_t(m_brain.target));
    const std::shared_ptr<Character> target = player != nullptr ? player->getCharacter() : nullptr;
    if (!target) return -1.0f;
    const btVector3 d = target->getPosition() - own->getPosition();
    return std::sqrt(float(d.x() * d.x() + d.y() * d.y()));
}

void Unit::destroy()
{
    m_brain.target = UnitBehaviour::kNoTarget;
    m_brain.attackCoolDown = 0.0f;
    if (const std::shared_ptr<Character> character = getCharacter()) character->destroy();
}
