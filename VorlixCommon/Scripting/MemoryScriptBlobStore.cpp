/*
 * Keeps script blobs as LZ4 blocks in ordered maps and passes script messages directly between
 * linked stores. Stored data goes in through compressScriptBlob and comes out through
 * decompressScriptBlob. Messages take the same round trip but wait in their queues uncompressed,
 * one queue per channel. Each client message accepted by a host raises a per-sender count, which
 * popping or clearing must lower again. Links are raw pointers in both directions, so connecting,
 * disconnecting and destruction have to update both ends.
 */
#include "VorlixCommon/Scripting/MemoryScriptBlobStore.h"

#include <lz4.h>

#include <chrono>

#include "VorlixCommon/Framework/Console.h"

std::vector<std::uint8_t> compressScriptBlob(const std::vector<std::uint8_t>& bytes, std::uint32_t limit)
{
    // Keeps the size within the range of int, which the LZ4 calls below take.
    if (bytes.size() > 0x7E000000u)
        return {};
    // The buffer is the smaller of LZ4's worst case and the limit, so a result over the limit
    // fails inside LZ4 instead of being written. For 1000 bytes the worst case is 1000 + 3 + 16 =
    // 1019. Empty input still compresses to one byte, which is why callers can read an empty
    // result as failure.
    const int bound = std::min<int>(LZ4_compressBound(int(bytes.size())), int(limit));
    std::vector<std::uint8_t> out(std::size_t(std::max(bound, 0)));
    const int written = bound > 0 ? LZ4_compress_default(reinterpret_cast<const char*>(bytes.data()),
                                                          reinterpret_cast<char*>(out.data()), int(bytes.size()), bound)
                                  : 0;
    if (written <= 0)
        return {};
    out.resize(std::size_t(written));
    return out;
}

bool decompressScriptBlob(const std::vector<std::uint8_t>& compressed, std::vector<std::uint8_t>& out, std::uint32_t limit)
{
    // The uncompressed size is not stored with a blob: try growing outputs up to the limit.
    std::size_t size = std::min<std::size_t>(std::max<std::size_t>(compressed.size() * 4, 256), limit);
    for (;;) {
        out.resize(size);
        const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(compressed.data()),
                                            reinterpret_cast<char*>(out.data()), int(compressed.size()), int(size));
        // Zero is a success too: it is the size of a blob that was stored empty.
        if (got >= 0) {
            out.resize(std::size_t(got));
            return true;
        }
        // LZ4 answers with a negative number both for a buffer that is too small and for malformed
        // data, so malformed data is only given up once the limit has been tried.
        if (size >= limit) {
            out.clear();
            return false;
        }
        // With 1000 compressed bytes and a limit of 65436, the sizes tried are 4000, 16000, 64000
        // and 65436.
        size = std::min<std::size_t>(size * 4, limit);
    }
}

// Unlinks both ways: the host forgets this store, and this store's clients lose their pointer to
// it, so neither side keeps the address of a destroyed store.
MemoryScriptBlobStore::~MemoryScriptBlobStore()
{
    if (m_pServer)
        m_pServer->disconnectClient(*this);
    for (auto& [client, id] : m_clients)
        client->m_pServer = nullptr;
}

// The client is held by address and must stay at it while linked. User id 0 is the one
// sendToServer uses for the host's own half, so a client given 0 would share its queue count.
void MemoryScriptBlobStore::connectClient(MemoryScriptBlobStore& client, std::uint32_t userId)
{
    m_clients[&client] = userId;
    client.m_pServer = this;
    client.m_userId = userId;
}

void MemoryScriptBlobStore::disconnectClient(MemoryScriptBlobStore& client)
{
    m_clients.erase(&client);
    // Drops only the count. Messages the client already sent stay queued and can still be popped,
    // which is why the pop and clear functions look the count up without assuming it exists.
    m_queuedPerClient.erase(client.m_userId);
    client.m_pServer = nullptr;
}

