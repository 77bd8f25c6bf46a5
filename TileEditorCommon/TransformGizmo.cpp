/*
 * Builds the move, rotate and scale handles as triangle lists and finds which one a ray meets.
 * initialize fills the nine lists once in the gizmo's own space, place then sets the transform
 * that puts them on an object, and pick takes the ray back into that space to test it. Handles are
 * numbered 3 * mode + axis, so scaling along y is 7. updateHover keeps the result of a pick as the
 * hovered handle, -1 for none.
 */
#include "TileEditorCommon/TransformGizmo.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

namespace tilebuilder {

namespace {

void addTriangle(std::vector<float>& out, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
{
    for (const glm::vec3& p : {a, b, c}) out.insert(out.end(), {p.x, p.y, p.z});
}

// The twelve triangles of a box.
void addBox(std::vector<float>& out, const glm::vec3& lo, const glm::vec3& hi)
{
    // Bits 0, 1 and 2 of the index choose the high x, y and z, so corner 5 is high x, low y, high
    // z.
    const auto corner = [&](int i) { return glm::vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
    // Each face lists its corners in order round the edge, so the two triangles share the diagonal
    // from the first to the third. The winding differs between faces, which intersectTriangle
    // allows.
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : kFaces) {
        addTriangle(out, corner(f[0]), corner(f[1]), corner(f[2]));
        addTriangle(out, corner(f[0]), corner(f[2]), corner(f[3]));
    }
}

// A box along `axis` from `from` to `to`, `half` wide across it.
void addAxisBox(std::vector<float>& out, int axis, float from, float to, float half)
{
    glm::vec3 lo(-half), hi(half);
    lo[axis] = from;
    hi[axis] = to;
    addBox(out, lo, hi);
}

// A flat ring about `axis` and a narrow band round its rim, so it can be grabbed edge on too.
void addRing(std::vector<float>& out, int axis)
{
    // The two axes across the ring, in cyclic order: for axis 1 (y) they are 2 (z) and 0 (x).
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    constexpr int kSegments = 64;
    const auto at = [&](float angle, float radius, float height) {
        glm::vec3 p(0.0f);
        p[u] = std::cos(angle) * radius;
        p[v] = std::sin(angle) * radius;
        p[axis] = height;
        return p;
    };
    for (int i = 0; i < kSegments; ++i) {
        const float a0 = float(i) / kSegments * 6.2831855f, a1 = float(i + 1) / kSegments * 6.2831855f;
        addTriangle(out, at(a0, 0.9f, 0), at(a1, 0.9f, 0), at(a1, 1.1f, 0));
        addTriangle(out, at(a0, 0.9f, 0), at(a1, 1.1f, 0), at(a0, 1.1f, 0));
        addTriangle(out, at(a0, 1.0f, -0.06f), at(a1, 1.0f, -0.06f), at(a1, 1.0f, 0.06f));
        addTriangle(out, at(a0, 1.0f, -0.06f), at(a1, 1.0f, 0.06f), at(a0, 1.0f, 0.06f));
    }
}

glm::vec3 corner(const std::vector<float>& list, std::size_t i)
{
    return {list[i], list[i + 1], list[i + 2]};
}

}  // namespace

void TransformGizmo::initialize()
{
    for (int axis = 0; axis < 3; ++axis) {
        auto& move = m_triangles[std::size_t(axis)];
        auto& rotate = m_triangles[std::size_t(3 + axis)];
        auto& scale = m_triangles[std::size_t(6 + axis)];
        move.clear();
        rotate.clear();
        scale.clear();
        // Starting at 0.15 with a half width of 0.06 keeps the three boxes from meeting at the
        // centre.
        addAxisBox(move, axis, 0.15f, 1.0f, 0.06f);
        addRing(rotate, axis);
        addAxisBox(scale, axis, 0.15f, 0.82f, 0.03f);
        glm::vec3 centre(0.0f);
        // The cube spans 0.82 to 0.98 along the axis, so it begins where the shaft ends.
        centre[axis] = 0.9f;
        addBox(scale, centre - glm::vec3(0.08f), centre + glm::vec3(0.08f));
    }
    m_hovered = -1;
}

void TransformGizmo::place(const Transform& object, bool local, const glm::vec3& cameraPosition)
{
    const float d = glm::length(object.m_position - cameraPosition);
    m_transform.setPosition(object.m_position);
    m_transform.setRotation(local ? object.m_rotation : glm::quat(1, 0, 0, 0));
    // Scaling with distance keeps the handles about the same size on a perspective screen: from 10
    // units away the scale is 2.
    m_transform.setScale(glm::vec3(0.2f * d));
}

// The Moller-Trumbore test, for triangles facing either way. u and v are weights along the two
// edges, with strict bounds, so a hit exactly on an edge does not count; t is in lengths of
// `direction`.
bool TransformGizmo::intersectTriangle(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& a,
                                       const glm::vec3& b, const glm::vec3& c, float& t)
{
    const glm::vec3 e1 = b - a, e2 = c - a;
    const glm::vec3 p = glm::cross(direction, e2);
    const float det = glm::dot(e1, p);
    if (det == 0.0f) return false;
    const float f = 1.0f / det;
    const glm::vec3 s = origin - a;
    const float u = f * glm::dot(s, p);
    // Written as a negated test so that a NaN is rejected too.
    if (!(u > 0.0f && u < 1.0f)) return false;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = f * glm::dot(direction, q);
    if (!(v > 0.0f && v < 1.0f && u + v > 0.0f && u + v < 1.0f)) return false;
    t = f * glm::dot(e2, q);
    return true;
}

bool TransformGizmo::pick(int mode, const glm::mat4& view, const glm::vec3& origin, const glm::vec3& direction,
                          glm::vec3& hitPoint, int& handle) const
{
    if (mode < 0 || mode > 2) return false;
    Transform gizmo = m_transform;
    const glm::mat4 world = gizmo.getMatrix();
    const glm::mat4 toLocal = glm::inverse(world);
    const glm::vec3 localOrigin = glm::vec3(toLocal * glm::vec4(origin, 1.0f));
    // With w = 0 the direction ignores the gizmo's position. It is not normalized afterwards, so t
    // means the same along the local and the world ray.
    const glm::vec3 localDirection = glm::vec3(toLocal * glm::vec4(direction, 0.0f));
    const float centreDepth = (view * glm::vec4(m_transform.m_position, 1.0f)).z;
    float best = 3.4028235e38f;
    bool found = false;
    for (int h = 3 * mode; h < 3 * mode + 3; ++h) {
        const std::vector<float>& list = m_triangles[std::size_t(h)];
        for (std::size_t i = 0; i + 9 <= list.size(); i += 9) {
            float t;
            if (!intersectTriangle(localOrigin, localDirection, corner(list, i), corner(list, i + 3), corner(list, i + 6), t))
                continue;
            // The first triangle a handle's ray meets decides for that handle.
            const glm::vec3 point = glm::vec3(world * glm::vec4(localOrigin + localDirection * t, 1.0f));
            // View z grows towards the viewer in a right-handed view, so a ring can be grabbed
            // just on the half nearer than its centre.
            const bool counts = mode != 1 || (view * glm::vec4(point, 1.0f)).z > centreDepth;
            if (counts && t < best) {
                best = t;
                hitPoint = point;
                handle = h;
                found = true;
            }
            break;
        }
    }
    // On false, `hitPoint` and `handle` keep what the caller had in them.
    return found;
}

void TransformGizmo::updateHover(int mode, const glm::mat4& view, const glm::vec3& origin, const glm::vec3& direction)
{
    // Cleared first, so a miss or an invalid mode leaves no handle hovered.
    m_hovered = -1;
    glm::vec3 point;
    int handle = -1;
    if (pick(mode, view, origin, direction, point, handle)) m_hovered = handle;
}

}  // namespace tilebuilder
