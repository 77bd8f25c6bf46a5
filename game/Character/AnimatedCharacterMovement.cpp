/*
 * Chooses the weights and times of the running, sprinting, crouching, jumping, landing and
 * shuffling clips from a character's velocity and move direction. Each update advances the clocks
 * and the body yaw, then shares out the weight: jumping takes its part first, directional movement
 * a part of the rest, and turning on the spot what remains. The same figures go into
 * shared->locomotionBlend as a summary, which is completed last because its idle entry depends on
 * the others. The returned total tells the caller how much weight is left for its idle clips.
 * Velocity samples, landings and jumps arrive between updates through their own methods.
 */
#include "game/Character/AnimatedCharacterMovement.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "game/Character/AnimatedCharacterShared.h"
#include "game/Character/AnimatedCharacterSound.h"

using character::kWeightEpsilon;

namespace {

// Divides the sum over velocitySamples and scales the count of its differences, so it must stay
// the reciprocal of kVelocitySamples.
constexpr float kOneEleventh = 0.09090909f;
constexpr float kSineOfOneDegree = 0.017452406f;

float clampMovementUnit(float value) { return std::clamp(value, 0.0f, 1.0f); }

float movementSign(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }

// Writes weight, time and mask even when the clip is disabled. The caller decides on enabling,
// whereas the looping variant below derives it from the weight.
void setLocomotionAnimation(Skeleton& skeleton, const char* name, bool enabled, float weight, float time,
                            const std::shared_ptr<BoneBlendMask>& mask)
{
    SkeletonAnimation* animation = skeleton.getAnimation(name, true);
    animation->enabled = enabled;
    animation->weight = weight;
    animation->setTime(time);
    animation->mask = mask;
}

void setLoopingLocomotionAnimation(Skeleton& skeleton, const char* name, float weight, float time,
                                   const std::shared_ptr<BoneBlendMask>& mask)
{
    SkeletonAnimation* animation = skeleton.getAnimation(name, true);
    animation->looping = true;
    animation->enabled = weight > kWeightEpsilon;
    animation->weight = weight;
    animation->setTime(time);
    animation->mask = mask;
}

}  // namespace

AnimatedCharacterMovement::AnimatedCharacterMovement(std::shared_ptr<AnimatedCharacterShared> sharedState,
                                                     std::shared_ptr<AnimatedCharacterSound> soundState)
    : shared(std::move(sharedState)), sound(std::move(soundState))
{
}

void AnimatedCharacterMovement::cacheDurations()
{
    // Indexed by the duration enum, so the names must keep its order. One clip stands for its
    // group: shuffle_left gives the length used for all four shuffles.
    static const char* const kNames[DurationCount] = {"jump", "jump_land", "run", "sprint", "crouch_fwd", "shuffle_left"};
    Skeleton* skeleton = shared ? shared->skeleton() : nullptr;
    for (std::size_t i = 0; i < DurationCount; ++i) {
        SkeletonAnimation* animation = skeleton != nullptr ? skeleton->getAnimation(kNames[i], true) : nullptr;
        // One second is the fallback without a skeleton, which keeps the later clock wraps and
        // divisions away from a zero length.
        durations[i] = animation != nullptr ? character::animationDuration(*animation) : 1.0f;
    }
}

// Stores velocities in a ring and derives two figures from it: the mean, and how far the vertical
// speed has been changing in both directions.
void AnimatedCharacterMovement::addVelocitySample(const glm::vec3& velocity)
{
    lastVelocity = velocity;
    velocitySamples[sampleCount % kVelocitySamples] = velocity;
    ++sampleCount;
    glm::vec3 sum(0.0f);
    for (const glm::vec3& sample : velocitySamples) sum += sample;
    meanVelocity = sum * kOneEleventh;
    int rises = 0;
    int falls = 0;
    for (std::size_t i = 1; i <= kVelocitySamples; ++i) {
        // The ring is compared in storage order, closing from the last slot to the first, so one
        // of the differences joins the newest sample to the oldest.
        const float difference = velocitySamples[i - 1].z - velocitySamples[i % kVelocitySamples].z;
        if (difference > 0.0f) ++rises;
        else if (difference < 0.0f) ++falls;
    }
    // Near 1 means no clear trend. Over eleven samples a steadily dropping z gives ten differences
    // of one sign and one of the other at the seam, so 1 - 9/11 is about 0.18; a constant z gives
    // 1.
    verticalReversal = 1.0f - float(std::abs(rises - falls)) * kOneEleventh;
}

