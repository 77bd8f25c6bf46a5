#pragma once
// What the next session is and how it is described.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/Application/ContentIdRef.h"

enum class EGameMode : std::int32_t {
    Creative = 1,
    // No local game: a joining client does not know the mode until the server sends it.
    Error = 17,
};

struct GameInfo {
    std::int32_t m_iSaveVersion = 0;
    EGameMode m_eGameMode = EGameMode::Error;
    std::int32_t m_iSeed = 0;
    std::vector<ContentId> m_vecContent;
    std::vector<std::uint64_t> m_initializationScriptDataKeys;
    std::vector<std::uint64_t> m_initializationGenericDataKeys;
    std::string m_savePath;
    std::string m_secondText;
    // CRC-32 of the game-data and content folders, filled by the session's checksum step.
    std::map<std::uint32_t, std::string> m_folderChecksums;
    bool m_bDevMode = false;
};

struct GameStartupParams {
    bool m_bListenServer = false;
    std::uint64_t m_hostSteamId = 0;
    // Friends-only join token; never logged.
    std::string m_passphrase;
    std::string m_connectAddress;
    std::string m_port;
    bool m_bNewGame = false;
    GameInfo m_gameInfo;
};
