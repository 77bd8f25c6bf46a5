#pragma once
// The run-time skeleton of one animated model: a bone tree built from skeleton resources, the
// animations that play on it and an optional manual animation set by code. Evaluation gives
// every bone a model-space matrix; skinning matrices are bone matrix times bind offset.
#include "VorlixCommon/Resources/SkeletonResource.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class AnimationSet;
class SkeletonAnimation;
class ManualSkeletonAnimation;

class Skeleton {
public:
    // The destination of writeBoneMatrices holds at most this many matrices.
    static constexpr unsigned kMaxBoneMatrices = 1024;
    static constexpr unsigned kInvalidBone = ~0u;

    struct Bone {
        std::vector<Bone*> children;
        glm::vec3 referencePosition{0.0f};
        glm::quat referenceRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::quat inverseReferenceRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 referenceScale{0.0f};
        const SkeletonResource::Node* node = nullptr;
        Bone* parent = nullptr;
        glm::mat4 matrix{1.0f};
        bool dirty = true;
        // Position in the skeleton's bone list.
        unsigned index = 0;

        void setMatrix(const glm::mat4& ownerMatrix, const glm::mat4& boneMatrix);
        glm::vec3 toBoneSpace(const glm::vec3& point) const;
        glm::quat toBoneRotation(const glm::quat& rotation) const;
    };

    Skeleton();
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    void setSkeletonResource(const SkeletonResource& resource);
    bool attachSkeletonResource(const SkeletonResource& resource, unsigned* indexTable, unsigned count);
    Bone* getBone(const std::string& name) const;
    Bone* getBone(unsigned index) const { return index < m_bones.size() ? m_bones[index].get() : nullptr; }
    unsigned getBoneCount() const { return unsigned(m_bones.size()); }

    void setAnimationSet(AnimationSet* set);
    SkeletonAnimation* getAnimation(const std::string& name, bool create);
    void resetAnimations();
    void disableAnimations();
    bool isAnimating() const;
    // Created on first request; the skeleton owns it.
    ManualSkeletonAnimation& getManualAnimation();
    ManualSkeletonAnimation* manualAnimation() const { return m_manual.get(); }
    // Destroys the manual animation; the next request makes a fresh one.
    void releaseManualAnimation();

    void updateAnimations(const glm::mat4& ownerMatrix);
    glm::mat4 calculateBoneTransform(Bone& bone);
    void updateBoneTransform(const glm::mat4& ownerMatrix, Bone& bone);
    // Writes the skinning matrices of the skeleton's own bind entries from slot start on, never
    // past slot kMaxBoneMatrices - 1; returns the number of entries written or skipped.
    unsigned writeBoneMatrices(float* destination, unsigned startIndex);
    // The same for a sub-mesh's entries through its index table; also bounded by kMaxBoneMatrices.
    unsigned writeBoneMatrices(float* destination, const std::vector<SkeletonResource::BindEntry>& entries,
                               const unsigned* indexTable, unsigned count);

    glm::mat4 getBoneWorldMatrix(const Bone& bone) const;

private:
    void addBone(const SkeletonResource::Node& node, Bone* parent);
    void mergeBones(Bone& bone, const SkeletonResource::Node& node);
    void bindEntries(const std::vector<SkeletonResource::BindEntry>& entries, unsigned* table, unsigned count);
    void updateReferencePose(Bone& bone);

    std::vector<std::unique_ptr<Bone>> m_bones;
    std::vector<unsigned> m_bindIndices;
    std::vector<SkeletonResource::BindEntry> m_bindEntries;
    AnimationSet* m_animationSet = nullptr;
    std::unique_ptr<ManualSkeletonAnimation> m_manual;
    // Insertion order decides which reference animation wins and the blending order.
    std::vector<std::pair<std::string, std::unique_ptr<SkeletonAnimation>>> m_animations;
};
