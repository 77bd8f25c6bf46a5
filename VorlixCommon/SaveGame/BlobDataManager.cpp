/*
 * Moves keyed, compressed blobs between the server's store, its clients, local readers and the
 * save queue. On the server, setData and removeData both end in storeBlob, which gives an entry a
 * revision one above that of the entry it replaces; sendToClients compares these revisions with
 * the ones last sent to each client and writes only the difference. Events skip the store and wait
 * in a list for a single send. synchronize belongs after that send, since it drops the removals
 * the send has carried. Blobs from clients go through a separate, counted queue that popClientData
 * empties.
 */
#include "VorlixCommon/SaveGame/BlobDataManager.h"

#include <algorithm>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/SaveGame/BlobCompression.h"

namespace {

// Transport channels: start-up state on the second pair.
constexpr std::uint8_t kServerChannel = 1;
constexpr std::uint8_t kServerInitialChannel = 3;
constexpr std::uint8_t kClientChannel = 0;
constexpr std::uint8_t kClientInitialChannel = 2;
constexpr std::uint16_t kAnyWorld = 0xFFFF;

}  // namespace

BlobDataManager::BlobDataManager(std::uint8_t serverToClientMessageId, std::uint8_t clientToServerMessageId)
    : m_serverToClientId(serverToClientMessageId), m_clientToServerId(clientToServerMessageId)
{
}

BlobDataManager::~BlobDataManager() = default;

// Has to run before the data arrives: queueClientBlobLocked drops a blob on an unlisted channel at
// once and does not hold it back for a later call.
void BlobDataManager::acceptClientChannel(std::uint8_t channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_acceptedClientChannels.insert(channel);
}

BlobDataManager::Result BlobDataManager::decompress(const BlobData& blob, const std::uint8_t*& data,
                                                    std::uint32_t& size, bool clientPath) const
{
    std::uint8_t* buffer =
        blobcompression::scratch(clientPath ? blobcompression::Scratch::Client : blobcompression::Scratch::Local);
    // Runs without touching m_mutex; callers hold their own shared pointer to the blob, so another
    // thread may replace the store entry meanwhile. data and size are written only on success.
    const std::int32_t original = blobcompression::decompress(blob.getData(), blob.getSize(), buffer, kScratchBytes);
    if (original <= 0) {
        VORLIX_ASSERT(original > 0);
        return Result::Failed;
    }
    data = buffer;
    size = static_cast<std::uint32_t>(original);
    return Result::Success;
}

BlobDataManager::Result BlobDataManager::setData(const BlobDataKey& key, std::uint8_t flags, const void* data,
                                                 std::uint32_t size)
{
    // A client keeps nothing: reporting Success would tell the caller its data was kept.
    if (!SharedCore::isServer()) {
        LOG_ERROR("BlobDataManager::setData called from a client");
        return Result::Failed;
    }
    std::uint8_t* buffer = blobcompression::scratch(blobcompression::Scratch::Local);
    // The limit applies to the compressed output, 0xFFFF1 = 1,048,561 bytes, so larger input is
    // accepted if it shrinks enough.
    const std::int32_t compressed = blobcompression::compress(data, size, buffer, kStoreLimit);
    if (compressed <= 0) return Result::Failed;
    storeBlob(false, std::make_shared<BlobData>(key, flags, buffer, static_cast<std::uint32_t>(compressed)));
    return Result::Success;
}

BlobDataManager::Result BlobDataManager::removeData(const BlobDataKey& key)
{
    if (!SharedCore::isServer()) {
        LOG_ERROR("BlobDataManager::setData called from a client");
        return Result::Failed;
    }
    // The marker carries only the key. replaceLocked copies the stored blob's flags into it, so
    // the removal takes the same routes to clients, local readers and save file as the data did.
    auto removal = std::make_shared<BlobData>();
    removal->m_key = key;
    storeBlob(false, removal);
    return Result::Success;
}

BlobDataManager::Result BlobDataManager::getData(const BlobDataKey& key, const std::uint8_t*& data, std::uint32_t& size)
{
    const std::shared_ptr<BlobData> blob = findBlob(key);
    if (!blob) return Result::NotFound;
    return decompress(*blob, data, size, false);
}

bool BlobDataManager::hasData(const BlobDataKey& key) const { return findBlob(key) != nullptr; }

