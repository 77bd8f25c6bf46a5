/*
 * Answers questions about the ground between and around a generator's grid samples. The
 * interpolating queries find the grid square that holds a float position and blend its four
 * corners by the position's fractions inside it. Normals come from height differences between
 * neighbouring samples, so they ask for heights one grid step beyond the point. The coarse queries
 * rebuild what the next coarser grid shows at a point of the finer one. No state is kept here:
 * results are computed afresh from getHeightAt and getColorAt.
 */
#include "VorlixCommon/Terrain/TerrainGenerator.h"

#include <cmath>

namespace terrain {

namespace {

// The grid square of a float position at spacing d and where the position lies inside it.
struct GridSquare {
    int x0, y0, x1, y1;
    float tx, ty;
};

// With d = 2, x = 5 gives fx = 2.5, so x0 = 4, x1 = 6 and tx = 0.5. x = -3 gives fx = -1.5, so ix
// = -2, x0 = -4, x1 = -2 and tx = 0.5 again.
GridSquare gridSquareOf(float x, float y, int d)
{
    const float fx = x * (1.0f / float(d));
    const float fy = y * (1.0f / float(d));
    // Truncation of fx - 1 rather than floor: a negative position exactly on a grid line takes the
    // square below it with weight 1 on its far corner, which reads the same sample.
    const int ix = fx >= 0.0f ? int(fx) : int(fx - 1.0f);
    const int iy = fy >= 0.0f ? int(fy) : int(fy - 1.0f);
    GridSquare square;
    square.tx = fx - float(ix);
    square.ty = fy - float(iy);
    square.x0 = ix * d;
    square.y0 = iy * d;
    square.x1 = square.x0 + d;
    square.y1 = square.y0 + d;
    return square;
}

Vec3f addNormals(const Vec3f& a, const Vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3f scaleNormal(const Vec3f& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

}  // namespace

// The empty bodies let a generator override only the steps it needs; one without shared state can
// leave lock and unlock alone, and TerrainGeneratorLock still works on it.
void ITerrainGenerator::setClutterTable(ClutterTable&&) {}
void ITerrainGenerator::initialize() {}
void ITerrainGenerator::create(std::uint32_t, const CellBounds&) {}
void ITerrainGenerator::load() {}
void ITerrainGenerator::lock() {}
void ITerrainGenerator::unlock() {}

float ITerrainGenerator::getHeightInterpolated(float x, float y, int level)
{
    const GridSquare s = gridSquareOf(x, y, heightSpacing(level));
    // All four corners are queried even when a weight is 0, so a generator must answer up to one
    // spacing past the position asked for, which can lie in a neighbour cell.
    const float h00 = getHeightAt(s.x0, s.y0, level);
    const float h10 = getHeightAt(s.x1, s.y0, level);
    const float h01 = getHeightAt(s.x0, s.y1, level);
    const float h11 = getHeightAt(s.x1, s.y1, level);
    return s.ty * (s.tx * h11 + (1.0f - s.tx) * h01) + (1.0f - s.ty) * (s.tx * h10 + (1.0f - s.tx) * h00);
}

PackedColor ITerrainGenerator::getColorInterpolated(float x, float y, int level)
{
    const GridSquare s = gridSquareOf(x, y, heightSpacing(level));
    const PackedColor c00 = getColorAt(s.x0, s.y0, level);
    const PackedColor c10 = getColorAt(s.x1, s.y0, level);
    const PackedColor c01 = getColorAt(s.x0, s.y1, level);
    const PackedColor c11 = getColorAt(s.x1, s.y1, level);
    constexpr float kToUnit = 1.0f / 255.0f;
    PackedColor result = 0;
    // Each byte is blended on its own; blending the packed words whole would carry from one
    // channel into the next.
    for (int shift = 0; shift < 32; shift += 8) {
        const float v00 = float((c00 >> shift) & 0xFF) * kToUnit;
        const float v10 = float((c10 >> shift) & 0xFF) * kToUnit;
        const float v01 = float((c01 >> shift) & 0xFF) * kToUnit;
        const float v11 = float((c11 >> shift) & 0xFF) * kToUnit;
        const float v = s.ty * (s.tx * v11 + (1.0f - s.tx) * v01) + (1.0f - s.ty) * (s.tx * v10 + (1.0f - s.tx) * v00);
        // Truncation: a channel read back through 1/255 may come out one below its input.
        result |= (PackedColor(int(v * 255.0f)) & 0xFF) << shift;
    }
    return result;
}

// Central differences span two grid steps, hence s = 2d. At level 0, s = 4; a rise of 4 from left
// to right gives n = (-16, 0, 16), which normalises to about (-0.707, 0, 0.707). The z part is s *
// s, so the length is not zero even on flat ground.
Vec3f ITerrainGenerator::getNormalAt(int x, int y, int level)
{
    const int d = heightSpacing(level);
    const float s = float(2 * d);
    const float right = getHeightAt(x + d, y, level);
    const float left = getHeightAt(x - d, y, level);
    const float up = getHeightAt(x, y + d, level);
    const float down = getHeightAt(x, y - d, level);
    const float dx = right - left;
    const float dy = up - down;
    // (s, 0, dx) x (0, s, dy)
    const Vec3f n{-s * dx, -s * dy, s * s};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return scaleNormal(n, 1.0f / length);
}

Vec3f ITerrainGenerator::getNormalInterpolated(float x, float y, int level)
{
    const GridSquare s = gridSquareOf(x, y, heightSpacing(level));
    const Vec3f na = getNormalAt(s.x0, s.y0, level);
    const Vec3f nb = getNormalAt(s.x1, s.y0, level);
    const Vec3f nc = getNormalAt(s.x0, s.y1, level);
    const Vec3f nd = getNormalAt(s.x1, s.y1, level);
    // Not renormalised: callers blend it further.
    const Vec3f bottom = addNormals(scaleNormal(na, 1.0f - s.tx), scaleNormal(nb, s.tx));
    const Vec3f top = addNormals(scaleNormal(nc, 1.0f - s.tx), scaleNormal(nd, s.tx));
    return addNormals(scaleNormal(bottom, 1.0f - s.ty), scaleNormal(top, s.ty));
}

float ITerrainGenerator::getCoarseHeightAt(int x, int y, int level)
{
    const int d = heightSpacing(level);
    const int m = 2 * d;
    const int rx = floorMod(x, m);
    const int ry = floorMod(y, m);
    // The small lift applies only to averaged points, so a blended level never z-fights the
    // coarser one where their samples coincide.
    if (rx == 0 && ry == 0) return getHeightAt(x, y, level);
    // At level 0, d = 2 and m = 4: the point (6, 4) has rx = 2 and ry = 0, so it lies midway on a
    // coarse edge and takes the mean of x = 4 and x = 8. The samples are read at this level, so
    // the coarsest level needs no level above it.
    if (ry == 0) return (getHeightAt(x - d, y, level) + getHeightAt(x + d, y, level)) * 0.5f + 0.001f;
    if (rx == 0) return (getHeightAt(x, y - d, level) + getHeightAt(x, y + d, level)) * 0.5f + 0.001f;
    return (((getHeightAt(x + d, y - d, level) + getHeightAt(x - d, y - d, level)) + getHeightAt(x - d, y + d, level)) +
            getHeightAt(x + d, y + d, level)) *
               0.25f +
           0.001f;
}

Vec3f ITerrainGenerator::getCoarseNormalAt(int x, int y, int level)
{
    const int d = heightSpacing(level);
    const int m = 2 * d;
    const int rx = floorMod(x, m);
    const int ry = floorMod(y, m);
    // The cases match getCoarseHeightAt: a shared point, an edge midpoint or a square's centre.
    // The averages are not renormalised and get no lift.
    if (rx == 0 && ry == 0) return getNormalAt(x, y, level);
    if (ry == 0) return scaleNormal(addNormals(getNormalAt(x + d, y, level), getNormalAt(x - d, y, level)), 0.5f);
    if (rx == 0) return scaleNormal(addNormals(getNormalAt(x, y + d, level), getNormalAt(x, y - d, level)), 0.5f);
    Vec3f sum = getNormalAt(x + d, y - d, level);
    sum = addNormals(sum, getNormalAt(x - d, y - d, level));
    sum = addNormals(sum, getNormalAt(x - d, y + d, level));
    sum = addNormals(sum, getNormalAt(x + d, y + d, level));
    return scaleNormal(sum, 0.25f);
}

}  // namespace terrain
