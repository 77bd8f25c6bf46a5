/*
 * Drives lift placement with two copies of one state. onUse sorts what is aimed at into a
 * placement state and handles picking up, placing and cancelling on the working copy; synchronize
 * copies it, and preRender draws from that copy. onWorldStep tests the synchronized copy but
 * writes its result to the working one, so a result needs another synchronize before it shows in
 * the preview or permits placing. Carrying is local to the tool until pickUpOrPlace queues a place
 * request.
 */
#include "game/Tools/LiftTool.h"

#include <climits>
#include <list>

#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/Building/BuildGrid.h"
#include "game/Character/FirstPersonHands.h"
#include "game/ObjectModel/LiftGraphics.h"
#include "game/Player/MyPlayer.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/HudGui.h"

namespace {
// Without a processor the loader is removed too, which initialize takes as the sign to run without
// a preview mesh.
AnimatedMesh::Services liftPreviewServices()
{
    AnimatedMesh::Services services = FirstPersonHands::gameServices();
    if (services.processor == nullptr) services.loadRenderable = nullptr;
    return services;
}

glm::mat4 liftGlmOf(const btTransform& t)
{
    // Bullet writes the 16 floats column by column, which is also how glm stores them, so no
    // transpose is needed.
    glm::mat4 m;
    t.getOpenGLMatrix(&m[0][0]);
    return m;
}
}  // namespace

LiftTool::LiftTool() : LiftTool(liftPreviewServices()) {}
LiftTool::LiftTool(AnimatedMesh::Services services) : m_meshServices(std::move(services)) {}
// The deallocation is counted only if a mesh exists, to balance the count made in initialize.
LiftTool::~LiftTool()
{
    if (m_previewMesh) {
        m_previewMesh->setVisible(false);
        m_previewMesh.reset();
        countDeallocation();
    }
}

void LiftTool::initialize(const std::shared_ptr<Tool>& tool)
{
    ClientToolBase::initialize(tool);
    m_state = LiftPlacementState{};
    // Starts as blocked in both copies, so nothing can be placed before the first aim has been
    // evaluated.
    m_state.placementState = 1;
    m_syncedState = m_state;
    m_lastHoveredBodyId = -1;
    m_lastHoveredRevision = -1;
    // The mesh is created once; a repeated initialize resets the placement state but keeps the
    // existing mesh and bone lookup.
    if (!m_meshServices.loadRenderable || m_previewMesh) return;
    m_previewMesh = std::make_unique<AnimatedMesh>(m_meshServices);
    countAllocation();
    m_previewMesh->setBaseRenderable("", kPreviewModel, LiftGraphics::kMaterials, kPreviewRenderMask, true);
    m_previewMesh->setVisible(false);
    if (Skeleton* skeleton = m_previewMesh->getSkeleton()) {
        m_topBoneAnimation = &skeleton->getManualAnimation();
        m_topBoneAnimation->enabled = true;
        const Skeleton::Bone* top = skeleton->getBone("Top");
        // -1 records that the model has no such bone, and preRender then leaves the top where it
        // is.
        m_iTopBone = top != nullptr ? static_cast<std::int32_t>(top->index) : -1;
    }
}

// Hides the preview and empties its batches; the mesh itself lives until the destructor.
void LiftTool::destroy() { preRenderUnequipped(0.0f); }

// Flags raised after this call last until the next update. A synchronize has to fall in between,
// or preRender never learns that its batches are outdated.
void LiftTool::update(float)
{
    m_state.highlightDirty = false;
    m_state.carriedDirty = false;
}

void LiftTool::synchronize()
{
    ClientToolBase::synchronize();
    // The copied sets hold shared pointers, so bodies being drawn stay alive even if the working
    // state lets go of them meanwhile.
    m_syncedState = m_state;
    // Both hints are written here on the main thread, where the GUI reads them.
    if (g_vorlixGuiManager != nullptr) {
        g_vorlixGuiManager->setLiftPlacementPossible(m_syncedState.placementResult == 1);
        g_vorlixGuiManager->setLiftCarrying(!m_syncedState.carriedBodies.empty());
        // The HUD's lift prompt: a lift (or the carried creation) may be set down where the tool
        // points, and carrying one puts it on the ground.
        if (HudGui* hud = g_vorlixGuiManager->getHud()) {
            const bool carrying = !m_syncedState.carriedBodies.empty();
            hud->m_bLiftOnGround = carrying;
            hud->m_bLiftPlaceable = carrying ? m_syncedState.placementResult == 1 : m_syncedState.placementState == 3;
        }
    }
}

