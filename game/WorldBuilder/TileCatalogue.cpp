/*
 * Turns tile files into list rows and moves user rows between the listed and the held-back list.
 * Folder tiles and registry content pass the same gate, first the version and then the file check,
 * before a row is made. The content id is the key for moves: removed content is held back, and the
 * report that its workshop item is installed lists it again. filtered() and candidates() return
 * copies, so a caller may keep the result while the lists change.
 */
#include "game/WorldBuilder/TileCatalogue.h"

#include <algorithm>
#include <filesystem>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/FileNameUtils.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Content/UserGeneratedContentTile.h"
#include "game/WorldBuilder/TileFileCheck.h"
#include "game/WorldBuilder/WorldBuilderMath.h"
#include "game/WorldBuilder/WorldEditTools.h"

namespace worldbuilder {
namespace {

using terrain::TerrainTileReader;

// The version starts at 0, so a read that sets nothing gives a number below kFirstListedVersion
// and the callers leave the tile out.
std::uint32_t versionOf(const std::string& file)
{
    std::uint32_t version = 0;
    TerrainTileReader::readVersion(file, version);
    return version;
}

// Drops each row with this id and keeps the order of the rest; an id that is not in the list
// changes nothing.
void eraseId(std::vector<TileData>& tiles, const ContentId& id)
{
    tiles.erase(std::remove_if(tiles.begin(), tiles.end(), [&](const TileData& t) { return t.contentId == id; }),
                tiles.end());
}

// A damaged tile is named once in the log and not offered.
bool isSound(const std::string& file)
{
    const std::string problem = tileFileProblem(file);
    if (problem.empty()) return true;
    LOG_ERROR("Left the tile ", printablePath(file), " out of the tile list: it ", problem);
    return false;
}

}  // namespace

std::string TileCatalogue::iconTextureName(const std::string& iconPath, const std::string& cachedIconPath)
{
    if (iconPath.empty()) return {};
    // The GUI finds images by their path below one of its folders: the user's tile folders are
    // one, so an icon there is shown as it is now; a workshop tile's is shown from its copy.
    const std::string file = std::filesystem::path(expandEnginePath(iconPath)).lexically_normal().generic_string();
    // Both paths are normalised and written with forward slashes, since the test below compares
    // them character by character.
    const std::string tiles = std::filesystem::path(g_tilesFolder).lexically_normal().generic_string();
    // The slash test keeps out a sibling folder that shares the prefix: with "/u/tiles" as the
    // folder, "/u/tiles/x/a.png" gives "x/a.png", while "/u/tiles2/a.png" has a "2" at that place
    // and falls through to the cached copy.
    if (!g_tilesFolder.empty() && file.size() > tiles.size() + 1 && file.compare(0, tiles.size(), tiles) == 0 &&
        file[tiles.size()] == '/')
        return file.substr(tiles.size() + 1);
    if (!cachedIconPath.empty()) return std::filesystem::path(cachedIconPath).filename().string();
    return {};
}

void TileCatalogue::collectFolderTiles(const std::string& folder)
{
    std::vector<std::string> files = listFilesWithExtension(folder, ".tile");
    for (std::string& upper : listFilesWithExtension(folder, ".TILE")) files.push_back(std::move(upper));
    // Sorting the joined lists puts both spellings of the extension into one order by path,
    // whatever order the folder was read in.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        TileData tile;
        tile.name = getFileNameWithoutExtension(file);
        tile.file = file;
        tile.version = versionOf(file);
        // The version is tested first, so an older tile is passed over without a log entry and
        // without the longer file check.
        if (tile.version < kFirstListedVersion || !isSound(file)) continue;
        tile.size = WorldEditTools::readTileSize(file);
        Uuid id;
        TerrainTileReader::readUuid(file, id);
        tile.icon = id.toString() + ".png";
        m_gameTiles.push_back(std::move(tile));
    }
}