std::shared_ptr<BlobData> BlobDataManager::findBlob(const BlobDataKey& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The index key is made of id and channel alone. Two keys that differ only in worldId share
    // one entry, and the later one replaces the earlier.
    const auto it = m_storeIndex.find(storeKey(key));
    return it == m_storeIndex.end() ? nullptr : m_store[it->second];
}

// Takes the old entry out by moving the last one into its slot, so the vector has no gaps. With A,
// B, C, D stored, replacing B moves D to index 1 and leaves three entries. The new blob is not
// inserted here; the caller appends it.
std::uint32_t BlobDataManager::replaceLocked(BlobData& blob)
{
    const auto it = m_storeIndex.find(storeKey(blob.m_key));
    if (it == m_storeIndex.end()) return 0;
    const std::size_t index = it->second;
    // A copy of the pointer, because the slot is overwritten or popped below while the flags and
    // revision of the old blob are still needed.
    const std::shared_ptr<BlobData> old = m_store[index];
    if (blob.getSize() == 0) {
        blob.m_u8Flags = old->m_u8Flags;
    } else if (blob.m_u8Flags != old->m_u8Flags) {
        // A key is expected to keep its flags for as long as it is stored; new data with other
        // flags trips the assertion, and the new flags stay.
        VORLIX_ASSERT(blob.m_u8Flags == old->m_u8Flags);
    }
    // A removal taken back before it left is a new change.
    m_sentRemovals.erase(it->first);
    // The last entry fills the hole.
    m_storeIndex.erase(it);
    // When the removed entry is itself the last, nothing moves. Running this block then would put
    // the index entry just erased back, pointing past the end after the pop.
    if (index + 1 != m_store.size()) {
        m_store[index] = m_store.back();
        m_storeIndex[storeKey(m_store[index]->m_key)] = index;
    }
    m_store.pop_back();
    return old->m_uRevision;
}

void BlobDataManager::storeBlob(bool fromDatabase, const std::shared_ptr<BlobData>& blob)
{
    if (!SharedCore::isServer()) {
        LOG_ERROR("BlobDataManager::setData called from a client");
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint8_t flags = blob->m_u8Flags;
    // Events get no revision and replace nothing, so several with the same key can wait side by
    // side until sendToClients clears the list.
    if (flags & BlobFlags::Event) {
        VORLIX_ASSERT(!fromDatabase);
        m_eventLists[blob->m_key.channel].push_back(blob);
        if ((flags & BlobFlags::Sync) && !(flags & BlobFlags::NoLocal)) m_receiveQueues[blob->m_key.channel].push_back(blob);
        return;
    }
    // Must come before the index is set, since it changes the size of m_store. A first blob gets 0
    // + 1 = 1; one that replaces revision 3 gets 4, which is how writeHalf sees the change.
    blob->m_uRevision = replaceLocked(*blob) + 1;
    m_storeIndex[storeKey(blob->m_key)] = m_store.size();
    m_store.push_back(blob);
    // Read again after replaceLocked: a removal has only now taken over the old blob's flags, and
    // the copy made at the top would send it the wrong way.
    const std::uint8_t stored = blob->m_u8Flags;
    // A blob loaded from the save file goes to the local readers whatever its flags are, but is
    // not queued for saving again below.
    if (fromDatabase || ((stored & BlobFlags::Sync) && !(stored & BlobFlags::NoLocal)))
        m_receiveQueues[blob->m_key.channel].push_back(blob);
    if (!fromDatabase && (stored & BlobFlags::Save)) m_databaseUpdateQueue.push_back(blob);
}

BlobDataManager::Result BlobDataManager::popReceivedData(std::uint32_t channel, std::uint16_t worldId, BlobDataKey& key,
                                                         const std::uint8_t*& data, std::uint32_t& size)
{
    std::shared_ptr<BlobData> blob;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Queues are keyed by the 8-bit channel of the blob key, so a wider number wraps: 257
        // reads channel 1.
        auto it = m_receiveQueues.find(channel % 256);
        if (it == m_receiveQueues.end() || it->second.empty()) return Result::NotFound;
        auto& queue = it->second;
        // Takes the oldest blob of the wanted world; blobs of other worlds keep their places in
        // the queue.
        auto found = std::find_if(queue.begin(), queue.end(), [worldId](const std::shared_ptr<BlobData>& b) {
            return worldId == kAnyWorld || b->m_key.worldId == worldId;
        });
        if (found == queue.end()) return Result::NotFound;
        blob = *found;
        queue.erase(found);
    }
    key = blob->m_key;
    // A removal has no bytes to unpack. It gives Failed with the key already filled in and data
    // and size untouched, and it has left the queue.
    if (blob->getSize() == 0) return Result::Failed;
    return decompress(*blob, data, size, false);
}

