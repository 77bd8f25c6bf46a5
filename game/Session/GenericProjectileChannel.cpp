/*
 * Moves projectile records through one channel of the session's blob store, turning a
 * ProjectileBlob into a key and bytes and back. The senders hand the blob's own buffer to the
 * store; the two pops copy what the store returns into the caller's blob and share one translation
 * of results to numbers. Without a store the senders and clearers do nothing, and the pops answer
 * as they do for an empty queue.
 */
#include "game/Session/GenericProjectileChannel.h"

#include "VorlixCommon/SaveGame/BlobDataManager.h"
#include "game/Session/GenericDataStore.h"

namespace {

// A record that fails to come out gives 2, not 1, so a caller can tell it from an empty queue and
// go on popping.
int popResult(BlobResult result)
{
    switch (result) {
    case BlobResult::Success: return 0;
    case BlobResult::NotFound: return 1;
    default: return 2;
    }
}

}  // namespace

BlobDataManager* GenericProjectileChannel::store()
{
    // The cast gives null both for a missing manager and for one of another class, so one test
    // covers both.
    auto* generic = dynamic_cast<GenericDataStore*>(g_vorlixGenericDataManager);
    return generic != nullptr ? &generic->blobs() : nullptr;
}

void GenericProjectileChannel::setData(const ProjectileBlob& blob, std::uint8_t flags)
{
    if (BlobDataManager* blobs = store())
        blobs->setData(BlobDataKey{blob.id, blob.worldId, kChannel}, flags, blob.bytes.data(),
                       std::uint32_t(blob.bytes.size()));
}

void GenericProjectileChannel::sendToServer(const ProjectileBlob& blob)
{
    // The key's id is 0 whatever blob.id holds; only the world and the bytes describe the record.
    if (BlobDataManager* blobs = store())
        blobs->sendToServer(BlobDataKey{0, blob.worldId, kChannel}, blob.bytes.data(), std::uint32_t(blob.bytes.size()));
}

int GenericProjectileChannel::popReceivedData(std::uint16_t worldId, ProjectileBlob& blob)
{
    BlobDataManager* blobs = store();
    if (blobs == nullptr) return 1;
    BlobDataKey key;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    const BlobResult result = blobs->popReceivedData(kChannel, worldId, key, data, size);
    // On any other result the caller's blob keeps its old contents.
    if (result == BlobResult::Success) {
        blob.id = key.id;
        blob.worldId = key.worldId;
        blob.originUserId = 0;
        blob.bytes.assign(data, data + size);
    }
    return popResult(result);
}

// Whatever arrived for worlds not loaded here is dropped.
void GenericProjectileChannel::clearReceivedData()
{
    BlobDataManager* blobs = store();
    if (blobs == nullptr) return;
    BlobDataKey key;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    // Only NotFound ends the loop, so a record that fails does not shield those behind it. This
    // needs each other result to use up a record.
    while (blobs->popReceivedData(kChannel, 0xFFFF, key, data, size) != BlobResult::NotFound)
        continue;
}

int GenericProjectileChannel::popClientData(ProjectileBlob& blob)
{
    BlobDataManager* blobs = store();
    if (blobs == nullptr) return 1;
    BlobDataKey key;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint64_t sender = 0;
    const BlobResult result = blobs->popClientData(kChannel, key, data, size, &sender);
    if (result == BlobResult::Success) {
        blob.id = key.id;
        blob.worldId = key.worldId;
        // The sender is the one the store reports, not something read from the record's bytes.
        blob.originUserId = sender;
        blob.bytes.assign(data, data + size);
    }
    return popResult(result);
}

void GenericProjectileChannel::clearClientData()
{
    if (BlobDataManager* blobs = store()) blobs->clearClientData(kChannel);
}