void AnimatedCharacterMovement::land()
{
    jumping = false;
    // Time in the air of 0.1 s or less gives no landing clip or sound, so small steps pass
    // unnoticed.
    if (inAirTime > 0.1f) {
        landTimer = 0.0f;
        // A fall speed of 1.2 gives a strength of 0.6; from 2 upwards it stays at 1, and a soft
        // landing still gets 0.2.
        landStrength = std::clamp(-0.5f * fallVelocity.z, 0.2f, 1.0f);
        inAirTime = 0.0f;
        if (sound) sound->startEvent(AnimatedCharacterSound::Land);
    }
}

void AnimatedCharacterMovement::startJump()
{
    jumpTimer = 0.0f;
    crouchClock = 0.0f;
    // A negative timer means the clip is not running, so a new jump cuts off a landing still in
    // progress.
    landTimer = -1.0f;
    inAirTime = 0.0f;
    jumping = true;
}

// Lets the body trail the view: it lags by up to 60 degrees, is pulled along beyond that, and
// otherwise eases towards the target. The remaining difference becomes turn, which drives the
// shuffle here and the spine twist in the caller.
void AnimatedCharacterMovement::updateBodyYaw(float dt)
{
    // Example of a wrap: with targetYaw 3.1, bodyYaw 3.0 and a new target of -3.1, the body moves
    // to about -3.28 and trails by 0.18 instead of 6.1.
    const float target = shared->bodyYawTarget;
    if (grounded) timeOnGround += dt;
    // A jump of three quarters of a turn is the yaw wrapping, not the view turning: the body
    // follows it across the wrap instead of spinning the long way round.
    if (std::abs(targetYaw - target) >= 4.712389f) bodyYaw += target > bodyYaw ? glm::two_pi<float>() : -glm::two_pi<float>();
    targetYaw = target;
    constexpr float kMaxTurn = 1.0471976f;
    // With the target at 2.0 and the body at 0.5, the lag of 1.5 is cut to 1.047 by moving the
    // body to about 0.953.
    if (std::abs(targetYaw - bodyYaw) > kMaxTurn) bodyYaw = targetYaw - movementSign(targetYaw - bodyYaw) * kMaxTurn;
    bodyYaw += (targetYaw - bodyYaw) * dt * 8.0f;
    // Easing covers only a fraction of the gap each step and would not quite arrive, so a tiny
    // remainder is snapped away.
    if (std::abs(targetYaw - bodyYaw) < 1e-5f) bodyYaw = targetYaw;
    turn = targetYaw - bodyYaw;
    // The factor is 3/pi, the reciprocal of kMaxTurn, so a lag of 30 degrees gives 0.5 and the
    // full 60 gives 1.
    normalizedTurn = std::clamp(turn * 0.95492965f, -1.0f, 1.0f);
}

