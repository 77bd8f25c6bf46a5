/*
 * Loads the lift mesh once, then poses it every frame from the lift's level. initialize makes the
 * mesh and keeps unowned pointers into its skeleton; setLift places and shows it, so it has to
 * come after initialize to have a mesh to place. preRender advances the clip, overrides the top
 * bone, runs the skeleton and ends with the shader constants. Without a mesh just the lift and its
 * level are kept.
 */
#include "game/ObjectModel/LiftGraphics.h"

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "game/Character/FirstPersonHands.h"

namespace {
// A process that draws nothing (no frame renderer) keeps the lifts' state only.
AnimatedMesh::Services liftMeshServices()
{
    AnimatedMesh::Services services = FirstPersonHands::gameServices();
    // initialize takes the missing loader as the sign to make no mesh.
    if (services.processor == nullptr) services.loadRenderable = nullptr;
    return services;
}
}  // namespace

LiftGraphics::LiftGraphics() : LiftGraphics(liftMeshServices()) {}

LiftGraphics::LiftGraphics(AnimatedMesh::Services services) : m_services(std::move(services)) {}

LiftGraphics::~LiftGraphics()
{
    if (m_mesh) {
        m_mesh->setVisible(false);
        m_mesh.reset();
        countDeallocation();
    }
    m_lift.reset();
    m_self.reset();
}

void LiftGraphics::initialize(const std::shared_ptr<LiftGraphics>& self)
{
    m_self = self;
    if (!m_services.loadRenderable) return;
    m_mesh = std::make_unique<AnimatedMesh>(m_services);
    countAllocation();
    m_mesh->setBaseRenderable("", kModel, kMaterials, kRenderMask, true);
    Skeleton* skeleton = m_mesh->getSkeleton();
    if (skeleton == nullptr) return;
    m_animation = skeleton->getAnimation("my_animation", false);
    if (m_animation != nullptr) {
        m_animation->enabled = true;
        m_animation->looping = false;
    }
    m_topBoneAnimation = &skeleton->getManualAnimation();
    m_topBoneAnimation->enabled = true;
    const Skeleton::Bone* top = skeleton->getBone("Top");
    // With -1 preRender leaves the bone alone; an index of 0 or more also means that
    // m_topBoneAnimation is set.
    m_iTopBone = top != nullptr ? static_cast<std::int32_t>(top->index) : -1;
}

Transform LiftGraphics::placementOf(const Vec3i& cell)
{
    Transform transform;
    transform.m_scale = glm::vec3(1.0f);
    transform.m_rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Four cells make one world unit: cell (8, 4, 2) stands at (2.0, 1.0, 0.5).
    transform.m_position = glm::vec3(float(cell.x), float(cell.y), float(cell.z)) * 0.25f;
    transform.m_matrix = glm::mat4(1.0f);
    transform.m_uDirty = 1;
    return transform;
}

void LiftGraphics::setLift(const std::shared_ptr<Lift>& lift)
{
    m_lift = lift;
    if (lift) {
        if (m_mesh) m_mesh->setInstanceData(placementOf(lift->getPosition()));
        // The level jumps straight to the lift's height here; later changes come through
        // setHeight.
        m_level = lift->getDisplayHeight();
    }
    if (m_mesh) m_mesh->setVisible(lift != nullptr);
}

void LiftGraphics::preRender(float dt)
{
    if (m_animation != nullptr && m_animation->enabled) {
        const float duration = m_animation->getResource() != nullptr ? m_animation->getResource()->getDuration() : 1.0f;
        // The end is tested before the time moves, so the clip is switched off on a frame after
        // the one that reached its duration. The creation test counts only at time 0: a creation
        // that arrives once the clip is running does not stop it.
        if (!m_animation->looping && m_animation->getTime() >= duration)
            m_animation->enabled = false;
        else if (m_animation->getTime() == 0.0f && m_lift && !m_lift->getBodies().empty())
            m_animation->enabled = false;
        else
            m_animation->addTime(dt);
    }
    Skeleton* skeleton = m_mesh ? m_mesh->getSkeleton() : nullptr;
    if (skeleton == nullptr) return;
    // Level 6 raises the bone by 1.5 units.
    if (const Skeleton::Bone* top = m_iTopBone >= 0 ? skeleton->getBone(unsigned(m_iTopBone)) : nullptr)
        m_topBoneAnimation->setBonePosition(*top, topOffset(m_level));
    Transform placement = m_mesh->getTransform();
    skeleton->updateAnimations(placement.getMatrix());
    m_mesh->updateShaderConstants();
}
