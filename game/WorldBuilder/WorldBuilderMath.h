#pragma once
// The world builder's grid and camera arithmetic: cells of 64 world units, tiles of size x size
// cells, the orbit camera's offset and zoom, and the 16:9 panel the interface is laid out in.
#include <cstdint>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Physics/IntPos.h"

namespace worldbuilder {

constexpr float kCellSize = 64.0f;
// Pitch limits of the orbit: 25 degrees and one float step below pi / 2.
constexpr float kMinPitch = 0.43633243f;
constexpr float kMaxPitch = 1.5707963f;
constexpr float kMinDistance = 320.0f;
constexpr float kMaxDistance = 1600.0f;
// The smallest zoom step, one float step below 25.6.
constexpr float kMinZoomStep = 25.599998f;

// Inclusive cell bounds of the world.
struct CellBounds {
    std::int32_t minX = -11, maxX = 10, minY = -11, maxY = 10;
    bool contains(std::int32_t x, std::int32_t y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

float clampPitch(float pitch);
// The camera's position relative to the point it looks at.
Vec3f orbitOffset(float yaw, float pitch, float distance);
// A wheel step: negative wheel moves away, positive closer, within [320, 1600].
float zoomDistance(float distance, int wheelDelta);
// The rotation of the next tile to place after a "next" or "previous" step, 0..3.
std::int32_t nextRotation(std::int32_t rotation);
std::int32_t previousRotation(std::int32_t rotation);

// From the point an area of size cells is centred on to its origin cell's centre.
float areaOriginShift(std::int32_t size);
// Halves away from zero.
Vec3f roundPoint(const Vec3f& point);
// The centre of a size x size tile whose origin cell holds the point, at height 0.
Vec3f tileCentre(const Vec3f& point, std::int32_t size);
// The cursor point shifted to the origin cell's centre and rounded: what the script is handed.
Vec3f snappedAreaPoint(const Vec3f& cursor, std::int32_t size);

// Keeps the cells inside the bounds; a dropped cell's place goes to the last one.
void dropCellsOutside(std::vector<IntPos>& cells, const CellBounds& bounds);

// The label of a tile size on its list item.
const char* tileSizeLabel(std::int32_t size);
// The tile size a size filter caption lets through, 0 for "ALL" (and anything unknown).
std::int32_t filterTileSize(const std::string& caption);

}  // namespace worldbuilder
