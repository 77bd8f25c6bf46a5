#include "game/WorldBuilder/TileCatalogue.h"

#include <algorithm>
#include <filesystem>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileNameUtils.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/WorldBuilder/WorldBuilderMath.h"
#include "game/WorldBuilder/WorldEditTools.h"

namespace worldbuilder {
namespace {

using terrain::TerrainTileReader;

std::uint32_t versionOf(const std::string& file)
{
    std::uint32_t version = 0;
    TerrainTileReader::readVersion(file, version);
    return version;
}

void eraseId(std::vector<TileData>& tiles, const ContentId& id)
{
    tiles.erase(std::remove_if(tiles.begin(), tiles.end(), [&](const TileData& t) { return t.contentId == id; }),
                tiles.end());
}

}  // namespace

void TileCatalogue::collectFolderTiles(const std::string& folder)
{
    std::vector<std::string> files = listFilesWithExtension(folder, ".tile");
    for (std::string& upper : listFilesWithExtension(folder, ".TILE")) files.push_back(std::move(upper));
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        TileData tile;
        tile.name = getFileNameWithoutExtension(file);
        tile.file = file;
        tile.version = versionOf(file);
        if (tile.version < kFirstListedVersion) continue;
        tile.size = WorldEditTools::readTileSize(file);
        Uuid id;
        TerrainTileReader::readUuid(file, id);
        tile.icon = id.toString() + ".png";
        m_gameTiles.push_back(std::move(tile));
    }
}

std::optional<TileData> TileCatalogue::makeTileData(const UserGeneratedContentBase& content)
{
    if (content.getContentKind() != EContentKind::Tile || content.getDirectoryKey().empty()) return std::nullopt;
    const std::vector<std::string> files = listFilesWithExtension(content.getFolder(), ".tile");
    if (files.empty()) return std::nullopt;
    TileData tile;
    tile.contentId = content.getContentId();
    tile.name = content.getName();
    tile.file = content.getDirectoryKey() + "/" + std::filesystem::path(expandEnginePath(files.front())).filename().string();
    tile.version = versionOf(tile.file);
    if (tile.version < kFirstListedVersion) return std::nullopt;
    tile.size = WorldEditTools::readTileSize(tile.file);
    const std::vector<std::string> images = listFilesWithExtension(content.getFolder(), ".png");
    if (!images.empty()) tile.icon = images.front();
    return tile;
}

void TileCatalogue::collectUserTiles(const UserGeneratedContentManager& registry)
{
    for (const auto& content : registry.getTiles()) {
        if (auto tile = makeTileData(*content)) m_userTiles.push_back(std::move(*tile));
    }
}

void TileCatalogue::onContentAdded(const std::vector<std::shared_ptr<UserGeneratedContentBase>>& added,
                                   const IsInstalled& installed)
{
    for (const auto& content : added) {
        auto tile = makeTileData(*content);
        if (!tile) continue;
        if (installed && installed(content)) {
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
        m_heldBackTiles.push_back(*it);
        m_userTiles.erase(it);
    }
}

void TileCatalogue::onWorkshopItemInstalled(const ContentId& id)
{
    for (std::size_t i = 0; i < m_heldBackTiles.size(); ++i) {
        if (!(m_heldBackTiles[i].contentId == id)) continue;
        m_userTiles.push_back(m_heldBackTiles[i]);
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
