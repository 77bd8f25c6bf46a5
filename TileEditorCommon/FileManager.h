#pragma once
// Keeps the description of the tile being edited and reads and writes ".tile" files (version 5)
// from the surface, the grass and the entities. A file is read whole and checked before anything
// open changes, so a damaged tile is refused and the open tile stays as it was; a save goes to a
// temporary file in the same folder that then replaces the old one.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"

namespace tilebuilder {

class Entities;
class StagedFiles;
class TerrainGrass;
class TerrainSurface;

struct TileDescription {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t type = 0;
    std::uint32_t cornerNE = 0, cornerNW = 0, cornerSW = 0, cornerSE = 0;
    std::string directory;
    std::string fileName;
    Uuid uuid;
    std::uint64_t creatorId = 0;
};

// What a load fills. `openTile` starts the tile of a description (sizing the three parts);
// the reads then go into the parts it hands back.
struct TileParts {
    TerrainSurface* surface = nullptr;
    TerrainGrass* grass = nullptr;
    Entities* entities = nullptr;
};

class FileManager : public TileDescription {
public:
    // The largest tile side a file may give; larger headers are refused.
    static constexpr std::int32_t kMaxTileSide = 64;
    // The most assets and blueprints a file may place; a file with more is refused.
    static constexpr std::uint64_t kMaxObjects = 65536;
    using OpenTileFunction = std::function<TileParts(const TileDescription&)>;

    // Writes the current tile as folder + "/" + name; false (with an error line) when the name
    // is not a plain file name or the file cannot be written.
    bool save(const std::string& name, const std::string& folder, const TileParts& parts);
    // The same, written into `staged` for the caller to commit with the save's other files.
    bool save(const std::string& name, const std::string& folder, const TileParts& parts, StagedFiles& staged);
    // Reads a tile file; on success the description is the file's and `openTile` was called.
    // False, with nothing opened, for a missing, foreign or damaged file.
    bool load(const std::string& path, const OpenTileFunction& openTile);

    static std::vector<std::string> getGameTiles();
    static std::vector<std::string> getUserTiles();
    static bool findUserTileFolder(const std::string& fileName, std::string& folder);
    // Deletes a user tile: the folder of a tile lying in a sub-folder of the user's tile folder.
    // Tiles anywhere else (the game data) are never deleted: false with an error line.
    static bool deleteTile(const std::string& path);
    static Uuid readTileUuid(const std::string& path);
    static std::uint64_t readTileCreatorId(const std::string& path);

    // A save name: not empty, no path separators or control characters, not "." or "..".
    static bool isValidSaveName(const std::string& name);
    // A ".tile" ending in any case becomes ".tile"; a name without one gets it appended.
    static std::string normaliseTileName(const std::string& name);
    // The index of the four corner values among the corner combinations (0 when absent).
    int cornerPermutationIndex() const;
};

}  // namespace tilebuilder