BlobDataManager::Result BlobDataManager::sendToServer(const BlobDataKey& key, const void* data, std::uint32_t size)
{
    std::uint8_t* buffer = blobcompression::scratch(blobcompression::Scratch::Client);
    const std::int32_t compressed = blobcompression::compress(data, size, buffer, kScratchBytes);
    if (compressed <= 0) return Result::Failed;
    auto blob = std::make_shared<BlobData>(key, 0, buffer, static_cast<std::uint32_t>(compressed));
    std::lock_guard<std::mutex> lock(m_mutex);
    // On a host the blob goes straight to the client queue as sender 0, past the channel check and
    // the limits of queueClientBlobLocked. On a client it waits for sendPending.
    if (SharedCore::isServer())
        m_clientQueues[key.channel].push_back({0, blob});
    else
        m_scriptDataRequestQueue.push_back(blob);
    return Result::Success;
}

BlobDataManager::Result BlobDataManager::popClientData(std::uint32_t channel, BlobDataKey& key,
                                                       const std::uint8_t*& data, std::uint32_t& size,
                                                       std::uint64_t* sender)
{
    ClientBlob entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_clientQueues.find(channel % 256);
        if (it == m_clientQueues.end() || it->second.empty()) return Result::NotFound;
        entry = it->second.front();
        it->second.erase(it->second.begin());
        // Gives the sender its allowance back so that new blobs are admitted. Blobs the host
        // queued through sendToServer were never counted, so there may be no entry.
        if (auto counted = m_clientQueued.find(entry.sender); counted != m_clientQueued.end()) {
            counted->second.first -= 1;
            counted->second.second -= entry.blob->getSize();
        }
    }
    key = entry.blob->m_key;
    if (sender != nullptr) *sender = entry.sender;
    // The blob has left the queue by now, so one that fails to decompress is not offered again;
    // key and sender still tell where it came from.
    return decompress(*entry.blob, data, size, true);
}

void BlobDataManager::clearClientData(std::uint32_t channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_clientQueues.find(channel % 256);
    if (it == m_clientQueues.end()) return;
    // Dropped blobs must be taken off their senders' counts too, or those clients would stay
    // charged for data that no longer waits and be refused sooner.
    for (const ClientBlob& entry : it->second) {
        if (auto counted = m_clientQueued.find(entry.sender); counted != m_clientQueued.end()) {
            counted->second.first -= 1;
            counted->second.second -= entry.blob->getSize();
        }
    }
    it->second.clear();
}

void BlobDataManager::addClient(std::uint64_t userId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool absent = std::find(m_clientVector.begin(), m_clientVector.end(), userId) == m_clientVector.end();
    VORLIX_ASSERT(absent);
    // A second add is ignored, so the revisions already sent to that client are kept and the store
    // is not sent to it again.
    if (!absent) return;
    m_clientVector.push_back(userId);
    // An empty record counts as revision 0 for every key, and stored revisions start at 1, so the
    // next send carries all synchronised entries to the new client.
    m_sentRevisions[userId].clear();
}

void BlobDataManager::removeClient(std::uint64_t userId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clientVector.erase(std::remove(m_clientVector.begin(), m_clientVector.end(), userId), m_clientVector.end());
    m_sentRevisions.erase(userId);
    m_clientQueued.erase(userId);
}

std::vector<BlobDataKey> BlobDataManager::getInitialKeys() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<BlobDataKey> keys;
    for (const auto& blob : m_store) {
        if ((blob->m_u8Flags & BlobFlags::Initial) && (blob->m_u8Flags & BlobFlags::Sync)) keys.push_back(blob->m_key);
    }
    return keys;
}

std::size_t BlobDataManager::takeDatabaseUpdates(std::vector<std::shared_ptr<BlobData>>& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The swap hands the queue over without copying. Whatever out held before lands in the queue
    // and is discarded by the clear, so nothing is appended to it.
    out.swap(m_databaseUpdateQueue);
    m_databaseUpdateQueue.clear();
    return out.size();
}