// Starts carrying a creation that was not picked up through onUse. The bodies must be stored
// before computeCarriedBounds, which reads them from the working state. The placement hint goes to
// the GUI at once instead of waiting for synchronize.
void LiftTool::setCarriedCreation(const LiftPlacementState::BodySet& bodies, const std::shared_ptr<RigidBody>& body)
{
    m_state.placementState = 2;
    m_state.carriedBodies = bodies;
    m_state.carriedDirty = true;
    if (body) {
        m_lastHoveredRevision = body->getRevision();
        m_lastHoveredBodyId = body->getId();
    }
    computeCarriedBounds();
    if (g_vorlixGuiManager != nullptr) g_vorlixGuiManager->setLiftPlacementPossible(m_state.placementResult == 1);
}

btMatrix3x3 LiftTool::rotationBasis(const Vec3i& x, const Vec3i& z)
{
    const btVector3 xf(float(x.x), float(x.y), float(x.z)), zf(float(z.x), float(z.y), float(z.z));
    // z cross x completes a right-handed set of axes: x = (1,0,0) and z = (0,0,1) give y =
    // (0,1,0). The matrix constructor takes its values row by row, so the three axes end up as
    // columns.
    const btVector3 y = zf.cross(xf);
    return btMatrix3x3(xf.x(), y.x(), zf.x(), xf.y(), y.y(), zf.y(), xf.z(), y.z(), zf.z());
}

btTransform LiftTool::carriedTransform(const LiftPlacementState& s)
{
    Vec3i zAxis(0, 0, 1), xAxis(1, 0, 0);
    if (g_vorlixShapeManager != nullptr) {
        const std::int32_t set = g_vorlixShapeManager->getRotationSetIndex("PropZ", 0);
        // Negative rotations are clamped to 0 before the unsigned cast. Without a shape manager
        // the default axes above give an unrotated load.
        g_vorlixShapeManager->getRotationFromSet(set, static_cast<std::uint32_t>(std::max(s.rotation, 0)), Vec3i(0, 0, 1),
                                                 zAxis, xAxis);
    }
    const btMatrix3x3 r = rotationBasis(xAxis, zAxis);
    // A cell is 0.25 units, and the load rests two cells above the lift's level: grid z 8 with
    // level 3 gives (8 + 3 + 2) * 0.25 = 3.25.
    const btVector3 p(float(s.gridPosition.x) * 0.25f, float(s.gridPosition.y) * 0.25f,
                      float(s.gridPosition.z + s.level + 2) * 0.25f);
    const btVector3 offset(float(s.carriedOffset.x) * 0.25f, float(s.carriedOffset.y) * 0.25f,
                           float(s.carriedOffset.z) * 0.25f);
    // Subtracting the rotated offset makes the load's own point carriedOffset land exactly on p,
    // whatever the rotation.
    return btTransform(r, p - r * offset);
}

// In state 2 the answer depends only on whether something is carried. Otherwise state 1 or a
// failed test blocks; state 3 with result 0, not tested yet, still shows as free.
bool LiftTool::previewBlocked(const LiftPlacementState& s)
{
    if (s.placementState == 2) return !s.carriedBodies.empty();
    return s.placementState == 1 || s.placementResult == 2;
}

void LiftTool::hidePreview()
{
    m_previewBatches.setVisible(false);
    if (m_previewMesh) m_previewMesh->setVisible(false);
}

// Also drops the batches, not just their visibility. preRender fills them again only when a dirty
// flag is set.
void LiftTool::preRenderUnequipped(float)
{
    hidePreview();
    m_previewBatches.clear();
}

