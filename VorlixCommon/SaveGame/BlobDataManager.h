#pragma once
// A keyed store of small compressed blobs (script storage, script terrain data, player and unit
// records, projectile shots, script network messages). The server keeps the blobs, queues the
// persistent ones for the save file, and sends the synchronised ones to every client; clients
// send data to the server through it. A session has two: script data (messages 143 to clients,
// 142 to the server) and generic data (145 and 144).
//
// One mutex guards the store and every queue; compression runs outside it into per-thread
// scratch buffers, and a pointer handed out by getData, popReceivedData or popClientData stays
// valid until the next such call on the same thread.
//
// Data from clients is outside data: a blob is read only when the packet holds all of its bytes,
// only channels this store hands on to someone (acceptClientChannel) are queued, and each client
// may have only so many blobs and bytes waiting; the rest is dropped.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/BlobResult.h"
#include "VorlixCommon/SaveGame/SaveObjectAccess.h"

class BitStream;
class NetworkSendInterface;

class BlobDataManager : public KeyedBlobStore {
public:
    using Result = BlobResult;

    // The 1 MB a script may store (after compression).
    static constexpr std::uint32_t kStoreLimit = 0xFFFF1;
    static constexpr std::uint32_t kScratchBytes = 4u * 1024u * 1024u;
    // Per client, blobs and bytes waiting in the client queues.
    static constexpr std::size_t kClientQueueBlobs = 256;
    static constexpr std::size_t kClientQueueBytes = 4u * 1024u * 1024u;
    // Log lines about client blobs a minute, whatever the clients send; a count of the lines left
    // out follows.
    static constexpr std::uint32_t kClientLogLinesPerMinute = 6;

    BlobDataManager(std::uint8_t serverToClientMessageId, std::uint8_t clientToServerMessageId);
    ~BlobDataManager() override;
    BlobDataManager(const BlobDataManager&) = delete;
    BlobDataManager& operator=(const BlobDataManager&) = delete;

    // Server: blobs that clients send on this channel are queued for popClientData; every other
    // channel is dropped.
    void acceptClientChannel(std::uint8_t channel);

    // Compresses (at most kStoreLimit bytes) and stores. Failed when the data does not fit, and
    // on a client, where nothing is stored.
    Result setData(const BlobDataKey& key, std::uint8_t flags, const void* data, std::uint32_t size);
    // Stores a removal (size 0) that takes the stored blob's flags. Failed on a client.
    Result removeData(const BlobDataKey& key);
    Result getData(const BlobDataKey& key, const std::uint8_t*& data, std::uint32_t& size);
    bool hasData(const BlobDataKey& key) const;
    std::shared_ptr<BlobData> findBlob(const BlobDataKey& key) const;
    void storeBlob(bool fromDatabase, const std::shared_ptr<BlobData>& blob) override;

    // World 0xFFFF takes any world.
    Result popReceivedData(std::uint32_t channel, std::uint16_t worldId, BlobDataKey& key, const std::uint8_t*& data,
                           std::uint32_t& size);
    Result sendToServer(const BlobDataKey& key, const void* data, std::uint32_t size);
    // sender: the user the blob came from (0 for the host's own process).
    Result popClientData(std::uint32_t channel, BlobDataKey& key, const std::uint8_t*& data, std::uint32_t& size,
                         std::uint64_t* sender = nullptr);
    void clearClientData(std::uint32_t channel);

    void addClient(std::uint64_t userId);
    void removeClient(std::uint64_t userId);
    std::vector<BlobDataKey> getInitialKeys() const;
    std::size_t takeDatabaseUpdates(std::vector<std::shared_ptr<BlobData>>& out) override;

    void sendToClients(NetworkSendInterface& send);
    void sendPending(NetworkSendInterface& send, std::uint64_t serverId);
    // The stream stands after the message id.
    void receiveFromServer(BitStream& stream);
    void receiveFromClient(std::uint64_t userId, BitStream& stream);
    void synchronize();

private:
    struct ClientBlob {
        std::uint64_t sender = 0;
        std::shared_ptr<BlobData> blob;
    };
    struct StoreKey {
        std::uint32_t id;
        std::uint8_t channel;
        bool operator<(const StoreKey& other) const
        {
            return channel != other.channel ? channel < other.channel : id < other.id;
        }
    };
    static StoreKey storeKey(const BlobDataKey& key) { return {key.id, key.channel}; }

    // Under the lock: removes the stored blob of the key and returns its revision (0 when none).
    std::uint32_t replaceLocked(BlobData& blob);
    bool writeHalf(BitStream& stream, std::uint64_t userId, bool initial);
    void queueClientBlobLocked(std::uint64_t sender, const std::shared_ptr<BlobData>& blob);
    Result decompress(const BlobData& blob, const std::uint8_t*& data, std::uint32_t& size, bool clientPath) const;

    mutable std::mutex m_mutex;
    std::uint8_t m_serverToClientId;
    std::uint8_t m_clientToServerId;
    // Insertion order is kept so sends walk the store in a stable order.
    std::vector<std::shared_ptr<BlobData>> m_store;
    std::map<StoreKey, std::size_t> m_storeIndex;
    std::vector<std::uint64_t> m_clientVector;
    std::map<std::uint64_t, std::map<StoreKey, std::uint32_t>> m_sentRevisions;
    // Removals a send to the clients has carried: only these may leave the store.
    std::set<StoreKey> m_sentRemovals;
    std::vector<std::shared_ptr<BlobData>> m_databaseUpdateQueue;
    std::vector<std::shared_ptr<BlobData>> m_scriptDataRequestQueue;
    std::map<std::uint32_t, std::vector<std::shared_ptr<BlobData>>> m_receiveQueues;
    std::map<std::uint32_t, std::vector<ClientBlob>> m_clientQueues;
    std::map<std::uint32_t, std::vector<std::shared_ptr<BlobData>>> m_eventLists;
    std::set<std::uint8_t> m_acceptedClientChannels;
    std::map<std::uint64_t, std::pair<std::size_t, std::size_t>> m_clientQueued;  // blobs, bytes
    LogRateLimiter m_clientLog{kClientLogLinesPerMinute, 60'000'000'000ull};
};
