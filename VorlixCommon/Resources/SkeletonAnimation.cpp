/*
 * Turns sampled bone tracks, or poses set by code, into offsets from a bone's reference pose and
 * blends them into a pose under construction. applyAnimation drives this: it asks the concrete
 * animation for a weight, then for the offset, and skips the bone if either yields nothing. The
 * offsets use the reference fields stored in the bone, so Skeleton has to refresh those before
 * blending. Tracks are sampled at a time that setTime and addTime keep within the resource's
 * duration.
 */
#include "VorlixCommon/Resources/SkeletonAnimation.h"

#include "VorlixCommon/Resources/AnimationResource.h"

#include <cmath>

namespace {

const glm::quat kIdentityRotation(1.0f, 0.0f, 0.0f, 0.0f);

void setIdentity(glm::vec3& position, glm::quat& rotation, glm::vec3& scale)
{
    position = glm::vec3(0.0f);
    rotation = kIdentityRotation;
    scale = glm::vec3(1.0f);
}

}  // namespace

bool SkeletonAnimationInterface::getBoneFirstKeyTransform(const Skeleton::Bone&, glm::vec3&, glm::quat&,
                                                          glm::vec3&) const
{
    return false;
}

// Positions add up, while rotations multiply on the right, so the order of animations affects the
// result. With reference x = 2, a track at x = 5, no localDelta and weight 0.5, the offset 3 adds
// 1.5 and gives 3.5.
float SkeletonAnimationInterface::applyAnimation(const Skeleton::Bone& bone, glm::vec3& position,
                                                 glm::quat& rotation, glm::vec3& scale) const
{
    const float w = getWeight(bone.node ? bone.node->nameHash : 0);
    // Written as a negated comparison so that a NaN weight is rejected too, along with zero and
    // negative ones.
    if (!(w > 1.1920929e-07f))
        return 0.0f;
    glm::vec3 p;
    glm::quat q;
    glm::vec3 s;
    if (!getBoneTransform(bone, p, q, s))
        return 0.0f;
    position += p * w;
    const glm::quat r = w == 1.0f ? q : glm::slerp(kIdentityRotation, q, w);
    rotation = rotation * r;
    // Scale is weighted by its distance from 1: a scale of 3 at weight 0.5 multiplies by 2, and
    // weight 0 would multiply by 1.
    if (s != glm::vec3(1.0f))
        scale *= glm::vec3(1.0f) + (s - glm::vec3(1.0f)) * w;
    return w;
}

// The two public vectors may differ in length; only indices present in both are searched, and the
// first match wins.
float BoneBlendMask::getWeight(std::uint64_t hash, float fallback) const
{
    for (std::size_t i = 0; i < hashes.size() && i < weights.size(); ++i)
        if (hashes[i] == hash)
            return weights[i];
    return fallback;
}

// Looping is copied once here; a later setResource leaves it as it is.
SkeletonAnimation::SkeletonAnimation(AnimationResource* resource)
    : looping(resource ? resource->isLooping() : false), m_resource(resource)
{
}

void SkeletonAnimation::setTime(float time)
{
    m_time = time;
    wrapTime();
}

void SkeletonAnimation::addTime(float delta)
{
    m_time += delta;
    wrapTime();
}

// Without a resource the duration counts as 1. A looping time of 5 with duration 2 becomes 1;
// without looping it stops at 2.
void SkeletonAnimation::wrapTime()
{
    const float duration = m_resource ? m_resource->getDuration() : 1.0f;
    if (looping) {
        m_time = std::fmod(m_time, duration);
        // fmod keeps the sign of its first argument, so -0.5 with duration 2 stays -0.5 and is
        // lifted to 1.5.
        if (m_time < 0.0f)
            m_time += duration;
    } else if (m_time < 0.0f) {
        m_time = 0.0f;
    } else if (m_time > duration) {
        m_time = duration;
    }
}

// A bone the mask does not list gets the full weight, unlike in updateReferencePose, which falls
// back to 0.
float SkeletonAnimation::getWeight(std::uint64_t boneNameHash) const
{
    if (!enabled)
        return 0.0f;
    return mask ? weight * mask->getWeight(boneNameHash, 1.0f) : weight;
}

bool SkeletonAnimation::getBoneAbsoluteTransform(const Skeleton::Bone& bone, glm::vec3& position,
                                                 glm::quat& rotation, glm::vec3& scale) const
{
    const auto track = m_resource && bone.node ? m_resource->getBoneTrack(bone.node->name) : nullptr;
    if (!track) {
        setIdentity(position, rotation, scale);
        return false;
    }
    position = track->getPosition(m_time);
    rotation = track->getRotation(m_time);
    scale = track->getScale(m_time);
    return true;
}

