#pragma once
// What scripts need of the keyed blob stores: the per-object script data the host keeps (and
// saves), the per-content store behind vd.storage, and the script data messages between the
// halves of a script. SessionScriptBlobStore puts it on the session's blob data managers (which
// the save file and the transport use); MemoryScriptBlobStore keeps everything in memory for
// tests.
#include <cstdint>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/BlobResult.h"

struct ScriptBlobKey {
    std::uint32_t id = 0;
    std::uint16_t world = 0;
    std::uint8_t channel = 0;

    bool operator<(const ScriptBlobKey& other) const
    {
        if (id != other.id) return id < other.id;
        if (world != other.world) return world < other.world;
        return channel < other.channel;
    }
    bool operator==(const ScriptBlobKey& other) const = default;
};


// World ids of 0xffff address an entry whatever its world.
inline constexpr std::uint16_t kAnyBlobWorld = 0xFFFF;
// Script data messages travel on channels 120 + script type id.
inline constexpr std::uint8_t kFirstScriptDataChannel = 120;
inline constexpr std::uint8_t kLastScriptDataChannel = 129;
// Largest script data packet a script may send, in bytes.
inline constexpr std::uint32_t kMaxScriptDataPacket = 65436;

// A blob received from a peer; the sender is the user id the transport reported (0 for the
// server).
struct ReceivedScriptBlob {
    ScriptBlobKey key;
    std::vector<std::uint8_t> bytes;
    std::uint32_t sender = 0;
};

class ScriptBlobStore {
public:
    virtual ~ScriptBlobStore() = default;

    // Host only: a client store stores nothing and answers Failed.
    virtual BlobResult setData(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes, std::uint8_t flags) = 0;
    virtual BlobResult getData(const ScriptBlobKey& key, std::vector<std::uint8_t>& out) const = 0;
    virtual BlobResult removeData(const ScriptBlobKey& key) = 0;

    // Script data messages. False when the packet could not be queued.
    virtual bool sendToServer(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes) = 0;
    virtual bool sendToClients(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes) = 0;
    // Host: the next message a client sent on the channel, with its sender.
    virtual bool popClientBlob(std::uint8_t channel, ReceivedScriptBlob& out) = 0;
    virtual void clearClientBlobs(std::uint8_t channel) = 0;
    // Any side: the next message received from the host for the world on the channel.
    virtual bool popReceivedBlob(std::uint16_t world, std::uint8_t channel, ReceivedScriptBlob& out) = 0;
    virtual void clearReceivedBlobs(std::uint8_t channel) = 0;

    // The per-content store of vd.storage, keyed by the content's environment and an integer.
    virtual BlobResult setUuidData(const Uuid& owner, std::int32_t key, const std::vector<std::uint8_t>& bytes) = 0;
    virtual BlobResult getUuidData(const Uuid& owner, std::int32_t key, std::vector<std::uint8_t>& out) const = 0;
};
