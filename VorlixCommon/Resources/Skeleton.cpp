/*
 * Builds a flat, parent-first list of bones from a resource's node tree, poses them and turns the
 * result into skinning matrices. updateAnimations first settles the reference pose of the bones,
 * then composes matrices down the list, each on top of its parent's. writeBoneMatrices multiplies
 * those by bind offsets, finding bones through an index table filled when the resource was bound,
 * and marks the bones dirty so that updateBoneTransform will recompute them on request. Bones
 * point into the nodes of their resource, so a set or attached resource must outlive the bones
 * made from it.
 */
#include "VorlixCommon/Resources/Skeleton.h"

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>

namespace {

// The order matters: a point is scaled, then rotated, then moved. With scale 2, a 90 degree turn
// about z and position (0, 0, 5), the point (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (0,
// 2, 5).
glm::mat4 composePose(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale)
{
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), scale);
}

}  // namespace

// The owner matrix is ignored, so the stored matrix stays relative to the skeleton.
void Skeleton::Bone::setMatrix(const glm::mat4&, const glm::mat4& boneMatrix) { matrix = boneMatrix; }

// The 1 in w lets the translation take part: for an unrotated, unscaled bone at (2, 0, 0), the
// point (5, 0, 0) gives (3, 0, 0).
glm::vec3 Skeleton::Bone::toBoneSpace(const glm::vec3& point) const
{
    return glm::vec3(glm::inverse(matrix) * glm::vec4(point, 1.0f));
}

glm::quat Skeleton::Bone::toBoneRotation(const glm::quat& rotation) const
{
    return glm::quat_cast(glm::mat3(glm::inverse(matrix) * glm::mat4_cast(rotation)));
}

Skeleton::Skeleton() = default;
Skeleton::~Skeleton() = default;

void Skeleton::setSkeletonResource(const SkeletonResource& resource)
{
    m_bones.clear();
    // Manual entries name bones by index; after a rebuild those indices mean other bones.
    if (m_manual)
        m_manual->clear();
    if (resource.root())
        addBone(*resource.root(), nullptr);
    m_bindEntries = resource.bindEntries();
    // Entries that find no bone keep kInvalidBone, which writeBoneMatrices rejects as out of
    // range.
    m_bindIndices.assign(m_bindEntries.size(), kInvalidBone);
    bindEntries(m_bindEntries, m_bindIndices.data(), unsigned(m_bindIndices.size()));
}

// Appends the node before descending, so a parent has a lower index than its children;
// updateAnimations depends on that order. A node whose name is already taken is dropped together
// with its sub-tree.
void Skeleton::addBone(const SkeletonResource::Node& node, Bone* parent)
{
    for (const auto& bone : m_bones)
        if (bone->node->name == node.name) {
            LOG_ERROR("There is already a bone with the name: '", node.name, "' in this skeleton!");
            return;
        }
    auto bone = std::make_unique<Bone>();
    bone->node = &node;
    bone->parent = parent;
    bone->index = unsigned(m_bones.size());
    Bone* added = bone.get();
    if (parent)
        parent->children.push_back(added);
    m_bones.push_back(std::move(bone));
    for (const SkeletonResource::Node* child : node.children)
        addBone(*child, added);
}

// Merges the new tree below the bone whose name hash equals that of its root. Bones already
// present keep their old nodes; only nodes without a counterpart add bones. On failure the index
// table is left untouched.
bool Skeleton::attachSkeletonResource(const SkeletonResource& resource, unsigned* indexTable, unsigned count)
{
    const SkeletonResource::Node* root = resource.root();
    Bone* match = nullptr;
    for (const auto& bone : m_bones)
        if (root && bone->node->nameHash == root->nameHash) {
            match = bone.get();
            break;
        }
    if (!match) {
        LOG_WARNING("Could not find root bone:'", root ? root->name : std::string(), "' in previously loaded bones");
        return false;
    }
    mergeBones(*match, *root);
    // Binding follows the merge so that entries can refer to bones just added.
    bindEntries(resource.bindEntries(), indexTable, count);
    return true;
}

void Skeleton::mergeBones(Bone& bone, const SkeletonResource::Node& node)
{
    for (const SkeletonResource::Node* child : node.children) {
        Bone* existing = nullptr;
        for (Bone* candidate : bone.children)
            if (candidate->node->nameHash == child->nameHash) {
                existing = candidate;
                break;
            }
        if (existing)
            mergeBones(*existing, *child);
        else
            addBone(*child, &bone);
    }
}