void LiftTool::preRender(float)
{
    const LiftPlacementState& s = m_syncedState;
    const bool seated = g_vorlixMyPlayer != nullptr && g_vorlixMyPlayer->isSeated();
    const bool hudHidden = g_vorlixMyPlayer != nullptr && g_vorlixMyPlayer->isGuiHidden();
    if (seated || hudHidden || s.placementState == 0) {
        hidePreview();
        return;
    }
    const bool carrying = !s.carriedBodies.empty();
    // Aiming at a creation with nothing carried: only that creation is shown, and the lift mesh
    // stays hidden.
    const bool highlightOnly = s.placementState == 2 && !carrying;
    const bool blocked = previewBlocked(s);
    // Batches are rebuilt only on a change; moving or turning the load needs just the new
    // transform set further down.
    if (s.highlightDirty || s.carriedDirty) {
        m_previewBatches.clear();
        if (highlightOnly)
            m_previewBatches.addBodies(s.highlightedBodies, true);
        else
            m_previewBatches.addBodies(s.carriedBodies, false);
    }
    m_previewBatches.setRenderMode(highlightOnly || !blocked ? "visualizationValid" : "visualizationInvalid");
    m_previewBatches.setVisible(highlightOnly ? !s.highlightedBodies.empty() : (s.placementState == 2 || carrying));
    if (m_previewMesh) {
        m_previewMesh->setVisible(!highlightOnly);
        if (!highlightOnly) {
            if (m_previewMesh->hasSubMesh(0))
                m_previewMesh->setSubMeshColor(0, blocked ? glm::vec4(1.0f, 0.4f, 0.2f, 1.0f) : glm::vec4(1.0f));
            m_previewMesh->setInstanceData(LiftGraphics::placementOf(s.gridPosition));
        }
    }
    if (g_vorlixTransformManager != nullptr)
        g_vorlixTransformManager->setTransform(ToolPreviewBatches::kPreviewSlot, liftGlmOf(carriedTransform(s)));
    Skeleton* skeleton = m_previewMesh ? m_previewMesh->getSkeleton() : nullptr;
    if (skeleton == nullptr) return;
    // The bone offset is set before updateAnimations, so that this frame's pose already has the
    // top at the tested level. The placement is likewise read after setInstanceData has moved the
    // mesh.
    if (const Skeleton::Bone* top = m_iTopBone >= 0 ? skeleton->getBone(unsigned(m_iTopBone)) : nullptr)
        m_topBoneAnimation->setBonePosition(*top, LiftGraphics::topOffset(float(s.level)));
    Transform placement = m_previewMesh->getTransform();
    skeleton->updateAnimations(placement.getMatrix());
    m_previewMesh->updateShaderConstants();
}

// Both dirty flags are raised so that the emptied sets also empty the batches. Forgetting the
// hovered id makes the same body count as newly aimed at when the tool is used again; the rotation
// is kept.
void LiftTool::onUnequip()
{
    ClientToolBase::onUnequip();
    m_state.highlightedBodies.clear();
    m_state.carriedBodies.clear();
    m_state.highlightDirty = true;
    m_state.carriedDirty = true;
    m_lastHoveredBodyId = -1;
}

bool LiftTool::onToggle(bool reverse)
{
    // Adding 3 steps back by one without going negative: from 0, reverse gives 3, and forward from
    // 3 gives 0.
    m_state.rotation = (m_state.rotation + (reverse ? 3 : 1)) % 4;
    return true;
}

Vec3i LiftTool::gridPositionOf(const btVector3& pointWorld)
{
    // Four cells to a unit: 1.3 becomes 5.2 and then cell 5, while -0.625 becomes -2.5 and then
    // cell -3.
    return {roundHalfAway(pointWorld.x() * 4.0f), roundHalfAway(pointWorld.y() * 4.0f),
            roundHalfAway(pointWorld.z() * 4.0f)};
}

