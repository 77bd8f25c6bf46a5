#pragma once
// A keyed blob as the blob stores keep it, the save file stores it and the network carries it,
// and the uuid-keyed blob of the content storage.
//
// Serialised BlobData: u32 id, u16 world id, u8 channel, u8 flags, u32 size, size bytes.
// Serialised BlobDataUuid: uuid (one reversed 16-byte block), u32 channel, u32 size, size bytes.
// All integers big-endian. The bytes are a raw compressed block; its uncompressed length is not
// stored.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/Uuid.h"

class BitStream;

namespace BlobFlags {
enum : std::uint8_t {
    Initial = 1,
    Save = 2,
    Sync = 4,
    NoLocal = 8,
    Event = 16,
};
}

// Stored blobs are told apart by id and channel; the world id travels with them.
struct BlobDataKey {
    std::uint32_t id = 0;
    std::uint16_t worldId = 0xFFFF;
    std::uint8_t channel = 0;
};

// The 8-byte form keys take in join messages: id in the low 32 bits, then world id, then channel.
constexpr std::uint64_t packBlobDataKey(const BlobDataKey& key)
{
    return std::uint64_t(key.id) | (std::uint64_t(key.worldId) << 32) | (std::uint64_t(key.channel) << 48);
}
constexpr BlobDataKey unpackBlobDataKey(std::uint64_t packed)
{
    return BlobDataKey{std::uint32_t(packed), std::uint16_t(packed >> 32), std::uint8_t(packed >> 48)};
}

// The bytes a blob owns, counted in the engine's allocation counters.
class BlobBytes {
public:
    BlobBytes() = default;
    ~BlobBytes();
    BlobBytes(const BlobBytes&) = delete;
    BlobBytes& operator=(const BlobBytes&) = delete;

    void assign(const void* data, std::uint32_t size);
    // Reads size bytes; false (nothing kept) when the stream holds fewer.
    bool read(BitStream& stream, std::uint32_t size);
    const std::uint8_t* data() const { return m_pData.get(); }
    std::uint32_t size() const { return m_size; }

private:
    std::unique_ptr<std::uint8_t[]> m_pData;
    std::uint32_t m_size = 0;
};

class BlobData {
public:
    // The fixed fields in front of the bytes.
    static constexpr std::size_t kHeaderBytes = 12;

    BlobData() = default;
    // Copies exactly size bytes; a blob with bytes has size > 0.
    BlobData(const BlobDataKey& key, std::uint8_t flags, const void* data, std::uint32_t size);

    void write(BitStream& stream) const;
    // For a blob without bytes. Checks the size against what the stream still holds before it
    // allocates, and against maxSize; false (blob unchanged) for a short or oversized record.
    bool read(BitStream& stream, std::uint32_t maxSize = 0xFFFFFFFFu);

    BlobDataKey m_key;
    std::uint8_t m_u8Flags = 0;
    std::uint32_t m_uRevision = 0;

    std::uint32_t getSize() const { return m_bytes.size(); }
    const std::uint8_t* getData() const { return m_bytes.data(); }

private:
    BlobBytes m_bytes;
};

class BlobDataUuid {
public:
    static constexpr std::size_t kHeaderBytes = 24;

    BlobDataUuid() = default;
    BlobDataUuid(const Uuid& id, std::uint32_t channel, const void* data, std::uint32_t size);

    void write(BitStream& stream) const;
    bool read(BitStream& stream, std::uint32_t maxSize = 0xFFFFFFFFu);

    Uuid m_id;
    std::uint32_t m_uChannel = 0;

    std::uint32_t getSize() const { return m_bytes.size(); }
    const std::uint8_t* getData() const { return m_bytes.data(); }

private:
    BlobBytes m_bytes;
};
