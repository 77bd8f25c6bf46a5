#pragma once
// The session description a host sends in the join handshake, made from its game info, and the
// game info a joining client takes from it. The initialisation data keys are kept in the game
// info as packed 64-bit values: id in bits 0-31, world in 32-47, channel in 48-55.
#include <cstdint>

#include "VorlixCommon/Network/SessionDescription.h"
#include "game/Application/GameInfo.h"

std::uint64_t packDataKey(const DataKey& key);
DataKey unpackDataKey(std::uint64_t packed);

// Overwrites the description's session fields; its checksums are left alone.
void describeSession(const GameInfo& info, SessionDescription& description);
GameInfo gameInfoOf(const SessionDescription& description);
