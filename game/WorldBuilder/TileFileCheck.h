#pragma once
// The checks a tile file passes before the world builder offers it: tile files come from other
// players and from disks that fail, and a tile whose header lies about its size or whose sections
// lie past its end would be placed and drawn half.
#include <string>

namespace worldbuilder {

// The largest side, in cells, a listed tile may have.
constexpr unsigned kMaxListedTileSide = 64;

// Empty when the tile file (a path, possibly with a path variable) is sound; otherwise why not,
// as a phrase that follows the tile's name ("ends inside its header").
std::string tileFileProblem(const std::string& path);

}  // namespace worldbuilder
