/*
 * Copies a save's description field by field between the save library's struct and the
 * application's; a field added to either struct is lost on the way until both conversions carry
 * it.
 */
#include "game/SaveGame/SaveGameInfoBridge.h"

#include "VorlixCommon/SaveGame/DatabaseManager.h"

GameInfo toGameInfo(const SaveGameInfo& save)
{
    GameInfo info;
    info.m_iSaveVersion = save.m_iVersion;
    info.m_eGameMode = static_cast<EGameMode>(save.m_iGameMode);
    info.m_iSeed = save.m_iSeed;
    // Entries keep their order and any duplicates, so a round trip gives the same list.
    for (const SaveContentId& mod : save.m_mods) info.m_vecContent.push_back(ContentId{mod.fileId, mod.localId});
    info.m_savePath = save.m_savePath;
    return info;
}

SaveGameInfo toSaveGameInfo(const GameInfo& info)
{
    SaveGameInfo save;
    save.m_iVersion = info.m_iSaveVersion;
    save.m_iGameMode = static_cast<std::int32_t>(info.m_eGameMode);
    save.m_iSeed = info.m_iSeed;
    for (const ContentId& mod : info.m_vecContent) save.m_mods.push_back(SaveContentId{mod.fileId, mod.localId});
    save.m_savePath = info.m_savePath;
    return save;
}

GameInfo fetchSaveGameInfo(const std::string& path) { return toGameInfo(DatabaseManager::fetchGameInfo(path)); }