BlobResult MemoryScriptBlobStore::setData(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes, std::uint8_t flags)
{
    if (!m_bServer) {
        LOG_ERROR("BlobDataManager::setData called from a client");
        return BlobResult::Failed;
    }
    std::vector<std::uint8_t> compressed = compressScriptBlob(bytes, kMaxCompressedBytes);
    // Returning before the assignment leaves an earlier entry under this key as it was.
    if (compressed.empty())
        return BlobResult::Failed;
    m_entries[key] = Entry{std::move(compressed), flags};
    return BlobResult::Success;
}

BlobResult MemoryScriptBlobStore::getData(const ScriptBlobKey& key, std::vector<std::uint8_t>& out) const
{
    auto found = m_entries.end();
    // With the wildcard world this scans for id and channel alone. Keys sort by id, then world, so
    // the lowest matching world wins.
    if (key.world == kAnyBlobWorld) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first.id == key.id && it->first.channel == key.channel) {
                found = it;
                break;
            }
        }
    } else {
        // An exact world is tried first, then the entry stored under the wildcard: a request for
        // id 7, world 3 falls back to id 7, world 0xFFFF on the same channel.
        found = m_entries.find(key);
        if (found == m_entries.end())
            found = m_entries.find(ScriptBlobKey{key.id, kAnyBlobWorld, key.channel});
    }
    if (found == m_entries.end())
        return BlobResult::NotFound;
    return decompressScriptBlob(found->second.compressed, out) ? BlobResult::Success : BlobResult::Failed;
}

BlobResult MemoryScriptBlobStore::removeData(const ScriptBlobKey& key)
{
    if (!m_bServer)
        return BlobResult::Failed;
    // Matches the exact key only. The wildcard world removes just the entry stored under that
    // value, unlike the lookup in getData.
    return m_entries.erase(key) > 0 ? BlobResult::Success : BlobResult::NotFound;
}

std::uint8_t MemoryScriptBlobStore::flagsOf(const ScriptBlobKey& key) const
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? 0 : found->second.flags;
}

bool MemoryScriptBlobStore::sendToServer(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> compressed = compressScriptBlob(bytes, 4u << 20);
    if (compressed.empty())
        return false;
    if (m_bServer) {
        // The host's own client half: its messages need no transport.
        return receiveFromClient(0, key, compressed);
    }
    return m_pServer && m_pServer->receiveFromClient(m_userId, key, compressed);
}

bool MemoryScriptBlobStore::sendToClients(const ScriptBlobKey& key, const std::vector<std::uint8_t>& bytes)
{
    if (!m_bServer)
        return false;
    std::vector<std::uint8_t> compressed = compressScriptBlob(bytes, kMaxCompressedBytes);
    if (compressed.empty())
        return false;
    // Unpacks once before any queue is touched, so a blob that fails the round trip reaches
    // nobody. Every receiver then gets its own copy.
    std::vector<std::uint8_t> plain;
    if (!decompressScriptBlob(compressed, plain))
        return false;
    // The host runs the client half of every instance too.
    m_receivedBlobs[key.channel].push_back(ReceivedScriptBlob{key, plain, 0});
    for (auto& [client, id] : m_clients)
        client->m_receivedBlobs[key.channel].push_back(ReceivedScriptBlob{key, plain, 0});
    return true;
}

bool MemoryScriptBlobStore::receiveFromClient(std::uint32_t sender, const ScriptBlobKey& key,
                                              const std::vector<std::uint8_t>& compressed)
{
    if (key.channel < kFirstScriptDataChannel || key.channel > kLastScriptDataChannel) {
        logRefusal("BlobDataManager: client data on an undrained channel refused");
        return false;
    }
    // The count spans all channels of one sender. Indexing creates it at zero for a first message,
    // and with 256 waiting the next one is refused.
    std::size_t& queued = m_queuedPerClient[sender];
    if (queued >= kMaxQueuedPerClient) {
        logRefusal("BlobDataManager: client data queue full, message dropped");
        return false;
    }
    ReceivedScriptBlob blob{key, {}, sender};
    // The limit applies to the unpacked size, so a small message that expands beyond 65436 bytes
    // is dropped.
    if (!decompressScriptBlob(compressed, blob.bytes, kMaxScriptDataPacket)) {
        logRefusal("BlobDataManager: client data does not decompress, message dropped");
        return false;
    }
    // Counted only once the message is accepted, so refused messages use up no place in the queue.
    ++queued;
    m_clientBlobs[key.channel].push_back(std::move(blob));
    return true;
}

