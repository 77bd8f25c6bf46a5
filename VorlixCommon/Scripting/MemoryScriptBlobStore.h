#pragma once
// Script blobs kept in memory, compressed as the saved ones are. A host store and the stores of
// its clients are linked with connectClient, which stands for the transport: a client's
// sendToServer lands in the host's client queue with the client's user id, and a host's
// sendToClients lands in every linked client's received queue.
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "VorlixCommon/Scripting/ScriptBlobStore.h"

class MemoryScriptBlobStore : public ScriptBlobStore {
public:
    // Messages a client may have waiting on the host; more are dropped.
    static constexpr std::size_t kMaxQueuedPerClient = 256;
    // Largest compressed entry.
    static constexpr std::uint32_t kMaxCompressedBytes = 0xFFFF1;

    explicit MemoryScriptBlobStore(bool isServer) : m_bServer(isServer) {}
    ~MemoryScriptBlobStore() override;

    void connectClient(MemoryScriptBlobStore& client, std::uint32_t userId);
    void disconnectClient(MemoryScriptBlobStore& client);

    BlobResult setData(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes, std::uint8_t flags) override;
    BlobResult getData(const ScriptBlobKey& key, std::vector<std::uint8_t>& out) const override;
    BlobResult removeData(const ScriptBlobKey& key) override;
    bool sendToServer(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes) override;
    bool sendToClients(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes) override;
    bool popClientBlob(std::uint8_t channel, ReceivedScriptBlob& out) override;
    void clearClientBlobs(std::uint8_t channel) override;
    bool popReceivedBlob(std::uint16_t world, std::uint8_t channel, ReceivedScriptBlob& out) override;
    void clearReceivedBlobs(std::uint8_t channel) override;
    BlobResult setUuidData(const Uuid& owner, std::int32_t key, const std::vector<std::uint8_t>& bytes) override;
    BlobResult getUuidData(const Uuid& owner, std::int32_t key, std::vector<std::uint8_t>& out) const override;

    // Host side of the transport: a client's message arriving. Only the script data channels are
    // drained, so messages on any other channel are refused, as are those beyond the per-client
    // cap. The refusal is logged at most once per second.
    bool receiveFromClient(std::uint32_t sender, const ScriptBlobKey& key, const std::vector<std::uint8_t>& compressed);
    // The flags an entry was stored with; 0 when there is none.
    std::uint8_t flagsOf(const ScriptBlobKey& key) const;
    std::size_t entryCount() const { return m_entries.size(); }
    // Bytes the stored entries take, compressed, as a save file would hold them.
    std::size_t storedBytes() const;
    // Rows of both stores: a save writes each with its key.
    std::size_t rowCount() const { return m_entries.size() + m_uuidEntries.size(); }

private:
    struct Entry {
        std::vector<std::uint8_t> compressed;
        std::uint8_t flags = 0;
    };
    void logRefusal(const std::string& text);

    bool m_bServer;
    std::map<ScriptBlobKey, Entry> m_entries;
    std::map<std::pair<Uuid, std::int32_t>, std::vector<std::uint8_t>> m_uuidEntries;
    std::map<std::uint8_t, std::deque<ReceivedScriptBlob>> m_clientBlobs;
    std::map<std::uint8_t, std::deque<ReceivedScriptBlob>> m_receivedBlobs;
    std::map<std::uint32_t, std::size_t> m_queuedPerClient;
    std::map<MemoryScriptBlobStore*, std::uint32_t> m_clients;
    MemoryScriptBlobStore* m_pServer = nullptr;
    std::uint32_t m_userId = 0;
    double m_lastRefusalLog = -1e9;
};

// LZ4 block compression of script blobs; empty on failure or beyond the limit.
std::vector<std::uint8_t> compressScriptBlob(const std::vector<std::uint8_t>& bytes, std::uint32_t limit);
// False when the data does not decompress within the limit.
bool decompressScriptBlob(const std::vector<std::uint8_t>& compressed, std::vector<std::uint8_t>& out,
                          std::uint32_t limit = 4u << 20);
