// The gizmo operations of TerrainEntities: which handle the mouse ray touches, the press that
// grabs one, and the drag that turns mouse motion into new transforms for every selected object.
// Handles: 0-2 move along X, Y, Z; 3-5 rotate about them; 6-8 scale (uniformly).
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "editor/EditorCamera.h"
#include "editor/GizmoMeshes.h"
#include "editor/TerrainEntities.h"
#include "editor/ToolSettings.h"

namespace ordwright {

namespace {

// Lengths and cosines below this count as zero, ahead of a division or a normalise.
constexpr float kEpsilon = 1e-6f;
constexpr float kTwoPi = 6.2831855f;
const glm::vec3 kAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// Places what b places, then moves it by a, a's rotation and scale acting about a's pivot.
Transform compose(const Transform& a, const Transform& b)
{
    // The offset from the pivot is scaled, then rotated, then put back. A quarter turn about Z
    // with pivot (10, 0, 0) takes b at (12, 0, 0) to (10, 2, 0): the offset (2, 0, 0) becomes (0,
    // 2, 0).
    const glm::vec3 pivot = a.m_extra;
    return makeTransform(a.m_position + pivot + a.m_rotation * (a.m_scale * (b.m_position - pivot)),
                         a.m_rotation * b.m_rotation, a.m_scale * b.m_scale);
}

bool rayPlane(const glm::vec3& origin, const glm::vec3& dir, const glm::vec3& point, const glm::vec3& normal, glm::vec3& out)
{
    // A direction nearly parallel to the plane has no usable hit, and out is left untouched.
    // Otherwise the whole line counts, points behind the origin included.
    const float denominator = glm::dot(dir, normal);
    if (std::fabs(denominator) < kEpsilon)
        return false;
    out = origin + dir * (glm::dot(point - origin, normal) / denominator);
    return true;
}

// The angle of a unit vector about an axis, in [0, 2 pi).
float angleAbout(int axis, const glm::vec3& v)
{
    // Rounding can push a component of a unit vector just past 1, where acos gives NaN, hence the
    // clamp.
    auto arc = [](float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); };
    switch (axis) {
    case 0: return v.z >= 0.0f ? arc(v.y) : kTwoPi - arc(v.y);
    // The sign test is the other way round here because a positive turn about Y takes X towards
    // -Z: (0, 0, -1) is a quarter turn and (0, 0, 1) three quarters.
    case 1: return v.z <= 0.0f ? arc(v.x) : kTwoPi - arc(v.x);
    default: return v.y >= 0.0f ? arc(v.x) : kTwoPi - arc(v.x);
    }
}

// The handles as simple shapes in the gizmo's unit space: arrows as thin capsules to 1 along
// their axis, rings of radius 1 about it, scale boxes at the arrow tips.
int pickUnitGizmo(int tool, const glm::vec3& origin, const glm::vec3& dir, float& bestT)
{
    int best = -1;
    bestT = INFINITY;
    for (int axis = 0; axis < 3; ++axis) {
        const glm::vec3 a = kAxes[axis];
        float t = INFINITY;
        if (tool == TranslateTool) {
            // Closest approach of the ray to the segment 0..a.
            const glm::vec3 w = origin;
            // The formulas hold only for unit vectors, so dir must arrive normalised. From (0.5,
            // 0, 5) looking along -Z, the X arrow gives b = 0, d = -5, e = 0.5, hence s = 5 and u
            // = 0.5 with no gap: a hit at distance 5.
            const float b = glm::dot(dir, a), d = glm::dot(dir, w), e = glm::dot(a, w);
            const float denominator = 1.0f - b * b;
            // An arrow seen end-on is parallel to the ray and has no single closest point, so it
            // cannot be picked.
            if (denominator < kEpsilon)
                continue;
            const float s = (b * e - d) / denominator;
            // Clamped to the arrow's length, so the axis beyond the tip or behind the centre does
            // not count. The ray has to pass within 0.08 of the point found.
            const float u = std::clamp((e - b * d) / denominator, 0.0f, 1.0f);
            const glm::vec3 gap = (origin + dir * s) - a * u;
            if (s > 0.0f && glm::length(gap) < 0.08f)
                t = s;
        } else if (tool == RotateTool) {
            glm::vec3 p;
            // The ring is taken as a flat band in its plane, from 0.92 to 1.08 away from the
            // centre. A ring seen exactly edge-on is missed.
            if (rayPlane(origin, dir, glm::vec3(0.0f), a, p) && std::fabs(glm::length(p) - 1.0f) < 0.08f)
                t = glm::dot(p - origin, dir);
        } else if (tool == ScaleTool) {
            const glm::vec3 lo = a * 1.0f - glm::vec3(0.1f), hi = a * 1.0f + glm::vec3(0.1f);
            // The ray's stretch inside the box is narrowed one axis at a time; the box is missed
            // once the entry lies beyond the exit. Starting at 0 rejects boxes behind the origin,
            // and an origin inside the box gives a hit at 0.
            float t0 = 0.0f, t1 = INFINITY;
            bool inside = true;
            for (int c = 0; c < 3 && inside; ++c) {
                // A ray running parallel to these two faces would divide by nearly zero; it only
                // has to start between them.
                if (std::fabs(dir[c]) < kEpsilon) {
                    inside = origin[c] >= lo[c] && origin[c] <= hi[c];
                    continue;
                }
                float n = (lo[c] - origin[c]) / dir[c], f = (hi[c] - origin[c]) / dir[c];
                if (n > f)
                    std::swap(n, f);
                t0 = std::max(t0, n);
                t1 = std::min(t1, f);
                inside = t0 <= t1;
            }
            if (inside)
                t = t0;
        }
        // A miss leaves t at infinity, which is not less than the initial bestT, so it cannot win.
        // On a tie the earlier axis stays.
        if (t < bestT) {
            bestT = t;
            // Three handles per tool in tool order: the rotate tool's Y ring is 3 + 1 = 4.
            // beginDrag takes the number apart again by the same ranges.
            best = (tool - TranslateTool) * 3 + axis;
        }
    }
    return best;
}

int pickHandle(int tool, const Transform& gizmo, const glm::vec3& origin, const glm::vec3& end,
               const glm::mat4* frontHalfView, glm::vec3& grab)
{
    if (!isGizmoTool(tool))
        return -1;
    Transform placement = gizmo;
    // Taking the ray into the gizmo's own space lets the fixed unit shapes serve every size and
    // rotation. The tolerances grow along: 0.08 is 0.8 world units for a gizmo of scale 10.
    const glm::mat4 inverse = glm::inverse(placement.getMatrix());
    const glm::vec3 localOrigin = glm::vec3(inverse * glm::vec4(origin, 1.0f));
    const glm::vec3 localEnd = glm::vec3(inverse * glm::vec4(end, 1.0f));
    if (glm::length(localEnd - localOrigin) < kEpsilon)
        return -1;
    const glm::vec3 dir = glm::normalize(localEnd - localOrigin);
    float t = 0.0f;
    const int handle = pickUnitGizmo(tool, localOrigin, dir, t);
    if (handle < 0)
        return -1;
    // t is a distance in the gizmo's space, so the point is built there and only then taken to the
    // world, where drag needs it.
    const glm::vec3 point = glm::vec3(placement.getMatrix() * glm::vec4(localOrigin + dir * t, 1.0f));
    // A press passes null for the view and so may grab the far half of a ring, which a hover
    // leaves out.
    if (tool == RotateTool && frontHalfView != nullptr &&
        !GizmoMeshes::inFrontHalf(*frontHalfView, placement.m_position, point))
        return -1;
    grab = point;
    return handle;
}

}  // namespace

