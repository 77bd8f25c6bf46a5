#pragma once
// A save file's game description as the application's GameInfo, and back.
#include <string>

#include "VorlixCommon/SaveGame/SaveGameInfo.h"
#include "game/Application/GameInfo.h"

GameInfo toGameInfo(const SaveGameInfo& save);
SaveGameInfo toSaveGameInfo(const GameInfo& info);
// The description of the save at path; an unreadable file gives the mode EGameMode::Error.
GameInfo fetchSaveGameInfo(const std::string& path);
