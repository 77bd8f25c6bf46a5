/*
 * Blends a tool's animations, bone rotations, models and camera wishes into the character's shared
 * mesh and skeleton. Changing the tool moves its running clips to a fading list and restarts
 * toolBlend at zero; update then lowers the old weights, raises toolBlend and returns the summed
 * weight. A one-shot use runs on top: useWeight pushes the tool's own clips down and its model
 * replaces the scripted renderables until it ends. equippedToolId changes at once, while
 * renderableToolId follows only when setToolRenderables has swapped the models, so the two differ
 * in between. loadToolModels has to run before scripted renderables are added, because it sets
 * where their slots start.
 */
#include "game/Character/ThirdPersonAnimation.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "game/Character/AnimatedCharacterShared.h"

namespace {

float clampToolUnit(float value) { return std::clamp(value, 0.0f, 1.0f); }

// The rotation of a bone matrix, free of the bone's scale.
glm::quat rotationOfMatrix(const glm::mat4& matrix)
{
    glm::mat3 rotation(matrix);
    for (int column = 0; column < 3; ++column) {
        const float length = glm::length(rotation[column]);
        // A column of zero length is left as it is, since dividing by it would fill the quaternion
        // with NaN.
        if (length > 0.0f) rotation[column] /= length;
    }
    return glm::normalize(glm::quat_cast(rotation));
}

// Undoes the parent's matrix to get the bone relative to its parent; a root's matrix is already
// its local one.
glm::mat4 localMatrixOf(const Skeleton::Bone& bone)
{
    return bone.parent != nullptr ? glm::inverse(bone.parent->matrix) * bone.matrix : bone.matrix;
}

glm::quat rotationAbout(float radians, const glm::vec3& axis)
{
    return glm::quat_cast(glm::mat3(glm::rotate(glm::mat4(1.0f), radians, axis)));
}

// Script tools name these: only content paths, never a way out of the content folder.
bool isContentPath(const std::string& path)
{
    // The test is on plain text, so two dots inside a file name, as in "$A/x..y", are refused too.
    return !path.empty() && path.front() == '$' && path.find("..") == std::string::npos && path.find('\\') == std::string::npos;
}

template <typename T>
bool listContains(const std::vector<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

ThirdPersonAnimation::ThirdPersonAnimation(std::shared_ptr<AnimatedCharacterShared> sharedState) : shared(std::move(sharedState))
{
    // Slot 0 only fills the field here; loadToolModels writes the real slots.
    smallhammerUse = {0, "smallhammer_use", "smallhammer_use_crouch"};
    impactdriverUse = {0, "impactdriver_use", "impactdriver_use_crouch"};
    crowbarUse = {0, "crowbar_use", "crowbar_use_crouch"};
}

void ThirdPersonAnimation::loadToolModels(std::uint32_t flags)
{
    // Kept because setToolRenderables adds its renderables later with the same flags.
    renderFlags = flags;
    smallhammerUse.slot = kSmallhammerSlot;
    impactdriverUse.slot = kImpactdriverSlot;
    crowbarUse.slot = kCrowbarSlot;
    // Scripted renderables are numbered upward from here, clear of the three built-in slots.
    nextSlot = kFirstToolRenderableSlot;
    AnimatedMesh* mesh = shared->mesh.get();
    if (mesh == nullptr) return;
    struct ToolModel {
        std::int32_t slot;
        const char* path;
    };
    for (const ToolModel& model :
         {ToolModel{kSmallhammerSlot, "$GAME_DATA/Character/Char_Tools/Char_smallhammer/char_smallhammer_tp.rend"},
          ToolModel{kImpactdriverSlot, "$GAME_DATA/Character/Char_Tools/Char_impactdriver/char_impactdriver_tp.rend"},
          ToolModel{kCrowbarSlot, "$GAME_DATA/Character/Char_Tools/Char_crowbar/char_crowbar_tp.rend"}}) {
        mesh->addRenderable(std::uint32_t(model.slot), renderFlags, false, model.path, character::kMaterialSetPath);
        // The models are added hidden; playToolUse shows the one it needs.
        mesh->setSubMeshVisible(std::uint32_t(model.slot), false);
    }
}

void ThirdPersonAnimation::setTool(std::int32_t toolId)
{
    // Without this return, a repeated call would restart the blend and fade out the clips of the
    // tool still in use.
    if (toolId == equippedToolId) return;
    toolBlend = 0.0f;
    cameraActive = false;
    // A clip listed twice would fade at double speed and count twice in the total that update
    // returns. Weights are left alone, so each clip fades from where it stands.
    for (SkeletonAnimation* animation : activeAnimations)
        if (!listContains(fadingAnimations, animation)) fadingAnimations.push_back(animation);
    activeAnimations.clear();
    boneAdjustments.clear();
    equippedToolId = toolId;
}

void ThirdPersonAnimation::showToolRenderables(bool visible)
{
    if (!shared->mesh) return;
    for (std::int32_t slot : toolRenderables) shared->mesh->setSubMeshVisible(std::uint32_t(slot), visible);
}

// Starts a use, or restarts it from time zero when the same record is already playing. Only a
// pointer to the record is kept, so it must outlive the use.
void ThirdPersonAnimation::playToolUse(ToolUseRecord& record)
{
    AnimatedMesh* mesh = shared->mesh.get();
    Skeleton* skeleton = shared->skeleton();
    // A different use is cut off without a fade: both its clips are disabled and its model hidden,
    // because update drives only the clips of currentUse.
    if (currentUse != nullptr && currentUse != &record) {
        if (skeleton != nullptr)
            for (const std::string* name : {&currentUse->useAnimation, &currentUse->crouchedUseAnimation})
                if (SkeletonAnimation* animation = skeleton->getAnimation(*name, false)) animation->enabled = false;
        if (mesh != nullptr) mesh->setSubMeshVisible(std::uint32_t(currentUse->slot), false);
    }
    showToolRenderables(false);
    currentUse = &record;
    if (mesh != nullptr) mesh->setSubMeshVisible(std::uint32_t(record.slot), true);
    useTime = 0.0f;
}

// Requires a running use, since currentUse is dereferenced unchecked. Clearing useWeight here also
// keeps the finished use out of the total computed later in the same update.
void ThirdPersonAnimation::endUse()
{
    if (shared->mesh) shared->mesh->setSubMeshVisible(std::uint32_t(currentUse->slot), false);
    if (Skeleton* skeleton = shared->skeleton())
        for (const std::string* name : {&currentUse->useAnimation, &currentUse->crouchedUseAnimation})
            if (SkeletonAnimation* animation = skeleton->getAnimation(*name, false)) animation->enabled = false;
    currentUse = nullptr;
    useWeight = 0.0f;
    showToolRenderables(true);
}

float ThirdPersonAnimation::update(float dt)
{
    if (currentUse != nullptr) {
        Skeleton* skeleton = shared->skeleton();
        SkeletonAnimation* use = skeleton != nullptr ? skeleton->getAnimation(currentUse->useAnimation, false) : nullptr;
        SkeletonAnimation* crouched = skeleton != nullptr ? skeleton->getAnimation(currentUse->crouchedUseAnimation, false) : nullptr;
        const float useDuration = use != nullptr ? character::animationDuration(*use) : 0.0f;
        const float crouchedDuration = crouched != nullptr ? character::animationDuration(*crouched) : 0.0f;
        // With d = 1 s the weight is 0.5 at 0.05 s, 1 from 0.1 s to 0.9 s, and 0.5 again at 0.95
        // s. With no clip d is 0 and the weight stays 0.
        const float d = std::max(useDuration, crouchedDuration);
        // A 0.1 s fade in and a 0.1 s fade out.
        useWeight = clampToolUnit(clampToolUnit(useTime * 10.0f) - clampToolUnit((useTime - (d - 0.1f)) * 10.0f));
        const float crouchBlend = shared->crouchBlend;
        struct Layer {
            SkeletonAnimation* animation;
            float weight;
        };
        // The crouch blend splits useWeight between the two clips without changing their sum:
        // crouchBlend 0.25 and useWeight 0.8 give 0.6 standing and 0.2 crouched. Both get the same
        // time, so they stay in step.
        for (const Layer& layer : {Layer{use, clampToolUnit((1.0f - crouchBlend) * useWeight)}, Layer{crouched, clampToolUnit(crouchBlend * useWeight)}}) {
            if (layer.animation == nullptr) continue;
            layer.animation->weight = layer.weight;
            layer.animation->setTime(useTime);
            layer.animation->enabled = layer.weight > 0.0f;
        }
        // Without either clip the use would never end and keep the scripted renderables hidden.
        const bool over = (use != nullptr && useTime > useDuration) || (crouched != nullptr && useTime > crouchedDuration) ||
                          (use == nullptr && crouched == nullptr && useTime > d);
        if (over) endUse();
        // Time advances after the clips were set, so the first update shows them at time zero.
        useTime += dt;
    } else {
        useWeight = 0.0f;
    }

    // Reaches full strength 0.2 s after setTool reset it.
    toolBlend = clampToolUnit(toolBlend + 5.0f * dt);

    // Runs from the back so that erasing an entry does not shift one still to be visited. A clip
    // at full weight is gone after 0.2 s.
    for (std::size_t i = fadingAnimations.size(); i-- > 0;) {
        SkeletonAnimation* animation = fadingAnimations[i];
        animation->weight = std::max(0.0f, animation->weight - 5.0f * dt);
        if (animation->weight <= 0.0f) {
            animation->enabled = false;
            fadingAnimations.erase(fadingAnimations.begin() + std::ptrdiff_t(i));
        }
    }
    // The previous tool's models stay in view until its clips have faded, unless
    // setToolRenderables replaces them sooner.
    if (fadingAnimations.empty() && equippedToolId != renderableToolId) showToolRenderables(false);
    // Once setTool has released the camera, a full weight falls to zero in 0.125 s.
    if (!cameraActive) cameraWeight = std::max(0.0f, cameraWeight - 8.0f * dt);

    // Active clips count with the weight last given by setAnimationWeight; the sum can exceed 1
    // while tools overlap, hence the clamp.
    float total = useWeight;
    for (const SkeletonAnimation* animation : fadingAnimations) total += animation->weight;
    for (const SkeletonAnimation* animation : activeAnimations) total += animation->weight;
    return clampToolUnit(total);
}

void ThirdPersonAnimation::applyMasks(float locomotionWeight)
{
    if (!shared->toolMask) return;
    // One mask object is shared by the active and fading clips, so composing it once changes it
    // for both lists.
    shared->composeMask(*shared->toolMask, 1.0f, 1.0f - locomotionWeight);
    for (SkeletonAnimation* animation : activeAnimations) animation->mask = shared->toolMask;
    for (SkeletonAnimation* animation : fadingAnimations) animation->mask = shared->toolMask;
}

void ThirdPersonAnimation::setToolModelsVisible(bool visible)
{
    toolModelsVisible = visible;
    // During a use only the use model follows the request, since the scripted renderables are
    // hidden for its duration.
    if (currentUse != nullptr) {
        if (shared->mesh) shared->mesh->setSubMeshVisible(std::uint32_t(currentUse->slot), visible);
    } else {
        showToolRenderables(visible);
    }
}

void ThirdPersonAnimation::applyBoneAdjustments(float twist)
{
    Skeleton* skeleton = shared->skeleton();
    if (skeleton == nullptr) return;
    ManualSkeletonAnimation& manual = skeleton->getManualAnimation();
    Transform placement = shared->mesh->getTransform();
    const glm::mat4 owner = placement.getMatrix();
    const glm::quat base = shared->baseTransform.m_rotation;
    for (const BoneAdjustment& adjustment : boneAdjustments) {
        Skeleton::Bone* bone = skeleton->getBone(adjustment.boneName);
        if (bone == nullptr) continue;
        // Has to be read before the override below is set to identity, or the animated pose would
        // be lost. It comes from the bone matrices, so the skeleton must already be posed.
        const glm::quat animated = rotationOfMatrix(localMatrixOf(*bone));
        glm::quat result = animated;
        // At weight 0 the bone still gets an override, equal to its animated rotation.
        if (adjustment.weight != 0.0f) {
            // With an identity override and the bone recomputed, world and local below are
            // measured free of the animated rotation.
            manual.setBoneRotation(*bone, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            bone->dirty = true;
            skeleton->updateBoneTransform(owner, *bone);
            const glm::quat world = rotationOfMatrix(bone->matrix);
            const glm::quat local = rotationOfMatrix(localMatrixOf(*bone));
            const glm::quat rest = bone->referenceRotation;
            // At weight 0.5 a twist of 0.6 rad enters as 0.3 rad about z, and the slerp then goes
            // halfway to the target.
            const glm::quat twistRotation = rotationAbout(adjustment.weight * twist, glm::vec3(0.0f, 0.0f, 1.0f));
            // The wanted rotation is given in the character's frame (C) and carried into the
            // bone's parent frame through A, where the override lives.
            const glm::quat c = base * world;
            const glm::quat a = glm::inverse(world) * rest * local;
            const glm::quat target = glm::inverse(a) * glm::inverse(c) * (adjustment.rotation * twistRotation) * c * animated;
            result = glm::slerp(animated, target, adjustment.weight);
        }
        manual.setBoneRotation(*bone, result);
    }
}

void ThirdPersonAnimation::setAnimationWeight(const std::string& name, float time, float weight)
{
    Skeleton* skeleton = shared->skeleton();
    SkeletonAnimation* animation = skeleton != nullptr ? skeleton->getAnimation(name, false) : nullptr;
    if (animation == nullptr) return;
    animation->setTime(time);
    // A clip that was fading is taken back: it leaves the fading list, or update would keep
    // lowering the weight set here.
    if (!listContains(activeAnimations, animation)) {
        animation->enabled = true;
        activeAnimations.push_back(animation);
        fadingAnimations.erase(std::remove(fadingAnimations.begin(), fadingAnimations.end(), animation), fadingAnimations.end());
    }
    // Compared exactly. The clip keeps its weight, but on its first call it has already been
    // enabled and listed as active above.
    if (weight == -1.0f) return;
    // Yields to a running use and grows in after a tool change: useWeight 0.5, toolBlend 1 and
    // weight 0.8 give 0.4.
    animation->weight = (1.0f - useWeight) * toolBlend * weight;
    if (weight == 0.0f) animation->enabled = false;
    else animation->enabled = true;
}

void ThirdPersonAnimation::setBoneRotation(const std::string& boneName, const glm::vec3& eulerDegrees, float weight)
{
    constexpr float kRadiansPerDegree = 0.017453292f;
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    // The product is X * Y * Z, so a vector is turned about z first and x last. Reordering the
    // axes changes the pose whenever two angles are non-zero.
    for (int axis = 0; axis < 3; ++axis)
        if (eulerDegrees[axis] != 0.0f) rotation = rotation * rotationAbout(eulerDegrees[axis] * kRadiansPerDegree, axes[axis]);
    const float clamped = clampToolUnit(weight);
    // One entry per bone name: a later call replaces the earlier one, and entries last until
    // setTool clears them.
    for (BoneAdjustment& adjustment : boneAdjustments)
        if (adjustment.boneName == boneName) {
            adjustment.rotation = rotation;
            adjustment.weight = clamped;
            return;
        }
    boneAdjustments.push_back({boneName, rotation, clamped});
}

void ThirdPersonAnimation::setCameraAdjustment(const glm::vec3& offset, float weight, float distance, float fieldOfView)
{
    cameraActive = true;
    // Scaled by toolBlend as it is at this moment; update does not rescale these values, so the
    // caller must repeat the call for the blend to progress. The weight itself is not scaled.
    cameraDistance = toolBlend * distance;
    cameraFieldOfView = toolBlend * fieldOfView;
    cameraOffset = offset * toolBlend;
    cameraWeight = clampToolUnit(weight);
}

void ThirdPersonAnimation::setToolColor(const glm::vec4& color)
{
    if (!shared->mesh) return;
    // Reaches only the slots listed now, so the renderables must be set before their colour.
    for (std::int32_t slot : toolRenderables) shared->mesh->setSubMeshColor(std::uint32_t(slot), color);
}

void ThirdPersonAnimation::setToolRenderables(std::int32_t toolId, const std::vector<std::string>& paths)
{
    if (toolId != equippedToolId) return;
    // The models are already in place, so this call only shows them, and not while a use hides
    // them. Different paths under the same id are ignored.
    if (toolId == renderableToolId) {
        if (currentUse == nullptr) showToolRenderables(true);
        return;
    }
    AnimatedMesh* mesh = shared->mesh.get();
    if (mesh == nullptr) return;
    auto setContributes = [mesh](std::int32_t slot, bool contributes) {
        if (mesh->hasSubMesh(std::uint32_t(slot))) mesh->getSubMesh(std::uint32_t(slot)).active = contributes;
    };
    // The old slots are hidden and deactivated before the list is cleared, because afterwards
    // nothing here would track them.
    for (std::int32_t slot : toolRenderables) {
        mesh->setSubMeshVisible(std::uint32_t(slot), false);
        setContributes(slot, false);
    }
    toolRenderables.clear();
    if (paths.size() > kMaxToolRenderables)
        LOG_ERROR("Tool ", toolId, " names ", paths.size(), " renderables; only the first ", kMaxToolRenderables, " are used");
    // Refused paths use up places too: of 20 paths with 2 of the first 16 refused, at most 14 are
    // used.
    for (std::size_t i = 0; i < paths.size() && i < kMaxToolRenderables; ++i) {
        const std::string& path = paths[i];
        std::int32_t slot = 0;
        // A path keeps its slot for later tools, so switching back adds nothing to the mesh or to
        // the slot limit.
        auto known = renderableSlots.find(path);
        if (known != renderableSlots.end()) {
            slot = known->second;
        } else {
            if (!isContentPath(path)) {
                LOG_ERROR("Tool renderable '", path, "' is not a content path; it is not loaded");
                continue;
            }
            if (renderableSlots.size() >= kMaxRenderableSlots) {
                LOG_ERROR("Tool renderable '", path, "' is not loaded: the character holds ", kMaxRenderableSlots, " already");
                continue;
            }
            slot = nextSlot++;
            mesh->addRenderable(std::uint32_t(slot), renderFlags, false, path, character::kMaterialSetPath);
            mesh->setSubMeshVisible(std::uint32_t(slot), false);
            setContributes(slot, false);
            renderableSlots.emplace(path, slot);
        }
        // A path named twice, or two calls for one slot, yields a single entry.
        if (!listContains(toolRenderables, slot)) toolRenderables.push_back(slot);
    }
    // The chosen slots become active but stay hidden; a later call with the same tool id shows
    // them through the early branch above.
    for (std::int32_t slot : toolRenderables) setContributes(slot, true);
    mesh->createSkeleton();
    if (Skeleton* skeleton = mesh->getSkeleton()) {
        skeleton->resetAnimations();
        // Overrides written for the previous tool are dropped; applyBoneAdjustments writes the
        // current ones again.
        if (ManualSkeletonAnimation* manual = skeleton->manualAnimation()) manual->clear();
    }
    // Set last, so a call that returned early for lack of a mesh is retried in full next time.
    renderableToolId = toolId;
}
