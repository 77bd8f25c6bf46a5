#pragma once
// Generic data: small blobs under a key {id, world, channel}, kept by id and channel, copied from
// the server to every client (message 145). Players and units travel through it.
#include <cstdint>
#include <vector>

#include "VorlixCommon/Network/SessionDescription.h"
#include "VorlixCommon/SaveGame/BlobData.h"

class BitStream;
class KeyedBlobStore;
class NetworkSendInterface;


// Channels of the generic data the players and units use; world 0xffff is "no world".
namespace GenericDataChannel {
constexpr std::uint8_t PlayerSave = 4;
constexpr std::uint8_t PlayerNetwork = 5;
constexpr std::uint8_t UnitSave = 6;
constexpr std::uint8_t UnitNetwork = 7;
constexpr std::uint16_t kNoWorld = 0xffff;
}  // namespace GenericDataChannel

class GenericDataManager {
public:
    enum class Result { Success = 0, NotFound = 1, Failed = 2 };

    // Sets g_vorlixGenericDataManager; the destructor clears it while it names this manager.
    GenericDataManager();
    virtual ~GenericDataManager();
    GenericDataManager(const GenericDataManager&) = delete;
    GenericDataManager& operator=(const GenericDataManager&) = delete;

    virtual bool hasKey(std::uint64_t key) const = 0;
    virtual void synchronize() = 0;

    // Server: stores (compressed) under the key; a client's store is refused with Failed.
    virtual Result setData(const DataKey& key, std::uint8_t flags, const void* bytes, std::uint32_t byteCount) = 0;
    virtual void removeData(const DataKey& key) = 0;
    virtual bool hasData(const DataKey& key) const = 0;
    // The oldest delivered blob of the channel in that world (0xffff: any), uncompressed.
    virtual Result popReceivedData(std::uint8_t channel, std::uint16_t world, DataKey& key,
                                   std::vector<std::uint8_t>& bytes) = 0;

    // Server: the clients that receive synchronised blobs (never the host's own client).
    virtual void addClient(std::uint64_t userId) = 0;
    virtual void removeClient(std::uint64_t userId) = 0;
    // Server, once per frame: every newer synchronised blob to every client.
    virtual void sendToClients(NetworkSendInterface& send) = 0;
    // Client: one 145 message, read past its id byte. Bad records end the message, logged.
    virtual void receiveFromServer(BitStream& stream) = 0;
    // The store whose Save-flagged blobs the save file keeps; none when nothing is saved.
    virtual KeyedBlobStore* saveStore() { return nullptr; }
};

// Null while no session holds a generic data manager.
extern GenericDataManager* g_vorlixGenericDataManager;