// Under the lock.
bool BlobDataManager::writeHalf(BitStream& stream, std::uint64_t userId, bool initial)
{
    bool wrote = false;
    auto& sent = m_sentRevisions[userId];
    for (const auto& blob : m_store) {
        const std::uint8_t flags = blob->m_u8Flags;
        // The initial argument splits the synchronised entries into two halves that do not
        // overlap; sendToClients calls once for each.
        if (!(flags & BlobFlags::Sync) || ((flags & BlobFlags::Initial) != 0) != initial) continue;
        const StoreKey key = storeKey(blob->m_key);
        const auto it = sent.find(key);
        const std::uint32_t last = it == sent.end() ? 0 : it->second;
        // With 3 sent and 4 stored the blob is written; with 4 and 4 it is skipped. Several
        // changes between two sends therefore cost one write, of the latest data.
        if (last >= blob->m_uRevision) continue;
        // A removal erases the record instead of updating it. Once synchronize has dropped the
        // entry, the key starts again at revision 1, and a remembered 4 would keep the new data
        // from this client.
        if (blob->getSize() > 0)
            sent[key] = blob->m_uRevision;
        else if (it != sent.end())
            sent.erase(it);
        blob->write(stream);
        wrote = true;
    }
    return wrote;
}

void BlobDataManager::sendToClients(NetworkSendInterface& send)
{
    VORLIX_ASSERT(SharedCore::isServer());
    std::lock_guard<std::mutex> lock(m_mutex);
    BitStream stream;
    // Each client gets its own packets, as each may have seen different revisions.
    for (std::uint64_t userId : m_clientVector) {
        stream.reset();
        stream.write(m_serverToClientId);
        // A packet that holds nothing but the message id is not sent.
        if (writeHalf(stream, userId, true))
            send.send(&userId, stream.getData(), static_cast<std::uint32_t>(stream.getNumberOfBytesUsed()), kServerInitialChannel);
        stream.reset();
        stream.write(m_serverToClientId);
        bool wrote = writeHalf(stream, userId, false);
        // Events have no revision to compare, so each goes to every client in the list. They may
        // be cleared only after the loop over the clients.
        for (const auto& [channel, events] : m_eventLists) {
            for (const auto& blob : events) {
                blob->write(stream);
                wrote = true;
            }
        }
        if (wrote) send.send(&userId, stream.getData(), static_cast<std::uint32_t>(stream.getNumberOfBytesUsed()), kServerChannel);
    }
    // Marked after all clients were served; synchronize may now drop these removals.
    for (const auto& blob : m_store)
        if (blob->getSize() == 0) m_sentRemovals.insert(storeKey(blob->m_key));
    m_eventLists.clear();
}

void BlobDataManager::sendPending(NetworkSendInterface& send, std::uint64_t serverId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    BitStream stream;
    for (const bool initial : {true, false}) {
        stream.reset();
        stream.write(m_clientToServerId);
        bool wrote = false;
        for (const auto& blob : m_scriptDataRequestQueue) {
            if (((blob->m_u8Flags & BlobFlags::Initial) != 0) != initial) continue;
            blob->write(stream);
            wrote = true;
        }
        if (wrote)
            send.send(&serverId, stream.getData(), static_cast<std::uint32_t>(stream.getNumberOfBytesUsed()),
                      initial ? kClientInitialChannel : kClientChannel);
    }
    // Cleared after both passes, because each pass sends only the blobs whose Initial flag matches
    // it.
    m_scriptDataRequestQueue.clear();
}

