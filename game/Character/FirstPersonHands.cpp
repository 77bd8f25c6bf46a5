/*
 * Poses and places the first-person arms with the held tool, swaps tool models in and out, and
 * plays short use animations. One mesh carries all models as sub-meshes, and visibility decides
 * which are seen. A change of tool or use clip hides the mesh and raises a skeleton request, which
 * serveSkeletonRequest answers by rebuilding the skeleton; preRender then advances the clip and
 * shows the mesh again. updateSway separately turns look, movement and shake into the mesh's
 * placement. initialize has to run first, since most calls do nothing without the mesh.
 */
#include "game/Character/FirstPersonHands.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/geometric.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/RenderableLoader.h"
#include "game/Session/TickGlobals.h"

namespace {

// initialize indexes this list with id - kArms, so its order must follow the sub-mesh ids from
// kArms to kCrowbar.
const char* const kBuiltInModels[] = {
    "$GAME_DATA/Character/Char_Classic/Char_classic_shared/char_classic_shared_fp_arms.rend",
    "$GAME_DATA/Character/Char_Classic/Char_classic_male/char_classic_male_hands.rend",
    "$GAME_DATA/Character/Char_Tools/Char_smallhammer/char_smallhammer_fp.rend",
    "$GAME_DATA/Character/Char_Tools/Char_impactdriver/char_impactdriver_fp.rend",
    "$GAME_DATA/Character/Char_Tools/Char_crowbar/char_crowbar_fp.rend",
};

// Frame-rate independent approach of value towards zero: the share `base` is kept per 1/120 s.
float decayShare(float base, float d) { return 1.0f - std::pow(base, d); }

// A vector of length n pressed into 0.5 x (1 - e^-min(n, 6)) along its own direction.
glm::vec3 softLimited(const glm::vec3& v)
{
    // A zero vector has no direction, and dividing by its length would give NaN.
    const float n = glm::length(v);
    if (n == 0.0f)
        return glm::vec3(0.0f);
    // The result stays shorter than 0.5: length 1 gives about 0.316, and length 6 or more about
    // 0.499.
    return v / n * 0.5f * (1.0f - std::exp(-std::min(n, 6.0f)));
}

// The walking speed the character's movement asks for.
float gaitSpeed(const FirstPersonHands::Motion& motion)
{
    // The order sets the priority: aiming wins over crouching, and crouching over sprinting.
    if (motion.movementFlags & MovementFlag::Aim)
        return 2.5f;
    if (motion.crouching)
        return 3.0f;
    if (motion.movementFlags & MovementFlag::Sprint)
        return 8.0f;
    return 4.0f;
}

}  // namespace

// Copies just the values the sway needs, so the sway itself can run on a plain Motion without a
// Character.
FirstPersonHands::Motion FirstPersonHands::motionOf(const Character& character)
{
    Motion motion;
    motion.movementFlags = character.getMovementState().flags;
    motion.crouching = character.isCrouching();
    const btVector3 direction = character.getMoveDirection();
    motion.moveDirection = glm::vec3(direction.x(), direction.y(), direction.z());
    motion.airTime = character.getAirTime();
    return motion;
}

AnimatedMesh::Services FirstPersonHands::gameServices()
{
    AnimatedMesh::Services services;
    // Without a render state manager the processor stays null.
    services.processor =
        rend::g_vorlixRenderStateManager != nullptr ? &rend::g_vorlixRenderStateManager->processor(0) : nullptr;
    services.resources = g_vorlixResourceManager;
    services.loadRenderable = [](const std::string& path, const AnimatedMesh::LoadOptions& options) {
        std::shared_ptr<RenderableMetaData> meta;
        return RenderableUtil::loadRenderable(path, meta, false, RenderableLoadOptions{options.materialsPath});
    };
    return services;
}

FirstPersonHands::FirstPersonHands(AnimatedMesh::Services services) : m_services(std::move(services)) {}

FirstPersonHands::~FirstPersonHands() = default;

void FirstPersonHands::initialize()
{
    m_mesh = std::make_shared<AnimatedMesh>(m_services);
    m_mesh->setBaseRenderable("", kBaseModel, kMaterials, kPassMask, false);
    for (std::int32_t id = kArms; id <= kCrowbar; ++id)
        m_mesh->addRenderable(std::uint32_t(id), kPassMask, false, kBuiltInModels[id - kArms], kMaterials);
    // Only the three built-in tools are hidden one by one; startUseAnimation shows them when their
    // use clip begins.
    for (std::int32_t id : {kSmallHammer, kImpactDriver, kCrowbar})
        setSubMeshVisible(id, false);
    m_mesh->setVisible(false);
    m_skeletonRequest = true;
    // Script tool models take ids from here upwards, apart from the built-in ones.
    m_nextSubMeshId = kFirstToolSubMesh;
    m_cameraSet = false;
    m_bobAmplitude = 0.0f;
    m_shake = 0.0f;
}

