/*
 * Turns the state of the entities into debug lines and changes none of it. drawEntities draws the
 * gizmo first and then walks through all entities, choosing a box for selected ones and a ring for
 * others. Placements are asked for anew on each call, so a drag shows at once. Gizmo handles carry
 * the same numbers as the drag parts in Entities, which ties the highlighted handle to the one
 * that would be grabbed.
 */
#include "TileEditorCommon/EntityDrawing.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/ToolSettings.h"
#include "VorlixCommon/renderer/DebugDrawer.h"

namespace tilebuilder {

namespace {

// Red, green and blue stand for x, y and z, in the order of the handles' axis index.
const glm::vec4 kAxisColours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
const glm::vec4 kHover(1, 1, 0, 1);

// A circle about `axis` (the plane spanned by the two others).
void drawCircle(DebugDrawer& drawer, const glm::vec3& centre, const glm::vec3& u, const glm::vec3& v, float radius,
                const glm::vec4& colour)
{
    constexpr int kSegments = 48;
    glm::vec3 previous = centre + u * radius;
    for (int i = 1; i <= kSegments; ++i) {
        // The last step, i = 48, reaches a full turn and closes the circle; each segment covers
        // 7.5 degrees.
        const float a = float(i) / kSegments * 6.2831855f;
        const glm::vec3 next = centre + (u * std::cos(a) + v * std::sin(a)) * radius;
        drawer.drawLine(previous, next, colour);
        previous = next;
    }
}

void drawGizmo(DebugDrawer& drawer, const TransformGizmo& gizmo, int mode)
{
    const Transform& t = gizmo.transform();
    const glm::mat3 axes = glm::mat3_cast(t.m_rotation);
    // The gizmo's size is uniform, so the x scale serves for all axes.
    const float s = t.m_scale.x;
    const glm::vec3 origin = t.m_position;
    for (int k = 0; k < 3; ++k) {
        // Handles are numbered by mode and axis: mode 1 with axis 2 is handle 5, for which
        // Entities::getPartAxis gives axis 2 again.
        const int handle = 3 * mode + k;
        const glm::vec4 colour = gizmo.hoveredHandle() == handle ? kHover : kAxisColours[k];
        // The next two axes in cyclic order span the plane of the ring: for axis 1 these are 2 and
        // 0.
        const glm::vec3 axis = axes[k], u = axes[(k + 1) % 3], v = axes[(k + 2) % 3];
        if (mode == 0) {
            drawer.drawArrow(origin + axis * (0.15f * s), origin + axis * s, colour);
        } else if (mode == 1) {
            drawCircle(drawer, origin, u, v, s, colour);
        } else if (mode == 2) {
            // The shaft stops at 0.82, where the box begins on an axis-aligned gizmo: its centre
            // is at 0.9 and its half size 0.08.
            drawer.drawLine(origin + axis * (0.15f * s), origin + axis * (0.82f * s), colour);
            const glm::vec3 end = origin + axis * (0.9f * s);
            drawer.drawBox(end - glm::vec3(0.08f * s), end + glm::vec3(0.08f * s), colour);
        }
    }
}

}  // namespace

void drawEntities(DebugDrawer& drawer, Entities& entities, const ToolSettings& settings)
{
    const auto& selection = entities.selection();
    const auto selected = [&](int id) { return std::find(selection.begin(), selection.end(), id) != selection.end(); };
    // The gizmo stays away while an object is still being placed.
    if (entities.primarySelection() > 0 && settings.placementDone)
        drawGizmo(drawer, entities.gizmo(), int(settings.gizmoMode));
    for (const Entity& e : entities.entities()) {
        // Taken from the owning system and not from the record, which may lag behind it.
        const Transform t = entities.getTransform(e.id);
        if (e.system == TileEditorSystemType::Character && (entities.character() == nullptr || entities.character()->mesh() == nullptr)) {
            // Without its model the figure is a body-sized box standing on its place (1.8 units tall).
            drawer.drawBox(t.m_position + glm::vec3(-0.25f, -0.15f, 0.0f), t.m_position + glm::vec3(0.25f, 0.15f, 1.8f),
                           glm::vec4(0.9f, 0.7f, 0.5f, 1.0f));
        }
        if (selected(e.id)) {
            const Bounds box = entities.getBounds(e.id);
            // Objects without a box of their own get one round their pick sphere.
            const glm::vec3 lo = box.empty() ? glm::vec3(-0.5f) : box.min, hi = box.empty() ? glm::vec3(0.5f) : box.max;
            const glm::vec3 scale = box.empty() ? glm::vec3(1.0f) : t.m_scale;
            drawer.drawBox(t.m_position + t.m_rotation * (lo * scale), t.m_position + t.m_rotation * (hi * scale),
                           glm::vec4(1, 1, 1, 1));
        } else if (settings.editMode == TileEditMode::Assets) {
            glm::vec4 colour(1, 1, 1, 1);
            if (e.system == TileEditorSystemType::Grid) colour = {1, 0, 1, 1};
            if (e.system == TileEditorSystemType::Blueprint && !entities.isBlueprintShown(e.id)) colour = {0, 1, 1, 1};
            drawCircle(drawer, t.m_position, {1, 0, 0}, {0, 1, 0}, 0.5f, colour);
        }
    }
}

}  // namespace tilebuilder
