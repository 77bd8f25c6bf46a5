// Dragging the selection with the gizmo.
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/Placement.h"
#include "VorlixCommon/Framework/Assert.h"

namespace tilebuilder {

namespace {

// Used by angleAbout to mirror a half-turn angle into the second half of the circle.
constexpr float kTwoPi = 6.2831855f;
const glm::vec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Where the ray from `origin` along `direction` meets the plane; false when it runs parallel.
bool rayPlane(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& point, const glm::vec3& normal,
              glm::vec3& hit)
{
    // Solves the plane equation for the distance along the ray. A negative distance counts too, so
    // a plane behind the origin still gives a hit. On false `hit` is left unset.
    const float denominator = glm::dot(direction, normal);
    if (std::fabs(denominator) < 1e-9f) return false;
    hit = origin + direction * (glm::dot(point - origin, normal) / denominator);
    return true;
}

// The angle of a unit vector about a world axis, in [0, 2 pi).
float angleAbout(int axis, const glm::vec3& v)
{
    // Rounding can push a component of a unit vector just past 1, where acos gives NaN, hence the
    // clamp.
    const auto arc = [](float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); };
    // acos covers only half a turn, so the sign of the other component picks the half. About axis
    // 1 the angle grows from +x towards -z: (0, 0, -1) gives pi/2 and (0, 0, 1) gives 3 pi/2.
    switch (axis) {
    case 0: return v.z < 0.0f ? kTwoPi - arc(v.y) : arc(v.y);
    case 1: return v.z > 0.0f ? kTwoPi - arc(v.x) : arc(v.x);
    default: return v.y < 0.0f ? kTwoPi - arc(v.x) : arc(v.x);
    }
}

// Dividing by the squared length keeps the result right for a quaternion that is not of unit
// length; a zero one yields identity instead of a division by zero.
glm::quat inverseRotation(const glm::quat& q)
{
    const float lengthSquared = glm::dot(q, q);
    return lengthSquared > 0.0f ? glm::conjugate(q) / lengthSquared : glm::quat(1, 0, 0, 0);
}

}  // namespace

// Parts 0 to 2 move, 3 to 5 turn and 6 to 8 scale, so part 7 gives axis 1. Other values give -1,
// which dragDelta answers with an unchanged delta.
int Entities::getPartAxis(int part) { return part >= 0 && part <= 8 ? part % 3 : -1; }

// False only with nothing selected. A ray that misses the gizmo also returns true and leaves
// m_dragPart alone, so the result does not tell whether a handle was caught.
bool Entities::beginDrag(int gizmoMode, const glm::mat4& view, bool duplicate, const glm::vec3& rayFrom,
                         const glm::vec3& rayTo)
{
    if (m_selection.empty()) return false;
    glm::vec3 point;
    int part = -1;
    if (!m_gizmo.pick(gizmoMode, view, rayFrom, rayTo - rayFrom, point, part)) return true;
    m_dragStart = point;
    m_dragPart = part;
    if (duplicate) {
        // The copies are dragged; the originals stay where they were.
        const std::vector<int> originals = m_selection;
        // This empties m_selection, which is why the ids were copied first.
        select(0, false);
        for (int id : originals) {
            const Entity* e = getEntity(id);
            select(e != nullptr ? duplicateEntity(*e) : 0, true);
        }
    }
    return true;
}