void FirstPersonHands::setSubMeshVisible(std::int32_t id, bool visible)
{
    // A model that failed to load has no sub-mesh, so its id is passed over here.
    if (m_mesh && m_mesh->hasSubMesh(std::uint32_t(id)))
        m_mesh->setSubMeshVisible(std::uint32_t(id), visible);
}

void FirstPersonHands::showToolModels(bool shown)
{
    for (std::int32_t id : m_toolSubMeshes)
        setSubMeshVisible(id, shown);
}

void FirstPersonHands::setToolRenderables(std::int32_t toolId, const std::vector<std::string>& paths)
{
    // Runs before the early return, so even a call that changes no model resets the sway weight to
    // full.
    m_swayWeight = 1.0f;
    // Only the equipped tool is accepted, and only if its models are not already the shown ones.
    if (toolId != m_equippedToolId || toolId == m_shownToolId || !m_mesh)
        return;
    showToolModels(false);
    m_toolSubMeshes.clear();
    if (paths.size() > kMaxModelsPerTool)
        LOG_ERROR("Tool ", toolId, " names ", paths.size(), " first-person models; only the first ", kMaxModelsPerTool,
                  " are shown");
    for (std::size_t i = 0; i < paths.size() && i < kMaxModelsPerTool; ++i) {
        const std::string& path = paths[i];
        // Loaded models stay in the mesh and are found again by path, so going back to an earlier
        // tool only switches visibility.
        auto cached = m_toolModelCache.find(path);
        if (cached == m_toolModelCache.end()) {
            // Script tools name these files: only files inside a content folder are read.
            if (RenderableUtil::checkContentPath(path, RenderableUtil::contentVariableOf(path)).empty())
                continue;
            if (m_toolModelCache.size() >= kMaxToolModels) {
                LOG_ERROR("First-person tool model '", path, "' not loaded: ", kMaxToolModels, " are loaded already");
                continue;
            }
            const std::int32_t id = m_nextSubMeshId;
            if (!m_mesh->addRenderable(std::uint32_t(id), kPassMask, false, path, kMaterials))
                continue;
            // The id is used up only after a successful load. A failed path is not cached and is
            // tried again the next time a tool names it.
            ++m_nextSubMeshId;
            setSubMeshVisible(id, false);
            cached = m_toolModelCache.emplace(path, id).first;
        }
        m_toolSubMeshes.push_back(cached->second);
    }
    m_shownToolId = toolId;
    // While a use clip runs, the new models stay hidden; poseModel shows them and requests the
    // skeleton when the clip ends.
    if (m_useAnimation.empty()) {
        showToolModels(true);
        m_skeletonRequest = true;
        if (Skeleton* skeleton = m_mesh->getSkeleton())
            skeleton->resetAnimations();
    }
    m_mesh->setVisible(false);
    // poseModel keeps the tool hidden while this is false, though a use clip does not wait for it.
    m_ready = false;
}

void FirstPersonHands::setToolParameter(const glm::vec4& parameter)
{
    if (!m_mesh)
        return;
    // Colours only the current tool's models; cached models of other tools keep theirs.
    for (std::int32_t id : m_toolSubMeshes)
        m_mesh->setSubMeshColor(std::uint32_t(id), parameter);
}

void FirstPersonHands::setCameraAdjustment(const glm::vec3& offset, float fieldOfView, float weight, float swayWeight)
{
    m_cameraOffset = offset;
    m_cameraFieldOfView = fieldOfView;
    m_cameraWeight = weight;
    m_swayWeight = swayWeight;
    m_cameraSet = true;
}

// The weight may exceed 1, so the product is capped: blend 0.5 with weight 3 gives 1, not 1.5.
float FirstPersonHands::getFirstPersonCameraWeight() const { return std::min(m_cameraBlend * m_cameraWeight, 1.0f); }

void FirstPersonHands::playUseAnimation(std::int32_t event)
{
    // Each event alternates between its two clips, starting with the first.
    auto alternate = [this](bool& toggle, std::int32_t subMesh, const std::string& first, const std::string& second) {
        // The old value picks the clip: a toggle that starts false plays the first clip, then the
        // second.
        const bool wasSet = toggle;
        toggle = !toggle;
        startUseAnimation(subMesh, wasSet ? second : first);
    };
    switch (event) {
    case 1:
        alternate(m_hammerToggle, kSmallHammer, "smallhammer_use", "smallhammer_use2");
        break;
    case 2:
        alternate(m_driverToggle, kImpactDriver, "impactdriver_use", "impactdriver_use2");
        break;
    case 5:
        alternate(m_crowbarToggle, kCrowbar, "crowbar_use", "crowbar_use2");
        break;
    default:
        break;
    }
}

