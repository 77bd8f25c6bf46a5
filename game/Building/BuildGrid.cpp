#include "game/Building/BuildGrid.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"

namespace {

// The index of the largest of three values; ties go to the lower index.
int largestOfThree(float x, float y, float z)
{
    if (y <= x) return x < z ? 2 : 0;
    return y < z ? 2 : 1;
}

}  // namespace

Vec3i closestAxisDirection(const btVector3& v)
{
    const int signedAxis = largestOfThree(v.x(), v.y(), v.z());
    const int absoluteAxis = largestOfThree(std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z()));
    Vec3i result;
    // The largest magnitude is positive exactly when it is also the largest signed component.
    result[absoluteAxis] = signedAxis == absoluteAxis ? 1 : -1;
    return result;
}

std::int32_t dominantAxisIndex(const Vec3i& v)
{
    const Vec3i a = v.abs();
    if (a.x < a.y) return a.y < a.z ? 2 : 1;
    return a.x < a.z ? 2 : 0;
}

std::int32_t dominantAxisIndex(const btVector3& v)
{
    const float x = std::fabs(v.x()), y = std::fabs(v.y()), z = std::fabs(v.z());
    if (x < y) return y < z ? 2 : 1;
    return x < z ? 2 : 0;
}

std::int32_t roundHalfAway(float value)
{
    const float shifted = value >= 0.0f ? value + 0.5f : value - 0.5f;
    // Values from a ray never come near the 32-bit range; the clamp keeps a stray one defined.
    return static_cast<std::int32_t>(std::clamp(shifted, -2.0e9f, 2.0e9f));
}

Vec3i floorVector(const btVector3& v)
{
    auto cell = [](float value) {
        return static_cast<std::int32_t>(std::clamp(std::floor(value), -2.0e9f, 2.0e9f));
    };
    return {cell(v.x()), cell(v.y()), cell(v.z())};
}

btVector3 gridToLocal(const Vec3i& g) { return toVector(g) * buildgrid::kCellSize; }

Vec3i adjacentGridCell(const btVector3& p, const btVector3& n)
{
    return floorVector(p * buildgrid::kCellsPerUnit - n * 0.5f) + closestAxisDirection(n);
}

Vec3i calculatePlacementPosition(const btVector3& n, const btVector3& p, const CellBox& box, const Vec3i& zAxis,
                                 const Vec3i& xAxis)
{
    const Vec3i rotated = rotateCellBox(box, zAxis, xAxis).size;
    const int a = dominantAxisIndex(n);
    const std::int32_t s = n[a] > 0.0f ? 1 : -1;
    // An odd extent is offset by half a cell so that it covers the cell holding p.
    float offset[3];
    for (int i = 0; i < 3; ++i) offset[i] = float(rotated[i] % 2) * 0.25f;
    // Along the normal an odd extent that points into the face is moved out by a whole cell.
    offset[a] = float(s) * offset[a] < 0.0f ? 2.0f * offset[a] : 0.0f;
    Vec3i c;
    for (int i = 0; i < 3; ++i)
        c[i] = Vec3i::sub(roundHalfAway((p[i] - offset[i] * 0.5f) * buildgrid::kCellsPerUnit), rotated[i] / 2);
    const std::int32_t along = rotated[a] < 0 ? Vec3i::sub(0, rotated[a]) : rotated[a];
    c[a] = Vec3i::add(c[a], Vec3i::mul(s, along) / 2);
    return c;
}

// ---- Block-face selection -------------------------------------------------------------------------

Vec3i BlockFaceSelection::size() const
{
    return (endCell - startCell).abs() + Vec3i(1, 1, 1);
}

bool BlockFaceSelection::begin(const RaycastResult& ray)
{
    if (!ray.valid || ray.type != PhysicsProxyType::Body || g_vorlixGOMBase == nullptr) return false;
    const std::shared_ptr<RigidBody> body = g_vorlixGOMBase->getBody(ray.id);
    if (!body || ray.extra < 0 || ray.extra >= body->getShapeCount()) return false;
    const std::shared_ptr<ChildShape> shape = body->getShape(ray.extra);
    if (!shape || !shape->getShape() || shape->getShape()->getShapeType() != ShapeType_Block) return false;
    bodyId = ray.id;
    hitPoint = ray.pointLocal;
    faceNormal = closestAxisDirection(ray.normalLocal);
    startCell = endCell = adjacentGridCell(ray.pointLocal, ray.normalLocal) - faceNormal;
    active = 1;
    return true;
}

bool BlockFaceSelection::update(const RaycastResult& ray, const btTransform& worldToBody)
{
    const btVector3 origin = worldToBody * ray.originWorld;
    btVector3 direction = worldToBody.getBasis() * ray.directionWorld;
    if (direction.fuzzyZero()) return false;
    direction.normalize();
    const btVector3 n = toVector(faceNormal);
    const float facing = n.dot(direction);
    // A ray along the plane never meets it.
    if (facing == 0.0f) return false;
    const float t = (hitPoint - origin).dot(n) / facing;
    if (!(t > 0.0f)) return false;
    const btVector3 q = origin + direction * t;
    endCell = adjacentGridCell(q, n) - faceNormal;
    for (int i = 0; i < 3; ++i) {
        const std::int32_t low = Vec3i::sub(startCell[i], buildgrid::kMaxDragCells);
        const std::int32_t high = Vec3i::add(startCell[i], buildgrid::kMaxDragCells);
        endCell[i] = std::clamp(endCell[i], low, high);
    }
    return true;
}
