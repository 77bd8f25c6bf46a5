// What the weld tool shows on the main thread: the selected bodies, the source creation drawn at
// its future place on the target (valid or invalid look), the target shapes it would touch, and
// the marker on the selected face.
#include <glm/gtc/type_ptr.hpp>

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/Tools/WeldTool.h"

namespace {

constexpr std::uint32_t kWeldTouchTint = 0xff4fc227u;

// Bullet writes its OpenGL matrix column by column, the order glm stores, so no transpose is
// needed. The call needs btScalar to be float.
glm::mat4 weldGlmOf(const btTransform& t)
{
    glm::mat4 m;
    t.getOpenGLMatrix(glm::value_ptr(m));
    return m;
}

btTransform weldBtOf(const glm::mat4& m)
{
    btTransform t;
    t.setFromOpenGLMatrix(glm::value_ptr(m));
    return t;
}

bool isZeroWeldNormal(const Vec3i& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

}  // namespace

// The placement acts first and brings source coordinates into the target's grid; the target frame
// then carries them into the world.
btTransform WeldTool::previewTransform(const btTransform& targetFrame, const IntTransform& placement)
{
    return targetFrame * placementToTransform(placement);
}

// The marker faces +z at rest. For cell (2, 0, 0) and normal +x the centre is (0.625, 0.125,
// 0.125), half a cell further puts the marker on the face at x = 0.75, and it is turned a quarter
// about y.
btTransform WeldTool::markerTransform(const Vec3i& cell, const Vec3i& normal)
{
    const btVector3 n(float(normal.x), float(normal.y), float(normal.z));
    const btVector3 centre = (btVector3(float(cell.x), float(cell.y), float(cell.z)) + btVector3(0.5f, 0.5f, 0.5f)) * 0.25f;
    const btVector3 rest(0.0f, 0.0f, 1.0f);
    btQuaternion turn = btQuaternion::getIdentity();
    const btScalar d = rest.dot(n);
    // For parallel or opposite directions the cross product is zero and cannot be normalized.
    // Opposite ones get a half turn about x, parallel ones keep the identity.
    if (d < -0.999f)
        turn = btQuaternion(btVector3(1.0f, 0.0f, 0.0f), SIMD_PI);
    else if (d < 0.999f)
        turn = btQuaternion(rest.cross(n).normalized(), btAcos(d));
    return btTransform(turn, centre + n * 0.125f);
}

void WeldTool::setVisualizationVisible(bool visible)
{
    m_previewBatches.setVisible(visible);
    m_touchBatches.setVisible(visible);
}

void WeldTool::rebuildWeldBatches()
{
    const WeldState& s = m_syncedState;
    m_previewBatches.clear();
    // Remembered so that preRender notices a phase change even when the dirty flag was not set. In
    // phase 0 the batches stay empty.
    m_iDrawnPhase = s.phase;
    if (s.phase == 2) {
        m_previewBatches.addBodies(s.sourceBodies, false);
    } else if (s.phase == 1) {
        std::set<std::shared_ptr<RigidBody>> selected;
        if (s.firstBody) selected.insert(s.firstBody);
        if (s.validSecondBody) selected.insert(s.validSecondBody);
        if (s.invalidSecondBody) selected.insert(s.invalidSecondBody);
        m_previewBatches.addBodies(selected, true);
        // One batch set has one look: an invalid second body shows the whole selection invalid.
        m_previewBatches.setRenderMode(s.invalidSecondBody ? "visualizationInvalid" : "visualizationValid");
    }
}

void WeldTool::updateWeldMarker()
{
    Visualization* visualization = g_vorlixVisualization;
    if (visualization == nullptr) return;
    const WeldState& s = m_syncedState;
    // The source cell is in source body coordinates. Before the pick the marker therefore sits on
    // the hovered body, and in phase 2 on the preview of the source.
    const bool phase0 = s.phase == 0 && s.hoveredBody && !s.hoveredBody->isStatic();
    const bool phase2 = s.phase == 2 && s.hoveredBody && s.hoveredBody != s.firstBody;
    if (isZeroWeldNormal(s.sourceNormal) || (!phase0 && !phase2) || g_vorlixTransformManager == nullptr) {
        visualization->setTransform(false, glm::mat4(1.0f));
        return;
    }
    // A hovered body the frame does not draw yet has no transform slot: no marker on it until it has.
    std::uint32_t slot = ToolPreviewBatches::kPreviewSlot;
    if (!phase2 && !g_vorlixTransformManager->findSlot(static_cast<std::uint32_t>(s.hoveredBody->getId()), slot)) {
        visualization->setTransform(false, glm::mat4(1.0f));
        return;
    }
    const btTransform frame = weldBtOf(g_vorlixTransformManager->slotMatrix(slot));
    visualization->setTransform(true, weldGlmOf(frame * markerTransform(s.sourceCell, s.sourceNormal)));
}

// The order matters: the batches are rebuilt first, the preview slot is moved before
// updateWeldMarker reads it, and hiding comes last so that it overrides the rest.
void WeldTool::preRender(float)
{
    if (!isLocal()) return;
    const WeldState& s = m_syncedState;
    if (s.dirty || s.phase != m_iDrawnPhase) rebuildWeldBatches();
    // Phases 0 and 2 set their look each frame because validity can change without a rebuild. The
    // look of phase 1 depends on the second body, so rebuildWeldBatches sets it.
    if (s.phase == 0)
        m_previewBatches.setRenderMode("visualizationValid");
    else if (s.phase == 2)
        m_previewBatches.setRenderMode(s.placementValid && m_syncedPlacementFree ? "visualizationValid"
                                                                                 : "visualizationInvalid");
    if (s.phase == 2 && s.targetBodyId > 0 && g_vorlixGOMBase != nullptr && g_vorlixTransformManager != nullptr) {
        if (const auto target = g_vorlixGOMBase->getBody(s.targetBodyId))
            g_vorlixTransformManager->setTransform(ToolPreviewBatches::kPreviewSlot,
                                                   weldGlmOf(previewTransform(target->getInterpolatedTransform(), s.placement)));
    }
    updateWeldMarker();

    m_touchBatches.clear();
    if (!s.touchingShapes.empty() && !s.invalid) {
        for (const auto& shape : s.touchingShapes)
            if (shape && shape->getParentBody()) m_touchBatches.addShape(*shape, kWeldTouchTint);
        m_touchBatches.setRenderMode("visualizationColor");
    }
    // Hides the marker too, which updateWeldMarker may just have shown.
    if (s.invalid) {
        setVisualizationVisible(false);
        if (g_vorlixVisualization != nullptr) g_vorlixVisualization->setTransform(false, glm::mat4(1.0f));
    } else {
        setVisualizationVisible(true);
    }
}

void WeldTool::preRenderUnequipped(float)
{
    setVisualizationVisible(false);
    m_previewBatches.clear();
    m_touchBatches.clear();
    // No phase has this value, so the next preRender rebuilds the batches cleared here.
    m_iDrawnPhase = -1;
    if (g_vorlixVisualization != nullptr) g_vorlixVisualization->setTransform(false, glm::mat4(1.0f));
}
