#pragma once
// The build grid: four cells per world unit in each body's own frame. A grid position g stands
// for the body-local point g * 0.25, and a local point p lies in cell floor(p * 4). These are the
// value functions the build and removal previews and the tools use to turn ray hits into cells,
// pick axes from normals and place a part against a face. None keeps state or fails.
#include <cstdint>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"

struct RaycastResult;

namespace buildgrid {

constexpr float kCellsPerUnit = 4.0f;
constexpr float kCellSize = 0.25f;
// A drag spans at most this many cells beyond its start on each axis (16 cells in all).
constexpr std::int32_t kMaxDragCells = 15;

}  // namespace buildgrid

// The signed unit axis nearest the direction. Ties go to the lower axis; the zero vector and a
// vector of three equal negative components both give +X.
Vec3i closestAxisDirection(const btVector3& v);
// 0, 1 or 2: the axis of the largest magnitude, ties to the lower axis.
std::int32_t dominantAxisIndex(const Vec3i& v);
std::int32_t dominantAxisIndex(const btVector3& v);
// The cell just outside the face that p lies on, n being that face's normal.
Vec3i adjacentGridCell(const btVector3& p, const btVector3& n);
// Halves away from zero.
std::int32_t roundHalfAway(float value);
Vec3i floorVector(const btVector3& v);
btVector3 gridToLocal(const Vec3i& g);
inline btVector3 toVector(const Vec3i& v) { return btVector3(float(v.x), float(v.y), float(v.z)); }
// Grid position of a part of that cell box and rotation placed at p against a face with normal n:
// an odd extent covers the cell that holds p, an even one is centred on the nearest grid line,
// and along the normal the part extends away from the face.
Vec3i calculatePlacementPosition(const btVector3& n, const btVector3& p, const CellBox& box, const Vec3i& zAxis,
                                 const Vec3i& xAxis);

// The drag rectangle over one face of a block body, shared by the removal preview and the paint
// tool. A new selection has body id -1 and every other field zero.
struct BlockFaceSelection {
    std::int32_t bodyId = -1;
    std::uint32_t active = 0;
    btVector3 hitPoint{0, 0, 0};  // body-local point of the first hit
    Vec3i faceNormal;
    Vec3i startCell;  // the block cell hit first
    Vec3i endCell;    // under the current ray, at most 15 cells from startCell on each axis

    // Only a valid hit on a block of an existing body begins a selection; otherwise nothing
    // changes and the result is false.
    bool begin(const RaycastResult& ray);
    // Meets the ray, taken into the body frame, with the face plane. Only a meeting in front of
    // the origin moves the end cell; otherwise nothing changes and the result is false.
    bool update(const RaycastResult& ray, const btTransform& worldToBody);
    Vec3i minimumCorner() const { return Vec3i::min(startCell, endCell); }
    // Cells covered on each axis.
    Vec3i size() const;
    void clear() { *this = BlockFaceSelection{}; }
};
