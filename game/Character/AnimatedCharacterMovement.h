#pragma once
// Turns one character's motion into a blend of locomotion animations: run, sprint and crouch walk
// in eight directions, turning on the spot, jumping, falling and landing. The body lags behind
// the view yaw by at most a third of a half turn; the spine twists to make up the difference.
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

class BoneBlendMask;
class Skeleton;
class AnimatedCharacterSound;
struct AnimatedCharacterShared;

class AnimatedCharacterMovement {
public:
    enum Duration : std::size_t { JumpDuration = 0, JumpLandDuration, RunDuration, SprintDuration, CrouchForwardDuration, ShuffleDuration, DurationCount };
    static constexpr std::size_t kVelocitySamples = 12;

    struct JumpWeights {
        float jump = 0.0f;
        float air = 0.0f;
        float land = 0.0f;
    };

    AnimatedCharacterMovement(std::shared_ptr<AnimatedCharacterShared> shared, std::shared_ptr<AnimatedCharacterSound> sound);

    // Clip lengths from the skeleton; a clip without a resource, or no skeleton, counts 1 s.
    void cacheDurations();
    void addVelocitySample(const glm::vec3& velocity);
    // The owner calls this when the character touches ground after more than 0.2 s airborne.
    void land();
    // Poses every locomotion animation; returns the locomotion weight (0 standing still).
    float update(float dt, float toolWeight);
    // Instead of update while the rag doll holds the skeleton.
    void disableAll();
    // Restarts the jump pose and clocks.
    void startJump();

    JumpWeights computeJumpWeights(float dt);
    void updateDirectional(float dt, float locomotion, const std::shared_ptr<BoneBlendMask>& mask);
    void updateJump(const JumpWeights& weights, float directionLength, const std::shared_ptr<BoneBlendMask>& mask);
    void updateShuffle(float shuffle, const std::shared_ptr<BoneBlendMask>& mask);
    // Enabled when the unscaled weight is not zero, so the far member of a mirrored pair is on
    // with a negative weight, which the skeleton's blending ignores.
    static void setDirectionalAnimation(Skeleton& skeleton, const std::string& name, float weight, float scale,
                                        const std::shared_ptr<BoneBlendMask>& mask, float time);

    std::shared_ptr<AnimatedCharacterShared> shared;
    std::shared_ptr<AnimatedCharacterSound> sound;
    float characterAirTime = 0.0f;
    bool grounded = false;
    float lastAirTime = 0.0f;
    float timeOnGround = 0.0f;
    glm::vec3 lastVelocity{0.0f};
    // The sum of the twelve samples over eleven, not twelve.
    glm::vec3 meanVelocity{0.0f};
    // Near 0 while the body rises or falls steadily, near 1 on bumpy ground.
    float verticalReversal = 0.0f;
    glm::vec3 fallVelocity{0.0f};
    float inAirTime = 0.0f;
    bool jumping = true;
    std::uint32_t sampleCount = 0;
    std::array<glm::vec3, kVelocitySamples> velocitySamples{};
    std::array<float, DurationCount> durations{};
    glm::vec3 smoothedDirection{0.0f};
    float bodyYaw = 0.0f;
    float targetYaw = 0.0f;
    // targetYaw - bodyYaw, within +-pi/3.
    float turn = 0.0f;
    float normalizedTurn = 0.0f;
    float runClock = 0.0f;
    float crouchClock = 0.0f;
    float sprintClock = 0.0f;
    float shuffleClock = 0.0f;
    float jumpTimer = -1.0f;
    float landTimer = -1.0f;
    float inAirBlend = 0.0f;
    float landStrength = 0.0f;
    float forwardBlend = 0.0f;

private:
    void updateBodyYaw(float dt);
    void finishLocomotionBlend();
};
