#pragma once
// The session's generic data over the keyed blob store that the save file also reads: players and
// units travel to clients as message 145, and what carries the Save flag goes into the save.
#include "VorlixCommon/SaveGame/BlobDataManager.h"
#include "VorlixCommon/Terrain/Visited.h"
#include "game/Session/Managers/GenericDataManager.h"

class GenericDataStore : public GenericDataManager, public terrain::VisitedBlobStore {
public:
    GenericDataStore();
    ~GenericDataStore() override;

    bool hasKey(std::uint64_t key) const override;
    void synchronize() override;
    Result setData(const DataKey& key, std::uint8_t flags, const void* bytes, std::uint32_t byteCount) override;
    void removeData(const DataKey& key) override;
    bool hasData(const DataKey& key) const override;
    Result popReceivedData(std::uint8_t channel, std::uint16_t world, DataKey& key,
                           std::vector<std::uint8_t>& bytes) override;
    void addClient(std::uint64_t userId) override;
    void removeClient(std::uint64_t userId) override;
    void sendToClients(NetworkSendInterface& send) override;
    void receiveFromServer(BitStream& stream) override;
    KeyedBlobStore* saveStore() override { return &m_blobs; }

    BlobDataManager& blobs() { return m_blobs; }

    // The terrain's visit records.
    BlobResult getBlob(const BlobDataKey& key, std::vector<std::uint8_t>& bytes) override;
    BlobResult setBlob(const BlobDataKey& key, std::uint8_t flags, const void* bytes, std::uint32_t size) override;

private:
    BlobDataManager m_blobs;
};
