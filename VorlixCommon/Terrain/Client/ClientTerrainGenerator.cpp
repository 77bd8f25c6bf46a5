#include "VorlixCommon/Terrain/Client/ClientTerrainGenerator.h"

#include "VorlixCommon/Terrain/AlphaTerrainGenerator.h"
#include "VorlixCommon/Terrain/ScriptTerrainGenerator.h"
#include "VorlixCommon/World/WorldData.h"

namespace terrain {

std::shared_ptr<ITerrainGenerator> makeClientTerrainGenerator(const WorldData& data, const CellBounds& bounds)
{
    std::shared_ptr<ITerrainGenerator> generator;
    if (data.terrainType == TerrainType_Alpha) {
        generator = std::make_shared<AlphaTerrainGenerator>();
        generator->initialize();
        generator->create(data.seed, bounds);
        return generator;
    }
    // Every other type is scripted, as on the host's world; the client reads back what the
    // script generated rather than generating it again.
    generator = std::make_shared<ScriptTerrainGenerator>(data.scriptFolder, data.scriptFile, data.scriptArgument);
    generator->initialize();
    generator->load();
    return generator;
}

}  // namespace terrain