// A table slot without a matching bone is left as it was, so the caller decides beforehand what an
// unbound slot holds.
void Skeleton::bindEntries(const std::vector<SkeletonResource::BindEntry>& entries, unsigned* table, unsigned count)
{
    for (unsigned i = 0; i < count && i < entries.size(); ++i) {
        bool bound = false;
        for (const auto& bone : m_bones)
            if (bone->node->nameHash == entries[i].nameHash) {
                table[i] = bone->index;
                bound = true;
                break;
            }
        if (!bound)
            LOG_ERROR("Cound not bind bone by name: ", entries[i].name);
    }
}

Skeleton::Bone* Skeleton::getBone(const std::string& name) const
{
    for (const auto& bone : m_bones)
        if (bone->node->name == name)
            return bone.get();
    return nullptr;
}

// Existing animations keep their place, time and weight; only their resource is swapped, and it
// becomes null where the new set lacks the name. Names new to the skeleton are appended.
void Skeleton::setAnimationSet(AnimationSet* set)
{
    m_animationSet = set;
    for (auto& [name, animation] : m_animations)
        animation->setResource(set ? set->getAnimation(name) : nullptr);
    if (!set)
        return;
    for (const auto& [name, resource] : set->animations()) {
        bool present = false;
        for (const auto& entry : m_animations)
            present = present || entry.first == name;
        if (!present)
            m_animations.emplace_back(name, std::make_unique<SkeletonAnimation>(resource));
    }
}

// With create, a name the set does not know gets an animation without a resource, which moves no
// bone until a later setAnimationSet supplies one.
SkeletonAnimation* Skeleton::getAnimation(const std::string& name, bool create)
{
    for (const auto& [key, animation] : m_animations)
        if (key == name)
            return animation.get();
    AnimationResource* resource = m_animationSet ? m_animationSet->getAnimation(name) : nullptr;
    if (!resource && !create)
        return nullptr;
    m_animations.emplace_back(name, std::make_unique<SkeletonAnimation>(resource));
    return m_animations.back().second.get();
}

void Skeleton::resetAnimations()
{
    for (auto& entry : m_animations) {
        entry.second->enabled = false;
        entry.second->setTime(0.0f);
        entry.second->weight = 0.0f;
    }
}

void Skeleton::disableAnimations()
{
    for (auto& entry : m_animations)
        entry.second->enabled = false;
}

// A non-zero weight counts even while disabled, so disableAnimations alone may leave this true;
// resetAnimations clears both.
bool Skeleton::isAnimating() const
{
    for (const auto& entry : m_animations)
        if (entry.second->enabled || entry.second->weight != 0.0f)
            return true;
    return false;
}

ManualSkeletonAnimation& Skeleton::getManualAnimation()
{
    if (!m_manual)
        m_manual = ManualSkeletonAnimation::create();
    return *m_manual;
}

void Skeleton::releaseManualAnimation() { m_manual.reset(); }

// The first enabled reference animation with a track for the bone supplies the pose, whatever its
// own weight; without one the bind pose at scale 1 is used.
void Skeleton::updateReferencePose(Bone& bone)
{
    bool found = false;
    for (const auto& entry : m_animations) {
        const SkeletonAnimation& animation = *entry.second;
        const AnimationResource* resource = animation.getResource();
        if (!animation.enabled || !resource || !resource->isReference())
            continue;
        // Only a negative mask weight excludes the bone; one absent from the mask reads as 0 and
        // passes.
        if (animation.mask && animation.mask->getWeight(bone.node->nameHash, 0.0f) < 0.0f)
            continue;
        glm::vec3 position, scale;
        glm::quat rotation;
        if (!animation.getBoneAbsoluteTransform(bone, position, rotation, scale))
            continue;
        bone.referencePosition = position;
        bone.referenceRotation = rotation;
        bone.referenceScale = scale;
        found = true;
        break;
    }
    if (!found) {
        bone.referencePosition = bone.node->bindPosition;
        bone.referenceRotation = bone.node->bindRotation;
        bone.referenceScale = glm::vec3(1.0f);
    }
    // Refreshed on both paths, because animations use it to express their rotations relative to
    // this pose.
    bone.inverseReferenceRotation = glm::inverse(bone.referenceRotation);
}

