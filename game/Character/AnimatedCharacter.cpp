/*
 * Builds a character's skinned model and poses it once per rendered frame. One shared state object
 * links the movement, sound and third-person parts, so a blend or mask written by one is seen by
 * the others. In preRender the tool weight is worked out first, locomotion takes it into account,
 * and the idle clips fill whatever weight is left. While a rag doll is active it supplies the pose
 * instead, and the animation blending is skipped. Both paths end in the same skeleton update and
 * shader upload.
 */
#include "game/Character/AnimatedCharacter.h"

#include <algorithm>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "game/Character/AnimatedCharacterMovement.h"
#include "game/Character/AnimatedCharacterSound.h"
#include "game/Character/ThirdPersonAnimation.h"

using character::kWeightEpsilon;

namespace {

const char* const kBaseRenderable = "$GAME_DATA/Character/Char_Male/Animations/char_male_tp.rend";

// The order fixes the mesh slots: head goes into slot 1 and backpack into slot 7.
const char* const kBodyParts[] = {"head", "chest", "hands", "feet", "legs", "hair", "backpack"};

std::string bodyPartPath(bool male, const char* part)
{
    const std::string set = male ? "male" : "female";
    return "$GAME_DATA/Character/Char_Classic/Char_classic_" + set + "/char_classic_" + set + "_" + part + ".rend";
}

// Faces the model along a view yaw: a quarter turn about X stands it up, then it turns about Z.
glm::quat modelRotation(float yaw)
{
    // The added pi turns the model half round, so a yaw of 0 is drawn rotated by 180 degrees about
    // Z.
    return glm::angleAxis(yaw + glm::pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f)) *
           glm::angleAxis(glm::half_pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f));
}

Transform modelTransform(const glm::vec3& position, float yaw)
{
    Transform transform;
    transform.m_position = position;
    transform.m_rotation = modelRotation(yaw);
    transform.m_scale = glm::vec3(AnimatedCharacter::kModelScale);
    // The matrix does not yet contain the position, rotation and scale set above, so the transform
    // is marked dirty.
    transform.m_matrix = glm::mat4(1.0f);
    transform.m_uDirty = 1;
    return transform;
}

}  // namespace

AnimatedCharacter::AnimatedCharacter()
{
    // Must come first, because the other parts are constructed with this pointer; movement also
    // needs the sound object.
    shared = std::make_shared<AnimatedCharacterShared>();
    sound = std::make_shared<AnimatedCharacterSound>(shared);
    movement = std::make_shared<AnimatedCharacterMovement>(shared, sound);
    thirdPersonAnimation = std::make_shared<ThirdPersonAnimation>(shared);
    equippedItem.uuid = Uuid();
    equippedItem.instanceId = -1;
}

AnimatedCharacter::~AnimatedCharacter() = default;

void AnimatedCharacter::initialize(const AnimatedMesh::Services& services, const std::string& characterData, bool isLocalPlayer,
                                   bool crouching)
{
    sound->lastCrouched = crouching;
    renderFlags = (isLocalPlayer ? kLocalPlayerPass : kOtherCharacterPass) | kCharacterPass;
    shared->mesh = std::make_shared<AnimatedMesh>(services);
    AnimatedMesh& mesh = *shared->mesh;

    const bool male = characterData.find("char_male") != std::string::npos;
    // Both body sets share the one base: it carries the skeleton and the animation list.
    mesh.setBaseRenderable("", kBaseRenderable, character::kMaterialSetPath, renderFlags, false);
    std::uint32_t slot = 1;
    for (const char* part : kBodyParts) mesh.addRenderable(slot++, renderFlags, false, bodyPartPath(male, part), character::kMaterialSetPath);

    thirdPersonAnimation->loadToolModels(renderFlags);
    // The skeleton is created after the renderables are added and before cacheDurations, which
    // looks clips up in it and would otherwise store one second for each.
    mesh.createSkeleton();
    mesh.setVisible(true);
    movement->cacheDurations();
    shared->buildMasks();
    shared->baseTransform = character::restTransform();
}

void AnimatedCharacter::setEquippedItem(const ItemData& item)
{
    equippedItem = item;
    // Without a lookup no item counts as a tool, and -1 tells the animation that none is held.
    const bool isTool = m_toolLookup && m_toolLookup(item.uuid);
    thirdPersonAnimation->setTool(isTool ? item.instanceId : -1);
}

void AnimatedCharacter::buildRagDoll()
{
    ragDoll = m_ragDollFactory ? m_ragDollFactory() : nullptr;
    if (!ragDoll) return;
    ragDoll->load(shared->mesh, shared->baseTransform, ragDollName, ragDollMale, ragDollParameter);
    ragDoll->addToWorld();
}

// Keeps the arguments in members so that update can rebuild the same rag doll later.
void AnimatedCharacter::createRagDoll(const std::string& name, bool male, std::uint32_t parameter)
{
    ragDollName = name;
    ragDollMale = male;
    ragDollParameter = parameter;
    buildRagDoll();
    // preRender does not run the tool animation while the rag doll is active, so the blend would
    // otherwise keep its old value until release.
    thirdPersonAnimation->toolBlend = 0.0f;
    shared->ragDollActive = true;
}

