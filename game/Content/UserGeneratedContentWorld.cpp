/*
 * Picks the world file out of a content folder and later answers whether it is still there.
 * hasRequiredFiles() stores the path that load() depends on; without a stored path load() returns
 * false.
 */
#include "game/Content/UserGeneratedContentWorld.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Content/ContentFiles.h"

UserGeneratedContentWorld::UserGeneratedContentWorld(const std::string& folder) : UserGeneratedContentBase(folder)
{
    m_contentKind = EContentKind::World;
}

// The delegated constructor sets folder and kind before the description is created.
UserGeneratedContentWorld::UserGeneratedContentWorld(const std::string& folder, const Uuid& localId)
    : UserGeneratedContentWorld(folder)
{
    createDescription(getTypeName(), 0, localId);
}

bool UserGeneratedContentWorld::addDirectoryKey()
{
    VORLIX_ASSERT(m_directoryKey == "");
    const Json::Value id = getDescriptionValue("localId");
    return registerDirectoryKey(m_directoryKey, "$WORLD_" + (id.isString() ? id.asString() : std::string()), m_folder);
}

bool UserGeneratedContentWorld::hasRequiredFiles()
{
    const std::vector<std::string> matches = listContentFiles(m_folder, ".json");
    // Two files are expected because the description is a ".json" as well.
    VORLIX_ASSERT(matches.size() == 2);
    // The first name without "description.json" in it wins: of "description.json" and "world.json"
    // the second is taken, whatever order the listing has.
    for (const std::string& path : matches) {
        // "old_description.json" is no world file either.
        if (folderNameOf(path).find("description.json") != std::string::npos) continue;
        m_worldPath = g_vorlixDirectoryManager != nullptr ? g_vorlixDirectoryManager->collapsePath(expandEnginePath(path)) : path;
        break;
    }
    return true;
}

// The file is looked for again: a session may start long after the folder was found.
bool UserGeneratedContentWorld::load() { return !m_worldPath.empty() && modFileState(m_worldPath) == ModFileState::Present; }
