#pragma once
// The session's script data store: script storage, script terrain data and script network
// messages, messages 143 to clients and 142 to the server. The script manager drains channels
// 120 to 129 of what clients send; nothing else from clients is kept.
#include <cstdint>

#include "VorlixCommon/SaveGame/BlobDataManager.h"

class ScriptDataManager;
// The session's store while one lives; the transport hands it what arrives.
inline ScriptDataManager* g_vorlixScriptDataManager = nullptr;

class ScriptDataManager : public BlobDataManager {
public:
    ScriptDataManager() : BlobDataManager(143, 142)
    {
        for (std::uint8_t channel = 120; channel <= 129; ++channel) acceptClientChannel(channel);
        g_vorlixScriptDataManager = this;
    }
    ~ScriptDataManager() override
    {
        if (g_vorlixScriptDataManager == this) g_vorlixScriptDataManager = nullptr;
    }
    // A key as the join message lists it.
    bool hasBlob(std::uint64_t key) const { return hasData(unpackBlobDataKey(key)); }
};
