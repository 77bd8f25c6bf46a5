// A world file, as a saved or shared world brings it, through the reader that finds a world's
// tile dependencies; the paths it takes, written back the way the world builder's script saves a
// world, read back as the same paths.
#include <json/json.h>

#include <cstdint>
#include <cstdlib>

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

    Json::Value world(Json::objectValue);
    Json::Value& cells = world["cellData"] = Json::Value(Json::arrayValue);
    for (const std::string& tile : paths) cells.append(Json::Value(Json::objectValue))["path"] = tile;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "\t";
    if (worldbuilder::parseWorldTilePaths(Json::writeString(builder, world)).paths != paths) std::abort();
    return 0;
}
