/*
 * Turns tool-state events, use input and frame updates into hammer animations, cooldowns and hit
 * records. The first equip event fills the animation tables and the two swing durations, which
 * startSwing later loads into the cooldown. onUse starts or queues swings and tests the pending
 * hit against the ray of that same call. update advances the clips and starts a queued swing when
 * the current one passes into its exit clip, while synchronizedUpdate runs the cooldown down. The
 * swing index, the pending and queued flags and the cooldown tie these calls together.
 */
#include "game/Tools/SledgehammerTool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"

namespace {

const std::vector<std::string> kHammerTpRenderables = {
    "$GAME_DATA/Character/Char_Male/Animations/char_male_tp_sledgehammer.rend",
    "$GAME_DATA/Character/Char_Tools/Char_sledgehammer/char_sledgehammer_tp_animlist.rend",
    "$GAME_DATA/Character/Char_Tools/Char_sledgehammer/char_sledgehammer.rend"};
const std::vector<std::string> kHammerFpRenderables = {
    "$GAME_DATA/Character/Char_Tools/Char_sledgehammer/char_sledgehammer_fp_animlist.rend",
    "$GAME_DATA/Character/Char_Tools/Char_sledgehammer/char_sledgehammer.rend"};

constexpr const char* kHammerMovementClips[][2] = {
    {"idle", "sledgehammer_idle"},           {"idleRelaxed", "sledgehammer_idle_relaxed"},
    {"runFwd", "sledgehammer_run_fwd"},      {"runBwd", "sledgehammer_run_bwd"},
    {"sprint", "sledgehammer_sprint"},       {"jump", "sledgehammer_jump"},
    {"jumpUp", "sledgehammer_jump_up"},      {"jumpDown", "sledgehammer_jump_down"},
    {"land", "sledgehammer_jump_land"},      {"landFwd", "sledgehammer_jump_land_fwd"},
    {"landBwd", "sledgehammer_jump_land_bwd"}, {"crouchIdle", "sledgehammer_crouch_idle"},
    {"crouchFwd", "sledgehammer_crouch_fwd"}, {"crouchBwd", "sledgehammer_crouch_bwd"}};

// Only these two roles count as guarding in onUse. guard_hit is not among them, but it leads back
// to guard_idle, where a released input is then noticed and lowers the guard.
const std::vector<std::string> kGuardRoles = {"guard_into", "guard_idle"};

bool isSwingRole(const std::string& role)
{
    return role == SledgehammerTool::kSwingRoles[0] || role == SledgehammerTool::kSwingRoles[1];
}

const PhysicsMaterial* hammerMaterial(const std::string& name)
{
    if (g_vorlixPhysicsMaterialManager == nullptr) return nullptr;
    return &g_vorlixPhysicsMaterialManager->getMaterial(name);
}

std::string shapeMaterialName(const Uuid& uuid)
{
    return g_vorlixShapeManager != nullptr ? g_vorlixShapeManager->getPhysicsMaterial(uuid) : std::string();
}

}  // namespace

SledgehammerTool::SledgehammerTool() : SledgehammerTool(Services{}) {}

SledgehammerTool::SledgehammerTool(Services services) : m_services(std::move(services))
{
    setDispersionFraction(0.001f);
}

void SledgehammerTool::playSound(const std::string& name) const
{
    // A supplied service replaces the audio hook entirely. The hook may return no event, in which
    // case the sound is dropped silently.
    if (m_services.playSound) {
        m_services.playSound(name);
    } else if (const std::shared_ptr<AudioEventInterface> event = controllerCreateAudioEventHook(name)) {
        event->start();
        event->release(true);
    }
}

ToolAnimationController::ToolAnimation SledgehammerTool::makeAnimation(const std::string& clip) const
{
    ToolAnimationController::ToolAnimation animation;
    animation.clip = clip;
    // Without a clipLength service the duration is 0. For a swing clip this carries through to the
    // cooldown, so the hammer counts as armed again at once.
    animation.duration = m_services.clipLength ? m_services.clipLength(clip) : 0.0f;
    return animation;
}