void FirstPersonHands::startUseAnimation(std::int32_t subMesh, const std::string& name)
{
    Skeleton* skeleton = m_mesh ? m_mesh->getSkeleton() : nullptr;
    // Using the same tool again keeps the skeleton and only swaps clips. The old clip is rewound
    // and switched off so that it neither blends with the new one nor resumes midway when its turn
    // returns.
    if (subMesh == m_useSubMesh) {
        if (skeleton != nullptr && !m_useAnimation.empty()) {
            if (SkeletonAnimation* running = skeleton->getAnimation(m_useAnimation, false)) {
                running->setTime(0.0f);
                running->weight = 0.0f;
                running->enabled = false;
            }
        }
        m_useAnimation = name;
        return;
    }
    // Zero stands for no use model on show.
    if (m_useSubMesh != 0)
        setSubMeshVisible(m_useSubMesh, false);
    showToolModels(false);
    m_useSubMesh = subMesh;
    setSubMeshVisible(subMesh, true);
    m_useAnimation = name;
    if (skeleton != nullptr)
        skeleton->resetAnimations();
    if (m_mesh)
        m_mesh->setVisible(false);
    // The other model set needs a new skeleton, so the mesh was hidden above until poseModel next
    // runs.
    m_skeletonRequest = true;
}

void FirstPersonHands::serveSkeletonRequest()
{
    // Several requests raised between two calls cost a single rebuild.
    if (!m_skeletonRequest || !m_mesh)
        return;
    m_mesh->createSkeleton();
    m_skeletonRequest = false;
}

void FirstPersonHands::preRender(float dt)
{
    if (m_mesh)
        poseModel(dt);
    // Covers dt * 8 of the remaining gap. At 0.25 s that factor is 2, which would carry the blend
    // from 0 to 2, hence the clamp below.
    if (m_cameraSet)
        m_cameraBlend += (1.0f - m_cameraBlend) * dt * 8.0f;
    else
        m_cameraBlend += m_cameraBlend * dt * -8.0f;
    m_cameraBlend = std::clamp(m_cameraBlend, 0.0f, 1.0f);
}

void FirstPersonHands::poseModel(float dt)
{
    Skeleton* skeleton = m_mesh->getSkeleton();
    bool visible = false;
    if (m_useAnimation.empty()) {
        // Outside a use clip, the model needs a shown tool, an animating skeleton and the ready
        // flag all at once.
        visible = m_firstPersonVisible && m_shownToolId != -1 && skeleton != nullptr && skeleton->isAnimating() && m_ready;
        m_mesh->setVisible(visible);
    } else {
        visible = m_firstPersonVisible;
        // The skeleton may still be waiting for its rebuild. The clip then neither advances nor
        // ends.
        SkeletonAnimation* animation = skeleton != nullptr ? skeleton->getAnimation(m_useAnimation, false) : nullptr;
        if (animation != nullptr) {
            animation->addTime(dt);
            animation->weight = 1.0f;
            animation->enabled = true;
        }
        m_mesh->setVisible(visible);
        const float duration =
            animation != nullptr && animation->getResource() != nullptr ? animation->getResource()->getDuration() : 1.0f;
        // A clip the model lacks ends at once once the skeleton stands, so the tool's own models
        // come back instead of staying hidden behind a use that never plays.
        const bool ended = animation != nullptr ? animation->getTime() >= duration : skeleton != nullptr;
        if (ended) {
            m_useAnimation.clear();
            if (m_useSubMesh != 0)
                setSubMeshVisible(m_useSubMesh, false);
            // Cleared only after the model was hidden, as the id is needed for that. The next use
            // then takes the full switch in startUseAnimation, even for the same tool.
            m_useSubMesh = 0;
            showToolModels(true);
            if (skeleton != nullptr)
                skeleton->resetAnimations();
            m_mesh->setVisible(false);
            m_skeletonRequest = true;
        }
    }
    // The local flag keeps its value when a clip has just ended, so the bones are still updated in
    // that frame. Shader constants follow the bones because they are derived from the pose.
    if (visible && skeleton != nullptr) {
        Transform placement = m_mesh->getTransform();
        skeleton->updateAnimations(placement.getMatrix());
        m_mesh->updateShaderConstants();
    }
}

void FirstPersonHands::updateSway(const glm::vec3& look, const glm::vec3& input, const Character& character, float dt)
{
    updateSway(look, input, motionOf(character), dt);
}