float AnimatedCharacterMovement::update(float dt, float toolWeight)
{
    // Playback follows speed within limits: 4 plays at normal rate, 2 is held at 0.75 and 6 at
    // 1.4.
    const float rate = std::clamp(glm::length(lastVelocity) * 0.25f, 0.75f, 1.4f);
    // The two factors add up to one, so the direction drifts towards the input; with dt 0.02 it
    // takes 13 percent of the new value.
    smoothedDirection = smoothedDirection * (1.0f - 6.5f * dt) + shared->moveDirection * (6.5f * dt);
    updateBodyYaw(dt);

    // Run and crouch clocks scale with speed, while sprint and shuffle run at a fixed rate.
    runClock = character::wrapClock(runClock + rate * dt, durations[RunDuration]);
    sprintClock = character::wrapClock(sprintClock + dt, durations[SprintDuration]);
    shuffleClock = character::wrapClock(shuffleClock + dt, durations[ShuffleDuration]);
    crouchClock = character::wrapClock(crouchClock + rate * dt, durations[CrouchForwardDuration]);
    if (sound) {
        sound->runClock = runClock;
        sound->crouchClock = crouchClock;
    }

    // Advanced before the weights are computed, because computeJumpWeights ignores a timer
    // standing at exactly 0, the value startJump and land set.
    if (jumpTimer >= 0.0f) {
        jumpTimer += dt;
        if (jumpTimer > durations[JumpDuration]) jumpTimer = -1.0f;
    }
    if (landTimer >= 0.0f) {
        landTimer += dt;
        if (landTimer > durations[JumpLandDuration]) landTimer = -1.0f;
    }

    const JumpWeights jump = computeJumpWeights(dt);
    const float jumpTotal = jump.jump + jump.air + jump.land;
    const float directionLength = glm::length(smoothedDirection);
    // With jumpTotal 0.2 and a direction length of 0.5, locomotion gets 0.4. A normalized turn of
    // 0.5 then gives shuffle 0.2, and the total is 0.8.
    const float locomotion = (1.0f - jumpTotal) * directionLength;
    const float shuffle = clampMovementUnit((1.0f - (jumpTotal + locomotion)) * std::abs(normalizedTurn));
    const float total = shuffle + locomotion + jumpTotal;

    if (total > kWeightEpsilon) {
        shared->composeMask(*shared->locomotionMask, 1.0f - toolWeight, 1.0f);
        updateDirectional(dt, locomotion, shared->locomotionMask);
        updateJump(jump, directionLength, shared->locomotionMask);
        updateShuffle(shuffle, shared->locomotionMask);
    } else {
        // The updates still run at zero weight, so clips left on by the previous frame are
        // switched off and the shared summary is refreshed.
        updateDirectional(dt, 0.0f, shared->fullBodyMask);
        updateJump(JumpWeights{}, directionLength, shared->fullBodyMask);
        updateShuffle(0.0f, shared->locomotionMask);
    }
    // Must follow updateDirectional and updateJump, whose summary entries it reads and rescales.
    finishLocomotionBlend();
    return total;
}

AnimatedCharacterMovement::JumpWeights AnimatedCharacterMovement::computeJumpWeights(float dt)
{
    JumpWeights out;
    const float jumpDuration = durations[JumpDuration];
    // The take-off clip is all or nothing: full weight while its timer lies inside the clip.
    out.jump = (jumpTimer > 0.0f && jumpTimer < jumpDuration) ? 1.0f : 0.0f;
    const float landDuration = durations[JumpLandDuration];
    if (landTimer > 0.0f && landTimer < landDuration) {
        const float t = clampMovementUnit(landTimer / landDuration);
        // The power keeps the landing strong and drops it late: halfway through, about 95 percent
        // of landStrength is left. A running jump clip suppresses it.
        out.land = (1.0f - std::pow(t, 4.4f)) * landStrength * (1.0f - out.jump);
    }

    // Without a jump, being off the ground counts only when the vertical speed has kept one trend;
    // the steady drop in addVelocitySample gives 0.18 and passes, while uneven ground does not.
    if (!grounded && (std::abs(verticalReversal) < 0.2f || jumping)) {
        if (characterAirTime > 0.1f) {
            // After a jump the air blend grows with the take-off clip, so 0.3 s into a 0.6 s clip
            // it is 0.5. Otherwise it eases towards 1 on its own.
            if (jumping) inAirBlend = clampMovementUnit(jumpDuration > 0.0f ? characterAirTime / jumpDuration : 1.0f);
            else inAirBlend = clampMovementUnit(inAirBlend + (1.0f - inAirBlend) * 10.0f * dt);
            inAirTime += dt;
        } else {
            inAirBlend = clampMovementUnit(inAirBlend - inAirBlend * 45.0f * dt);
            inAirTime = 0.0f;
        }
    } else if (lastAirTime > 0.2f && inAirTime > 0.2f && jumping) {
        // Fades the air pose out over 0.33 s on the ground, so 0.165 s after touching down half of
        // it remains.
        inAirBlend = 1.0f - clampMovementUnit(timeOnGround * 3.030303f);
        if (inAirBlend <= 0.0f) inAirTime = 0.0f;
        else inAirTime += dt;
    } else if (grounded) {
        inAirBlend = clampMovementUnit(inAirBlend - inAirBlend * 45.0f * dt);
    }
    // Air gets only what the take-off and landing clips leave, so the three do not add up to more
    // than 1.
    out.air = inAirBlend * (1.0f - clampMovementUnit(out.jump + out.land));
    return out;
}

