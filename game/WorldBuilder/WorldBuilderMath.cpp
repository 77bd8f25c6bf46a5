/*
 * Stateless arithmetic for the grid and the orbit camera. An area is placed in two steps:
 * snappedAreaPoint() goes from the cursor to the origin cell, and tileCentre() goes from there
 * back to the middle of the area.
 */
#include "game/WorldBuilder/WorldBuilderMath.h"

#include <algorithm>
#include <cmath>

namespace worldbuilder {

float clampPitch(float pitch) { return std::clamp(pitch, kMinPitch, kMaxPitch); }

Vec3f orbitOffset(float yaw, float pitch, float distance)
{
    // At yaw 0 the camera sits on the positive y side; a greater pitch lifts it towards a view
    // from overhead.
    return {distance * -std::cos(pitch) * std::sin(yaw), distance * std::cos(pitch) * std::cos(yaw),
            distance * std::sin(pitch)};
}

float zoomDistance(float distance, int wheelDelta)
{
    // Outward steps are 11% and inward ones 10%, so they nearly cancel: 1320 goes out to 1430 and
    // back to 1319. At 320 the percentage is 0, and the minimum step gets the zoom moving.
    if (wheelDelta < 0) return std::min(distance + std::max((distance - kMinDistance) * 0.11f, kMinZoomStep), kMaxDistance);
    if (wheelDelta > 0) return std::max(distance - std::max((distance - kMinDistance) * 0.1f, kMinZoomStep), kMinDistance);
    return distance;
}

// "Next" counts down, 0 to 3 to 2, and "previous" counts up.
std::int32_t nextRotation(std::int32_t rotation) { return rotation <= 0 ? 3 : rotation - 1; }
std::int32_t previousRotation(std::int32_t rotation) { return rotation >= 3 ? 0 : rotation + 1; }

// Sizes 1, 2 and 4 give 0, 32 and 96.
float areaOriginShift(std::int32_t size) { return std::trunc(float(size) * 32.0f - 32.0f); }

Vec3f roundPoint(const Vec3f& point) { return {std::round(point.x), std::round(point.y), std::round(point.z)}; }

Vec3f tileCentre(const Vec3f& point, std::int32_t size)
{
    const float half = float(size) * kCellSize * 0.5f;
    // Floor, not truncation, keeps negative points in their own cell: x = -10 with size 1 gives
    // -32.
    return {std::floor(point.x / kCellSize) * kCellSize + half, std::floor(point.y / kCellSize) * kCellSize + half, 0.0f};
}

Vec3f snappedAreaPoint(const Vec3f& cursor, std::int32_t size)
{
    const float shift = areaOriginShift(size);
    return roundPoint({cursor.x - shift, cursor.y - shift, cursor.z});
}

void dropCellsOutside(std::vector<IntPos>& cells, const CellBounds& bounds)
{
    for (std::size_t i = 0; i < cells.size();) {
        if (bounds.contains(cells[i].x, cells[i].y)) {
            ++i;
            continue;
        }
        // The index stays, because the cell moved in has not been tested yet.
        cells[i] = cells.back();
        cells.pop_back();
    }
}

const char* tileSizeLabel(std::int32_t size)
{
    switch (size) {
    case 1: return "Small";
    case 2: return "Medium";
    case 4: return "Large";
    case 8: return "Extra Large";
    default: return "NON STANDARD";
    }
}

std::int32_t filterTileSize(const std::string& caption)
{
    if (caption == "64") return 1;
    if (caption == "128") return 2;
    if (caption == "256") return 4;
    if (caption == "512") return 8;
    return 0;
}

}  // namespace worldbuilder