void TerrainEntities::hoverGizmo(const glm::vec3& origin, const glm::vec3& end)
{
    glm::vec3 grab;
    const int tool = m_toolSettings ? m_toolSettings->tool : 0;
    if (m_iShownGizmo == 0) {
        m_iHoveredHandle = -1;
        return;
    }
    // A picker that has been set replaces the built-in shapes for hovering and pressing alike. The
    // grab point is of no use to a hover and is dropped.
    if (m_gizmoPicker) {
        m_iHoveredHandle = m_gizmoPicker(tool, origin, end, true, grab);
        return;
    }
    const glm::mat4 view = m_pCamera != nullptr ? m_pCamera->viewMatrix() : glm::mat4(1.0f);
    m_iHoveredHandle = pickHandle(tool, m_gizmoTransform, origin, end, m_pCamera != nullptr ? &view : nullptr, grab);
}

bool TerrainEntities::beginDrag(bool duplicate, const glm::vec3& origin, const glm::vec3& end)
{
    // With duplication the copies replace the selection; a press that then misses every handle
    // takes them away again, so a missed duplicate-drag leaves the tile as it was.
    std::vector<int> copies;
    // Copied, because the select calls below rewrite m_selection while the old ids are still
    // needed.
    std::vector<int> originals = m_selection;
    if (duplicate && !m_selection.empty()) {
        for (int id : originals) {
            EntityRef* ref = findObject(id);
            if (ref == nullptr)
                continue;
            // A copy of the entry, since duplicating adds to m_objects and may move what ref
            // points to.
            const EntityRef source = *ref;
            if (const int copy = duplicateObject(source))
                copies.push_back(copy);
        }
        select(0, false);
        // Added in the originals' order, so the last copy made becomes the primary object.
        for (int copy : copies)
            select(copy, true);
    }
    const int tool = m_toolSettings ? m_toolSettings->tool : 0;
    glm::vec3 grab(0.0f);
    const int handle = m_gizmoPicker ? m_gizmoPicker(tool, origin, end, false, grab)
                                     : pickHandle(tool, m_gizmoTransform, origin, end, nullptr, grab);
    // At most one of the three modes is set after this, and isDragging is true exactly when one
    // is.
    m_iMoveAxis = m_iRotateAxis = -1;
    m_bScaling = false;
    if (handle >= 0 && handle <= 2)
        m_iMoveAxis = handle;
    else if (handle >= 3 && handle <= 5)
        m_iRotateAxis = handle - 3;
    else if (handle >= 6 && handle <= 8)
        m_bScaling = true;
    if (handle < 0) {
        if (!copies.empty()) {
            select(0, false);
            for (int copy : copies) {
                // Found by id each time, as removing one copy can change the index of another.
                const auto found = m_indexById.find(copy);
                if (found != m_indexById.end())
                    removeObjectAt(found->second);
            }
            // Selected again in their old order, which makes the same object primary as before.
            for (int id : originals)
                select(id, true);
        }
        return false;
    }
    m_grabPoint = grab;
    return true;
}

