/*
 * Stores compressed blobs by id and channel and passes changes on by revision. On the server
 * setData and removeData both go through store, which raises the revision and may queue the blob
 * for local readers; sendToClients then compares revisions with what each client was last sent. On
 * a client receiveFromServer fills the same store and queues, and popReceivedData unpacks entries
 * on either side. A removal stays in the store as an empty blob until synchronize, so
 * sendToClients must run first or clients never hear of it.
 */
#include "game/Session/StandInGenericDataManager.h"

#include <algorithm>
#include <lz4.h>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "game/Network/SessionInfo.h"

GenericDataManager* g_vorlixGenericDataManager = nullptr;

GenericDataManager::GenericDataManager() { g_vorlixGenericDataManager = this; }

GenericDataManager::~GenericDataManager()
{
    if (g_vorlixGenericDataManager == this) g_vorlixGenericDataManager = nullptr;
}

bool StandInGenericDataManager::hasKey(std::uint64_t key) const { return hasData(unpackDataKey(key)); }

void StandInGenericDataManager::synchronize()
{
    // Removals were sent by now; they leave the store.
    std::erase_if(m_store, [](const auto& entry) { return entry.second.bytes.empty(); });
}

void StandInGenericDataManager::store(Blob blob)
{
    // The world is not part of the store key: data set under the same id and channel for another
    // world replaces the earlier blob.
    auto it = m_store.find({blob.key.id, blob.key.channel});
    if (it != m_store.end()) {
        // A removal arrives with flags 0. Without the old blob's flags it would fail the Sync test
        // in writeHalf and reach no client.
        if (blob.bytes.empty()) blob.flags = it->second.flags;
        // Counting on from the stored revision makes the change look new to clients. For example,
        // a blob at revision 3 is replaced or removed as revision 4, which exceeds the 3 recorded
        // for a client that has it.
        blob.revision = it->second.revision + 1;
    } else {
        blob.revision = 1;
    }
    const bool deliver = (blob.flags & BlobFlags::Sync) != 0 && (blob.flags & BlobFlags::NoLocal) == 0;
    // Local readers get blobs that have Sync and lack NoLocal; removals are never queued. This
    // must copy, because the next line moves the blob into the store.
    if (deliver && !blob.bytes.empty()) m_received[blob.key.channel].push_back(blob);
    m_store[{blob.key.id, blob.key.channel}] = std::move(blob);
}

GenericDataManager::Result StandInGenericDataManager::setData(const DataKey& key, std::uint8_t flags, const void* bytes,
                                                              std::uint32_t byteCount)
{
    if (!SharedCore::isServer()) {
        LOG_ERROR("GenericDataManager: a client cannot store data (channel ", int(key.channel), ")");
        return Result::Failed;
    }
    VORLIX_ASSERT(byteCount > 0 && bytes != nullptr);
    // The upper bound matches the buffer popReceivedData unpacks into; a larger blob could be
    // stored but never read back.
    if (byteCount == 0 || bytes == nullptr || byteCount > kMaxBlobBytes) return Result::Failed;
    Blob blob;
    blob.key = key;
    blob.flags = flags;
    blob.bytes.resize(kMaxStoredBytes);
    const int written = LZ4_compress_default(static_cast<const char*>(bytes), reinterpret_cast<char*>(blob.bytes.data()),
                                             int(byteCount), int(kMaxStoredBytes));
    // LZ4 returns 0 when the compressed data does not fit in kMaxStoredBytes, the same limit
    // receiveFromServer enforces. Nothing has been stored at this point.
    if (written <= 0) return Result::Failed;
    blob.bytes.resize(std::size_t(written));
    store(std::move(blob));
    return Result::Success;
}

void StandInGenericDataManager::removeData(const DataKey& key)
{
    if (!SharedCore::isServer() || m_store.count({key.id, key.channel}) == 0) return;
    Blob removal;
    removal.key = key;
    store(std::move(removal));
}

bool StandInGenericDataManager::hasData(const DataKey& key) const
{
    auto it = m_store.find({key.id, key.channel});
    return it != m_store.end() && !it->second.bytes.empty();
}

GenericDataManager::Result StandInGenericDataManager::popReceivedData(std::uint8_t channel, std::uint16_t world,
                                                                      DataKey& key, std::vector<std::uint8_t>& bytes)
{
    auto queue = m_received.find(channel);
    if (queue == m_received.end()) return Result::NotFound;
    // Takes the oldest entry for the asked world and leaves the others in order; kNoWorld as the
    // argument matches every entry.
    auto it = std::find_if(queue->second.begin(), queue->second.end(), [world](const Blob& blob) {
        return world == GenericDataChannel::kNoWorld || blob.key.world == world;
    });
    if (it == queue->second.end()) return Result::NotFound;
    const Blob blob = std::move(*it);
    // The entry leaves the queue before it is unpacked, so a blob that fails to decompress is
    // reported once and cannot block the ones behind it.
    queue->second.erase(it);
    key = blob.key;
    // The unpacked size is not kept with the blob, so the buffer starts at the largest allowed
    // size and is trimmed to what LZ4 wrote.
    bytes.resize(kMaxBlobBytes);
    const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(blob.bytes.data()), reinterpret_cast<char*>(bytes.data()),
                                        int(blob.bytes.size()), int(kMaxBlobBytes));
    if (got <= 0) {
        bytes.clear();
        return Result::Failed;
    }
    bytes.resize(std::size_t(got));
    return Result::Success;
}