// Measured from the bind pose, whereas getBoneTransform measures from the reference pose, which a
// reference animation may have replaced.
glm::vec3 SkeletonAnimation::getBonePosition(const Skeleton::Bone& bone) const
{
    const auto track = m_resource && bone.node ? m_resource->getBoneTrack(bone.node->name) : nullptr;
    if (!track)
        return glm::vec3(0.0f);
    const glm::vec3 delta = track->getPosition(m_time) - bone.node->bindPosition;
    return bone.node->localDelta ? bone.node->inverseBindRotation * delta : delta;
}

glm::quat SkeletonAnimation::getBoneRotation(const Skeleton::Bone& bone) const
{
    const auto track = m_resource && bone.node ? m_resource->getBoneTrack(bone.node->name) : nullptr;
    if (!track)
        return kIdentityRotation;
    return bone.node->inverseBindRotation * track->getRotation(m_time);
}

glm::vec3 SkeletonAnimation::getBoneScale(const Skeleton::Bone& bone) const
{
    const auto track = m_resource && bone.node ? m_resource->getBoneTrack(bone.node->name) : nullptr;
    return track ? track->getScale(m_time) : glm::vec3(1.0f);
}

// Multiplying the reference rotation by the returned one gives back the track's rotation, which is
// how full weight reaches the sampled orientation. Without a track the outputs are set to identity
// and false is returned.
bool SkeletonAnimation::getBoneTransform(const Skeleton::Bone& bone, glm::vec3& position, glm::quat& rotation,
                                         glm::vec3& scale) const
{
    const auto track = m_resource && bone.node ? m_resource->getBoneTrack(bone.node->name) : nullptr;
    if (!track) {
        setIdentity(position, rotation, scale);
        return false;
    }
    position = track->getPosition(m_time) - bone.referencePosition;
    // Turns the offset from the parent's axes into those of the bone's reference rotation.
    if (bone.node->localDelta)
        position = bone.inverseReferenceRotation * position;
    rotation = bone.inverseReferenceRotation * track->getRotation(m_time);
    scale = track->getScale(m_time);
    return true;
}

bool SkeletonAnimation::getBoneFirstKeyTransform(const Skeleton::Bone& bone, glm::vec3& position,
                                                 glm::quat& rotation, glm::vec3& scale) const
{
    const auto track = m_resource && bone.node ? m_resource->getBoneTrack(bone.node->name) : nullptr;
    if (!track) {
        setIdentity(position, rotation, scale);
        return false;
    }
    position = track->getFirstPosition();
    rotation = track->getFirstRotation();
    scale = track->getFirstScale();
    return true;
}

bool SkeletonAnimation::hasBone(const Skeleton::Bone& bone) const
{
    return m_resource && bone.node && m_resource->getBoneTrack(bone.node->name) != nullptr;
}

// After a removal the bone contributes no position offset; it is not held at the origin.
void ManualSkeletonAnimation::setBonePosition(const Skeleton::Bone& bone, const glm::vec3& position)
{
    if (position == glm::vec3(0.0f))
        positions.erase(bone.index);
    else
        positions[bone.index] = position;
}

// The comparison is exact, so the equivalent quaternion with w = -1 is stored as an entry.
void ManualSkeletonAnimation::setBoneRotation(const Skeleton::Bone& bone, const glm::quat& rotation)
{
    if (rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 1.0f)
        rotations.erase(bone.index);
    else
        rotations[bone.index] = rotation;
}

void ManualSkeletonAnimation::clear()
{
    positions.clear();
    rotations.clear();
    scales.clear();
}

// The stored position is absolute, so the reference is subtracted here and comes back when
// applyAnimation adds the offset to the pose.
glm::vec3 ManualSkeletonAnimation::getBonePosition(const Skeleton::Bone& bone) const
{
    const auto found = positions.find(bone.index);
    return found == positions.end() ? glm::vec3(0.0f) : found->second - bone.referencePosition;
}

glm::quat ManualSkeletonAnimation::getBoneRotation(const Skeleton::Bone& bone) const
{
    const auto found = rotations.find(bone.index);
    return found == rotations.end() ? kIdentityRotation : bone.inverseReferenceRotation * found->second;
}

glm::vec3 ManualSkeletonAnimation::getBoneScale(const Skeleton::Bone& bone) const
{
    const auto found = scales.find(bone.index);
    return found == scales.end() ? glm::vec3(1.0f) : found->second;
}

// Parts without an entry come out neutral, so a bone with only a rotation set keeps its blended
// position and scale.
bool ManualSkeletonAnimation::getBoneTransform(const Skeleton::Bone& bone, glm::vec3& position,
                                               glm::quat& rotation, glm::vec3& scale) const
{
    position = getBonePosition(bone);
    rotation = getBoneRotation(bone);
    scale = getBoneScale(bone);
    return hasBone(bone);
}

bool ManualSkeletonAnimation::hasBone(const Skeleton::Bone& bone) const
{
    return positions.count(bone.index) || rotations.count(bone.index) || scales.count(bone.index);
}
