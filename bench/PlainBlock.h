// The one shape the body benchmarks build with: a plain box block, added to their own shape
// database so that no game data has to load.
#pragma once

#include <array>
#include <cstdint>

#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

namespace bench {

// Adds the block (uuid ...01, density 500) to the database and returns its entry.
inline ShapeEntry addPlainBlock(ShapeManager& shapes)
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    bytes[15] = 1;
    ShapeEntry entry;
    entry.m_uuid = Uuid(bytes);
    entry.m_flags = ShapeFlag_Box | ShapeFlag_Block;
    entry.m_density = 500.0f;
    shapes.addShapeEntry(entry);
    return entry;
}

}  // namespace bench