void FirstPersonHands::updateSway(const glm::vec3& look, const glm::vec3& input, const Motion& motion, float dt)
{
    // Bob: the speed the gait asks for, fading out within 0.2 s in the air; faster gaits take
    // longer strides.
    const float k = gaitSpeed(motion);
    // At 0.1 s in the air half the speed is left.
    const float v = glm::length(motion.moveDirection * k) * std::clamp(1.0f - motion.airTime * 5.0f, 0.0f, 1.0f);
    const float e = std::max(v - 4.0f, 0.0f) * 0.25f;
    // Speed 4 gives a stride of 1.2 and speed 8 one of about 1.87, so sprinting raises the step
    // rate less than the speed.
    const float strideLength = (1.0f - e) * 1.2f + e * 1.8666667f;
    // The cap keeps a long frame from overshooting: the amplitude closes at most 0.45 of its gap
    // per call.
    const float h = std::min(dt, 0.05f);
    m_bobAmplitude += (v * 0.125f - m_bobAmplitude) * h * 9.0f;
    if (strideLength > 0.0f)
        m_bobPhase += h * v / strideLength;
    // One unit of phase is half a wave, so two strides make a full side-to-side swing.
    const float phi = m_bobPhase * glm::pi<float>();
    const float sinPhi = std::sin(phi);
    // For a non-zero sine the lift lies between 0.8 and 1. The absolute value makes it repeat
    // every stride, twice as often as the sideways swing.
    const float lift = sinPhi == 0.0f ? 0.0f : std::pow(1.25f, -std::abs(sinPhi));
    const float w = m_swayWeight;
    // The weight also scales the constant shift, so 0 removes the bob entirely. With weight 1,
    // amplitude 0.5 and cosine 1 the result is 0.08.
    const float bobX = (0.6f * w + std::cos(phi)) * 0.1f * w * m_bobAmplitude;
    const float bobY = (lift - 0.3f * w) * 0.6f * w * m_bobAmplitude;

    // Sway: the look and the movement push the model; both settle back towards rest.
    m_swayOffset += look * 1.5f;
    m_swayVelocity += input;
    // The gait factor stops at 4, so sprinting pushes the model no harder than running.
    m_swayOffset += m_swayVelocity * std::min(k, 4.0f) * dt * 100.0f * 0.25f;
    // Counts time in steps of 1/120 s. At 60 frames per second d is 2 and the offset keeps 0.8
    // squared, or 0.64, the same as after two frames at 120.
    const float d = dt * 120.0f;
    m_swayOffset += decayShare(0.8f, d) * (glm::vec3(0.0f) - m_swayOffset);
    m_swayVelocity += decayShare(0.9f, d) * (glm::vec3(0.0f) - m_swayVelocity);
    glm::vec3 sway(0.0f);
    const float n = glm::length(m_swayOffset);
    if (n != 0.0f) {
        // The stored offset is limited too, not just the displayed one; otherwise a fast turn
        // would pile up a distance that takes long to decay.
        m_swayOffset = m_swayOffset / n * std::min(n, 6.0f);
        sway = softLimited(m_swayOffset);
    }

    // Shake: three out-of-step waves in game-tick time, dying away.
    glm::vec3 shake(0.0f);
    if (m_shake > 0.0005f) {
        const float t = float(g_uCurrentTick) + g_fTickRemainder * 40.0f;
        // The wave uses the strength from before this frame's decay. Once the strength is down to
        // 0.0005 the shake adds nothing.
        const glm::vec3 wave(m_shake * std::sin(2.0f * t + 1.8f), 0.55f * m_shake * std::sin(1.1f * t),
                             0.35f * m_shake * std::sin(1.8f * t + 0.8f));
        m_shake += decayShare(0.9375f, d) * (0.0f - m_shake);
        shake = softLimited(wave);
    }

    glm::vec3 root(0.0f);
    if (m_mesh && m_mesh->getSkeleton() != nullptr) {
        // The fourth matrix column holds the bone's translation. Without a skeleton or that bone
        // the root stays at zero.
        if (const Skeleton::Bone* bone = m_mesh->getSkeleton()->getBone("root_jnt"))
            root = glm::vec3(bone->matrix[3]);
    }
    // Stored before the mesh check, so the total is current even without a model.
    m_swayTotal = glm::vec3(sway.x + bobX + shake.x, sway.y + bobY + shake.y, sway.z + shake.z);
    if (!m_mesh)
        return;
    Transform transform;
    // Offsets shrink by the same 0.25 as the model, and height is negated. With root and sway at
    // zero the position is (0, -1.125, -0.3).
    transform.setPosition({(root.x + m_swayTotal.x) * 0.25f, -(root.y + m_swayTotal.y + 4.5f) * 0.25f,
                           (root.z + m_swayTotal.z - 1.2f) * 0.25f});
    transform.setRotation(glm::rotate(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f)));
    transform.setScale(glm::vec3(0.25f));
    m_mesh->setInstanceData(transform);
}
