#pragma once
// What the program itself reads from a world file: the tile path of every "cellData" entry, from
// which a saved world's dependencies on user tiles are found. Everything else in the file belongs
// to the world script that writes and reads it.
//
// World files come with shared content, so the reader is bounded: files above kMaxWorldFileBytes
// are not read, at most kMaxCellEntries entries are looked at, paths longer than kMaxTilePathBytes
// or outside the tile folders are not taken, and entries of the wrong type are skipped with one
// line for the file.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "VorlixCommon/Terrain/WorldCells.h"
#include "game/Content/UserGeneratedContentBase.h"

namespace worldbuilder {

constexpr std::size_t kMaxWorldFileBytes = 16u << 20;
constexpr std::size_t kMaxCellEntries = 1u << 16;
constexpr std::size_t kMaxTilePathBytes = terrain::kMaxWorldTilePathBytes;

struct WorldTilePaths {
    std::set<std::string> paths;
    // Entries that were not an object, had no "path" or one that is not a string, or not a tile
    // file in a tile folder (terrain::isWorldTilePath), or lay beyond the entry limit.
    std::size_t skipped = 0;
    // The first few distinct paths refused as no tile file in a tile folder.
    std::vector<std::string> refused;
};

// The distinct "path" values of the text's "cellData" that name tile files in the tile folders.
// Text that does not parse, a root that is not an object and a "cellData" that is not an array
// give none.
WorldTilePaths parseWorldTilePaths(const std::string& text);

// The same for a world file (path variables allowed); empty when it cannot be read.
std::set<std::string> readWorldTilePaths(const std::string& path);

// A user tile a world may depend on: its file in path-variable form and its content id.
struct TileCandidate {
    std::string file;
    ContentId contentId;
};
using DependencySet = std::set<ContentId, ContentIdLess>;

// For each path, the first candidate with exactly that file gives its id; game tiles and paths no
// candidate has add nothing.
DependencySet worldDependencies(const std::set<std::string>& tilePaths, const std::vector<TileCandidate>& candidates);

}  // namespace worldbuilder