void SledgehammerTool::fillThirdPerson()
{
    ToolAnimationController& tp = thirdPerson();
    auto make = [&](const std::string& role, const std::string& clip, const std::string& next, float nextBlend,
                    bool looping) {
        ToolAnimationController::ToolAnimation a = makeAnimation(clip);
        a.nextRole = next;
        a.nextBlendTime = nextBlend;
        a.looping = looping;
        if (role == "equip") a.weight = 1.0f;
        tp.enter(role, a);
    };
    make("equip", "sledgehammer_pickup", "idle", 0.2f, false);
    make("unequip", "sledgehammer_putdown", "", 0.2f, false);
    make("idle", "sledgehammer_idle", "", 0.2f, true);
    make("idle_relaxed", "sledgehammer_idle_relaxed", "", 0.2f, true);
    // Each swing leads into its own exit role with no blend. update relies on exactly this change
    // of role to know that the swing has finished, so the pairing by index must stay.
    for (std::size_t i = 0; i < 2; ++i) {
        make(kSwingRoles[i], kSwingRoles[i], kExitRoles[i], 0.0f, false);
        make(kExitRoles[i], kExitRoles[i], "idle", 0.2f, false);
    }
    make("guard_into", "sledgehammer_guard_into", "guard_idle", 0.2f, false);
    make("guard_idle", "sledgehammer_guard_idle", "", 0.2f, true);
    make("guard_exit", "sledgehammer_guard_exit", "idle", 0.2f, false);
    make("guard_break", "sledgehammer_guard_break", "idle", 0.2f, false);
    make("guard_hit", "sledgehammer_guard_hit", "guard_idle", 0.2f, false);
    // find is dereferenced without a test because the loop above has just entered both roles. For
    // the local player fillFirstPerson writes the same array afterwards, so its values are the
    // ones that stay.
    for (std::size_t i = 0; i < 2; ++i) m_attackDurations[i] = tp.find(kSwingRoles[i])->duration;
    for (const auto& [movement, clip] : kHammerMovementClips) tp.setMovementAnimation(movement, clip);
}

void SledgehammerTool::fillFirstPerson()
{
    ToolAnimationController& fp = firstPerson();
    auto make = [&](const std::string& role, const std::string& clip, const std::string& next, float nextBlend,
                    bool looping) {
        ToolAnimationController::ToolAnimation a = makeAnimation(clip);
        a.nextRole = next;
        a.nextBlendTime = nextBlend;
        a.looping = looping;
        if (role == "equip") a.weight = 1.0f;
        fp.enter(role, a);
    };
    make("equip", "sledgehammer_pickup", "idle", 0.2f, false);
    make("unequip", "sledgehammer_putdown", "", 0.2f, false);
    make("idle", "sledgehammer_idle", "", 0.2f, true);
    make("sprint_into", "sledgehammer_sprint_into", "sprint_idle", 0.2f, false);
    make("sprint_idle", "sledgehammer_sprint_idle", "", 0.2f, true);
    make("sprint_exit", "sledgehammer_sprint_exit", "idle", 0.2f, false);
    for (std::size_t i = 0; i < 2; ++i) {
        make(kSwingRoles[i], kSwingRoles[i], kExitRoles[i], 0.0f, false);
        make(kExitRoles[i], kExitRoles[i], "idle", 0.0f, false);
    }
    // This must follow the loop that enters the swing roles, as find would have nothing to return
    // before it. onUse and startSwing work from these durations.
    for (std::size_t i = 0; i < 2; ++i) m_attackDurations[i] = fp.find(kSwingRoles[i])->duration;
    make("guard_into", "sledgehammer_guard_into", "guard_idle", 0.2f, false);
    make("guard_idle", "sledgehammer_guard_idle", "", 0.2f, true);
    make("guard_exit", "sledgehammer_guard_exit", "idle", 0.2f, false);
    make("guard_break", "sledgehammer_guard_break", "idle", 0.2f, false);
    make("guard_hit", "sledgehammer_guard_hit", "guard_idle", 0.2f, false);
}

