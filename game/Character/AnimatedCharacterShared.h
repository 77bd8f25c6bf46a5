#pragma once
// The state one character's model, locomotion, sounds and tool animation all read: the skinned
// model, the bone masks that split the skeleton into layers, and the inputs the owner copies in
// every tick. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "VorlixCommon/renderer/Transform.h"

class AnimatedMesh;
class BoneBlendMask;
class Skeleton;
class SkeletonAnimation;

namespace character {

// An animation counts as playing only above this weight; the skeleton's blending uses the same
// bound, so a negative weight never moves a bone.
inline constexpr float kWeightEpsilon = 1.1920929e-07f;

inline constexpr const char* kMaterialSetPath = "$GAME_DATA/Character/Materials/charactermaterials.json";

// The model's rest orientation: a quarter turn about X, then half a turn about Z.
Transform restTransform();

// Seconds of an animation; one without a resource plays for one second. Never null.
float animationDuration(const SkeletonAnimation& animation);

// Wraps a clock into [0, duration); a clip of no length holds it at 0 instead of producing NaN.
float wrapClock(float clock, float duration);

}  // namespace character

struct AnimatedCharacterShared {
    // Elements of locomotionBlend, read by the client tools to drive their own movement clips.
    enum LocomotionBlendElement : std::size_t {
        IdleWeight = 0,
        RunForwardWeight,
        RunBackwardWeight,
        RunTime,
        SprintWeight,
        SprintTime,
        JumpWeight,
        JumpTime,
        JumpUpWeight,
        JumpDownWeight,
        JumpUpDownTime,
        LandWeight,
        LandForwardWeight,
        LandBackwardWeight,
        LandTime,
        CrouchIdleWeight,
        CrouchForwardWeight,
        CrouchBackwardWeight,
        CrouchTime,
        LocomotionBlendCount
    };

    // Fields are released in reverse order: the masks before the mesh whose skeleton they name.
    std::shared_ptr<AnimatedMesh> mesh;
    std::uint32_t boneCount = 0;
    std::shared_ptr<BoneBlendMask> upperBodyMask;
    std::shared_ptr<BoneBlendMask> lowerBodyMask;
    std::shared_ptr<BoneBlendMask> spineMask;
    std::shared_ptr<BoneBlendMask> fullBodyMask;
    std::shared_ptr<BoneBlendMask> toolMask;
    std::shared_ptr<BoneBlendMask> locomotionMask;
    bool ragDollActive = false;
    // In the character's own frame: x to the right, y ahead.
    glm::vec3 moveDirection{0.0f};
    float bodyYawTarget = 0.0f;
    bool crouching = false;
    float crouchBlend = 0.0f;
    bool sprinting = false;
    float sprintBlend = 0.0f;
    Transform baseTransform;
    std::array<float, LocomotionBlendCount> locomotionBlend{};

    // Null until initialize built a model with a skeleton.
    Skeleton* skeleton() const;

    // Builds every mask from the mesh's skeleton: entry i belongs to bone i. The upper body is
    // jnt_spine2 and everything below it except the hair and face sub-trees; a bone the rig lacks
    // is skipped. Without a skeleton the masks are empty.
    void buildMasks();

    // destination[i] = upper[i] * upperFactor + lower[i] * lowerFactor for every bone.
    void composeMask(BoneBlendMask& destination, float upperFactor, float lowerFactor) const;
};
