// The world description a joining client receives.
#include <cstdint>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/World/WorldData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BitStream stream(data, size);
    WorldData world;
    // The terrain type and script steps run only on a world that read accepted; a refused one ends
    // the input there.
    if (world.read(stream)) {
        TerrainFeatures features;
        (void)getTerrainFeatures(world.terrainType, features);
        (void)setTerrainScript(world);
    }
    return 0;
}