void StandInGenericDataManager::addClient(std::uint64_t userId)
{
    VORLIX_ASSERT(std::find(m_clients.begin(), m_clients.end(), userId) == m_clients.end());
    if (std::find(m_clients.begin(), m_clients.end(), userId) != m_clients.end()) return;
    m_clients.push_back(userId);
    // With no revisions recorded, the next sendToClients sends this user every stored blob that
    // has Sync.
    m_sentRevisions[userId].clear();
}

void StandInGenericDataManager::removeClient(std::uint64_t userId)
{
    std::erase(m_clients, userId);
    m_sentRevisions.erase(userId);
}

// id u32, world u16, channel u8, flags u8, size u32, the stored (compressed) bytes.
void StandInGenericDataManager::writeBlob(BitStream& stream, const Blob& blob)
{
    stream.write(blob.key.id);
    stream.write(blob.key.world);
    stream.write(blob.key.channel);
    stream.write(blob.flags);
    stream.write(static_cast<std::uint32_t>(blob.bytes.size()));
    stream.writeBytes(blob.bytes.data(), blob.bytes.size());
}

bool StandInGenericDataManager::writeHalf(BitStream& stream, std::map<StoreKey, std::uint32_t>& sent, bool initial)
{
    bool any = false;
    for (const auto& [storeKey, blob] : m_store) {
        if ((blob.flags & BlobFlags::Sync) == 0 || ((blob.flags & BlobFlags::Initial) != 0) != initial) continue;
        auto known = sent.find(storeKey);
        // A blob the client was never sent counts as revision 0, and stored revisions start at 1,
        // so it is always due.
        if ((known == sent.end() ? 0u : known->second) >= blob.revision) continue;
        if (blob.bytes.empty()) {
            // A removal goes only to clients that had the blob.
            if (known == sent.end()) continue;
            // Forgetting the revision matters if the key is used again. Once synchronize drops the
            // removal, new data starts at revision 1; a leftover record of 3 would make writeHalf
            // skip it.
            sent.erase(known);
        } else {
            sent[storeKey] = blob.revision;
        }
        writeBlob(stream, blob);
        any = true;
    }
    return any;
}

void StandInGenericDataManager::sendToClients(NetworkSendInterface& send)
{
    for (std::uint64_t userId : m_clients) {
        auto& sent = m_sentRevisions[userId];
        // Initial blobs go out first, on the join channel, and the rest in a message of their own;
        // a half with nothing new sends no message.
        for (bool initial : {true, false}) {
            BitStream stream;
            stream.write(static_cast<std::uint8_t>(ID_C_GENERIC_DATA_TO_CLIENT));
            if (writeHalf(stream, sent, initial))
                send.send(&userId, stream.getData(), std::uint32_t(stream.getNumberOfBytesUsed()),
                          initial ? GameServer2ClientJoinCh : GameServer2ClientCh);
        }
    }
}

void StandInGenericDataManager::receiveFromServer(BitStream& stream)
{
    VORLIX_ASSERT(!SharedCore::isServer());
    // Fewer than 8 bits left cannot hold a record, so they end the loop without an error.
    while (stream.getNumberOfUnreadBits() >= 8) {
        Blob blob;
        std::uint32_t size = 0;
        // The size is checked against both the limit and the unread bits before anything is
        // allocated. Records read before a malformed one stay applied.
        if (!stream.read(blob.key.id) || !stream.read(blob.key.world) || !stream.read(blob.key.channel) ||
            !stream.read(blob.flags) || !stream.read(size) || size > kMaxStoredBytes ||
            std::size_t(size) * 8 > stream.getNumberOfUnreadBits()) {
            LOG_ERROR("GenericDataManager: malformed data from the server, rest of the message dropped");
            return;
        }
        blob.bytes.resize(size);
        (void)stream.readBytes(blob.bytes.data(), size);
        const StoreKey storeKey{blob.key.id, blob.key.channel};
        // An empty record is a removal: it leaves the store at once and readers get no queue entry
        // for it.
        if (blob.bytes.empty()) {
            m_store.erase(storeKey);
            continue;
        }
        m_received[blob.key.channel].push_back(blob);
        m_store[storeKey] = std::move(blob);
    }
}
