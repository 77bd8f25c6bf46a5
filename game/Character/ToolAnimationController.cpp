/*
 * Each advance moves the clocks and weights of all registered roles by one step and works out the
 * factor that normalises the weights; apply then hands clip, time and normalised weight to the
 * Output without changing the controller. setAnimation, crossFade and the end of a clip just pick
 * the current role and blend time, so a change becomes visible through the following advances. In
 * third person the "idle" role has no single clip of its own: it expands into the movement clips,
 * mixed by the owner's locomotion blend.
 */
#include "game/Character/ToolAnimationController.h"

#include <algorithm>

#include "VorlixCommon/Framework/Console.h"

namespace {

// The order must match the Movement enum, because setMovementAnimation uses the index of the
// matching name as the slot in m_movementClips.
const char* const kMovementNames[ToolAnimationController::MovementCount] = {
    "idle", "idleRelaxed", "runFwd", "runBwd", "sprint", "jump", "jumpUp", "jumpDown", "land", "landFwd", "landBwd", "crouchIdle",
    "crouchFwd", "crouchBwd"};

const char* const kIdleRole = "idle";

}  // namespace

ToolAnimationController::ToolAnimation* ToolAnimationController::find(const std::string& role)
{
    auto found = m_animations.find(role);
    return found != m_animations.end() ? &found->second : nullptr;
}

// An unknown role changes nothing. The clock restarts but the weight stays, so a role that was
// still fading out rises again from where it stood instead of jumping.
bool ToolAnimationController::setAnimation(const std::string& role, float blendTime)
{
    ToolAnimation* animation = find(role);
    if (animation == nullptr) return false;
    m_currentRole = role;
    animation->time = 0.0f;
    m_blendTime = blendTime;
    return true;
}

bool ToolAnimationController::crossFade(const std::string& targetRole, const std::string& sourceRole, float blendTime)
{
    ToolAnimation* target = find(targetRole);
    ToolAnimation* source = find(sourceRole);
    if (target == nullptr || source == nullptr) return false;
    // The source is not playing, so there is nothing to mirror and the target starts from its
    // beginning.
    if (m_currentRole != sourceRole) {
        target->time = 0.0f;
        m_blendTime = blendTime;
        if (blendTime == 0.0f) target->weight = 1.0f;
    } else {
        // An exit clip picks up where the interrupted entry clip stood, mirrored.
        target->time = source->duration != 0.0f ? target->duration * std::clamp(1.0f - source->time / source->duration, 0.0f, 1.0f) : 0.0f;
        // The caller's blendTime is not used on this path. For example, a source at 0.2 of 0.5 s
        // enters a 1 s target at 1 * (1 - 0.4) = 0.6 s, with a 0.2 s fade.
        m_blendTime = 0.2f;
    }
    m_currentRole = targetRole;
    return true;
}

bool ToolAnimationController::isCurrentAnimationIn(const std::vector<std::string>& roles) const
{
    return std::find(roles.begin(), roles.end(), m_currentRole) != roles.end();
}

bool ToolAnimationController::setMovementAnimation(const std::string& movement, const std::string& clip)
{
    for (std::size_t i = 0; i < MovementCount; ++i)
        if (movement == kMovementNames[i]) {
            m_movementClips[i] = clip;
            return true;
        }
    LOG_WARNING("There is no movement animation by the name: ", movement);
    return false;
}

// Runs while advance is iterating m_animations. Inserting into a std::map keeps iterators and
// references valid, so both the loop and `finished` survive a new record made here.
void ToolAnimationController::switchToNext(ToolAnimation& finished)
{
    m_blendTime = finished.nextBlendTime;
    m_currentRole = finished.nextRole;
    // A missing follow-up is entered empty.
    m_animations[m_currentRole].time = 0.0f;
}