void BlobDataManager::receiveFromServer(BitStream& stream)
{
    VORLIX_ASSERT(!SharedCore::isServer());
    // Fewer bits than a header cannot hold another blob, so a short remainder ends the loop
    // without an error.
    while (stream.getNumberOfUnreadBits() >= BlobData::kHeaderBytes * 8) {
        auto blob = std::make_shared<BlobData>();
        // After a failed read the start of the next blob is unknown, so the loop cannot go on.
        // Blobs read earlier from this packet stay accepted.
        if (!blob->read(stream, kScratchBytes)) {
            LOG_ERROR_REMOTE("Blob data from the server ends early; the rest of the packet is dropped");
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uint32_t revision = replaceLocked(*blob);
        // For a removal the work is done: replaceLocked has taken the old entry out, and nothing
        // is stored or queued.
        if (blob->getSize() == 0) continue;
        // Counted locally from the entry that was replaced; the server's own number is not used.
        blob->m_uRevision = revision + 1;
        // An event is handed to the readers below but leaves no entry in the store.
        if (!(blob->m_u8Flags & BlobFlags::Event)) {
            m_storeIndex[storeKey(blob->m_key)] = m_store.size();
            m_store.push_back(blob);
        }
        m_receiveQueues[blob->m_key.channel].push_back(blob);
    }
}

// Under the lock.
void BlobDataManager::queueClientBlobLocked(std::uint64_t sender, const std::shared_ptr<BlobData>& blob)
{
    // Each client blob may be logged: a client sending many a second would fill the log.
    const auto log = [this](const std::string& text) {
        if (m_clientLog.admit(VORLIX_LOG_FILE, __LINE__, LogColour::Plain, LogFlag::Default)) logInfo(text);
    };
    if (m_acceptedClientChannels.count(blob->m_key.channel) == 0) {
        log("BlobDataManager: dropped client data on channel " + std::to_string(blob->m_key.channel) +
            " that nothing reads (user " + std::to_string(sender) + ")");
        return;
    }
    auto& [blobs, bytes] = m_clientQueued[sender];
    // Checked before counting, with compressed sizes: with 255 blobs waiting one more is admitted,
    // with 256 it is dropped. Either limit alone is enough to refuse.
    if (blobs + 1 > kClientQueueBlobs || bytes + blob->getSize() > kClientQueueBytes) {
        log("BlobDataManager: dropped client data of user " + std::to_string(sender) + ": too much waiting");
        return;
    }
    blobs += 1;
    bytes += blob->getSize();
    log("BlobDataManager: recvClient2Server (channel: " + std::to_string(blob->m_key.channel) +
        ", world: " + std::to_string(blob->m_key.worldId) + ", id: " + std::to_string(blob->m_key.id) + ")");
    m_clientQueues[blob->m_key.channel].push_back({sender, blob});
}

void BlobDataManager::receiveFromClient(std::uint64_t userId, BitStream& stream)
{
    VORLIX_ASSERT(SharedCore::isServer());
    while (stream.getNumberOfUnreadBits() >= BlobData::kHeaderBytes * 8) {
        auto blob = std::make_shared<BlobData>();
        if (!blob->read(stream, kScratchBytes)) {
            LOG_WARNING_REMOTE("BlobDataManager: refused malformed blob data from user ", userId,
                               "; the rest of the packet is dropped");
            return;
        }
        // Clients cannot remove anything through this path; an empty blob is skipped and the rest
        // of the packet is still read.
        if (blob->getSize() == 0) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        queueClientBlobLocked(userId, blob);
    }
}

void BlobDataManager::synchronize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A removal stays until a send has carried it to the clients there are: one made after this
    // frame's send (units go in the session's synchronize) must still reach them.
    for (std::size_t i = 0; i < m_store.size();) {
        const StoreKey key = storeKey(m_store[i]->m_key);
        // Data stays. A removal stays too while there are clients and no send has carried it; with
        // no clients it goes at once.
        if (m_store[i]->getSize() != 0 || (!m_clientVector.empty() && m_sentRemovals.count(key) == 0)) {
            ++i;
            continue;
        }
        // The mark goes with the entry, so a later removal of the same key has to be sent before
        // it may be dropped.
        m_sentRemovals.erase(key);
        m_storeIndex.erase(key);
        // The index i is not advanced after a drop, because the entry moved into this slot has not
        // been looked at yet.
        if (i + 1 != m_store.size()) {
            m_store[i] = m_store.back();
            m_storeIndex[storeKey(m_store[i]->m_key)] = i;
        }
        m_store.pop_back();
    }
    // Each side fills only one of these queues: a server's sendToServer bypasses the request
    // queue, and storeBlob returns early on a client.
    if (SharedCore::isServer())
        VORLIX_ASSERT(m_scriptDataRequestQueue.empty());
    else
        VORLIX_ASSERT(m_databaseUpdateQueue.empty());
    // Events are for the clients of this moment: with none they are over, and one joining later
    // must not get them.
    if (m_clientVector.empty()) m_eventLists.clear();
}