// Adds to the given set without clearing it, and inserts every member even after a static one is
// found, so callers empty the set themselves on true. A null body adds nothing and returns false.
bool LiftTool::collectCreation(const std::shared_ptr<RigidBody>& body, LiftPlacementState::BodySet& bodies)
{
    RigidBody::BodySet creation;
    if (body) body->getCreationBodies(creation);
    bool anyStatic = false;
    for (const auto& member : creation) {
        bodies.insert(member);
        anyStatic = anyStatic || member->isStatic();
    }
    return anyStatic;
}

PlaceLiftRecord LiftTool::makePlaceLiftRecord(const LiftPlacementState& state)
{
    PlaceLiftRecord record;
    record.position = {state.gridPosition.x, state.gridPosition.y, state.gridPosition.z};
    record.level = static_cast<std::uint32_t>(state.level);
    record.rotation = static_cast<std::uint32_t>(state.rotation);
    record.bodyId = -1;
    if (!state.carriedBodies.empty()) {
        // The set is ordered by pointer, so this is an arbitrary member standing for the whole
        // creation.
        record.bodyId = (*state.carriedBodies.begin())->getId();
        // The offset travels as three floats; whole cells are exact in them.
        record.offset = Vec3f{float(state.carriedOffset.x), float(state.carriedOffset.y), float(state.carriedOffset.z)};
    }
    return record;
}

void LiftTool::computeCarriedBounds()
{
    // Starting from inverted limits lets the first body set both ends: bodies spanning -2 to 3 and
    // 1 to 6 on an axis give -2 to 6. With no bodies the limits stay inverted.
    m_state.carriedMin = Vec3i(INT32_MAX, INT32_MAX, INT32_MAX);
    m_state.carriedMax = Vec3i(INT32_MIN, INT32_MIN, INT32_MIN);
    std::list<std::shared_ptr<BodyPhysicsProxy>> proxies;
    for (const auto& body : m_state.carriedBodies) {
        body->updateLocalAabb();
        Vec3i lo, hi;
        body->getLocalAabb(lo, hi);
        for (int i = 0; i < 3; ++i) {
            m_state.carriedMin[i] = std::min(m_state.carriedMin[i], lo[i]);
            m_state.carriedMax[i] = std::max(m_state.carriedMax[i], hi[i]);
        }
        if (const auto proxy = body->getBodyProxy()) proxies.push_back(proxy);
    }
    m_state.carriedOffset = Lift::computePlacementBox(proxies, m_state.carriedMin, m_state.carriedMax);
}

// A dynamic body under the crosshair replaces the load, unless its creation contains a static
// body, which leaves nothing carried. Any other target is an attempt to place, which needs a
// synchronized result of 1. Clearing the working set first does not lose the load for the request,
// because the synchronized copy still holds it.
void LiftTool::pickUpOrPlace(const std::shared_ptr<RigidBody>& body)
{
    m_state.carriedBodies.clear();
    if (body && body->isDynamic()) {
        if (collectCreation(body, m_state.carriedBodies))
            m_state.carriedBodies.clear();
        else
            computeCarriedBounds();
        m_state.carriedDirty = true;
        return;
    }
    if (m_syncedState.placementResult != 1) return;
    // Built from the synchronized copy, whose carried bodies are those of the last frame.
    if (g_vorlixClient2ServerEvents != nullptr)
        g_vorlixClient2ServerEvents->m_placeLift.push_back(makePlaceLiftRecord(m_syncedState));
    if (g_vorlixMyPlayer != nullptr) g_vorlixMyPlayer->setLiftMode(false);
    m_state.carriedDirty = true;
}

