/*
 * Decodes a world description from a bit stream and maps a terrain type to its features and its
 * script location. The two lookups are separate switches over the same values, and a type may have
 * an entry in one only, as TerrainType_CreationsOnly does. Decoding accepts every type byte, so an
 * unknown one shows up only when a lookup returns false.
 */
#include "VorlixCommon/World/WorldData.h"

#include "VorlixCommon/Network/BitStream.h"

namespace {

constexpr const char* kGameTerrainFolder = "$GAME_DATA/Scripts/game/terrain";
// Must equal the bits readList takes per entry, or its count check no longer fits the data: with
// 100 unread bits, 100 / 40 lets 2 entries through and refuses 3.
constexpr std::size_t kEntryBits = 32 + 8;

bool readList(BitStream& stream, std::vector<WorldDataEntry>& list)
{
    std::uint32_t count = 0;
    if (!stream.read(count)) return false;
    // The count comes from outside: nothing is allocated for entries the stream cannot hold.
    if (count > stream.getNumberOfUnreadBits() / kEntryBits) return false;
    list.resize(count);
    for (WorldDataEntry& entry : list) {
        if (!stream.read(entry.value) || !stream.read(entry.kind)) return false;
    }
    return true;
}

}  // namespace

bool getTerrainFeatures(std::uint8_t terrainType, TerrainFeatures& f)
{
    // Clears what the caller passed in, so the cases only switch features on.
    f = TerrainFeatures{};
    switch (terrainType) {
    case TerrainType_Alpha:
    case TerrainType_Creative:
    case TerrainType_Custom:
    case TerrainType_Dev:
        f.preloadCenter = f.worldBorders = f.surface = f.assets = f.clutter = true;
        return true;
    case TerrainType_Flat:
        f.preloadCenter = f.worldBorders = f.surface = true;
        return true;
    case TerrainType_Overworld:
        f.surface = f.assets = f.clutter = f.resources = f.creations = true;
        return true;
    case TerrainType_CreationsOnly:
        f.creations = true;
        return true;
    default:
        return false;
    }
}

bool setTerrainScript(WorldData& data)
{
    // Returns true so that each case can return the call itself; an unlisted type leaves the old
    // folder and file in place.
    const auto set = [&](const char* folder, const char* file) {
        data.scriptFolder = folder;
        data.scriptFile = file;
        return true;
    };
    switch (data.terrainType) {
    case TerrainType_Alpha: return set("", "");
    case TerrainType_Flat: return set(kGameTerrainFolder, "terrain_flat.lua");
    case TerrainType_Creative: return set(kGameTerrainFolder, "terrain_creative.lua");
    case TerrainType_Custom: return set(kGameTerrainFolder, "terrain_custom.lua");
    case TerrainType_Dev: return set("$SURVIVAL_DATA/Scripts/game/terrain_creative_test", "terrain_creative.lua");
    case TerrainType_Overworld: return set("$SURVIVAL_DATA/Scripts/game/terrain", "terrain_overworld.lua");
    default: return false;
    }
}

bool WorldData::read(BitStream& stream)
{
    WorldData in;
    if (!stream.read(in.terrainType) || !stream.read(in.seed) ||
        !stream.readString16(in.scriptFolder, kMaxStringBytes) || !stream.readString16(in.scriptFile, kMaxStringBytes) ||
        !readList(stream, in.firstList) || !readList(stream, in.secondList))
        return false;
    // Moved field by field, since assigning the whole struct would reset worldId and
    // scriptArgument to their defaults.
    terrainType = in.terrainType;
    seed = in.seed;
    scriptFolder = std::move(in.scriptFolder);
    scriptFile = std::move(in.scriptFile);
    firstList = std::move(in.firstList);
    secondList = std::move(in.secondList);
    return true;
}
