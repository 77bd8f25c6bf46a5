/*
 * Finds the files of a tile folder and answers from their stored paths. hasRequiredFiles() has to
 * run first: until it has filled the paths, load() returns false and prepare() copies nothing. A
 * missing tile file or image is logged there, and load() looks at the disk again.
 */
#include "game/Content/UserGeneratedContentTile.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Content/ContentFiles.h"

namespace {

std::string collapsed(const std::string& path)
{
    return g_vorlixDirectoryManager != nullptr ? g_vorlixDirectoryManager->collapsePath(expandEnginePath(path)) : path;
}

}  // namespace

UserGeneratedContentTile::UserGeneratedContentTile(const std::string& folder) : UserGeneratedContentBase(folder)
{
    m_contentKind = EContentKind::Tile;
}

// Delegates first, so folder and kind are set before the description is created.
UserGeneratedContentTile::UserGeneratedContentTile(const std::string& folder, const Uuid& localId) : UserGeneratedContentTile(folder)
{
    createDescription(getTypeName(), 0, localId);
}

bool UserGeneratedContentTile::addDirectoryKey()
{
    VORLIX_ASSERT(m_directoryKey == "");
    const Json::Value id = getDescriptionValue("localId");
    // A local id that is not a string adds nothing, leaving the bare prefix as key.
    return registerDirectoryKey(m_directoryKey, "$TILE_" + (id.isString() ? id.asString() : std::string()), m_folder);
}

bool UserGeneratedContentTile::hasRequiredFiles()
{
    const std::vector<std::string> matches = listContentFiles(m_folder, ".tile");
    VORLIX_ASSERT(matches.size() == 1);
    if (!matches.empty()) {
        m_tilePath = collapsed(matches.front());
    } else {
        LOG_ERROR("No .tile file found for ", getName());
    }
    const std::vector<std::string> images = listContentFiles(m_folder, ".png");
    if (!images.empty()) {
        m_iconPath = collapsed(images.front());
        // The cached copy is named after the content folder, not the image: a folder "abc" gives
        // "abc.png", so equally named previews do not collide. The copying itself waits for
        // prepare().
        m_cachedIconPath = g_workshopIconsFolder + "/" + folderNameOf(m_folder) + ".png";
    } else {
        LOG_ERROR("No icon file found for tile: ", getName());
    }
    return true;
}

bool UserGeneratedContentTile::load() { return !m_tilePath.empty() && modFileState(m_tilePath) == ModFileState::Present; }

void UserGeneratedContentTile::prepare()
{
    if (!m_iconPath.empty() && !m_cachedIconPath.empty()) copyToIconCache(m_iconPath, m_cachedIconPath);
}