bool SledgehammerTool::onToolStateEvent(const ToolStateEvent& event)
{
    const std::string& s = event.state;
    ClientToolBase::onToolStateEvent(event);
    if (s == "equip") {
        setTpRenderables(kHammerTpRenderables);
        // The tables are filled only while empty, so equipping the hammer again reuses them and
        // the measured swing durations.
        if (thirdPerson().animations().empty()) fillThirdPerson();
        if (isLocal()) {
            setFpRenderables(kHammerFpRenderables);
            if (firstPerson().animations().empty()) fillFirstPerson();
        }
    }
    // A state without a third-person entry, such as sprint_into, finds nothing here and leaves the
    // third-person animation as it is.
    if (ToolAnimationController::ToolAnimation* tp = thirdPerson().find(s)) {
        if (isSwingRole(s)) {
            tp->speed = 1.0f;
            thirdPerson().setAnimation(s, 0.0f);
        } else {
            thirdPerson().setAnimation(s, 0.2f);
        }
    }
    if (!isLocal()) return false;
    ToolAnimationController& fp = firstPerson();
    const bool swing = isSwingRole(s);
    // The hit-stop in update may have left this clip slowed or stopped, so a new swing sets it
    // back to full speed.
    if (swing)
        if (ToolAnimationController::ToolAnimation* a = fp.find(s)) a->speed = 1.0f;
    // The substring tests catch every guard role, guard_exit included. update lifts the block once
    // the first-person role changes to one without "guard" in its name and no queued swing
    // follows.
    setBlockSprint(swing || s == "bonk" || s.find("guard") != std::string::npos || s.find("charge") != std::string::npos);
    if (s == "guard_into") fp.crossFade("guard_into", "guard_exit", 0.2f);
    else if (s == "guard_exit") fp.crossFade("guard_exit", "guard_into", 0.0f);
    else if (s == "sprint_into") fp.crossFade("sprint_into", "sprint_exit", 0.0f);
    else if (s == "sprint_exit") fp.crossFade("sprint_exit", "sprint_into", 0.0f);
    else {
        const bool instant = swing || s == "equip" || s == "bonk" || s == "charge_into" || s == "thrust" ||
                             s == "unequip" || s == "use";
        fp.setAnimation(s, instant ? 0.0f : 0.2f);
    }
    return false;
}

// Stopping at zero keeps the value at or below kArmedBelow, so the hammer stays armed until the
// next swing.
void SledgehammerTool::synchronizedUpdate(float dt) { m_fCooldown = std::max(m_fCooldown - dt, 0.0f); }

// The index must be 0 or 1, as it selects the role and the duration. The function does not check
// isArmed itself: onUse does so before a first swing, while update chains a queued swing without
// asking.
void SledgehammerTool::startSwing(std::int32_t index)
{
    m_iAttackIndex = index;
    sendToolState(kSwingRoles[static_cast<std::size_t>(index)]);
    playSound("Sledgehammer - Swing");
    // Each swing gets one hit test, which onUse uses up. Clearing the queue flag means that one
    // request leads to one follow-up swing, not an endless combo.
    m_bHitPending = true;
    m_bSwingQueued = false;
    m_fCooldown = m_attackDurations[static_cast<std::size_t>(index)];
}

