#pragma once
// Compressed blobs keyed by a content uuid and a channel: the storage that scripts keep per piece
// of content. Kept on the server only and saved with the session; never sent to clients.
//
// No lock: scripts store and read during the simulation step, and the save step takes the queue
// on the main thread while no simulation step runs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/BlobResult.h"
#include "VorlixCommon/SaveGame/SaveObjectAccess.h"

struct BlobDataUuidKey {
    Uuid id;
    std::uint32_t channel = 0;
    friend bool operator==(const BlobDataUuidKey&, const BlobDataUuidKey&) = default;
};

struct BlobDataUuidKeyHash {
    std::size_t operator()(const BlobDataUuidKey& key) const;
};

class BlobDataUuidManager : public UuidBlobStore {
public:
    static constexpr std::uint32_t kScratchBytes = 4u * 1024u * 1024u;

    BlobDataUuidManager();
    ~BlobDataUuidManager() override;

    // Compresses into the thread's scratch buffer (at most 4 MiB) and stores the result.
    BlobResult setData(const BlobDataUuidKey& key, const void* data, std::uint32_t size);
    // The bytes stay valid until the next setData or getData on this thread. Out values are left
    // unchanged unless the result is Success.
    BlobResult getData(const BlobDataUuidKey& key, const std::uint8_t*& data, std::uint32_t& size);

    // Server only. Identical bytes under a stored key change nothing; anything else replaces the
    // entry and queues it for the save file.
    void storeData(const std::shared_ptr<BlobDataUuid>& blob) override;
    void takeDatabaseUpdates(std::vector<std::shared_ptr<BlobDataUuid>>& out) override;

    std::size_t size() const { return m_store.size(); }

private:
    std::unordered_map<BlobDataUuidKey, std::shared_ptr<BlobDataUuid>, BlobDataUuidKeyHash> m_store;
    std::vector<std::shared_ptr<BlobDataUuid>> m_databaseUpdateQueue;
};

extern BlobDataUuidManager* g_vorlixBlobDataUuidManager;
