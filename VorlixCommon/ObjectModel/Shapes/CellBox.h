#pragma once
// Extent of a shape in grid cells (0.25 world units) and the faces through which it bonds.
#include <cstdint>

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
