/*
 * Converts a session's game info to the description sent when joining, and back. describeSession
 * and gameInfoOf mirror each other, so a field added to one is lost on the way unless the other
 * handles it too. Lists keep their order.
 */
#include "game/Network/SessionInfo.h"

std::uint64_t packDataKey(const DataKey& key)
{
    // Each part is widened to 64 bits before its shift, because a shift by 32 or more needs the
    // room. Id 5, world 2, channel 1 gives 0x0001000200000005.
    return std::uint64_t(key.id) | (std::uint64_t(key.world) << 32) | (std::uint64_t(key.channel) << 48);
}

DataKey unpackDataKey(std::uint64_t packed)
{
    DataKey key;
    // The narrowing casts do the masking, so bits 56-63 are ignored.
    key.id = static_cast<std::uint32_t>(packed);
    key.world = static_cast<std::uint16_t>(packed >> 32);
    key.channel = static_cast<std::uint8_t>(packed >> 48);
    return key;
}

void describeSession(const GameInfo& info, SessionDescription& description)
{
    description.saveVersion = static_cast<std::uint32_t>(info.m_iSaveVersion);
    description.gameMode = static_cast<std::uint32_t>(info.m_eGameMode);
    description.seed = static_cast<std::uint32_t>(info.m_iSeed);
    description.devMode = info.m_bDevMode;
    description.content.clear();
    // The two content id types are filled in opposite order: local id first here, file id first in
    // gameInfoOf.
    for (const ContentId& id : info.m_vecContent) description.content.push_back({id.localId, id.fileId});
    description.scriptDataKeys.clear();
    for (std::uint64_t key : info.m_initializationScriptDataKeys) description.scriptDataKeys.push_back(unpackDataKey(key));
    description.genericDataKeys.clear();
    for (std::uint64_t key : info.m_initializationGenericDataKeys) description.genericDataKeys.push_back(unpackDataKey(key));
}

GameInfo gameInfoOf(const SessionDescription& description)
{
    GameInfo info;
    info.m_iSaveVersion = static_cast<std::int32_t>(description.saveVersion);
    info.m_eGameMode = static_cast<EGameMode>(description.gameMode);
    info.m_iSeed = static_cast<std::int32_t>(description.seed);
    info.m_bDevMode = description.devMode;
    for (const SessionContentId& id : description.content) info.m_vecContent.push_back({id.fileId, id.localId});
    for (const DataKey& key : description.scriptDataKeys) info.m_initializationScriptDataKeys.push_back(packDataKey(key));
    for (const DataKey& key : description.genericDataKeys) info.m_initializationGenericDataKeys.push_back(packDataKey(key));
    return info;
}
