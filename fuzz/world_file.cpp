// A world file, as a saved or shared world brings it, through the reader that finds a world's
// tile dependencies.
#include <cstdint>

#include "game/WorldBuilder/WorldFile.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpFolders();
    const std::string path = fuzzsupport::scratchFolder() + "/world.json";
    fuzzsupport::writeFileOrDie(path, fuzzsupport::asText(data, size));
    const std::set<std::string> paths = worldbuilder::readWorldTilePaths(path);
    const std::vector<worldbuilder::TileCandidate> candidates{{"$TILE_a/a.tile", {}}, {"", {1, {}}}};
    worldbuilder::worldDependencies(paths, candidates);
    return 0;
}
