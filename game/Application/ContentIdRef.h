#pragma once
// The content identifier a session lists its mods by: published file id (0 for local content)
// and the local id.
#include <cstdint>

#include "VorlixCommon/Framework/Uuid.h"

struct ContentId {
    std::uint64_t fileId = 0;
    Uuid localId;
    friend bool operator==(const ContentId&, const ContentId&) = default;
};
