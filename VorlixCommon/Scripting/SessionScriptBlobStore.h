#pragma once
// Scripts' blobs on the session's stores: script data (storage, script messages) in the script
// data manager, whose Save-flagged entries the save file keeps and whose messages 142 and 143
// carry the script messages between host and clients, and the per-content storage in the
// uuid-keyed store, which the save file keeps as well.
#include <functional>

#include "VorlixCommon/Scripting/ScriptBlobStore.h"

class BlobDataManager;
class BlobDataUuidManager;

class SessionScriptBlobStore : public ScriptBlobStore {
public:
    // Flags of a script message to the clients: an event, delivered to the host's own client
    // half as well.
    static constexpr std::uint8_t kMessageFlags = BlobFlags::Sync | BlobFlags::Event;

    // Either store may be null (a client has no uuid store): what needs it then fails.
    SessionScriptBlobStore(BlobDataManager* scriptData, BlobDataUuidManager* contentData)
        : m_pScriptData(scriptData), m_pContentData(contentData)
    {
    }

    // The player a client's message is from, by the user id the transport reported (0: the
    // host's own process); false drops the message. Without it the user id is passed on as is.
    using SenderPlayer = std::function<bool(std::uint64_t userId, std::uint32_t& playerId)>;
    void setSenderPlayer(SenderPlayer senderPlayer) { m_senderPlayer = std::move(senderPlayer); }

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

private:
    BlobDataManager* m_pScriptData;
    BlobDataUuidManager* m_pContentData;
    SenderPlayer m_senderPlayer;
};