std::optional<TileData> TileCatalogue::makeTileData(const UserGeneratedContentBase& content)
{
    // The directory key becomes the head of the stored path, so content without one cannot be
    // given a row.
    if (content.getContentKind() != EContentKind::Tile || content.getDirectoryKey().empty()) return std::nullopt;
    const std::vector<std::string> files = listFilesWithExtension(content.getFolder(), ".tile");
    if (files.empty()) return std::nullopt;
    TileData tile;
    tile.contentId = content.getContentId();
    tile.name = content.getName();
    // Only the first tile file counts. The path is put together from the key and the bare file
    // name, so the row does not carry the expanded folder: key "K" and "/x/y/a.tile" give
    // "K/a.tile".
    tile.file = content.getDirectoryKey() + "/" + std::filesystem::path(expandEnginePath(files.front())).filename().string();
    tile.version = versionOf(tile.file);
    if (tile.version < kFirstListedVersion || !isSound(tile.file)) return std::nullopt;
    tile.size = WorldEditTools::readTileSize(tile.file);
    // Content of another class, or a tile without a usable icon name, keeps the default icon of
    // TileData.
    if (const auto* tileContent = dynamic_cast<const UserGeneratedContentTile*>(&content)) {
        const std::string icon = iconTextureName(tileContent->getIconPath(), tileContent->getCachedIconPath());
        if (!icon.empty()) tile.icon = icon;
    }
    return tile;
}

void TileCatalogue::collectUserTiles(const UserGeneratedContentManager& registry)
{
    for (const auto& content : registry.getTiles()) {
        // Rows are appended without a look at the ids already listed, so a second call over the
        // same registry would list its tiles twice.
        if (auto tile = makeTileData(*content)) m_userTiles.push_back(std::move(*tile));
    }
}

void TileCatalogue::onContentAdded(const std::vector<std::shared_ptr<UserGeneratedContentBase>>& added,
                                   const IsInstalled& installed)
{
    for (const auto& content : added) {
        auto tile = makeTileData(*content);
        if (!tile) continue;
        // Already listed (collected when the list was made): one row per tile.
        if (std::any_of(m_userTiles.begin(), m_userTiles.end(), [&](const TileData& t) { return t.contentId == tile->contentId; }))
            continue;
        // The user's own tiles (saved by the tile editor) are theirs to place at once.
        if (content->isInUserFolder() || (installed && installed(content))) {
            // The id may be held back from an earlier removal; dropping that row keeps one tile
            // from standing in both lists.
            eraseId(m_heldBackTiles, tile->contentId);
            m_userTiles.push_back(std::move(*tile));
        } else {
            m_heldBackTiles.push_back(std::move(*tile));
        }
    }
}

void TileCatalogue::onContentRemoved(const std::vector<std::shared_ptr<UserGeneratedContentBase>>& removed)
{
    for (const auto& content : removed) {
        const ContentId id = content->getContentId();
        auto it = std::find_if(m_userTiles.begin(), m_userTiles.end(), [&](const TileData& t) { return t.contentId == id; });
        if (it == m_userTiles.end()) continue;
        // The row is copied before the erase, which invalidates the iterator. Holding it back
        // keeps it among the candidates() and lets onWorkshopItemInstalled() list it again.
        m_heldBackTiles.push_back(*it);
        m_userTiles.erase(it);
    }
}

void TileCatalogue::onWorkshopItemInstalled(const ContentId& id)
{
    for (std::size_t i = 0; i < m_heldBackTiles.size(); ++i) {
        if (!(m_heldBackTiles[i].contentId == id)) continue;
        m_userTiles.push_back(m_heldBackTiles[i]);
        // The last row fills the gap, so the order of the held-back rows is not kept. The return
        // after it matters too: the loop handles one match and does not go on over the changed
        // list.
        m_heldBackTiles[i] = m_heldBackTiles.back();
        m_heldBackTiles.pop_back();
        return;
    }
}

std::vector<TileData> TileCatalogue::filtered(const std::string& filterCaption) const
{
    const std::int32_t size = filterTileSize(filterCaption);
    std::vector<TileData> shown;
    for (const auto* list : {&m_userTiles, &m_gameTiles}) {
        for (const TileData& tile : *list) {
            // Size 0 stands for no filter, so an unknown caption shows all tiles instead of none.
            if (size == 0 || tile.size == size) shown.push_back(tile);
        }
    }
    return shown;
}

std::vector<TileCandidate> TileCatalogue::candidates() const
{
    std::vector<TileCandidate> candidates;
    for (const auto* list : {&m_userTiles, &m_heldBackTiles}) {
        for (const TileData& tile : *list) candidates.push_back({tile.file, tile.contentId});
    }
    return candidates;
}

}  // namespace worldbuilder