void AnimatedCharacter::releaseRagDoll()
{
    if (ragDoll) {
        // Taken out of the world explicitly, because a caller of getRagDoll may still hold a
        // reference that keeps the object alive after the reset.
        ragDoll->removeFromWorld();
        ragDoll.reset();
        ragDollName.clear();
        ragDollMale = false;
        ragDollParameter = 0;
    }
    // Cleared outside the test because createRagDoll sets the flag even when the factory returned
    // nothing.
    shared->ragDollActive = false;
}

void AnimatedCharacter::update(bool rebuildRagDollHeld)
{
    // Runs on every update while the key is down, not once per press.
    if (rebuildRagDollHeld && ragDoll) {
        ragDoll->removeFromWorld();
        ragDoll.reset();
        buildRagDoll();
    }
    // A one-shot request: the owner sets the flag and it is consumed here, so several triggers
    // before one update make a single jump.
    if (jumpTriggered) {
        movement->startJump();
        sound->startEvent(AnimatedCharacterSound::Jump);
        sound->stopEvent(AnimatedCharacterSound::Movement);
        sound->stopEvent(AnimatedCharacterSound::MovementCrouched);
        jumpTriggered = false;
    }
}

void AnimatedCharacter::preRender(float dt)
{
    AnimatedMesh* mesh = shared->mesh.get();
    if (mesh == nullptr) return;
    mesh->setVisible(visible);
    Skeleton* skeleton = mesh->getSkeleton();

    if (shared->ragDollActive) {
        thirdPersonAnimation->setToolModelsVisible(false);
        movement->disableAll();
        // The rag doll path uses the plain yaw, with no body turn taken off. The animations are
        // reset before the rag doll writes its pose, so that pose is the later of the two.
        mesh->setInstanceData(modelTransform(position, yaw));
        if (skeleton != nullptr) skeleton->resetAnimations();
        if (ragDoll) ragDoll->applyToSkeleton();
    } else if (skeleton != nullptr) {
        thirdPersonAnimation->setToolModelsVisible(visible);
        // Eight per second takes a full change through in an eighth of a second, in either
        // direction.
        shared->sprintBlend = std::clamp(shared->sprintBlend + dt * (shared->sprinting ? 8.0f : -8.0f), 0.0f, 1.0f);
        shared->crouchBlend = std::clamp(shared->crouchBlend + dt * (shared->crouching ? 8.0f : -8.0f), 0.0f, 1.0f);

        // The order matters: movement needs the tool weight, and its update refreshes the turn
        // used below for the model and the spine.
        const float toolWeight = thirdPersonAnimation->update(dt);
        const float locomotionWeight = movement->update(dt, toolWeight);
        thirdPersonAnimation->applyMasks(shared->crouching ? 1.0f : locomotionWeight);

        // The body faces yaw - turn; the spine twist makes up the rest of the view.
        mesh->setInstanceData(modelTransform(position, yaw - movement->turn));

        SkeletonAnimation* crouchIdle = skeleton->getAnimation("crouch_idle", true);
        crouchIdle->looping = true;
        // Covers the crouched share that locomotion leaves free: fully crouched with locomotion at
        // 0.3 gives 0.7, and the idle below then gets 0.
        const float crouchIdleWeight = std::clamp(shared->crouchBlend - locomotionWeight, 0.0f, 1.0f);
        crouchIdle->weight = crouchIdleWeight;
        crouchIdle->enabled = crouchIdleWeight > kWeightEpsilon;
        // movement->update composes this mask only when it has weight to play, so it is composed
        // again here for a character at rest.
        shared->composeMask(*shared->locomotionMask, 1.0f - toolWeight, 1.0f);
        crouchIdle->mask = shared->locomotionMask;
        crouchIdle->addTime(dt);

        SkeletonAnimation* idle = skeleton->getAnimation("idle", true);
        idle->looping = true;
        // Standing with locomotion 0.4 and tool 0.25 leaves 0.35 for the idle.
        const float idleWeight = std::clamp(1.0f - (locomotionWeight + toolWeight) - crouchIdleWeight, 0.0f, 1.0f);
        idle->weight = idleWeight;
        idle->enabled = idleWeight > kWeightEpsilon;
        idle->addTime(dt);

        // A twist of +pi/2 plays the start, none the middle and -pi/2 the end (0.63661975 = 2/pi).
        SkeletonAnimation* spineTurn = skeleton->getAnimation("spine_turn", true);
        const float half = character::animationDuration(*spineTurn) * 0.5f;
        // At a turn of pi/3 a one-second clip is set to about 0.167 s.
        spineTurn->setTime(half - movement->turn * 0.63661975f * half);
        spineTurn->mask = shared->spineMask;
        spineTurn->weight = 1.0f;
        spineTurn->enabled = true;

        if (!thirdPersonAnimation->boneAdjustments.empty()) {
            // The adjustments start from the animated pose, so the skeleton is posed once
            // without the overrides they wrote last frame.
            ManualSkeletonAnimation& manual = skeleton->getManualAnimation();
            Transform placement = mesh->getTransform();
            manual.enabled = false;
            skeleton->updateAnimations(placement.getMatrix());
            manual.enabled = true;
            thirdPersonAnimation->applyBoneAdjustments(movement->turn);
        }
    }

    // Shared by both paths, and last, so the final pose includes the rag doll or the bone
    // adjustments before the shader constants are refreshed.
    if (skeleton != nullptr) {
        Transform placement = mesh->getTransform();
        skeleton->updateAnimations(placement.getMatrix());
        mesh->updateShaderConstants();
    }
}