// Measures the whole way from the grabbed point, not from the previous frame. Each early return
// hands back the untouched delta.
Transform Entities::dragDelta(const glm::vec3& rayFrom, const glm::vec3& rayTo, bool local, const Transform& pivot) const
{
    Transform delta;
    const int k = getPartAxis(m_dragPart);
    if (k < 0) return delta;
    const bool snap = gridMode || selectionForcesSnap();
    const glm::vec3& p0 = m_dragStart;
    const glm::mat3 pivotAxes = glm::mat3_cast(pivot.m_rotation);
    // Row k of the rotation matrix: the object's own axis k in world space.
    const glm::vec3 axis = local ? glm::vec3(pivotAxes[0][k], pivotAxes[1][k], pivotAxes[2][k]) : kAxes[k];
    const glm::vec3 d = glm::normalize(rayTo - rayFrom);
    if (m_dragPart <= 2) {
        // A plane that holds the axis and faces the camera as far as it can.
        const glm::vec3 v = glm::normalize(p0 - m_cameraPosition);
        const glm::vec3 w = glm::normalize(glm::cross(v, axis));
        const glm::vec3 n = glm::cross(w, axis);
        glm::vec3 hit;
        if (!rayPlane(rayFrom, d, p0, n, hit)) return delta;
        // Only the part of the movement along the axis counts; sliding the pointer sideways does
        // nothing.
        glm::vec3 move = (glm::dot(hit, axis) - glm::dot(p0, axis)) * axis;
        // Quarter-unit steps, cut towards zero in each world component: 0.6 becomes 0.5 and -0.2
        // becomes 0.
        if (snap) move = glm::trunc(move * 4.0f) * 0.25f;
        if (local) move = (inverseRotation(pivot.m_rotation) * move) / pivot.m_scale;
        delta.setPosition(move);
    } else if (m_dragPart <= 5) {
        glm::vec3 hit, centre;
        if (!rayPlane(rayFrom, d, p0, axis, hit)) return delta;
        // Carries the pivot along the line of sight onto the plane through the grabbed point, so
        // that centre, start and hit lie in one plane.
        if (!rayPlane(rayFrom, pivot.m_position - rayFrom, p0, axis, centre)) return delta;
        // Normalising a zero-length arm would give NaN.
        if (hit == centre || p0 == centre) return delta;
        glm::vec3 u = glm::normalize(p0 - centre), r = glm::normalize(hit - centre);
        if (local) {
            const auto toPivot = [&](const glm::vec3& x) {
                return glm::vec3(glm::dot(x, glm::vec3(pivotAxes[0][0], pivotAxes[1][0], pivotAxes[2][0])),
                                 glm::dot(x, glm::vec3(pivotAxes[0][1], pivotAxes[1][1], pivotAxes[2][1])),
                                 glm::dot(x, glm::vec3(pivotAxes[0][2], pivotAxes[1][2], pivotAxes[2][2])));
            };
            u = toPivot(u);
            r = toPivot(r);
        }
        float theta = angleAbout(k, r) - angleAbout(k, u);
        // Quarter turns, cut towards zero: 100 degrees becomes 90 and 80 becomes 0.
        if (snap) theta = std::trunc(theta * 0.6366198f) * 1.5707964f;
        const glm::vec3 about = local ? inverseRotation(pivot.m_rotation) * axis : kAxes[k];
        const float s = std::sin(theta / 2.0f);
        delta.setRotation(glm::quat(std::cos(theta / 2.0f), about.x * s, about.y * s, about.z * s));
    } else if (m_dragPart <= 8) {
        glm::vec3 hit, centre;
        if (!rayPlane(rayFrom, d, p0, -d, hit)) return delta;
        if (!rayPlane(rayFrom, pivot.m_position - rayFrom, p0, -d, centre)) return delta;
        // The scale is a ratio of distances, the same for all three handles: grabbed 2 units from
        // the centre and now 3 away gives 1.5.
        const float from = glm::length(p0 - centre);
        if (!(from > 0.0f)) return delta;
        delta.setScale(glm::vec3(glm::length(hit - centre) / from));
    }
    return delta;
}

void Entities::updateDrag(const glm::vec3& rayFrom, const glm::vec3& rayTo, bool localHeld)
{
    // The saved transforms are read by selection index below, so both lists must have the same
    // length.
    if (m_selection.empty() || m_dragPart == -1 || m_savedTransforms.size() != m_selection.size()) return;
    const bool local = localHeld && m_primarySelection > 0 && m_primarySelection != m_gridEntity;
    // The object selected last is the pivot for the whole selection.
    const Transform pivot = m_savedTransforms.back();
    Transform delta = dragDelta(rayFrom, rayTo, local, pivot);
    for (std::size_t i = 0; i < m_selection.size(); ++i) {
        const Entity* record = getEntity(m_selection[i]);
        VORLIX_ASSERT(record);
        if (record == nullptr) continue;
        // The step is applied to the placement saved before the drag, not to the current one, so
        // repeated calls do not add up.
        const Transform& saved = m_savedTransforms[i];
        Transform step = delta;
        // Blueprints never scale.
        if (record->system == TileEditorSystemType::Blueprint) step.setScale(glm::vec3(1.0f));
        Transform placed;
        if (!local) {
            setPivot(step, pivot.m_position);
            placed = placementTransform(step, saved);
        } else {
            // The turn from this object's axes to the pivot's. It is wrapped round the step and
            // undone afterwards; for the pivot itself it is the identity.
            const glm::quat q = inverseRotation(saved.m_rotation) * pivot.m_rotation;
            const Transform turn = makeTransform(glm::vec3(0.0f), q, glm::vec3(1.0f));
            placed = placementTransform(placementTransform(placementTransform(saved, turn), step), inverseTransform(turn));
        }
        // updateVisuals leaves the gizmo alone during a drag, so it is moved here; the last pass
        // of the loop is the pivot's.
        m_gizmo.place(placed, local, m_cameraPosition);
        setTransform(record->id, placed);
    }
    refresh();
}

void Entities::endDrag()
{
    // The result becomes the starting point of the next drag.
    for (std::size_t i = 0; i < m_selection.size() && i < m_savedTransforms.size(); ++i)
        m_savedTransforms[i] = getTransform(m_selection[i]);
    // With -1 updateDrag stops and updateVisuals places the gizmo again.
    m_dragPart = -1;
}

}  // namespace tilebuilder
