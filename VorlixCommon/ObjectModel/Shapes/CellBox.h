#pragma once
// Extent of a shape in grid cells (0.25 world units) and the faces through which it bonds.
#include <cstdint>
#include <utility>

#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"

// Face bits, shared with the sticky faces of shape entries and the cell boxes of joints.
namespace CellFace {
enum : std::uint8_t {
    NegX = 0x01,
    NegY = 0x02,
    NegZ = 0x04,
    PosX = 0x08,
    PosY = 0x10,
    PosZ = 0x20,
    All = 0x3F,
};
}

struct CellBox {
    // Never negative in the shape's own axes; a child shape's placement may turn components
    // negative (the box then extends from the grid position in the negative direction).
    Vec3i size;
    // Bits 6 and 7 stay clear.
    std::uint8_t faces = CellFace::All;

    friend constexpr bool operator==(const CellBox&, const CellBox&) = default;
};

// ---- Cell-box arithmetic (integer only, no allocation) ------------------------------------------
// A placed box with position p and size s covers, per axis, the half-open range
// [p + min(s, 0), p + max(s, 0)).

// Turns a shape's cell box onto the axes of its placement (y = z x x); size components may turn
// negative and each face bit moves to the face it now points to.
CellBox rotateCellBox(const CellBox& box, const Vec3i& zAxis, const Vec3i& xAxis);
// Per axis the larger low corner and the smaller high corner: the overlap when low < high on
// every axis.
std::pair<Vec3i, Vec3i> intersectCellBoxes(const CellBox& boxA, const Vec3i& posA, const CellBox& boxB,
                                           const Vec3i& posB);
// 0 apart (or meeting only at an edge or corner, or at a face without both bonding faces),
// 1 face contact with both bonding faces, 2 overlapping in volume.
int cellBoxesTouch(const CellBox& boxA, const Vec3i& posA, const CellBox& boxB, const Vec3i& posB);
// As cellBoxesTouch, but a face contact counts only on the given axis (0..2).
int cellBoxesTouchOnAxis(const CellBox& boxA, const Vec3i& posA, const CellBox& boxB, const Vec3i& posB, int axis);
// The placed extent of a cell box on all three axes: [low, high).
void cellBoxExtent(const CellBox& box, const Vec3i& position, Vec3i& low, Vec3i& high);
// A cell box turned by a grid transform's rotation.
CellBox mapCellBox(const CellBox& box, const IntTransform& t);
