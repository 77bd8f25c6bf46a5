#pragma once
// Generic data kept in memory only: the store, the per-client sent revisions, the receive queues
// and the 145 wire form, without the save file (the save database brings that).
#include <cstdint>
#include <deque>
#include <map>
#include <utility>

#include "game/Session/Managers/GenericDataManager.h"
#include "game/Session/StandInManagers.h"

class StandInGenericDataManager : public GenericDataManager, private StandInManager {
public:
    // The largest compressed blob and the largest uncompressed one a reader accepts.
    static constexpr std::uint32_t kMaxStoredBytes = 0xffff1;
    static constexpr std::uint32_t kMaxBlobBytes = 4u << 20;

    StandInGenericDataManager() : StandInManager("GenericDataManager") {}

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

private:
    struct Blob {
        DataKey key;
        std::uint8_t flags = 0;
        std::uint32_t revision = 0;
        std::vector<std::uint8_t> bytes;  // LZ4 block; empty marks a removal
    };
    using StoreKey = std::pair<std::uint32_t, std::uint8_t>;  // id, channel

    void store(Blob blob);
    static void writeBlob(BitStream& stream, const Blob& blob);
    // Selects and writes one half (Initial or not) of what this user has not seen yet.
    bool writeHalf(BitStream& stream, std::map<StoreKey, std::uint32_t>& sent, bool initial);

    std::map<StoreKey, Blob> m_store;
    std::vector<std::uint64_t> m_clients;
    std::map<std::uint64_t, std::map<StoreKey, std::uint32_t>> m_sentRevisions;
    std::map<std::uint8_t, std::deque<Blob>> m_received;
};
