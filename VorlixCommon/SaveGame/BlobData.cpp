/*
 * Holds keyed blobs with their bytes and converts them to and from a bit stream. Both blob classes
 * keep their bytes in a BlobBytes, which owns the buffer and keeps the allocation counter in step
 * with it. write and read must handle the fields in the same order, the size coming right before
 * the bytes. A failed read puts the stream back where it began and leaves the blob unchanged.
 */
#include "VorlixCommon/SaveGame/BlobData.h"

#include <cstring>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Network/BitStream.h"

BlobBytes::~BlobBytes()
{
    if (m_pData) countDeallocation();
}

// The old buffer is freed before the copy, so data must not point into it. With no data or a zero
// size the object ends up empty.
void BlobBytes::assign(const void* data, std::uint32_t size)
{
    VORLIX_ASSERT(size && data);
    if (m_pData) countDeallocation();
    m_pData.reset();
    m_size = 0;
    if (size == 0 || data == nullptr) return;
    m_pData = std::make_unique<std::uint8_t[]>(size);
    countAllocation();
    std::memcpy(m_pData.get(), data, size);
    m_size = size;
}

// Only whole bytes count: 100 unread bits hold 12, so a size of 13 is refused.
bool BlobBytes::read(BitStream& stream, std::uint32_t size)
{
    VORLIX_ASSERT(m_pData == nullptr);
    if (size == 0) return true;
    // The length is outside data: it is checked against what is there before anything is made.
    if (stream.getNumberOfUnreadBits() / 8 < size) return false;
    // Filled as a local first, so a failed read drops it and the members keep their values.
    auto bytes = std::make_unique<std::uint8_t[]>(size);
    if (!stream.readBytes(bytes.get(), size)) return false;
    if (m_pData) countDeallocation();
    m_pData = std::move(bytes);
    countAllocation();
    m_size = size;
    return true;
}

BlobData::BlobData(const BlobDataKey& key, std::uint8_t flags, const void* data, std::uint32_t size)
    : m_key(key), m_u8Flags(flags)
{
    m_bytes.assign(data, size);
}

// m_uRevision is not written, so it does not travel with the blob. An empty blob is just the
// header with size 0, which read accepts.
void BlobData::write(BitStream& stream) const
{
    stream.write(m_key.id);
    stream.write(m_key.worldId);
    stream.write(m_key.channel);
    stream.write(m_u8Flags);
    stream.write(m_bytes.size());
    if (m_bytes.size() > 0) stream.writeBytes(m_bytes.data(), m_bytes.size());
}

bool BlobData::read(BitStream& stream, std::uint32_t maxSize)
{
    const std::size_t start = stream.getReadOffset();
    BlobDataKey key;
    std::uint8_t flags = 0;
    std::uint32_t size = 0;
    // Stops at the first field that cannot be read; size is used below only if all five were.
    const bool header = stream.read(key.id) && stream.read(key.worldId) && stream.read(key.channel) &&
                        stream.read(flags) && stream.read(size);
    // Records come from peers and files: a short or oversized one is the caller's to report.
    if (!header || size > maxSize || !m_bytes.read(stream, size)) {
        // maxSize itself is allowed: with a limit of 100, size 100 passes and 101 ends here. Key
        // and flags are still in locals at this point, and the bytes are the last step that can
        // fail.
        stream.setReadOffset(start);
        return false;
    }
    m_key = key;
    m_u8Flags = flags;
    return true;
}

BlobDataUuid::BlobDataUuid(const Uuid& id, std::uint32_t channel, const void* data, std::uint32_t size)
    : m_id(id), m_uChannel(channel)
{
    m_bytes.assign(data, size);
}

void BlobDataUuid::write(BitStream& stream) const
{
    stream.write(m_id);
    stream.write(m_uChannel);
    stream.write(m_bytes.size());
    if (m_bytes.size() > 0) stream.writeBytes(m_bytes.data(), m_bytes.size());
}

// Works like BlobData::read: locals first, bytes last, members set only when everything was read.
bool BlobDataUuid::read(BitStream& stream, std::uint32_t maxSize)
{
    const std::size_t start = stream.getReadOffset();
    Uuid id;
    std::uint32_t channel = 0;
    std::uint32_t size = 0;
    const bool header = stream.read(id) && stream.read(channel) && stream.read(size);
    if (!header || size > maxSize || !m_bytes.read(stream, size)) {
        stream.setReadOffset(start);
        return false;
    }
    m_id = id;
    m_uChannel = channel;
    return true;
}
