#pragma once
// The description of a saved game as its Game row holds it.
#include <cstdint>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"

class BitStream;

// A content item the game was played with: published file id (0 for local content), local id.
struct SaveContentId {
    std::uint64_t fileId = 0;
    Uuid localId;
    friend bool operator==(const SaveContentId&, const SaveContentId&) = default;
};

struct SaveGameInfo {
    static constexpr std::int32_t kGameModeError = 17;

    std::int32_t m_iVersion = 0;
    std::int32_t m_iGameMode = kGameModeError;
    std::int32_t m_iSeed = 0;
    std::vector<SaveContentId> m_mods;
    std::string m_savePath;
};

// The mods blob: u32 count, then per entry u64 file id and the uuid as one reversed block.
void writeModsBlob(const std::vector<SaveContentId>& mods, BitStream& stream);
// False (list left with what was read) when the blob ends early or claims more entries than it
// holds.
bool readModsBlob(BitStream& stream, std::vector<SaveContentId>& mods);
