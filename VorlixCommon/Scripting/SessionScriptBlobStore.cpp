/*
 * Adapts the script blob interface to the session's two blob managers: it translates keys,
 * forwards the call and copies the returned bytes into the caller's vector. Script data and
 * messages go through one manager, content storage through the other, and a null manager makes its
 * own calls fail without touching the other's. The two pop methods share one pattern: they skip
 * blobs that cannot be delivered and stop when the manager reports NotFound.
 */
#include "VorlixCommon/Scripting/SessionScriptBlobStore.h"

#include "VorlixCommon/SaveGame/BlobDataManager.h"
#include "VorlixCommon/SaveGame/BlobDataUuidManager.h"

namespace {

// Relies on the field order id, world, channel; scriptKey is the inverse for keys that come back.
BlobDataKey blobKey(const ScriptBlobKey& key) { return BlobDataKey{key.id, key.world, key.channel}; }

ScriptBlobKey scriptKey(const BlobDataKey& key) { return ScriptBlobKey{key.id, key.worldId, key.channel}; }

// vd.storage keys are the content's own integers; the uuid store keeps them as its channel.
BlobDataUuidKey contentKey(const Uuid& owner, std::int32_t key)
{
    // The cast is one-to-one, so negative keys stay distinct: -1 becomes channel 4294967295.
    return BlobDataUuidKey{owner, static_cast<std::uint32_t>(key)};
}

}  // namespace

BlobResult SessionScriptBlobStore::setData(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes,
                                           std::uint8_t flags)
{
    if (m_pScriptData == nullptr) return BlobResult::Failed;
    return m_pScriptData->setData(blobKey(key), flags, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

BlobResult SessionScriptBlobStore::getData(const ScriptBlobKey& key, std::vector<std::uint8_t>& out) const
{
    if (m_pScriptData == nullptr) return BlobResult::Failed;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    const BlobResult result = m_pScriptData->getData(blobKey(key), data, size);
    // The manager hands out a pointer, so the bytes are copied for the caller to own. On another
    // result out keeps its old content.
    if (result == BlobResult::Success) out.assign(data, data + size);
    return result;
}

BlobResult SessionScriptBlobStore::removeData(const ScriptBlobKey& key)
{
    if (m_pScriptData == nullptr) return BlobResult::Failed;
    // Checked first so that an absent key is reported as NotFound whatever the manager's own
    // removal would return.
    if (!m_pScriptData->hasData(blobKey(key))) return BlobResult::NotFound;
    return m_pScriptData->removeData(blobKey(key));
}

bool SessionScriptBlobStore::sendToServer(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes)
{
    // The null test must come first, as it guards the call. The bool folds every result but
    // Success into false.
    return m_pScriptData != nullptr &&
           m_pScriptData->sendToServer(blobKey(key), bytes.data(), static_cast<std::uint32_t>(bytes.size())) ==
               BlobResult::Success;
}

bool SessionScriptBlobStore::sendToClients(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes)
{
    // There is no separate send call here: storing the blob with the message flags is what sends
    // it.
    return m_pScriptData != nullptr &&
           m_pScriptData->setData(blobKey(key), kMessageFlags, bytes.data(), static_cast<std::uint32_t>(bytes.size())) ==
               BlobResult::Success;
}

bool SessionScriptBlobStore::popClientBlob(std::uint8_t channel, ReceivedScriptBlob& out)
{
    if (m_pScriptData == nullptr) return false;
    BlobDataKey key;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint64_t sender = 0;
    // A blob that does not unpack, or whose sender is no player, is dropped and the next one tried.
    for (;;) {
        // Results other than NotFound and Success go round again, so the loop counts on such a pop
        // having taken its blob off the queue.
        const BlobResult result = m_pScriptData->popClientData(channel, key, data, size, &sender);
        if (result == BlobResult::NotFound) return false;
        if (result != BlobResult::Success) continue;
        // Without a resolver the player is the low 32 bits of the user id; with one, the resolver
        // gets the full 64-bit id and may overwrite this value.
        std::uint32_t player = static_cast<std::uint32_t>(sender);
        if (m_senderPlayer && !m_senderPlayer(sender, player)) continue;
        // out is written only once the blob is accepted, so it is unchanged when the method
        // returns false.
        out.key = scriptKey(key);
        out.bytes.assign(data, data + size);
        out.sender = player;
        return true;
    }
}

void SessionScriptBlobStore::clearClientBlobs(std::uint8_t channel)
{
    if (m_pScriptData != nullptr) m_pScriptData->clearClientData(channel);
}

bool SessionScriptBlobStore::popReceivedBlob(std::uint16_t world, std::uint8_t channel, ReceivedScriptBlob& out)
{
    if (m_pScriptData == nullptr) return false;
    BlobDataKey key;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    for (;;) {
        // The manager takes the channel before the world, the reverse of this method's own
        // parameters.
        const BlobResult result = m_pScriptData->popReceivedData(channel, world, key, data, size);
        if (result == BlobResult::NotFound) return false;
        if (result != BlobResult::Success) continue;
        out.key = scriptKey(key);
        out.bytes.assign(data, data + size);
        // This pop reports no sender, so the field is reset in case the caller reuses out.
        out.sender = 0;
        return true;
    }
}

void SessionScriptBlobStore::clearReceivedBlobs(std::uint8_t channel)
{
    ReceivedScriptBlob ignored;
    // Empties the channel by popping across all worlds until nothing is left. With a null manager
    // the first pop returns false and the loop ends at once.
    while (popReceivedBlob(kAnyBlobWorld, channel, ignored)) {
    }
}

BlobResult SessionScriptBlobStore::setUuidData(const Uuid& owner, std::int32_t key, const std::vector<std::uint8_t>& bytes)
{
    // Depends on the content store alone, so it works without script data, and the reverse holds
    // for the methods above.
    if (m_pContentData == nullptr) return BlobResult::Failed;
    return m_pContentData->setData(contentKey(owner, key), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

BlobResult SessionScriptBlobStore::getUuidData(const Uuid& owner, std::int32_t key, std::vector<std::uint8_t>& out) const
{
    if (m_pContentData == nullptr) return BlobResult::Failed;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    const BlobResult result = m_pContentData->getData(contentKey(owner, key), data, size);
    // Same contract as getData: a copy on Success, otherwise out is left alone.
    if (result == BlobResult::Success) out.assign(data, data + size);
    return result;
}