// The pending hit is handled before the inputs, so a swing started in this call cannot be tested
// with this call's ray. The hit is tested only here, so the method has to be called during the
// swing even when no input is held.
bool SledgehammerTool::onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& ray, float)
{
    ToolAnimationController& fp = firstPerson();
    const std::string swingRole = kSwingRoles[static_cast<std::size_t>(m_iAttackIndex)];
    const bool inSwing = fp.getCurrentRole() == swingRole;
    if (m_bHitPending && inSwing) {
        const ToolAnimationController::ToolAnimation* a = fp.find(swingRole);
        if (a != nullptr && kHitTime != 0.0f && a->time >= kHitTime) {
            // The flag is cleared before the ray is looked at, so a miss also spends the swing's
            // hit. Only a hit that yields a record starts the hit-stop.
            m_bHitPending = false;
            if (ray.valid && hit(ray)) m_fHitStop = kHitStop;
        }
    }
    if (createState == 1 || createState == 2) {
        if (inSwing) {
            // The cooldown starts at the clip's length, so this is true once more than kQueueAfter
            // has elapsed. With a 0.8 s clip the swing can be queued when the cooldown is below
            // 0.55. A clip of 0.25 s or less can never queue, because the cooldown does not go
            // below zero.
            if (m_fCooldown < m_attackDurations[static_cast<std::size_t>(m_iAttackIndex)] - kQueueAfter)
                m_bSwingQueued = true;
        } else if (isArmed()) {
            // A press outside a swing begins the combo at its first swing again; the second swing
            // is reached only through the queue.
            startSwing(0);
        }
    }
    const bool guarding = fp.isCurrentAnimationIn(kGuardRoles);
    // Attack state 1 raises the guard once the swing cooldown is over, and 0 or 3 lowers it. State
    // 2 changes nothing.
    if (attackState == 1 && !guarding && isArmed()) sendToolState("guard_into");
    else if ((attackState == 0 || attackState == 3) && guarding) sendToolState("guard_exit");
    return attackState != 0 || createState != 0;
}

void SledgehammerTool::update(float dt)
{
    updateTpAnimations(dt);
    if (!isLocal()) return;
    ToolAnimationController& fp = firstPerson();
    const std::string swingRole = kSwingRoles[static_cast<std::size_t>(m_iAttackIndex)];
    if (fp.getCurrentRole() == swingRole) {
        if (ToolAnimationController::ToolAnimation* a = fp.find(swingRole)) {
            // The remaining hit-stop sets the clip speed by a cubic curve. Right after a hit q is
            // 1 and the speed 0; at 0.0375 s left q is 0.5 and the speed 0.125; at zero the clip
            // runs at full speed.
            const float q = std::clamp(m_fHitStop / kHitStop, 0.0f, 1.0f);
            a->speed = (1.0f - q) * (1.0f - q) * (1.0f - q);
        }
        // Counted in frame time, not clip time, since a stopped clip could otherwise never start
        // again. It falls after the speed is set, so the first frame of a hit-stop is a full stop.
        m_fHitStop = std::max(m_fHitStop - dt, 0.0f);
    }
    // Taken before the controller advances, so that a change of role made by updateFpAnimations
    // shows up in the comparison below.
    const std::string before = fp.getCurrentRole();
    updateFpAnimations(dt);
    const std::string& after = fp.getCurrentRole();
    if (after == before) return;
    // A queued swing begins only when the clip ran on into its own exit role. The index then
    // alternates: after swing 0 comes (0 + 1) % 2 = 1, and after swing 1 comes 0.
    if (before == swingRole && after == kExitRoles[static_cast<std::size_t>(m_iAttackIndex)] && m_bSwingQueued) {
        startSwing((m_iAttackIndex + 1) % 2);
        setBlockSprint(true);
    } else {
        setBlockSprint(after.find("guard") != std::string::npos);
    }
}

void SledgehammerTool::onUnequip()
{
    ClientToolBase::onUnequip();
    // A swing cut short by putting the hammer away must not land its hit after the next equip.
    m_bHitPending = false;
}

