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
    VORLIX_ASSERT(m_directoryKey == "");
    const bool added = registerDirectoryKey(m_directoryKey, "$BLUEPRINT_" + folderNameOf(m_folder), m_folder);
    m_blueprintPath = m_directoryKey + "/blueprint.json";
    m_cachedIconPath = g_workshopIconsFolder + "/" + folderNameOf(m_folder) + ".png";
    return added;
}

bool UserGeneratedContentBlueprint::hasRequiredFiles()
{
    m_blueprintPath = m_directoryKey + "/blueprint.json";
    if (modFileState(m_blueprintPath) != ModFileState::Present) {
        m_blueprintPath.clear();
        LOG_ERROR("Blueprint without blueprint file");
        return false;
    }
    // The icon path stays: the import screen renders a missing icon to it.
    if (modFileState(m_directoryKey + "/icon.png") != ModFileState::Present) LOG_ERROR("Blueprint without icon file");
    m_cachedIconPath = g_workshopIconsFolder + "/" + folderNameOf(m_folder) + ".png";
    return true;
}

bool UserGeneratedContentBlueprint::load()
{
    if (!m_blueprintPath.empty() && modFileState(m_blueprintPath) == ModFileState::Present) {
        if (modFileState(m_iconPath) != ModFileState::Present) LOG_WARNING("Blueprint: '", getName(), "' Missing icon file!");
        return true;
    }
    pushErrorPopUp(std::string(ErrorKind::ErrorMessage), "Blueprint: " + getName() + "\nMissing blueprint file!");
    return false;
}

void UserGeneratedContentBlueprint::prepare()
{
    if (g_workshopIconsFolder.empty() || m_cachedIconPath.empty()) return;
    copyFileOverwrite(m_iconPath, m_cachedIconPath);
}
