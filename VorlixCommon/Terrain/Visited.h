#pragma once
// Which one-time contents (harvestables, creations) the server has already spawned in each
// terrain cell of one world, so that a cell built again later spawns none of them a second time.
// Stored in the save as one generic data blob {id 1, world, channel 1}.
//
// Blob form (bit stream, byte-aligned, big-endian): block count (u32), then per block bx (u16),
// by (u16) and the 64 visit bytes of its 8 x 8 cells (index ly * 8 + lx), blocks in the order
// they were first created. Blocks are never removed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/BlobResult.h"

namespace terrain {

// The session's generic data as the visit record reads and writes it.
class VisitedBlobStore {
public:
    virtual ~VisitedBlobStore() = default;
    // Success with the bytes, NotFound, or Failed when the stored blob cannot be decompressed.
    virtual BlobResult getBlob(const BlobDataKey& key, std::vector<std::uint8_t>& bytes) = 0;
    virtual BlobResult setBlob(const BlobDataKey& key, std::uint8_t flags, const void* bytes, std::uint32_t size) = 0;
};

// Set by the session's generic data store while it lives; null otherwise (nothing is kept then).
extern VisitedBlobStore* g_visitedBlobStore;

class Visited {
public:
    static constexpr std::uint8_t kCreationsSpawned = 0x1;
    static constexpr std::uint8_t kResourcesSpawned = 0x2;
    static constexpr std::uint32_t kBlobId = 1;
    static constexpr std::uint8_t kBlobChannel = 1;
    static constexpr std::size_t kBlockBytes = 64;
    static constexpr std::size_t kBlockRecordBytes = 4 + kBlockBytes;
    using Block = std::array<std::uint8_t, kBlockBytes>;

    // Reads the stored record of the world from the store (null: start empty).
    Visited(std::uint16_t worldId, VisitedBlobStore* store);

    // Adds bits to the cell's visit byte; returns the byte as it was. Bits 0 is a query (it still
    // creates the cell's block when there is none).
    std::uint8_t update(std::int32_t x, std::int32_t y, std::uint8_t bits);
    // Writes the record when it changed. A failed store keeps it dirty, so the next call retries:
    // a visit lost here would spawn the cell's harvestables and creations again after a reload.
    void save();

    // Replaces the record with a stored blob. A blob whose count promises more blocks than it
    // holds keeps the whole blocks it does hold.
    void read(const std::uint8_t* bytes, std::size_t size);
    std::vector<std::uint8_t> write() const;

    bool isDirty() const { return m_bDirty; }
    std::uint32_t blockCount() const { return m_blocks.count(); }
    std::uint32_t blockKeyAt(std::uint32_t index) const { return m_blocks.keyAt(index); }
    const Block& blockAt(std::uint32_t index) const { return m_blocks.valueAt(index); }

    // Key of the block of a cell: bx in the low 16 bits, by in the high 16 (each wrapped).
    static std::uint32_t blockKey(std::int32_t x, std::int32_t y);

private:
    BlobDataKey key() const { return BlobDataKey{kBlobId, m_uWorldId, kBlobChannel}; }

    std::uint16_t m_uWorldId;
    VisitedBlobStore* m_pStore;
    Map<std::uint32_t, Block> m_blocks{1};
    bool m_bDirty = false;
};

}  // namespace terrain
