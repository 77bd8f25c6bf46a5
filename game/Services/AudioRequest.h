#pragma once
// One request for the audio task, and its network form. Producers on any thread queue requests;
// the audio task carries them out once the frame's synchronisation handed them over. A positioned
// one-shot meant for every player travels as an audio message (receiver type 2):
//   kind u32, network id u32, position (12 bytes), velocity (12 bytes), parameter count u8,
//   then per parameter its name (string16, at most 255 bytes) and its value (f32).
// A received message is accepted only as a positioned one-shot with a known network id; anything
// else is dropped with a warning.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "VorlixCommon/Framework/MathTypes.h"

class AudioEventInterface;
class BitStream;

enum AudioRequestKind : std::uint32_t {
    AudioRequest_CreateInstance = 0,
    AudioRequest_EventSingle = 1,
    AudioRequest_EventSingle3D = 2,
    AudioRequest_AddAssetPosition = 3,
    AudioRequest_RemoveAssetPosition = 4,
};

struct AudioRequest {
    std::uint32_t kind = AudioRequest_CreateInstance;
    Vec3f position;
    Vec3f velocity;
    // The event name; the asset's uuid text for kinds 3 and 4.
    std::string eventName;
    std::map<std::string, float> parameters;
    // Who asked for a one-shot (0: the game itself), and in which session; never sent.
    std::uint64_t owner = 0;
    std::uint32_t ownerSession = 0;
    // The event to bind (kind 0).
    std::shared_ptr<AudioEventInterface> event;
};

// Longest parameter name the message carries, and most parameters.
constexpr std::size_t kAudioMessageMaxName = 255;
constexpr std::size_t kAudioMessageMaxParameters = 255;

// False, writing nothing, when the request has more parameters or a longer name than the message
// carries.
bool writeAudioMessage(BitStream& out, const AudioRequest& request, std::uint32_t networkId);
// Reads one message into `request` (its name from `nameOfId`). False, with `reason` set, for a cut
// message, a kind other than a positioned one-shot, an unknown id or a name over 255 bytes.
bool readAudioMessage(BitStream& in, const std::function<std::string(std::uint32_t)>& nameOfId, AudioRequest& request,
                      std::string& reason);
