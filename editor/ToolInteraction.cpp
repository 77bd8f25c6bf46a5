// The document's per-frame tool work: the cursor ray, the brush outline, brush strokes in whole
// 50 ms steps while the left button is held, asset placement, picking, the gizmo drag, the
// character and the grid, and property changes passed on to the selection.
#include <algorithm>
#include <cmath>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "editor/EditorCamera.h"
#include "editor/Interface.h"
#include "editor/KeyBindingTable.h"
#include "editor/Terrain.h"
#include "editor/TerrainEntities.h"
#include "editor/TerrainGrass.h"
#include "editor/TerrainSurface.h"
#include "editor/ToolSettings.h"

namespace ordwright {

namespace {

constexpr float kPi = 3.14159265358979f;
// In seconds, and equal to the 1e-3 of a step added before the floor in update (0.05 x 1e-3), so a
// time that passes the step test also counts as a whole step: 0.04996 gives floor(1.0002) = 1.
constexpr float kStepSlack = 5e-5f;

// The factor is 1 / 255, and channel 0 is the lowest byte: a byte of 128 becomes about 0.502.
ColorValue unpackColour(std::uint32_t packed)
{
    ColorValue colour;
    for (int c = 0; c < 4; ++c)
        colour[c] = float((packed >> (8 * c)) & 0xFFu) * 0.003921569f;
    return colour;
}

}  // namespace

// Input is handled first, then property changes, then the entities, and the ground and grass are
// rebuilt last, so one rebuild covers whatever the frame's stroke changed.
void Terrain::update(float dt)
{
    KeyBindingTable& keys = KeyBindingTable::getInstance();
    const bool control = keys.isDown(ToolModifier);
    const bool shift = keys.isDown(ToolModifierShift);
    ToolSettings& tools = *m_toolSettings;

    if (m_bSurfaceActive || m_bEntitiesActive) {
        const int tool = tools.tool;
        m_entities->showToolGizmo(tool);
        if (m_bCursorInScene && m_pCamera != nullptr) {
            const glm::vec3 eye = m_pCamera->position();
            const glm::vec3 far = eye + kRayLength * m_pCamera->screenRay(m_fCursorX, m_fCursorY);
            // The tools from SelectTool to ScaleTool use mask 2, so their ray passes through the
            // ground's height field in group 1. Over bare ground they get a miss, which the grab
            // and pick branch below depends on.
            const int mask = tool >= SelectTool && tool <= ScaleTool ? 2 : 1;
            const RayHit hit = m_collision->rayTest(eye, far, GroundGroup, mask);
            const glm::vec3 P = hit.point;
            const bool onSurface = hit.hit && m_bSurfaceActive && P.x / 2.0f >= 0.0f &&
                                   P.x / 2.0f < float(m_surface->quadsX() + 1) && P.y / 2.0f >= 0.0f &&
                                   P.y / 2.0f < float(m_surface->quadsY() + 1);
            if (isBrushTool(tool) && onSurface)
                drawOutline(P);
            else if (isGizmoTool(tool))
                m_entities->hoverGizmo(eye, far);

            if (keys.isDown(PlaceCharacter)) {
                m_entities->placeCharacter(getPlacementTransform(hit, eye, far, Transform{}));
            } else if (keys.isDown(PlaceGrid)) {
                Transform t = getPlacementTransform(hit, eye, far, Transform{});
                // Snaps to quarter units towards zero: 3.9 becomes 3.75 and -3.9 becomes -3.75.
                t.setPosition(glm::trunc(t.m_position * 4.0f) / 4.0f);
                m_entities->placeGrid(t);
            }

            const bool left = keys.isDown(UseTool);
            if (!left) {
                // The first frame after a release. Height and vertex colour strokes rebuild the
                // whole grass once here.
                if (m_bLeftWasDown) {
                    if (isGizmoTool(tool))
                        m_entities->resetGizmo();
                    if ((tool >= HeightTool && tool <= FlattenTool) || tool == VertexPaintTool)
                        m_grass->rebuildCells(0, m_grass->width() - 1, 0, m_grass->height() - 1);
                }
                // The first step of the next press comes at once.
                m_fStrokeTime = kStepTime;
            } else {
                m_fStrokeTime += dt;
                // A thousandth of a step of slack: summed frame times fall short of whole steps by
                // float rounding, and a second held would otherwise give 20 steps, not 21.
                if (hit.hit && m_fStrokeTime >= kStepTime - kStepSlack) {
                    // A slow frame gives one stronger stroke instead of several: 0.17 s held
                    // covers 3 steps or 0.15 s, and 0.02 s is carried over.
                    const float covered = std::floor(m_fStrokeTime * 20.0f + 1e-3f) * kStepTime;
                    m_fStrokeTime -= covered;
                    // With opacity 0.5 one step has strength 0.25 and three have 0.75; five would
                    // give 1.25 and are capped at 1.
                    const BrushStroke stroke{P.x, P.y, tools.brushSize, std::min(1.0f, tools.opacity * covered * 10.0f),
                                             tools.brush};
                    // The press frame always gets here on a hit, because the released state leaves
                    // a full step on the clock. That is what makes the last argument a reliable
                    // press signal.
                    applyStroke(tool, stroke, control, hit, !m_bLeftWasDown);
                    if (isGizmoTool(tool) && m_bLeftWasDown)
                        m_entities->drag(eye, far);
                } else if (!hit.hit || isGizmoTool(tool)) {
                    // Runs on the press frame only. The gizmo is tried first, and the ray picks an
                    // entity only when nothing was grabbed, so pressing a handle does not change
                    // the selection.
                    if (!hit.hit && !m_bLeftWasDown) {
                        bool grabbed = false;
                        if (isGizmoTool(tool))
                            grabbed = m_entities->beginDrag(shift, eye, far);
                        if (tool >= SelectTool && tool <= ScaleTool && !grabbed && !m_entities->isDragging())
                            pick(eye, far, control, shift);
                    }
                    if (isGizmoTool(tool) && m_bLeftWasDown)
                        m_entities->drag(eye, far);
                }
            }
            // Updated only while the cursor is in the scene, so a release outside it is handled
            // when the cursor comes back.
            m_bLeftWasDown = left;
        }
        // Read again from the settings, because a pick above may have switched the tool.
        if (tools.tool >= SelectTool && tools.tool <= ScaleTool) {
            // A shift-pick changes propertyValue in this same frame, so the picked asset's
            // property is passed on to the selection here.
            if (tools.propertyValue != m_uLastPropertyValue)
                m_entities->setPropertyOnSelection(tools.propertyKey, tools.propertyValue);
            if (tools.propertyKey != m_lastPropertyKey)
                m_entities->showSelectedProperty();
        }
        m_entities->update(control);
        if (m_bSurfaceActive && m_surface->isDirty())
            m_surface->rebuild();
        if (m_bSurfaceActive && m_grass->isDirty())
            m_grass->rebuildCells(0, m_grass->width() - 1, 0, m_grass->height() - 1);
    }
    // Remembered even while nothing is active, so a change made then is not passed on later.
    m_uLastPropertyValue = tools.propertyValue;
    m_lastPropertyKey = tools.propertyKey;
}

// Runs once for each batch of whole steps. pressStart is true only for the first frame of a press.
void Terrain::applyStroke(int tool, const BrushStroke& stroke, bool control, const RayHit& hit, bool pressStart)
{
    ToolSettings& tools = *m_toolSettings;
    ++m_uStrokes;
    m_lastStroke = stroke;
    switch (tool) {
    case TextureTool:
        if (m_bSurfaceActive)
            m_surface->paintLayer(tools.textureSlot, control, stroke);
        break;
    case HeightTool:
        if (m_bSurfaceActive)
            m_surface->raiseHeight(control ? -1.0f : 1.0f, stroke);
        break;
    case BlurHeightTool:
        if (m_bSurfaceActive)
            m_surface->blurHeight(stroke);
        break;
    case FlattenTool:
        if (m_bSurfaceActive)
            m_surface->flattenHeight(stroke);
        break;
    case VertexPaintTool:
        if (m_bSurfaceActive)
            m_surface->paintVertexColour(control ? ColorValue{1.0f, 1.0f, 1.0f, 1.0f} : unpackColour(tools.paintColour), stroke);
        break;
    case AssetTool:
        // Steps keep coming while the button is held; without this test a held button would place
        // asset after asset.
        if (pressStart)
            placeAsset(hit.point, hit.normal, control);
        break;
    case TranslateTool:
    case RotateTool:
    case ScaleTool:
        if (pressStart)
            m_entities->beginDrag(KeyBindingTable::getInstance().isDown(ToolModifierShift), m_pCamera->position(),
                                  m_pCamera->position() + kRayLength * m_pCamera->screenRay(m_fCursorX, m_fCursorY));
        break;
    case GrassTool:
        if (!tools.grassSelection.empty() && m_bSurfaceActive)
            m_grass->paint(tools.grassSelection, stroke, control);
        break;
    default:
        break;
    }
}

void Terrain::placeAsset(const glm::vec3& position, const glm::vec3& normal, bool control)
{
    // A quarter turn about X, which brings the model's +Y up to +Z.
    glm::quat rotation(std::cos(kPi / 4.0f), std::sin(kPi / 4.0f), 0.0f, 0.0f);
    // h is half the turn about Z, as a quaternion needs: a draw of 16384 gives about 1.571, a half
    // turn.
    const float h = float(m_random.next()) * 2.0f * kPi / 32767.0f / 2.0f;
    rotation = glm::quat(std::cos(h), 0.0f, 0.0f, std::sin(h)) * rotation;
    float scale = 0.25f;
    if (control) {
        // The draw spreads the scale from 0.15 upwards: 0 gives 0.15, 16384 about 0.25 and 32767
        // gives 0.35.
        scale = 0.15f + float(m_random.next()) * 0.2f / 32767.0f;
        const float length = glm::length(normal);
        const float c = length > 0.0f ? std::clamp(normal.z / length, -1.0f, 1.0f) : 1.0f;
        const float a = std::acos(c);
        // The cross product of +Z and the normal, so turning by a about it tips the asset from
        // upright onto the slope. For normal (1, 0, 1) the axis is +Y and a is 45 degrees.
        const glm::vec3 axis(-normal.y, normal.x, 0.0f);
        // On level ground the axis has no length and normalising it would divide by zero, so the
        // tilt is skipped.
        if (a > 0.001f && glm::length(axis) > 0.0f) {
            const glm::vec3 unit = glm::normalize(axis) * std::sin(a / 2.0f);
            rotation = glm::quat(std::cos(a / 2.0f), unit.x, unit.y, unit.z) * rotation;
        }
    }
    m_entities->addAsset(m_toolSettings->assetName, position, rotation, scale, {});
}

// Casts its own ray against PickGroup and collects every hit, since the nearest one need not be
// chosen. Shift reads the hit asset's property instead of selecting it.
void Terrain::pick(const glm::vec3& eye, const glm::vec3& far, bool control, bool shift)
{
    btCollisionWorld* world = m_collision->world();
    const btVector3 from(eye.x, eye.y, eye.z), to(far.x, far.y, far.z);
    btCollisionWorld::AllHitsRayResultCallback hits(from, to);
    hits.m_collisionFilterGroup = GroundGroup;
    hits.m_collisionFilterMask = PickGroup;
    // Brings the collision boxes up to date with objects moved since the last query, or the ray
    // would test their old places.
    world->updateAabbs();
    world->rayTest(from, to, hits);
    if (hits.m_collisionObjects.size() == 0) {
        if (!control) {
            m_entities->select(0, false);
            if (m_pInterface != nullptr)
                m_pInterface->clearColourGroups();
        }
    } else {
        // The hit object with the smallest collision box; the first on ties.
        int chosen = -1;
        float smallest = 0.0f;
        for (int i = 0; i < hits.m_collisionObjects.size(); ++i) {
            btVector3 lo, hi;
            hits.m_collisionObjects[i]->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
            // This is the squared diagonal of the unrotated box, not its volume: a 1 x 1 x 10 box
            // counts 102 and a 5 x 5 x 5 box 75, so the cube wins.
            const float volume = (hi - lo).length2();
            if (chosen < 0 || volume < smallest) {
                chosen = i;
                smallest = volume;
            }
        }
        const int id = hits.m_collisionObjects[chosen]->getUserIndex();
        if (shift)
            m_toolSettings->propertyValue = m_entities->getAssetProperty(id);
        else
            m_entities->select(id, control);
    }
    // Hit or miss, a pick ends with SelectTool active.
    if (m_pInterface != nullptr)
        m_pInterface->selectTool(SelectTool);
    else
        m_toolSettings->tool = SelectTool;
}

void Terrain::drawOutline(const glm::vec3& centre)
{
    if (!m_lineSink)
        return;
    const float radius = m_toolSettings->brushSize;
    // With 32 quads the limit is 66, one quad past the last vertex at 64. heightAt clamps to the
    // grid, so points out there take the edge's height.
    const float maxX = 2.0f * float(m_surface->quadsX() + 1), maxY = 2.0f * float(m_surface->quadsY() + 1);
    std::vector<glm::vec3> points;
    for (int i = 0; i < 64; ++i) {
        const float angle = float(i) * 2.0f * kPi / 64.0f;
        float x = centre.x + radius * std::cos(angle), y = centre.y + radius * std::sin(angle);
        if (x / 2.0f < 0.0f || y / 2.0f < 0.0f || x / 2.0f >= float(m_surface->quadsX() + 1) ||
            y / 2.0f >= float(m_surface->quadsY() + 1)) {
            x = std::clamp(x, 0.0f, maxX);
            y = std::clamp(y, 0.0f, maxY);
        }
        // heightAt counts in vertices, hence the halves. The extra 0.05 lifts the line off the
        // ground it follows.
        points.emplace_back(x, y, m_surface->heightAt(x / 2.0f, y / 2.0f) + 0.05f);
    }
    // The modulo joins point 63 back to point 0 and closes the ring.
    for (int i = 0; i < 64; ++i)
        m_lineSink(points[i], points[(i + 1) % 64], {1.0f, 1.0f, 1.0f, 1.0f});
}

}  // namespace ordwright
