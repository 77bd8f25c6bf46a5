/*
 * Reads and writes the cell list of a world file as JSON and decides which tile paths such a file
 * may name. parseWorldCells first bounds the text, then takes entries one at a time: the types and
 * ranges of the fields are checked before the path goes to isWorldTilePath, and a bad entry is
 * counted and passed over without failing the rest. formatWorldCells writes the same fields back
 * but checks none of them, so a cell with a refused path is written and then dropped on the next
 * read.
 */
#include "VorlixCommon/Terrain/WorldCells.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/TextConversion.h"
#include "VorlixCommon/Framework/UserJsonFile.h"

namespace terrain {
namespace {

// The folder part of a world tile path: the game's tile folder or a user tile's; 0 for another.
std::size_t tileFolderLength(std::string_view path)
{
    for (std::string_view folder : {"$GAME_DATA/Terrain/Tiles/", "../Data/Terrain/Tiles/"})
        if (path.substr(0, folder.size()) == folder) return folder.size();
    constexpr std::string_view kUserTile = "$TILE_";
    if (path.substr(0, kUserTile.size()) != kUserTile) return 0;
    // The returned length includes the slash: "$TILE_ab/x.tile" gives 9. With nothing between the
    // prefix and the slash the result is 0.
    const std::size_t slash = path.find('/');
    return slash != std::string_view::npos && slash > kUserTile.size() ? slash + 1 : 0;
}

bool readCoordinate(const Json::Value& value, std::int32_t limit, std::int32_t& out)
{
    if (!value.isNumeric()) return false;
    const double number = value.asDouble();
    // The range is tested before the cast, because converting an out-of-range double to an integer
    // is undefined. 3.0 passes as 3, while 3.5 is refused.
    if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > double(limit)) return false;
    out = std::int32_t(number);
    return true;
}

}  // namespace

bool isWorldTilePath(const std::string& path)
{
    constexpr std::string_view kExtension = ".tile";
    if (path.size() > kMaxWorldTilePathBytes || hasControlCharacter(path) || path.find('\\') != std::string::npos ||
        !isValidUtf8(path))
        return false;
    const std::size_t folder = tileFolderLength(path);
    // The extra 1 asks for at least one character before the extension: "$TILE_ab/x.tile" has 15
    // bytes and needs 9 + 5 + 1 = 15, so it just passes.
    if (folder == 0 || path.size() < folder + kExtension.size() + 1 ||
        path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        return false;
    // Every part after the folder is a name.
    std::string_view rest = std::string_view(path).substr(folder);
    while (true) {
        const std::size_t slash = rest.find('/');
        // For the last part slash is npos, and substr then takes all that remains.
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

void noteRefusedTilePath(std::vector<std::string>& refusedPaths, const std::string& path)
{
    if (refusedPaths.size() < kMaxNamedRefusedPaths &&
        std::find(refusedPaths.begin(), refusedPaths.end(), path) == refusedPaths.end())
        refusedPaths.push_back(path);
}

bool parseWorldCells(const std::string& text, std::vector<WorldCell>& cells, std::size_t& skipped,
                     std::vector<std::string>* refusedPaths)
{
    // The outputs are reset before any check, so a false return leaves no cells from an earlier
    // call.
    cells.clear();
    skipped = 0;
    if (refusedPaths != nullptr) refusedPaths->clear();
    if (text.size() > kMaxWorldTextBytes) return false;
    Json::Value root;
    std::string errors;
    // isObject comes before the lookup by name, which JsonCpp does not allow on an array or a
    // plain value.
    if (!parseJsonText(text, root, errors) || !root.isObject() || !root["cellData"].isArray()) return false;
    const Json::Value& entries = root["cellData"];
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
        const Json::Value& entry = entries[i];
        WorldCell cell;
        std::int32_t rotation = 0;
        // Entries past kMaxWorldCellEntries also count as skipped. An entry that fails here, even
        // for an overlong path, is not added to refusedPaths; only paths that isWorldTilePath
        // turns down are.
        const bool ok = i < kMaxWorldCellEntries && entry.isObject() && entry["path"].isString() &&
                        entry["path"].asString().size() <= kMaxWorldTilePathBytes &&
                        readCoordinate(entry["x"], kMaxWorldCellCoordinate, cell.x) &&
                        readCoordinate(entry["y"], kMaxWorldCellCoordinate, cell.y) &&
                        (!entry.isMember("rotation") || readCoordinate(entry["rotation"], 1 << 30, rotation));
        if (!ok) {
            ++skipped;
            continue;
        }
        cell.path = entry["path"].asString();
        if (!isWorldTilePath(cell.path)) {
            ++skipped;
            if (refusedPaths != nullptr) noteRefusedTilePath(*refusedPaths, cell.path);
            continue;
        }
        // Adding 4 brings a negative remainder back into 0 to 3: -1 becomes 3, and 5 becomes 1.
        cell.rotation = ((rotation % 4) + 4) % 4;
        cells.push_back(std::move(cell));
    }
    return true;
}

std::string formatWorldCells(const std::vector<WorldCell>& cells)
{
    Json::Value root(Json::objectValue);
    root["version"] = 1;
    // Made an array explicitly, so an empty cell list still gives a "cellData" that
    // parseWorldCells accepts.
    Json::Value& entries = root["cellData"] = Json::Value(Json::arrayValue);
    for (const WorldCell& cell : cells) {
        Json::Value entry(Json::objectValue);
        entry["path"] = cell.path;
        entry["x"] = cell.x;
        entry["y"] = cell.y;
        entry["rotation"] = cell.rotation;
        entries.append(std::move(entry));
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "\t";
    return Json::writeString(builder, root) + "\n";
}

}  // namespace terrain
