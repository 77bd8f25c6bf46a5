#pragma once
// The session's generic data store: player and unit records, world bookkeeping and projectile
// shots, messages 145 to clients and 144 to the server. Of what clients send only the shots
// (channel 3) are read.
#include <cstdint>

#include "VorlixCommon/SaveGame/BlobDataManager.h"

class GenericDataManager : public BlobDataManager {
public:
    GenericDataManager() : BlobDataManager(145, 144) { acceptClientChannel(3); }
    // A key as the join message lists it.
    bool hasKey(std::uint64_t key) const { return hasData(unpackBlobDataKey(key)); }
};