void AnimatedCharacterMovement::setDirectionalAnimation(Skeleton& skeleton, const std::string& name, float weight, float scale,
                                                        const std::shared_ptr<BoneBlendMask>& mask, float time)
{
    SkeletonAnimation* animation = skeleton.getAnimation(name, true);
    animation->enabled = std::abs(weight) > kWeightEpsilon;
    animation->weight = weight * scale;
    animation->setTime(time);
    animation->mask = mask;
}

void AnimatedCharacterMovement::updateDirectional(float dt, float locomotion, const std::shared_ptr<BoneBlendMask>& mask)
{
    // Takes 0.2 s to cross between forward and backward strafing. The one-degree threshold keeps a
    // nearly pure sideways direction on the forward side.
    if (smoothedDirection.y <= -kSineOfOneDegree) forwardBlend -= dt * 5.0f;
    else forwardBlend += dt * 5.0f;
    forwardBlend = clampMovementUnit(forwardBlend);

    Skeleton* skeleton = shared->skeleton();
    if (skeleton == nullptr) return;

    // Dividing by the sum of both components makes them add up to locomotion: a direction of (0.6,
    // 0.8) at locomotion 1 becomes about (0.43, 0.57). A zero direction skips the division.
    const float n = std::abs(smoothedDirection.x) + std::abs(smoothedDirection.y);
    const glm::vec3 d = n > 0.0f ? smoothedDirection * locomotion / n : glm::vec3(0.0f);
    const float crouchW = shared->crouchBlend * locomotion;
    const float standW = (1.0f - shared->crouchBlend) * locomotion;
    const float sprintBlend = shared->sprintBlend;
    const float sx = d.x > 0.0f ? 1.0f : -1.0f;
    const float fwd = d.y > 0.0f ? 1.0f : 0.0f;
    const float bwd = 1.0f - fwd;
    const float across = std::abs(d.y) + std::abs(d.x);
    // Is 1 at 45 degrees and 0 along an axis. For (0.43, 0.57) it is about 0.86, which leaves 0.14
    // of each component to the straight clips.
    const float diag = across > 0.0f ? 1.0f - std::abs(std::abs(d.y) - std::abs(d.x)) / across : 0.0f;
    const float straightY = (1.0f - diag) * std::abs(d.y);
    const float straightX = (1.0f - diag) * std::abs(d.x);

    struct Directional {
        const char* name;
        float weight;
    };
    for (const Directional& each : {Directional{"crouch_fwd", straightY * fwd}, Directional{"crouch_bwd", straightY * bwd},
                                    Directional{"crouch_fwd_left45", -(fwd * sx * diag)}, Directional{"crouch_fwd_right45", fwd * sx * diag},
                                    Directional{"crouch_left", -(straightX * sx)}, Directional{"crouch_right", straightX * sx},
                                    Directional{"crouch_bwd_left45", -(bwd * sx * diag)}, Directional{"crouch_bwd_right45", bwd * sx * diag}})
        setDirectionalAnimation(*skeleton, each.name, each.weight, crouchW, mask, crouchClock);

    setLocomotionAnimation(*skeleton, "sprint", straightY * fwd > kWeightEpsilon, straightY * fwd * standW * sprintBlend, sprintClock, mask);
    setLocomotionAnimation(*skeleton, "sprint_left_45", d.x < -kWeightEpsilon, -(sprintBlend * diag * sx * standW), sprintClock, mask);
    setLocomotionAnimation(*skeleton, "sprint_right_45", d.x > kWeightEpsilon, sprintBlend * diag * sx * standW, sprintClock, mask);

    const float running = 1.0f - sprintBlend;
    setLocomotionAnimation(*skeleton, "run", d.y > kWeightEpsilon, running * d.y * standW, runClock, mask);
    setLocomotionAnimation(*skeleton, "run_bwd", d.y < -kWeightEpsilon, -(d.y * standW), runClock, mask);
    // forwardBlend splits sideways running between two pairs of clips. Standing, not sprinting,
    // with d.x 0.4 and forwardBlend 0.25, run_right gets 0.1 and run_bwd_right 0.3.
    setLocomotionAnimation(*skeleton, "run_left", d.x < -kWeightEpsilon && forwardBlend > 0.0f,
                           -(running * forwardBlend * d.x * standW), runClock, mask);
    setLocomotionAnimation(*skeleton, "run_right", d.x > kWeightEpsilon && forwardBlend > 0.0f,
                           running * forwardBlend * d.x * standW, runClock, mask);
    setLocomotionAnimation(*skeleton, "run_bwd_right", d.x > kWeightEpsilon && forwardBlend < 1.0f,
                           (1.0f - forwardBlend) * d.x * standW, runClock, mask);
    setLocomotionAnimation(*skeleton, "run_bwd_left", d.x < -kWeightEpsilon && forwardBlend < 1.0f,
                           -((1.0f - forwardBlend) * d.x * standW), runClock, mask);

    auto& blend = shared->locomotionBlend;
    // The small tolerance files standing still and pure sideways movement under forward.
    const float forward = d.y >= -0.01f ? 1.0f : 0.0f;
    blend[AnimatedCharacterShared::RunForwardWeight] = running * forward * standW;
    blend[AnimatedCharacterShared::RunBackwardWeight] = running * (1.0f - forward) * standW;
    blend[AnimatedCharacterShared::RunTime] = runClock;
    blend[AnimatedCharacterShared::SprintWeight] = sprintBlend * standW;
    blend[AnimatedCharacterShared::SprintTime] = sprintClock;
    blend[AnimatedCharacterShared::CrouchForwardWeight] = fwd * crouchW;
    blend[AnimatedCharacterShared::CrouchBackwardWeight] = d != glm::vec3(0.0f) ? bwd * crouchW : 0.0f;
    blend[AnimatedCharacterShared::CrouchIdleWeight] =
        shared->crouchBlend - clampMovementUnit(blend[AnimatedCharacterShared::CrouchForwardWeight] + blend[AnimatedCharacterShared::CrouchBackwardWeight]);
    blend[AnimatedCharacterShared::CrouchTime] = crouchClock;
}

