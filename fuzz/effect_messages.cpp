// An effect message (the payload of a broadcast record of receiver type 4) as a client's effect
// manager takes it: parameter counts beyond the payload, overlong text values and unknown set keys
// cost no more than the payload and leave the budget table as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <json/json.h>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Network/BitStream.h"
#include "support/FuzzSupport.h"

namespace {

struct Client {
    EffectManager manager;
    Client()
    {
        Json::Value sets;
        Json::Value shake;
        shake["maxInstances"] = 8;
        shake["parameterList"]["shakeStrength"] = 1.0;
        Json::Value part;
        part["type"] = "cameraShake";
        part["duration"] = 0.1;
        shake["effectList"].append(part);
        sets["Shake"] = shake;
        manager.addEffectSets(sets);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Client* client = new Client();
    BitStream stream(data, size);
    client->manager.onEffectMessage(stream);
    client->manager.synchronize();
    client->manager.preRender(0.05f);
    // Only the defined set has a budget entry, and it never exceeds its limit.
    const auto remaining = client->manager.remainingInstances(hashName64("Shake"));
    if (!remaining || *remaining > 8)
        std::abort();
    if (client->manager.remainingInstances(0).has_value())
        std::abort();
    return 0;
}
