/*
 * Tracks the files of one saved creation and reports whether they are there. The constructor sets
 * plain folder paths, addDirectoryKey points the creation file at the registered key,
 * hasRequiredFiles records which files exist, load turns that record into success or a pop-up, and
 * prepare copies the icon to the cache. loadContentFolder in the manager calls them in that order.
 */
#include "game/Content/UserGeneratedContentBlueprint.h"

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "game/Content/ContentFiles.h"
#include "game/Services/PopUpManager.h"

UserGeneratedContentBlueprint::UserGeneratedContentBlueprint(const std::string& folder) : UserGeneratedContentBase(folder)
{
    m_contentKind = EContentKind::Blueprint;
    // The creation screens write a new blueprint's files to these paths before any check runs.
    m_blueprintPath = folder + "/blueprint.json";
    m_iconPath = folder + "/icon.png";
}

UserGeneratedContentBlueprint::UserGeneratedContentBlueprint(const std::string& folder, const Uuid& localId)
    : UserGeneratedContentBlueprint(folder)
{
    createDescription(getTypeName(), 0, localId);
}

bool UserGeneratedContentBlueprint::addDirectoryKey()
{
    // A key is registered once per object. For a folder named "abc" the requested key is
    // "$BLUEPRINT_abc".
    VORLIX_ASSERT(m_directoryKey == "");
    const bool added = registerDirectoryKey(m_directoryKey, "$BLUEPRINT_" + folderNameOf(m_folder), m_folder);
    m_blueprintPath = m_directoryKey + "/blueprint.json";
    m_cachedIconPath = g_workshopIconsFolder + "/" + folderNameOf(m_folder) + ".png";
    return added;
}

bool UserGeneratedContentBlueprint::hasRequiredFiles()
{
    m_blueprintPath = m_directoryKey + "/blueprint.json";
    m_foundFiles = FoundFiles{};
    if (modFileState(m_blueprintPath) != ModFileState::Present) {
        // The empty path marks the creation file as absent: later loads fail without looking at
        // the disk until the path is set again.
        m_blueprintPath.clear();
        LOG_ERROR("Blueprint without blueprint file");
        return false;
    }
    m_foundFiles->blueprint = true;
    // The icon path stays: the import screen renders a missing icon to it.
    m_foundFiles->icon = modFileState(m_directoryKey + "/icon.png") == ModFileState::Present;
    if (!m_foundFiles->icon) LOG_ERROR("Blueprint without icon file");
    m_cachedIconPath = g_workshopIconsFolder + "/" + folderNameOf(m_folder) + ".png";
    return true;
}

bool UserGeneratedContentBlueprint::load()
{
    // Right after the registry's check its findings hold; any later load looks at the files again.
    FoundFiles found;
    if (m_foundFiles) {
        found = *m_foundFiles;
        // The record serves a single load; kept longer, it would report a file as present after
        // its deletion.
        m_foundFiles.reset();
    } else if (!m_blueprintPath.empty()) {
        found.blueprint = modFileState(m_blueprintPath) == ModFileState::Present;
        found.icon = found.blueprint && modFileState(m_directoryKey + "/icon.png") == ModFileState::Present;
    }
    if (!m_blueprintPath.empty() && found.blueprint) {
        if (!found.icon) LOG_WARNING("Blueprint: '", getName(), "' Missing icon file!");
        return true;
    }
    pushErrorPopUp(std::string(ErrorKind::ErrorMessage), "Blueprint: " + getName() + "\nMissing blueprint file!");
    return false;
}

void UserGeneratedContentBlueprint::prepare()
{
    // Without an icon folder or a cached path there is no target to copy to.
    if (g_workshopIconsFolder.empty() || m_cachedIconPath.empty()) return;
    copyToIconCache(m_iconPath, m_cachedIconPath);
}