void AnimatedCharacterMovement::updateJump(const JumpWeights& weights, float directionLength, const std::shared_ptr<BoneBlendMask>& mask)
{
    Skeleton* skeleton = shared->skeleton();
    if (skeleton == nullptr) return;
    setLocomotionAnimation(*skeleton, "jump", weights.jump > kWeightEpsilon, weights.jump, jumpTimer, mask);

    // Maps a mean vertical velocity from -4 to 4 onto 0 to 1, so 2 gives 0.75 to jump_up and 0.25
    // to jump_down; both weights are scaled by the air share.
    const float up = (std::clamp(meanVelocity.z * 0.25f, -1.0f, 1.0f) + 1.0f) * 0.5f;
    setLoopingLocomotionAnimation(*skeleton, "jump_up", up * weights.air, characterAirTime, mask);
    setLoopingLocomotionAnimation(*skeleton, "jump_down", (1.0f - up) * weights.air, characterAirTime, mask);

    const float f = smoothedDirection.y > 0.0f ? 1.0f : 0.0f;
    // Splits one landing weight between standing and moving clips without changing its sum: 0.6 at
    // direction length 0.5, moving forward, gives 0.3 to jump_land and 0.3 to jump_land_fwd.
    const float land = (1.0f - directionLength) * weights.land;
    const float landForward = f * directionLength * weights.land;
    const float landBackward = (1.0f - f) * directionLength * weights.land;
    setLocomotionAnimation(*skeleton, "jump_land", land > kWeightEpsilon, land, landTimer, mask);
    setLocomotionAnimation(*skeleton, "jump_land_fwd", landForward > kWeightEpsilon, landForward, landTimer, mask);
    setLocomotionAnimation(*skeleton, "jump_land_bwd", landBackward > kWeightEpsilon, landBackward, landTimer, mask);

    auto& blend = shared->locomotionBlend;
    blend[AnimatedCharacterShared::JumpWeight] = weights.jump;
    blend[AnimatedCharacterShared::JumpTime] = jumpTimer;
    blend[AnimatedCharacterShared::JumpUpWeight] = up * weights.air;
    blend[AnimatedCharacterShared::JumpDownWeight] = (1.0f - up) * weights.air;
    blend[AnimatedCharacterShared::JumpUpDownTime] = characterAirTime;
    blend[AnimatedCharacterShared::LandWeight] = land;
    blend[AnimatedCharacterShared::LandForwardWeight] = landForward;
    blend[AnimatedCharacterShared::LandBackwardWeight] = landBackward;
    blend[AnimatedCharacterShared::LandTime] = landTimer;
}

