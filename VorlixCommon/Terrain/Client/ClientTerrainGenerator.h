#pragma once
// The generator a client terrain samples, made from the world's description: the world's own
// generators serve its physics and may answer otherwise (level ground), while the picture must
// show the terrain the description names. Alpha terrain is generated from the seed; a scripted
// terrain runs its script (loading, as every generator but the world's first does); a world
// without a script gets level ground.
#include <memory>

#include "VorlixCommon/Terrain/TerrainGenerator.h"

struct WorldData;

namespace terrain {

std::shared_ptr<ITerrainGenerator> makeClientTerrainGenerator(const WorldData& data, const CellBounds& bounds);

}  // namespace terrain
