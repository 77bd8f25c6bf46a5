#pragma once
// The cell records of a world file: which tile file lies with its origin on which cell, turned
// how. World files are written by the world builder's script and read by it and by the custom
// world's script, both through vd.terrainWorld; shared worlds make them outside input, so the
// reader is bounded and checks each entry's types.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace terrain {

struct WorldCell {
    std::string path;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t rotation = 0;
    friend bool operator==(const WorldCell&, const WorldCell&) = default;
};

constexpr std::size_t kMaxWorldCellEntries = 1u << 16;
constexpr std::size_t kMaxWorldTilePathBytes = 1024;
constexpr std::size_t kMaxWorldTextBytes = 16u << 20;
// What one content's scripts may write into world files (vd.terrainWorld.save): so many files,
// so many bytes on disk over them all (each file's last write), so many bytes a minute.
constexpr std::size_t kMaxWorldFilesPerContent = 64;
constexpr std::size_t kMaxWorldFileBytesPerContent = 64u << 20;
constexpr std::size_t kMaxWorldBytesWrittenPerMinute = 64u << 20;
// Cell coordinates beyond this are not a world's.
constexpr std::int32_t kMaxWorldCellCoordinate = 1 << 20;

// True when the path names a tile file inside a tile folder: the game's tiles
// ("$GAME_DATA/Terrain/Tiles/", or "../Data/Terrain/Tiles/" as older worlds name them) or a user
// tile's folder ("$TILE_<id>/"); UTF-8 without control characters or backslashes, every part a
// name (no empty part, no "." or ".."), ending in ".tile". The disk is not looked at: the tile
// reader checks, when it opens the file, that links do not lead out of the folder.
bool isWorldTilePath(const std::string& path);

// How many refused tile paths a reader names in its lines; the rest are only counted.
constexpr std::size_t kMaxNamedRefusedPaths = 4;

// The "cellData" entries with a "path" that isWorldTilePath takes, integer "x" and "y" within the
// coordinate limit and an integer "rotation" (0 when absent, taken modulo 4). Others are counted
// in skipped; the first few distinct refused paths go to refusedPaths when given. False when the
// text is not a JSON object with a "cellData" array.
bool parseWorldCells(const std::string& text, std::vector<WorldCell>& cells, std::size_t& skipped,
                     std::vector<std::string>* refusedPaths = nullptr);

// Adds the path to the list of refused paths a line names, unless it is there or the list is full.
void noteRefusedTilePath(std::vector<std::string>& refusedPaths, const std::string& path);

// {"version": 1, "cellData": [{"path", "x", "y", "rotation"}, ...]}.
std::string formatWorldCells(const std::vector<WorldCell>& cells);

}  // namespace terrain
