/*
 * Writes and reads the network form of an audio request; both functions handle the fields in the
 * same order, which has to stay so because the stream carries no field tags. Only kind, network
 * id, vectors and parameters travel, and the event name is looked up again from the id on arrival.
 */
#include "game/Services/AudioRequest.h"

#include "VorlixCommon/Network/BitStream.h"

namespace {

void writeAudioVector(BitStream& out, const Vec3f& v)
{
    RecordImage<12> image;
    image.put<float>(0, v.x);
    image.put<float>(4, v.y);
    image.put<float>(8, v.z);
    out.writeRecord(image);
}

bool readAudioVector(BitStream& in, Vec3f& v)
{
    RecordImage<12> image;
    if (!in.readRecord(image)) return false;
    v.x = image.get<float>(0);
    v.y = image.get<float>(4);
    v.z = image.get<float>(8);
    return true;
}

}  // namespace

bool writeAudioMessage(BitStream& out, const AudioRequest& request, std::uint32_t networkId)
{
    // All limits are tested before the first write, since a half-written message could not be
    // taken back from the stream.
    if (request.parameters.size() > kAudioMessageMaxParameters) return false;
    for (const auto& [name, value] : request.parameters) {
        if (name.size() > kAudioMessageMaxName) return false;
    }
    out.write(request.kind);
    out.write(networkId);
    writeAudioVector(out, request.position);
    writeAudioVector(out, request.velocity);
    // Fits the byte because the count was limited to 255 above.
    out.write(static_cast<std::uint8_t>(request.parameters.size()));
    for (const auto& [name, value] : request.parameters) {
        out.writeString16(name);
        out.write(value);
    }
    return true;
}

bool readAudioMessage(BitStream& in, const std::function<std::string(std::uint32_t)>& nameOfId, AudioRequest& request,
                      std::string& reason)
{
    // Clears what an earlier message left; after a failure the request may be partly filled and is
    // not for use.
    request = AudioRequest();
    std::uint32_t networkId = 0;
    std::uint8_t count = 0;
    if (!in.read(request.kind) || !in.read(networkId) || !readAudioVector(in, request.position) ||
        !readAudioVector(in, request.velocity) || !in.read(count)) {
        reason = "the message is cut short";
        return false;
    }
    if (request.kind != AudioRequest_EventSingle3D) {
        reason = "request kind " + std::to_string(request.kind) + " is not accepted from the network";
        return false;
    }
    for (std::uint8_t i = 0; i < count; ++i) {
        std::string name;
        float value = 0.0f;
        if (!in.readString16(name, kAudioMessageMaxName)) {
            reason = "a parameter name is cut short or longer than 255 bytes";
            return false;
        }
        if (!in.read(value)) {
            reason = "the message is cut short";
            return false;
        }
        // A name sent twice keeps its last value.
        request.parameters[name] = value;
    }
    // Without a lookup function every id counts as unknown.
    request.eventName = nameOfId ? nameOfId(networkId) : std::string();
    if (request.eventName.empty()) {
        reason = "no event has network id " + std::to_string(networkId);
        return false;
    }
    return true;
}
