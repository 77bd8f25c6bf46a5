/*
 * Keeps a byte of visit bits per terrain cell, grouped in blocks of 8 x 8 cells that are created
 * when a cell in them is first touched. The constructor loads the world's record from the blob
 * store, update merges bits in memory, and save writes the whole record back. The dirty flag links
 * the last two: update sets it when the record changes, and save clears it only after the store
 * reports success.
 */
#include "VorlixCommon/Terrain/Visited.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"

namespace terrain {

VisitedBlobStore* g_visitedBlobStore = nullptr;

namespace {

// Floor division by 8 for negative cells too.
std::int32_t blockOf(std::int32_t cell) { return cell >> 3; }

// The record is kept in the save and copied nowhere else.
constexpr std::uint8_t kVisitedBlobFlags = 3;

}  // namespace

std::uint32_t Visited::blockKey(std::int32_t x, std::int32_t y)
{
    // The casts through 16 bits stop a negative block number from spilling into the other half:
    // cell (-1, 9) lies in block (-1, 1), which gives key 0x0001FFFF.
    return std::uint32_t(std::uint16_t(blockOf(x))) | (std::uint32_t(std::uint16_t(blockOf(y))) << 16);
}

// The store is held as a raw pointer and used again by save, so it must outlive this object. A
// blob that is not found leaves the record empty without a log line.
Visited::Visited(std::uint16_t worldId, VisitedBlobStore* store) : m_uWorldId(worldId), m_pStore(store)
{
    if (!m_pStore) return;
    std::vector<std::uint8_t> bytes;
    const BlobResult result = m_pStore->getBlob(key(), bytes);
    if (result == BlobResult::Success) {
        read(bytes.data(), bytes.size());
    } else if (result == BlobResult::Failed) {
        LOG_ERROR("GenericDataManager getData failed! (channel: ", unsigned(kBlobChannel), ", id: ", kBlobId, ")");
    }
}

void Visited::read(const std::uint8_t* bytes, std::size_t size)
{
    m_blocks.clear();
    BitStream stream(bytes, bytes ? size : 0);
    std::uint32_t count = 0;
    if (!stream.read(count)) return;
    // The count comes from the file: only the blocks the bytes hold are read.
    const std::size_t held = size >= 4 ? (size - 4) / kBlockRecordBytes : 0;
    if (count > held) count = static_cast<std::uint32_t>(held);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t bx = 0, by = 0;
        Block block{};
        if (!stream.read(bx) || !stream.read(by) || !stream.readBytes(block.data(), block.size())) break;
        m_blocks.set(std::uint32_t(bx) | (std::uint32_t(by) << 16), block);
    }
}

std::vector<std::uint8_t> Visited::write() const
{
    BitStream stream;
    stream.write(m_blocks.count());
    for (std::uint32_t i = 0; i < m_blocks.count(); ++i) {
        const std::uint32_t blockKey = m_blocks.keyAt(i);
        stream.write(std::uint16_t(blockKey & 0xFFFF));
        stream.write(std::uint16_t(blockKey >> 16));
        stream.writeBytes(m_blocks.valueAt(i).data(), kBlockBytes);
    }
    return std::vector<std::uint8_t>(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed());
}

std::uint8_t Visited::update(std::int32_t x, std::int32_t y, std::uint8_t bits)
{
    // The local coordinates are 0 to 7 for negative cells too: cell (-1, 9) has lx = 7 and ly = 1,
    // so index 15.
    const std::uint32_t index = std::uint32_t(y - 8 * blockOf(y)) * 8 + std::uint32_t(x - 8 * blockOf(x));
    const std::uint32_t blockKey = Visited::blockKey(x, y);
    auto found = m_blocks.find(blockKey);
    if (!found.found()) {
        Block& block = m_blocks.findOrInsert(blockKey);
        block.fill(0);
        block[index] = bits;
        // Dirty even when bits is 0, since the new block is now part of what write puts out.
        m_bDirty = true;
        return 0;
    }
    std::uint8_t& cell = found.value()[index];
    const std::uint8_t old = cell;
    cell = std::uint8_t(old | bits);
    if (cell != old) m_bDirty = true;
    return old;
}

void Visited::save()
{
    if (!m_bDirty || !m_pStore) return;
    const std::vector<std::uint8_t> bytes = write();
    const BlobResult result = m_pStore->setBlob(key(), kVisitedBlobFlags, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (result != BlobResult::Success) {
        ::assertFailed("eResult == BlobDataManager::Result::Success", ::logSourceName(__FILE__), __LINE__);
        // m_bDirty stays set on this path.
        return;
    }
    m_bDirty = false;
}

}  // namespace terrain