bool TerrainEntities::localMode()
{
    EntityRef* primary = findObject(m_iPrimaryId);
    return m_bLocalSpace && primary != nullptr && primary->system->getSystemType() != GridSystem;
}

void TerrainEntities::drag(const glm::vec3& origin, const glm::vec3& end)
{
    // A ray without length has no direction, and normalising it would give NaN.
    if (!isDragging() || glm::length(end - origin) < kEpsilon)
        return;
    const glm::vec3 dir = glm::normalize(end - origin);
    const bool local = localMode();
    const glm::quat primaryRotation = m_primaryTransform.m_rotation;
    const glm::mat3 primaryAxes = glm::mat3_cast(primaryRotation);
    const glm::vec3 eye = m_pCamera != nullptr ? m_pCamera->position() : origin;
    // The primary transform stays as it was at the press for the whole drag. Each call therefore
    // measures from the grab point to the present mouse ray and replaces the earlier result, so
    // errors do not add up from one mouse move to the next.
    const glm::vec3 pivotPosition = m_primaryTransform.m_position;

    if (m_iMoveAxis >= 0) {
        // A column of the rotation matrix is that axis of the object in world space.
        const glm::vec3 a = local ? primaryAxes[m_iMoveAxis] : kAxes[m_iMoveAxis];
        const glm::vec3 toGrab = m_grabPoint - eye;
        // The two cross products build the plane that contains the axis and faces the eye as
        // squarely as it can, which gives the mouse ray a steady hit. Looking straight along the
        // axis leaves no such plane, and the drag keeps its last state.
        const glm::vec3 w = glm::cross(glm::length(toGrab) > kEpsilon ? glm::normalize(toGrab) : dir, a);
        if (glm::length(w) < kEpsilon)
            return;
        const glm::vec3 n = glm::cross(glm::normalize(w), a);
        glm::vec3 p;
        if (!rayPlane(origin, dir, m_grabPoint, n, p))
            return;
        // Only the part of the motion along the axis counts; moving the mouse sideways has no
        // effect.
        glm::vec3 delta = a * glm::dot(p - m_grabPoint, a);
        // Steps of a quarter unit, cut towards zero: 0.9 becomes 3.6, then 3, then 0.75, and -0.9
        // becomes -0.75.
        if (m_bSnap)
            delta = glm::trunc(delta * 4.0f) * 0.25f;
        // applyDrag puts a local offset through the object's rotation and scale again, so both are
        // taken out here. At scale 2 a motion of 3 is stored as 1.5 and comes out as 3. A scale
        // near zero is not divided by.
        if (local) {
            delta = glm::inverse(primaryRotation) * delta;
            const glm::vec3 s = m_primaryTransform.m_scale;
            for (int c = 0; c < 3; ++c)
                delta[c] = std::fabs(s[c]) > kEpsilon ? delta[c] / s[c] : delta[c];
        }
        m_dragTransform.setPosition(m_dragPosition + delta);
    } else if (m_iRotateAxis >= 0) {
        const glm::vec3 a = local ? primaryAxes[m_iRotateAxis] : kAxes[m_iRotateAxis];
        glm::vec3 p, c;
        const glm::vec3 toCentre = pivotPosition - origin;
        // The turn is measured in the plane through the grab point. Its centre c is where the line
        // from the ray's origin through the pivot meets that plane. If either arm has no length
        // there is no angle, and the earlier rotation stays.
        if (rayPlane(origin, dir, m_grabPoint, a, p) && glm::length(toCentre) > kEpsilon &&
            rayPlane(origin, glm::normalize(toCentre), m_grabPoint, a, c) && glm::length(p - c) > kEpsilon &&
            glm::length(m_grabPoint - c) > kEpsilon) {
            glm::vec3 u = glm::normalize(m_grabPoint - c), v = glm::normalize(p - c);
            // The turn's arms: to the mouse in yellow, to the grab point in the axis' colour.
            if (m_lineSink) {
                m_lineSink(c, p, {1.0f, 1.0f, 0.0f, 1.0f});
                m_lineSink(c, m_grabPoint, {a.x, a.y, a.z, 1.0f});
            }
            // angleAbout works on coordinate axes, so in local mode both arms are first expressed
            // in the primary object's axes.
            if (local) {
                u = glm::vec3(glm::dot(u, primaryAxes[0]), glm::dot(u, primaryAxes[1]), glm::dot(u, primaryAxes[2]));
                v = glm::vec3(glm::dot(v, primaryAxes[0]), glm::dot(v, primaryAxes[1]), glm::dot(v, primaryAxes[2]));
            }
            float angle = angleAbout(m_iRotateAxis, v) - angleAbout(m_iRotateAxis, u);
            // 0.6366198 is 2 / pi, so the product counts quarter turns, and the fraction is cut
            // off: 100 degrees snaps to 90, 80 degrees to 0.
            if (m_bSnap)
                angle = std::trunc(angle * 0.6366198f) * 1.5707964f;
            glm::vec3 axis = kAxes[m_iRotateAxis];
            // Like the offset of a move, the axis has to be given in the object's frame, because a
            // local delta is applied after the object's own rotation.
            if (local)
                axis = glm::inverse(primaryRotation) * a;
            const glm::quat delta = glm::angleAxis(angle, axis);
            m_dragTransform.setRotation(delta * m_dragRotation);
        }
    } else if (m_bScaling) {
        glm::vec3 p, c;
        const glm::vec3 toCentre = pivotPosition - origin;
        // The plane lies across the mouse ray through the grab point. The factor is how far the
        // mouse is from the projected pivot compared with the grab point: grabbed 2 away and now 3
        // away gives 1.5. A ratio of lengths cannot be negative, so dragging does not mirror an
        // object.
        if (rayPlane(origin, dir, m_grabPoint, -dir, p) && glm::length(toCentre) > kEpsilon &&
            rayPlane(origin, glm::normalize(toCentre), m_grabPoint, -dir, c)) {
            const float grabDistance = glm::length(m_grabPoint - c);
            if (grabDistance > kEpsilon)
                m_dragTransform.setScale(m_dragScale * (glm::length(p - c) / grabDistance));
        }
    }
    applyDrag();
}