void ToolAnimationController::advance(float dt)
{
    // Weight change for this step: dt 0.025 with a blend of 0.2 gives 0.125, a full fade in eight
    // steps. A zero blend time switches at once. The rate is fixed for the whole step, so a blend
    // time set by switchToNext counts from the next advance.
    const float rate = m_blendTime == 0.0f ? 1.0f : dt / m_blendTime;
    const bool firstPerson = m_view == View::FirstPerson;
    for (auto& [role, animation] : m_animations) {
        if (firstPerson) {
            animation.time += animation.speed * dt;
            if (!animation.looping) animation.time = std::min(animation.time, animation.duration);
        } else {
            animation.time += dt;
        }
        // Roles are visited in name order. A follow-up that sorts after the finished role already
        // gains weight in this pass; one that sorts before it begins with the next.
        if (role != m_currentRole) {
            animation.weight = std::max(0.0f, animation.weight - rate);
            continue;
        }
        animation.weight = std::min(1.0f, animation.weight + rate);
        // First person starts the follow-up's fade before the clip ends.
        const bool over = firstPerson ? !animation.nextRole.empty() && animation.time >= animation.duration - animation.nextBlendTime
                                      : !animation.looping && animation.time >= animation.duration;
        if (over) switchToNext(animation);
    }
    float total = 0.0f;
    for (const auto& entry : m_animations) total += entry.second.weight;
    // Scales the weights to a sum of 1: two roles at 0.75 each are applied at 0.5.
    m_factor = total != 0.0f ? 1.0f / total : 1.0f;
    // The idle clock also runs while another role is current. Resetting it once idle's share is at
    // most 1% makes the wait for the relaxed clip start over when the tool returns to idle.
    if (!firstPerson)
        if (ToolAnimation* idle = find(kIdleRole))
            if (m_factor * idle->weight <= 0.01f) idle->time = 0.0f;
}

void ToolAnimationController::apply(Output& output) const
{
    for (const auto& [role, animation] : m_animations) {
        const float weight = animation.weight * m_factor;
        if (m_view == View::FirstPerson) output.updateFpAnimation(animation.clip, animation.time, weight, animation.looping);
        else if (role == kIdleRole) applyMovement(output, animation.time, weight);
        else output.updateAnimation(animation.clip, animation.time, weight);
    }
}

void ToolAnimationController::applyMovement(Output& output, float time, float weight) const
{
    const LocomotionBlend* blend = output.locomotionBlend();
    if (blend == nullptr) return;
    const LocomotionBlend& e = *blend;
    const bool relaxedSet = !m_movementClips[IdleRelaxed].empty();
    // After six seconds in the idle role the idle clip cross-fades into the relaxed one over 0.2 s.
    const float relaxed = relaxedSet ? std::min(1.0f, std::max(0.0f, time - 6.0f) * 5.0f) : 0.0f;
    struct Call {
        Movement movement;
        float time;
        float weight;
    };
    // Clips of one group share a clock, e[14] for the three landings for example, so they stay in
    // phase while their weights shift.
    const Call calls[] = {{RunFwd, e[3], e[1] * weight},  {RunBwd, e[3], e[2] * weight},     {Sprint, e[5], e[4] * weight},
                          {Jump, e[7], e[6] * weight},    {JumpUp, e[10], e[8] * weight},    {JumpDown, e[10], e[9] * weight},
                          {Land, e[14], e[11] * weight},  {LandFwd, e[14], e[12] * weight},  {LandBwd, e[14], e[13] * weight},
                          {CrouchFwd, e[18], e[16] * weight}, {CrouchBwd, e[18], e[17] * weight}};
    for (const Call& call : calls) output.updateAnimation(m_movementClips[call.movement], call.time, call.weight);
    // The two idle shares add up to e[0] * weight: at time 6.1 relaxed is 0.5 and each gets half.
    // Without a relaxed clip the plain idle keeps it all.
    if (relaxedSet) output.updateAnimation(m_movementClips[IdleRelaxed], time, e[0] * relaxed * weight);
    output.updateAnimation(m_movementClips[Idle], time, e[0] * (1.0f - relaxed) * weight);
    output.updateAnimation(m_movementClips[CrouchIdle], e[18], e[15] * weight);
}