void Skeleton::updateAnimations(const glm::mat4& ownerMatrix)
{
    for (auto& bone : m_bones)
        updateReferencePose(*bone);
    // List order guarantees that the parent's matrix is already new when a child multiplies by it.
    for (auto& bone : m_bones)
        bone->setMatrix(ownerMatrix, calculateBoneTransform(*bone));
}

// Starts from the reference pose and lets each animation add its offset. The parent's matrix is
// taken as it stands, so the caller must have brought it up to date.
glm::mat4 Skeleton::calculateBoneTransform(Bone& bone)
{
    const glm::mat4 parentMatrix = bone.node->parent && bone.parent ? bone.parent->matrix : glm::mat4(1.0f);
    glm::vec3 position = bone.referencePosition;
    glm::quat rotation = bone.referenceRotation;
    glm::vec3 scale = bone.referenceScale;
    for (const auto& entry : m_animations) {
        const SkeletonAnimation& animation = *entry.second;
        // Reference animations are already contained in the starting pose; blending them here
        // would apply them twice.
        if (animation.enabled && (!animation.getResource() || !animation.getResource()->isReference()))
            animation.applyAnimation(bone, position, rotation, scale);
    }
    if (m_manual && m_manual->enabled)
        m_manual->applyAnimation(bone, position, rotation, scale);
    return parentMatrix * composePose(position, rotation, scale);
}

// Reuses the reference pose from the last updateAnimations and does nothing for a bone that is not
// dirty.
void Skeleton::updateBoneTransform(const glm::mat4& ownerMatrix, Bone& bone)
{
    if (bone.node->parent && bone.parent && bone.parent->dirty)
        updateBoneTransform(ownerMatrix, *bone.parent);
    // Tested only after the parent's update, since that update marks this bone dirty.
    if (!bone.dirty)
        return;
    bone.setMatrix(ownerMatrix, calculateBoneTransform(bone));
    bone.dirty = false;
    // Descendants were composed from the old matrix, so they are marked here and recomputed when
    // next asked for.
    std::vector<Bone*> pending(bone.children.begin(), bone.children.end());
    while (!pending.empty()) {
        Bone* child = pending.back();
        pending.pop_back();
        child->dirty = true;
        pending.insert(pending.end(), child->children.begin(), child->children.end());
    }
}

unsigned Skeleton::writeBoneMatrices(float* destination, unsigned startIndex)
{
    const unsigned count = unsigned(m_bindEntries.size());
    for (unsigned i = 0; i < count; ++i) {
        // Testing startIndex first keeps the unsigned subtraction from wrapping. With startIndex
        // 1000, 24 slots remain and i = 24 ends the loop.
        if (startIndex >= kMaxBoneMatrices || i >= kMaxBoneMatrices - startIndex)
            return i;
        const unsigned b = m_bindIndices[i];
        if (b >= m_bones.size()) {
            LOG_ERROR("Failed to access bone at index: ", b);
            // The slot keeps its previous contents and later entries keep their positions.
            continue;
        }
        const glm::mat4 skin = m_bones[b]->matrix * m_bindEntries[i].offset;
        std::memcpy(destination + std::size_t(startIndex + i) * 16, glm::value_ptr(skin), 16 * sizeof(float));
        m_bones[b]->dirty = true;
    }
    return count;
}

unsigned Skeleton::writeBoneMatrices(float* destination, const std::vector<SkeletonResource::BindEntry>& entries,
                                     const unsigned* indexTable, unsigned count)
{
    if (count > entries.size())
        count = unsigned(entries.size());
    for (unsigned i = 0; i < count; ++i) {
        if (i >= kMaxBoneMatrices)
            return i;
        const unsigned b = indexTable[i];
        if (b >= m_bones.size()) {
            LOG_ERROR("Failed to access bone at index: ", b);
            continue;
        }
        const glm::mat4 skin = m_bones[b]->matrix * entries[i].offset;
        std::memcpy(destination + std::size_t(i) * 16, glm::value_ptr(skin), 16 * sizeof(float));
        m_bones[b]->dirty = true;
    }
    return count;
}

// Chains reference poses up to the root, so blended animations, manual poses and the owner's
// placement are not included.
glm::mat4 Skeleton::getBoneWorldMatrix(const Bone& bone) const
{
    glm::mat4 result = composePose(bone.referencePosition, bone.referenceRotation, bone.referenceScale);
    for (const Bone* parent = bone.parent; parent; parent = parent->parent)
        result = composePose(parent->referencePosition, parent->referenceRotation, parent->referenceScale) * result;
    return result;
}
