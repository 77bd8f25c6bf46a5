#pragma once
// Animations that play on a skeleton: for a bone each yields a pose relative to the bone's
// reference pose and a weight, which applyAnimation blends into the pose being built.
#include "VorlixCommon/Resources/Skeleton.h"

#include <cstdint>
#include <map>
#include <memory>

class AnimationResource;

class SkeletonAnimationInterface {
public:
    virtual bool isEnabled() const = 0;
    virtual float getWeight(std::uint64_t boneNameHash) const = 0;
    virtual glm::vec3 getBonePosition(const Skeleton::Bone& bone) const = 0;
    virtual glm::quat getBoneRotation(const Skeleton::Bone& bone) const = 0;
    virtual glm::vec3 getBoneScale(const Skeleton::Bone& bone) const = 0;
    virtual bool getBoneTransform(const Skeleton::Bone& bone, glm::vec3& position, glm::quat& rotation,
                                  glm::vec3& scale) const = 0;
    virtual bool getBoneFirstKeyTransform(const Skeleton::Bone& bone, glm::vec3& position, glm::quat& rotation,
                                          glm::vec3& scale) const;
    virtual bool hasBone(const Skeleton::Bone& bone) const = 0;
    virtual ~SkeletonAnimationInterface() = default;

    // Blends this animation's weighted delta into the pose; returns the weight used (0 = none).
    float applyAnimation(const Skeleton::Bone& bone, glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const;
};

class BoneBlendMask {
public:
    BoneBlendMask(std::size_t count, float initialWeight) : weights(count, initialWeight), hashes(count, 0) {}
    float getWeight(std::uint64_t hash, float fallback) const;
    std::shared_ptr<BoneBlendMask> clone() const { return std::make_shared<BoneBlendMask>(*this); }

    std::vector<float> weights;
    std::vector<std::uint64_t> hashes;
};

class SkeletonAnimation : public SkeletonAnimationInterface {
public:
    explicit SkeletonAnimation(AnimationResource* resource);

    void setTime(float time);
    void addTime(float delta);
    float getTime() const { return m_time; }
    AnimationResource* getResource() const { return m_resource; }
    void setResource(AnimationResource* resource) { m_resource = resource; }
    bool getBoneAbsoluteTransform(const Skeleton::Bone& bone, glm::vec3& position, glm::quat& rotation,
                                  glm::vec3& scale) const;

    bool isEnabled() const override { return enabled; }
    float getWeight(std::uint64_t boneNameHash) const override;
    glm::vec3 getBonePosition(const Skeleton::Bone& bone) const override;
    glm::quat getBoneRotation(const Skeleton::Bone& bone) const override;
    glm::vec3 getBoneScale(const Skeleton::Bone& bone) const override;
    bool getBoneTransform(const Skeleton::Bone& bone, glm::vec3& position, glm::quat& rotation,
                          glm::vec3& scale) const override;
    bool getBoneFirstKeyTransform(const Skeleton::Bone& bone, glm::vec3& position, glm::quat& rotation,
                                  glm::vec3& scale) const override;
    bool hasBone(const Skeleton::Bone& bone) const override;

    bool enabled = false;
    bool looping = false;
    float weight = 1.0f;
    std::shared_ptr<BoneBlendMask> mask;

private:
    void wrapTime();

    AnimationResource* m_resource = nullptr;
    float m_time = 0.0f;
};

// Bone poses set by code, absolute in the bone's parent space. Entries are keyed by bone index,
// so they stay meaningful while the skeleton keeps its bones; a rebuilt skeleton clears them.
class ManualSkeletonAnimation : public SkeletonAnimationInterface {
public:
    static std::unique_ptr<ManualSkeletonAnimation> create() { return std::make_unique<ManualSkeletonAnimation>(); }

    // An exact (0, 0, 0) position or identity rotation removes the entry.
    void setBonePosition(const Skeleton::Bone& bone, const glm::vec3& position);
    void setBoneRotation(const Skeleton::Bone& bone, const glm::quat& rotation);
    void setBoneScale(const Skeleton::Bone& bone, const glm::vec3& scale) { scales[bone.index] = scale; }
    void clear();

    bool isEnabled() const override { return enabled; }
    float getWeight(std::uint64_t) const override { return 1.0f; }
    glm::vec3 getBonePosition(const Skeleton::Bone& bone) const override;
    glm::quat getBoneRotation(const Skeleton::Bone& bone) const override;
    glm::vec3 getBoneScale(const Skeleton::Bone& bone) const override;
    bool getBoneTransform(const Skeleton::Bone& bone, glm::vec3& position, glm::quat& rotation,
                          glm::vec3& scale) const override;
    bool hasBone(const Skeleton::Bone& bone) const override;

    bool enabled = false;
    std::map<unsigned, glm::vec3> positions;
    std::map<unsigned, glm::quat> rotations;
    std::map<unsigned, glm::vec3> scales;
};
