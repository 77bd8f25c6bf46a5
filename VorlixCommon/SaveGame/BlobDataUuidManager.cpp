/*
 * Stores compressed blobs by uuid and channel in a hash map and queues each real change for the
 * save step. setData compresses and passes the result to storeData, which ignores bytes equal to
 * the stored ones; getData unpacks into a scratch buffer. The same shared blob sits in the map and
 * in the queue until takeDatabaseUpdates empties the latter.
 */
#include "VorlixCommon/SaveGame/BlobDataUuidManager.h"

#include <cstring>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/SaveGame/BlobCompression.h"

BlobDataUuidManager* g_vorlixBlobDataUuidManager = nullptr;

std::size_t BlobDataUuidKeyHash::operator()(const BlobDataUuidKey& key) const
{
    std::size_t seed = 0;
    // The shifts of the running seed make the position of a byte count, so ids with the same bytes
    // in another order normally hash differently.
    for (std::uint8_t byte : key.id.bytes()) seed ^= byte + 0x9e3779b9u + (seed << 6) + (seed >> 2);
    // The channel is mixed in last, so one id on two channels never gives the same hash.
    return (seed * 0x9e3779b1u) ^ key.channel;
}

BlobDataUuidManager::BlobDataUuidManager() : m_store(8)
{
    m_store.max_load_factor(1.0f);
    // The instance made last becomes the global one.
    g_vorlixBlobDataUuidManager = this;
}

BlobDataUuidManager::~BlobDataUuidManager()
{
    // If A is made and then B, destroying A must leave the pointer to B alone.
    if (g_vorlixBlobDataUuidManager == this) g_vorlixBlobDataUuidManager = nullptr;
}

BlobResult BlobDataUuidManager::setData(const BlobDataUuidKey& key, const void* data, std::uint32_t size)
{
    std::uint8_t* buffer = blobcompression::scratch(blobcompression::Scratch::Local);
    const std::int32_t compressed = blobcompression::compress(data, size, buffer, kScratchBytes);
    if (compressed <= 0) return BlobResult::Failed;
    // A client keeps nothing: saying Success there would tell the script its data was kept.
    if (!SharedCore::isServer()) {
        LOG_ERROR("BlobDataUuidManager::setData called from a client");
        return BlobResult::Failed;
    }
    storeData(std::make_shared<BlobDataUuid>(key.id, key.channel, buffer, static_cast<std::uint32_t>(compressed)));
    return BlobResult::Success;
}

BlobResult BlobDataUuidManager::getData(const BlobDataUuidKey& key, const std::uint8_t*& data, std::uint32_t& size)
{
    const auto it = m_store.find(key);
    if (it == m_store.end()) return BlobResult::NotFound;
    std::uint8_t* buffer = blobcompression::scratch(blobcompression::Scratch::Local);
    const std::int32_t original =
        blobcompression::decompress(it->second->getData(), it->second->getSize(), buffer, kScratchBytes);
    if (original <= 0) {
        VORLIX_ASSERT(original > 0);
        return BlobResult::Failed;
    }
    data = buffer;
    size = static_cast<std::uint32_t>(original);
    return BlobResult::Success;
}

void BlobDataUuidManager::storeData(const std::shared_ptr<BlobDataUuid>& blob)
{
    if (!SharedCore::isServer()) {
        LOG_ERROR("BlobDataUuidManager::setData called from a client");
        return;
    }
    const BlobDataUuidKey key{blob->m_id, blob->m_uChannel};
    const auto it = m_store.find(key);
    if (it != m_store.end()) {
        const BlobDataUuid& old = *it->second;
        // Sizes are compared first so that memcmp never reads past the shorter blob; two empty
        // blobs count as equal.
        const bool same = old.getSize() == blob->getSize() &&
                          (blob->getSize() == 0 || std::memcmp(old.getData(), blob->getData(), blob->getSize()) == 0);
        if (same) return;
        // emplace does not overwrite an existing key, so the old entry has to go first.
        m_store.erase(it);
    }
    m_store.emplace(key, blob);
    // Two changes to one key before a save leave both blobs queued, the newer one last.
    m_databaseUpdateQueue.push_back(blob);
}

void BlobDataUuidManager::takeDatabaseUpdates(std::vector<std::shared_ptr<BlobDataUuid>>& out)
{
    out = std::move(m_databaseUpdateQueue);
    // A moved-from vector has an unspecified state, so it is emptied explicitly before it is used
    // again.
    m_databaseUpdateQueue.clear();
    VORLIX_ASSERT(m_databaseUpdateQueue.empty());
}
