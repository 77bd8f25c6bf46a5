#include "VorlixCommon/Terrain/WorldCells.h"

#include <json/json.h>

#include <cmath>

#include "VorlixCommon/Framework/UserJsonFile.h"

namespace terrain {
namespace {

bool readCoordinate(const Json::Value& value, std::int32_t limit, std::int32_t& out)
{
    if (!value.isNumeric()) return false;
    const double number = value.asDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > double(limit)) return false;
    out = std::int32_t(number);
    return true;
}

}  // namespace

bool parseWorldCells(const std::string& text, std::vector<WorldCell>& cells, std::size_t& skipped)
{
    cells.clear();
    skipped = 0;
    if (text.size() > kMaxWorldTextBytes) return false;
    Json::Value root;
    std::string errors;
    if (!parseJsonText(text, root, errors) || !root.isObject() || !root["cellData"].isArray()) return false;
    const Json::Value& entries = root["cellData"];
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
        const Json::Value& entry = entries[i];
        WorldCell cell;
        std::int32_t rotation = 0;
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
        cell.rotation = ((rotation % 4) + 4) % 4;
        cells.push_back(std::move(cell));
    }
    return true;
}

std::string formatWorldCells(const std::vector<WorldCell>& cells)
{
    Json::Value root(Json::objectValue);
    root["version"] = 1;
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
