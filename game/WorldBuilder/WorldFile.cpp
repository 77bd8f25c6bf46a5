/*
 * Turns a world file into the set of content ids it depends on. readWorldTilePaths checks the size
 * on disk, reads the text and hands it to parseWorldTilePaths, which filters the entries and
 * records what it drops without logging; the reader then turns that record into warnings.
 * worldDependencies is a separate step that matches the resulting paths against the caller's
 * candidates.
 */
#include "game/WorldBuilder/WorldFile.h"

#include <json/value.h>

#include <filesystem>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"

namespace worldbuilder {

WorldTilePaths parseWorldTilePaths(const std::string& text)
{
    WorldTilePaths result;
    if (text.empty() || text.size() > kMaxWorldFileBytes) return result;
    Json::Value root;
    std::string errors;
    // The object test has to come before the lookup below, because JsonCpp accepts a string key
    // only on an object or null value.
    if (!parseJsonText(text, root, errors) || !root.isObject()) return result;
    const Json::Value& cells = root["cellData"];
    if (!cells.isArray()) return result;
    const Json::ArrayIndex count = cells.size();
    // The loop never reaches entries past the limit, so they are counted here in one step: 65,540
    // entries add 4, and the loop looks at the first 65,536.
    if (count > kMaxCellEntries) result.skipped += count - kMaxCellEntries;
    for (Json::ArrayIndex i = 0; i < count && i < kMaxCellEntries; ++i) {
        const Json::Value& entry = cells[i];
        if (!entry.isObject()) {
            ++result.skipped;
            continue;
        }
        const Json::Value& path = entry["path"];
        if (!path.isString()) {
            ++result.skipped;
            continue;
        }
        // A path that is not UTF-8 is written back as another one, and one outside the tile
        // folders names no tile: the world would depend on what it cannot use.
        if (!terrain::isWorldTilePath(path.asString())) {
            ++result.skipped;
            terrain::noteRefusedTilePath(result.refused, path.asString());
            continue;
        }
        result.paths.insert(path.asString());
    }
    return result;
}

std::set<std::string> readWorldTilePaths(const std::string& path)
{
    const std::string file = expandEnginePath(path);
    std::error_code error;
    const auto size = std::filesystem::file_size(std::filesystem::path(file), error);
    // On failure file_size returns the largest uintmax_t, which is also above the limit, so the
    // error flag keeps a missing file from being reported as too large.
    if (error || size > kMaxWorldFileBytes) {
        if (!error) LOG_WARNING("World file '", printablePath(path), "' is larger than a world file can be; not read");
        return {};
    }
    WorldTilePaths result = parseWorldTilePaths(readTextFile(file));
    for (const std::string& tile : result.refused)
        LOG_WARNING("World file '", printablePath(path), "': tile path '", printablePath(tile),
                    "' is not a tile file in a tile folder; refused");
    if (result.skipped > 0)
        LOG_WARNING("World file '", printablePath(path), "': ", result.skipped, " \"cellData\" entries skipped");
    return std::move(result.paths);
}

DependencySet worldDependencies(const std::set<std::string>& tilePaths, const std::vector<TileCandidate>& candidates)
{
    DependencySet dependencies;
    for (const std::string& path : tilePaths) {
        for (const TileCandidate& candidate : candidates) {
            // Compared byte for byte, so an expanded path does not match the same file in
            // path-variable form.
            if (candidate.file != path) continue;
            dependencies.insert(candidate.contentId);
            break;
        }
    }
    return dependencies;
}

}  // namespace worldbuilder
