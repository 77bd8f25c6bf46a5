/*
 * Builds the per-bone weight lists that split a skeleton into layers, mixes two of them into a
 * third, and supplies small helpers for the rest pose, clip lengths and clocks. The upper-body
 * list is filled first in bone order and the others are cloned from it, so entry i means the same
 * bone in every mask. Mixing relies on that shared order and does nothing until the upper and
 * lower masks exist.
 */
#include "game/Character/AnimatedCharacterShared.h"

#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"

namespace {

// Writes at the first entry holding the key or no key at all, else appends: filled in bone list
// order, entry i stays bone i.
void setMaskBoneWeight(BoneBlendMask& mask, std::uint64_t key, float weight)
{
    // A zero key marks a free entry. Bone hashes must be distinct, since a repeated one would land
    // on the earlier entry and shift the bones after it.
    for (std::size_t i = 0; i < mask.hashes.size() && i < mask.weights.size(); ++i) {
        if (mask.hashes[i] == key || mask.hashes[i] == 0) {
            mask.hashes[i] = key;
            mask.weights[i] = weight;
            return;
        }
    }
    mask.hashes.push_back(key);
    mask.weights.push_back(weight);
}

void setSubTreeWeight(BoneBlendMask& mask, const Skeleton::Bone& bone, float weight)
{
    // An explicit stack replaces recursion. Children are pushed in reverse so that they are popped
    // in list order, parent first.
    std::vector<const Skeleton::Bone*> pending{&bone};
    while (!pending.empty()) {
        const Skeleton::Bone* current = pending.back();
        pending.pop_back();
        setMaskBoneWeight(mask, current->node->nameHash, weight);
        for (auto child = current->children.rbegin(); child != current->children.rend(); ++child) pending.push_back(*child);
    }
}

}  // namespace

namespace character {

Transform restTransform()
{
    // The product below applies the X turn first: (0, 1, 0) becomes (0, 0, 1), which the Z turn
    // then leaves alone.
    const glm::quat aboutX = glm::angleAxis(glm::half_pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::quat aboutZ = glm::angleAxis(glm::pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));
    Transform rest;
    rest.m_position = glm::vec3(0.0f);
    rest.m_rotation = aboutZ * aboutX;
    rest.m_scale = glm::vec3(1.0f);
    rest.m_matrix = glm::mat4(1.0f);
    rest.m_uDirty = 1;
    return rest;
}

float animationDuration(const SkeletonAnimation& animation)
{
    return animation.getResource() != nullptr ? animation.getResource()->getDuration() : 1.0f;
}

float wrapClock(float clock, float duration)
{
    // The negated test also catches a NaN duration, which `duration <= 0` would let through.
    if (!(duration > 0.0f)) return 0.0f;
    // fmod keeps the sign of the clock: -0.25 over 1 s gives -0.25, moved up to 0.75, while 2.5
    // gives 0.5.
    const float wrapped = std::fmod(clock, duration);
    return wrapped < 0.0f ? wrapped + duration : wrapped;
}

}  // namespace character

Skeleton* AnimatedCharacterShared::skeleton() const { return mesh ? mesh->getSkeleton() : nullptr; }

void AnimatedCharacterShared::buildMasks()
{
    Skeleton* bones = skeleton();
    boneCount = bones != nullptr ? bones->getBoneCount() : 0;
    upperBodyMask = std::make_shared<BoneBlendMask>(boneCount, 0.0f);
    for (std::uint32_t i = 0; i < boneCount; ++i) setMaskBoneWeight(*upperBodyMask, bones->getBone(i)->node->nameHash, 0.0f);
    if (bones != nullptr) {
        struct SubTree {
            const char* bone;
            float weight;
        };
        // Order matters, because later sub-trees overwrite earlier ones: hair and face must follow
        // the spine or they would return to 1.
        for (const SubTree& tree : {SubTree{"jnt_spine2", 1.0f}, SubTree{"jnt_hair", 0.0f}, SubTree{"jnt_face", 0.0f}})
            if (const Skeleton::Bone* bone = bones->getBone(tree.bone)) setSubTreeWeight(*upperBodyMask, *bone, tree.weight);
    }

    lowerBodyMask = upperBodyMask->clone();
    fullBodyMask = upperBodyMask->clone();
    toolMask = upperBodyMask->clone();
    locomotionMask = upperBodyMask->clone();
    spineMask = upperBodyMask->clone();
    static const std::uint64_t kSpineKeys[] = {hashName64("jnt_spine1"), hashName64("jnt_spine2"), hashName64("jnt_spine3"),
                                               hashName64("jnt_neck"), hashName64("jnt_head")};
    // The lower body is the exact complement, so hair and face bones get weight 1 there.
    for (std::size_t i = 0; i < upperBodyMask->weights.size(); ++i) {
        fullBodyMask->weights[i] = 1.0f;
        lowerBodyMask->weights[i] = 1.0f - upperBodyMask->weights[i];
        bool spine = false;
        for (std::uint64_t key : kSpineKeys) spine = spine || spineMask->hashes[i] == key;
        spineMask->weights[i] = spine ? 1.0f : 0.0f;
    }
}

void AnimatedCharacterShared::composeMask(BoneBlendMask& destination, float upperFactor, float lowerFactor) const
{
    if (!upperBodyMask || !lowerBodyMask) return;
    for (std::size_t i = 0; i < boneCount; ++i) {
        // Stops at the shortest list. With factors 0.25 and 1, an upper-body bone gets 0.25 and a
        // leg bone 1.
        if (i >= destination.weights.size() || i >= upperBodyMask->weights.size() || i >= lowerBodyMask->weights.size()) break;
        destination.weights[i] = upperBodyMask->weights[i] * upperFactor + lowerBodyMask->weights[i] * lowerFactor;
    }
}
