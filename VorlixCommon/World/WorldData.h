#pragma once
// The description a world is made from, its terrain types and the features each type has.
#include <cstdint>
#include <string>
#include <vector>

class BitStream;

enum TerrainType : std::uint8_t {
    TerrainType_Alpha = 0,
    TerrainType_Flat = 1,
    TerrainType_Creative = 2,
    TerrainType_Custom = 3,
    TerrainType_Dev = 14,
    TerrainType_Overworld = 15,
    TerrainType_CreationsOnly = 16,
    // A world whose type cannot be told.
    TerrainType_None = 28,
};

// What follows from a terrain type. worldBorders: the border boxes and the physics' bottom
// sensor exist; preloadCenter: the cells around the origin are built when the world is made.
struct TerrainFeatures {
    bool preloadCenter = false;
    bool worldBorders = false;
    bool surface = false;
    bool assets = false;
    bool clutter = false;
    bool resources = false;
    bool creations = false;
};

// False, features all off, for a type the table does not know.
bool getTerrainFeatures(std::uint8_t terrainType, TerrainFeatures& features);

struct WorldDataEntry {
    std::uint32_t value = 0;
    std::uint8_t kind = 0;
};

struct WorldData {
    // Strings of the network form carry at most this many bytes.
    static constexpr std::size_t kMaxStringBytes = 255;

    std::uint16_t worldId = 0;
    std::uint8_t terrainType = TerrainType_None;
    std::uint32_t seed = 0;
    std::string scriptFolder;
    std::string scriptFile;
    // Handed to the terrain script's create call; not part of the network form.
    std::string scriptArgument;
    std::vector<WorldDataEntry> firstList;
    std::vector<WorldDataEntry> secondList;

    // Network form: terrain type (8 bits), seed (32), script folder and file (16-bit length and
    // the bytes each), then two lists (32-bit count, per entry 32 + 8 bits). The world id and the
    // script argument are not carried and keep their values. A short stream, a string longer
    // than 255 bytes or a list longer than the stream holds fails the read and changes nothing.
    [[nodiscard]] bool read(BitStream& stream);
};

// Sets the script folder and file that belong to the terrain type (both empty for alpha terrain
// and for types without a script). False for a type without an entry.
bool setTerrainScript(WorldData& data);