void AnimatedCharacterMovement::updateShuffle(float shuffle, const std::shared_ptr<BoneBlendMask>& mask)
{
    Skeleton* skeleton = shared->skeleton();
    if (skeleton == nullptr) return;
    // The sign is 0 once the body has caught up with the view, which disables all four clips.
    const float s = movementSign(normalizedTurn);
    const float crouch = shared->crouchBlend;
    setDirectionalAnimation(*skeleton, "shuffle_left", s * (1.0f - crouch), shuffle, mask, shuffleClock);
    setDirectionalAnimation(*skeleton, "shuffle_right", -s * (1.0f - crouch), shuffle, mask, shuffleClock);
    setDirectionalAnimation(*skeleton, "crouch_shuffle_left", s * crouch, shuffle, mask, shuffleClock);
    setDirectionalAnimation(*skeleton, "crouch_shuffle_right", -s * crouch, shuffle, mask, shuffleClock);
}

void AnimatedCharacterMovement::finishLocomotionBlend()
{
    using S = AnimatedCharacterShared;
    auto& blend = shared->locomotionBlend;
    const float c = clampMovementUnit(blend[S::JumpWeight] + blend[S::JumpUpWeight] + blend[S::JumpDownWeight] + blend[S::LandWeight] +
                              blend[S::LandForwardWeight] + blend[S::LandBackwardWeight]);
    // Crouch entries give way to the jump and landing entries, since updateDirectional wrote them
    // without knowing about either.
    for (std::size_t element : {S::CrouchIdleWeight, S::CrouchForwardWeight, S::CrouchBackwardWeight}) blend[element] *= 1.0f - c;
    // Only weights are added; the summary also holds clip times, which must stay out of this sum.
    float weights = 0.0f;
    for (std::size_t element : {S::RunForwardWeight, S::RunBackwardWeight, S::SprintWeight, S::JumpWeight, S::JumpUpWeight,
                                S::JumpDownWeight, S::LandWeight, S::LandForwardWeight, S::LandBackwardWeight, S::CrouchIdleWeight,
                                S::CrouchForwardWeight, S::CrouchBackwardWeight})
        weights += blend[element];
    // Idle takes the remainder: run 0.5 and jump 0.2 leave 0.3. The cap keeps it from going
    // negative when the weights exceed 1.
    blend[S::IdleWeight] = 1.0f - std::min(1.0f, weights);
}

// Used while a rag doll is active, when update does not run and so cannot switch off the clips it
// enabled earlier. The lookup passes false and may find nothing, so a null result is skipped.
void AnimatedCharacterMovement::disableAll()
{
    Skeleton* skeleton = shared ? shared->skeleton() : nullptr;
    if (skeleton == nullptr) return;
    for (const char* name : {"jump", "jump_land", "jump_up", "jump_down", "run", "run_left", "run_right", "run_bwd", "run_bwd_left",
                             "run_bwd_right", "sprint", "sprint_left_45", "sprint_right_45", "crouch_idle", "crouch_fwd", "crouch_bwd",
                             "crouch_left", "crouch_right", "shuffle_left", "shuffle_right"})
        if (SkeletonAnimation* animation = skeleton->getAnimation(name, false)) animation->enabled = false;
}