bool SledgehammerTool::makeHitRecord(const RaycastResult& ray, HitRecord& record, std::string& effect)
{
    // The fraction runs along the whole use ray, so a target at 0.4 of it is out of reach. This
    // refusal leaves both outputs untouched, while the later ones have already reset them.
    if (ray.fraction > kReachFraction) return false;
    record = HitRecord{};
    effect.clear();
    const PhysicsMaterial* material = nullptr;
    switch (ray.type) {
    case PhysicsProxyType::Body: {
        // The ray carries ids, not pointers, and the body or its shape may be gone by now. Each
        // lookup is tested, and a missing one means no hit.
        const auto body = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getBody(ray.id) : nullptr;
        const auto shape = body ? body->getShape(ray.extra) : nullptr;
        if (!shape) return false;
        const float mass = body->getMass();
        record.targetType = 4;
        record.targetId = shape->getId();
        record.impactMass = shape->getShape()->getMass();
        // The impulse uses the whole body's mass, while impactMass is that of the struck shape
        // alone. A mass of 100 gives 10 * 12 + 1000 = 1120; a mass of 500 would give about 5268
        // and is capped at 5000.
        record.impulseStrength = std::min(std::sqrt(mass) * 12.0f + mass * 10.0f, 5000.0f);
        material = hammerMaterial(shapeMaterialName(shape->getShape()->getUuid()));
        break;
    }
    case PhysicsProxyType::Joint: {
        const auto joint = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getJoint(ray.id) : nullptr;
        const auto bodyA = joint ? joint->getBodyA() : nullptr;
        if (!bodyA) return false;
        record.targetType = 7;
        record.targetId = joint->getId();
        // A length of 0 counts as 1, so the impact mass is at least 200; a length of 3 gives 600.
        record.impactMass = float(std::max<std::uint32_t>(joint->getLength(), 1)) * 200.0f;
        record.impulseStrength = bodyA->getMass();
        material = hammerMaterial(shapeMaterialName(joint->getShapeUuid()));
        break;
    }
    case PhysicsProxyType::Character:
    case PhysicsProxyType::Harvestable:
        // The proxy type's number is sent as the target type, so these two enum values must match
        // what the record expects. No material is looked up, so such a hit plays no effect here.
        record.targetType = static_cast<std::uint8_t>(ray.type);
        record.targetId = ray.id;
        record.impactMass = ray.type == PhysicsProxyType::Character ? 2000.0f : 1000.0f;
        record.impulseStrength = 1000.0f;
        break;
    case PhysicsProxyType::TerrainAsset: {
        record.targetType = 3;
        // For a terrain asset the ray's four 32-bit words together hold its 16-byte uuid. They are
        // copied in this order and in memory byte order, so neither may change.
        const std::int32_t words[4] = {ray.id, ray.extra, ray.word2, ray.word3};
        std::memcpy(record.assetUuid.data(), words, sizeof words);
        record.impactMass = 2000.0f;
        record.impulseStrength = 1000.0f;
        break;
    }
    case PhysicsProxyType::TerrainSurface:
        record.targetType = 2;
        record.impactMass = 2000.0f;
        record.impulseStrength = 1000.0f;
        if (g_vorlixPhysicsMaterialManager != nullptr)
            material = &g_vorlixPhysicsMaterialManager->getTerrainMaterialAt(
                glm::vec3(ray.pointWorld.x(), ray.pointWorld.y(), ray.pointWorld.z()));
        break;
    default:
        record.targetType = 1;
        record.targetId = -1;
        record.impactMass = 2000.0f;
        record.impulseStrength = 1000.0f;
        break;
    }
    record.hitPosition = {ray.pointWorld.x(), ray.pointWorld.y(), ray.pointWorld.z()};
    record.hitNormal = {ray.normalWorld.x(), ray.normalWorld.y(), ray.normalWorld.z()};
    // Normalizing a zero vector would divide by zero and put invalid numbers into the record, so a
    // ray without direction sends a zero push instead.
    const btVector3 direction =
        ray.directionWorld.length2() > 0.0f ? ray.directionWorld.normalized() : btVector3(0, 0, 0);
    record.pushDirection = {direction.x(), direction.y(), direction.z()};
    if (material != nullptr) effect = material->hitEffectHammer;
    return true;
}

bool SledgehammerTool::hit(const RaycastResult& ray)
{
    HitRecord record;
    std::string effect;
    if (!makeHitRecord(ray, record, effect)) return false;
    if (!effect.empty() && m_services.playEffect) m_services.playEffect(effect, ray.pointWorld, ray.normalWorld);
    // The sendHit service takes the place of the event queue. With neither present the record is
    // dropped, yet true is still returned and the swing still pauses.
    if (m_services.sendHit) m_services.sendHit(record);
    else if (g_vorlixClient2ServerEvents != nullptr) g_vorlixClient2ServerEvents->m_hit.push_back(record);
    return true;
}
