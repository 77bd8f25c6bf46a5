/*
 * Adapts one keyed blob store to two interfaces: the session's generic data and the terrain's
 * visit records both go through m_blobs, so they share one key space of id, world and channel.
 * Calls translate the key and result types and forward to it, and reads copy the bytes into the
 * caller's vector. Constructing a store registers it in two global pointers, and destruction
 * clears each one that still points to it.
 */
#include "game/Session/GenericDataStore.h"

GenericDataManager* g_vorlixGenericDataManager = nullptr;

GenericDataManager::GenericDataManager() { g_vorlixGenericDataManager = this; }

GenericDataManager::~GenericDataManager()
{
    // The check matters when a second manager is created before this one dies: the newer
    // registration then survives.
    if (g_vorlixGenericDataManager == this) g_vorlixGenericDataManager = nullptr;
}

namespace {

BlobDataKey toBlobKey(const DataKey& key) { return BlobDataKey{key.id, key.world, key.channel}; }

GenericDataManager::Result toResult(BlobResult result)
{
    // Converts by number, so both enums must give each outcome the same value; reordering one
    // alone would still compile but change what callers see.
    return static_cast<GenericDataManager::Result>(static_cast<int>(result));
}

}  // namespace

// Of what clients send, only projectile shots (channel 3) are taken.
GenericDataStore::GenericDataStore() : m_blobs(145, 144)
{
    m_blobs.acceptClientChannel(3);
    terrain::g_visitedBlobStore = this;
}

GenericDataStore::~GenericDataStore()
{
    // Runs before m_blobs is destroyed, so the terrain's pointer never outlasts the storage behind
    // it.
    if (terrain::g_visitedBlobStore == this) terrain::g_visitedBlobStore = nullptr;
}

BlobResult GenericDataStore::getBlob(const BlobDataKey& key, std::vector<std::uint8_t>& bytes)
{
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    const BlobResult result = m_blobs.getData(key, data, size);
    // On any other result the caller's vector keeps its old contents, so check the result before
    // using it.
    if (result == BlobResult::Success) bytes.assign(data, data + size);
    return result;
}

BlobResult GenericDataStore::setBlob(const BlobDataKey& key, std::uint8_t flags, const void* bytes, std::uint32_t size)
{
    return m_blobs.setData(key, flags, bytes, size);
}

bool GenericDataStore::hasKey(std::uint64_t key) const
{
    const BlobDataKey blobKey = unpackBlobDataKey(key);
    // Going through hasData makes a removed record, still stored with size 0, count as absent here
    // too.
    return hasData(DataKey{blobKey.id, blobKey.worldId, blobKey.channel});
}

void GenericDataStore::synchronize() { m_blobs.synchronize(); }

GenericDataManager::Result GenericDataStore::setData(const DataKey& key, std::uint8_t flags, const void* bytes,
                                                     std::uint32_t byteCount)
{
    return toResult(m_blobs.setData(toBlobKey(key), flags, bytes, byteCount));
}

void GenericDataStore::removeData(const DataKey& key) { m_blobs.removeData(toBlobKey(key)); }

// A removal stays stored (size 0) until it has reached the clients; it is no longer data.
bool GenericDataStore::hasData(const DataKey& key) const
{
    // The shared pointer keeps the blob alive while its size is read.
    const std::shared_ptr<BlobData> blob = m_blobs.findBlob(toBlobKey(key));
    return blob != nullptr && blob->getSize() > 0;
}

GenericDataManager::Result GenericDataStore::popReceivedData(std::uint8_t channel, std::uint16_t world, DataKey& key,
                                                             std::vector<std::uint8_t>& bytes)
{
    BlobDataKey blobKey;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    const BlobResult result = m_blobs.popReceivedData(channel, world, blobKey, data, size);
    // A blob that fails to decompress was taken all the same: its key says which one it was.
    if (result != BlobResult::NotFound) key = DataKey{blobKey.id, blobKey.worldId, blobKey.channel};
    if (result == BlobResult::Success) bytes.assign(data, data + size);
    return toResult(result);
}

void GenericDataStore::addClient(std::uint64_t userId) { m_blobs.addClient(userId); }

void GenericDataStore::removeClient(std::uint64_t userId) { m_blobs.removeClient(userId); }

void GenericDataStore::sendToClients(NetworkSendInterface& send) { m_blobs.sendToClients(send); }

void GenericDataStore::receiveFromServer(BitStream& stream) { m_blobs.receiveFromServer(stream); }