bool LiftTool::onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& aim, float)
{
    // Attack cancels: it drops load and highlight, leaves lift mode and skips the aim evaluation
    // below.
    if (attackState != 0) {
        m_state.carriedBodies.clear();
        m_state.highlightedBodies.clear();
        m_lastHoveredBodyId = -1;
        m_state.placementState = 0;
        if (g_vorlixMyPlayer != nullptr) g_vorlixMyPlayer->setLiftMode(false);
        return false;
    }
    std::int32_t hitId = -1;
    std::shared_ptr<RigidBody> body;
    if (aim.valid) {
        if (aim.type == PhysicsProxyType::Joint) {
            // A joint stands for its body A, so aiming at a joint acts like aiming at that body.
            // If the joint cannot be found, the call ends with the placement state untouched.
            const auto joint = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getJoint(aim.id) : nullptr;
            if (!joint) return createState != 0;
            hitId = joint->getBodyAId();
        } else if (aim.type == PhysicsProxyType::Body) {
            hitId = aim.id;
        }
        if (hitId != -1 && g_vorlixGOMBase != nullptr) body = g_vorlixGOMBase->getBody(hitId);
        // Updated only on a valid hit, so the last grid position remains when the aim leaves
        // everything.
        m_state.gridPosition = gridPositionOf(aim.pointWorld);
        switch (aim.type) {
        case PhysicsProxyType::TerrainSurface:
        case PhysicsProxyType::TerrainAsset:
        case PhysicsProxyType::Body:
        case PhysicsProxyType::Joint:
            // A body already on a lift blocks. Another dynamic body blocks only while something is
            // carried; otherwise the state is left for the hover check below to decide. Terrain
            // and non-dynamic bodies can take the lift.
            if (body && body->isOnLift())
                m_state.placementState = 1;
            else if (body && body->isDynamic()) {
                if (!m_state.carriedBodies.empty()) m_state.placementState = 1;
            } else
                m_state.placementState = 3;
            break;
        default:
            m_state.placementState = 1;
        }
    } else {
        m_state.placementState = 0;
    }

    if (createState == 0 && m_state.carriedBodies.empty()) {
        // The creation is collected again only for a new body or a newer revision. Hovering body 7
        // at revision 3 does this once; later steps keep the earlier result until the revision
        // reaches 4 or the aim moves to another id.
        if (hitId != m_lastHoveredBodyId || (body && body->getRevision() > m_lastHoveredRevision)) {
            m_state.highlightedBodies.clear();
            if (body && body->isDynamic()) {
                if (collectCreation(body, m_state.highlightedBodies)) {
                    m_state.highlightedBodies.clear();
                    // A creation tied to a static body cannot be picked up, so it shows as blocked
                    // and gets no highlight.
                    m_state.placementState = 1;
                } else {
                    m_state.placementState = 2;
                }
                m_state.highlightDirty = true;
                m_lastHoveredRevision = body->getRevision();
            } else {
                m_lastHoveredRevision = body ? body->getRevision() : -1;
            }
        }
    } else {
        m_state.highlightedBodies.clear();
    }
    m_lastHoveredBodyId = hitId;
    // Only the value 1 acts; other non-zero values return true but neither pick up nor place
    // anything.
    if (createState == 1) pickUpOrPlace(body);
    return createState != 0;
}

void LiftTool::onWorldStep(float)
{
    const LiftPlacementState& s = m_syncedState;
    // Any state but 3 resets the result, so a success from an earlier spot cannot permit placing
    // at a spot that was not tested.
    if (s.placementState != 3) {
        m_state.placementResult = 0;
        return;
    }
    // An empty lift needs no collision test: it stands at level 0 and counts as free.
    if (s.carriedBodies.empty()) {
        m_state.level = 0;
        m_state.placementResult = 1;
        return;
    }
    // The load's own collision objects are left out, up to three per body, because the creation
    // still stands where it was picked up and would otherwise block itself.
    CollisionObjectSet ignored;
    for (const auto& body : s.carriedBodies) {
        if (const auto proxy = body->getBodyProxy()) {
            if (proxy->getRigidBody() != nullptr) ignored.insert(proxy->getRigidBody());
            if (proxy->getTickQueryObject() != nullptr) ignored.insert(proxy->getTickQueryObject());
            if (proxy->getInterpolatedQueryObject() != nullptr) ignored.insert(proxy->getInterpolatedQueryObject());
        }
    }
    const bool ok = Lift::placeCreation(ignored, s.carriedMin, s.carriedMax, s.rotation, s.gridPosition,
                                        s.carriedOffset, m_state.level, (*s.carriedBodies.begin())->getWorldId());
    // A result of 1 lets pickUpOrPlace send the request once synchronize has copied it; 2 turns
    // the preview to its blocked look.
    m_state.placementResult = ok ? 1 : 2;
}
