#include "VorlixCommon/Terrain/TileFormat.h"

namespace tile {

bool ByteCursor::take(std::size_t count)
{
    if (m_failed || count > remaining()) {
        m_failed = true;
        return false;
    }
    return true;
}

std::uint64_t ByteCursor::readUnsigned(std::size_t bytes)
{
    if (!take(bytes)) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t(m_data[m_position + i]) << (8 * i);
    m_position += bytes;
    return value;
}

Uuid ByteCursor::uuid()
{
    if (!take(Uuid::kSize)) return Uuid();
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    std::memcpy(bytes.data(), m_data + m_position, bytes.size());
    m_position += bytes.size();
    return Uuid(bytes);
}

std::string ByteCursor::text(std::size_t length)
{
    if (!take(length)) return {};
    std::string value(reinterpret_cast<const char*>(m_data + m_position), length);
    m_position += length;
    return value;
}

void ByteCursor::skip(std::size_t count)
{
    if (take(count)) m_position += count;
}

Header readHeader(ByteCursor& cursor)
{
    Header header;
    header.uuid = cursor.uuid();
    header.creatorId = cursor.u64();
    header.width = cursor.u32();
    header.height = cursor.u32();
    header.cellHeadersOffset = cursor.u32();
    header.cellHeaderSize = cursor.u32();
    cursor.skip(12);
    return header;
}

CellHeader readCellHeader(ByteCursor& cursor)
{
    // The header groups each field across all sections: offsets, then packed sizes, then sizes.
    CellHeader cell;
    for (Section& mip : cell.mips) mip.offset = cursor.u32();
    for (Section& mip : cell.mips) mip.compressedSize = cursor.u32();
    for (Section& mip : cell.mips) mip.size = cursor.u32();
    cell.clutter.offset = cursor.u32();
    cell.clutter.compressedSize = cursor.u32();
    cell.clutter.size = cursor.u32();
    for (std::uint32_t& count : cell.assetCount) count = cursor.u32();
    for (Section& asset : cell.assets) asset.offset = cursor.u32();
    for (Section& asset : cell.assets) asset.compressedSize = cursor.u32();
    for (Section& asset : cell.assets) asset.size = cursor.u32();
    cell.blueprintCount = cursor.u32();
    cell.blueprintList.offset = cursor.u32();
    cell.blueprintList.compressedSize = cursor.u32();
    cell.blueprintList.size = cursor.u32();
    return cell;
}

}  // namespace tile