bool MemoryScriptBlobStore::popClientBlob(std::uint8_t channel, ReceivedScriptBlob& out)
{
    auto& queue = m_clientBlobs[channel];
    if (queue.empty())
        return false;
    out = std::move(queue.front());
    queue.pop_front();
    // Frees the sender's place; without this a client would be refused for good after 256
    // messages. The sender is read from out, since the queue's element has been moved from and
    // removed.
    auto count = m_queuedPerClient.find(out.sender);
    if (count != m_queuedPerClient.end() && count->second > 0)
        --count->second;
    return true;
}

void MemoryScriptBlobStore::clearClientBlobs(std::uint8_t channel)
{
    // Lowers the count once per discarded message, because the same sender may still have messages
    // waiting on other channels.
    for (const ReceivedScriptBlob& blob : m_clientBlobs[channel]) {
        auto count = m_queuedPerClient.find(blob.sender);
        if (count != m_queuedPerClient.end() && count->second > 0)
            --count->second;
    }
    m_clientBlobs[channel].clear();
}

bool MemoryScriptBlobStore::popReceivedBlob(std::uint16_t world, std::uint8_t channel, ReceivedScriptBlob& out)
{
    auto& queue = m_receivedBlobs[channel];
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        // Takes the oldest message for exactly this world. Messages for other worlds keep their
        // place and order.
        if (it->key.world == world) {
            out = std::move(*it);
            queue.erase(it);
            return true;
        }
    }
    return false;
}

void MemoryScriptBlobStore::clearReceivedBlobs(std::uint8_t channel)
{
    // No counts to adjust: the per-client cap covers only messages sent to the host.
    m_receivedBlobs[channel].clear();
}

std::size_t MemoryScriptBlobStore::storedBytes() const
{
    // Adds up compressed payloads only; keys and flags are left out.
    std::size_t bytes = 0;
    for (const auto& [key, entry] : m_entries)
        bytes += entry.compressed.size();
    for (const auto& [key, entry] : m_uuidEntries)
        bytes += entry.size();
    return bytes;
}

BlobResult MemoryScriptBlobStore::setUuidData(const Uuid& owner, std::int32_t key, const std::vector<std::uint8_t>& bytes)
{
    if (!m_bServer) {
        LOG_ERROR("BlobDataUuidManager::setData called from a client");
        return BlobResult::Failed;
    }
    std::vector<std::uint8_t> compressed = compressScriptBlob(bytes, kMaxCompressedBytes);
    if (compressed.empty())
        return BlobResult::Failed;
    // Same path as setData, but in a separate map without flags, so the two stores cannot
    // overwrite each other's entries.
    m_uuidEntries[{owner, key}] = std::move(compressed);
    return BlobResult::Success;
}

BlobResult MemoryScriptBlobStore::getUuidData(const Uuid& owner, std::int32_t key, std::vector<std::uint8_t>& out) const
{
    const auto found = m_uuidEntries.find({owner, key});
    if (found == m_uuidEntries.end())
        return BlobResult::NotFound;
    return decompressScriptBlob(found->second, out) ? BlobResult::Success : BlobResult::Failed;
}

void MemoryScriptBlobStore::logRefusal(const std::string& text)
{
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // One timer serves all refusal texts: after a log at 10.0 s, a different refusal at 10.5 s is
    // silent and one at 11.0 s is logged. The steady clock keeps this independent of changes to
    // the system time.
    if (now - m_lastRefusalLog < 1.0)
        return;
    m_lastRefusalLog = now;
    LOG_WARNING(text);
}