void TerrainEntities::applyDrag()
{
    // Transforms are matched to ids by position, so lists of different length cannot be used.
    if (m_selection.empty() || m_selectionTransforms.size() != m_selection.size())
        return;
    // The object selected last is the pivot the others follow.
    const Transform pivot = m_selectionTransforms.back();
    const bool local = localMode();
    Transform delta = m_dragTransform;
    // In world mode the whole selection turns and scales about the pivot object's position, as a
    // group. In local mode the pivot is zero, and the delta acts in each object's own frame.
    delta.m_extra = local ? glm::vec3(0.0f) : pivot.m_position;
    for (std::size_t i = 0; i < m_selection.size(); ++i) {
        EntityRef* ref = findObject(m_selection[i]);
        if (ref == nullptr)
            continue;
        // The transform from the drag's start, which is not overwritten here. The delta holds the
        // whole drag so far, so applying it to the current transform would count earlier motion
        // again.
        const Transform& T = m_selectionTransforms[i];
        Transform moved;
        if (local) {
            // x turns this object's axes into the pivot object's. Applying it, then the delta,
            // then its inverse makes every object move and turn along the pivot's axes while
            // keeping its own orientation relative to it. For the pivot object itself x is no
            // rotation.
            const glm::quat x = glm::inverse(T.m_rotation) * pivot.m_rotation;
            const Transform X = makeTransform(glm::vec3(0.0f), x, glm::vec3(1.0f));
            const Transform inverseX = makeTransform(glm::vec3(0.0f), glm::inverse(x), glm::vec3(1.0f));
            moved = compose(compose(compose(T, X), delta), inverseX);
        } else {
            moved = compose(delta, T);
        }
        // Called for each object in turn; the pivot comes last, so the gizmo ends up there.
        placeGizmo(moved);
        ref->system->setTransform(m_selection[i], moved);
        // Position and scale are read back, so the pick shape fits what the system stored; the
        // rotation is taken from the drag.
        Transform placed = ref->system->getTransform(m_selection[i]);
        placed.m_rotation = moved.m_rotation;
        fitPickShape(m_selection[i], placed);
    }
}

}  // namespace ordwright
