/*
 * Converts tile headers, cell headers and asset and creation records between bytes and structs,
 * and packs and unpacks LZ4 sections. The order of the statements is the byte layout, so a reader
 * and its writer must change together. Errors collect in the lasting failure flag of the cursor or
 * writer; functions that return no status leave it to the caller to test that flag before using
 * the result. Offsets, sizes and counts are passed on as stored, without range checks.
 */
#include "VorlixCommon/Terrain/TileFormat.h"

#include <lz4.h>

#include <algorithm>

namespace tile {

// Copies the bytes in stored order, with no endian conversion. When too few remain, the position
// stays put and a default Uuid comes back with the failure flag set.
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
    // Checked before the string is built, so a length taken from the file cannot cause an
    // allocation larger than the bytes that remain.
    if (!take(length)) return {};
    std::string value(reinterpret_cast<const char*>(m_data + m_position), length);
    m_position += length;
    return value;
}

void ByteCursor::skip(std::size_t count)
{
    if (take(count)) m_position += count;
}

// Expects the cursor at kHeaderOffset, past the magic and version: 16 + 8 + 7 * 4 = 52 bytes.
Header readHeader(ByteCursor& cursor)
{
    Header header;
    header.uuid = cursor.uuid();
    header.creatorId = cursor.u64();
    header.width = cursor.u32();
    header.height = cursor.u32();
    header.cellHeadersOffset = cursor.u32();
    header.cellHeaderSize = cursor.u32();
    header.dataOffset = cursor.u32();
    header.totalDataSize = cursor.u32();
    header.typeAndCorners = cursor.u32();
    return header;
}

void writeHeader(ByteWriter& writer, const Header& header)
{
    writer.uuid(header.uuid);
    writer.u64(header.creatorId);
    writer.u32(header.width);
    writer.u32(header.height);
    writer.u32(header.cellHeadersOffset);
    writer.u32(header.cellHeaderSize);
    writer.u32(header.dataOffset);
    writer.u32(header.totalDataSize);
    writer.u32(header.typeAndCorners);
}

std::uint32_t packTypeAndCorners(const TypeAndCorners& value)
{
    // Each corner keeps its low two bits, so 5 would be stored as 1. Type 1 with ne 1, nw 2, sw 3,
    // se 0 gives corners 0x39 and the word 0x01000039.
    const std::uint32_t corners = ((((value.se & 3u) << 2 | (value.sw & 3u)) << 2 | (value.nw & 3u)) << 2) | (value.ne & 3u);
    return (corners & 0xFFFu) + (value.type << 24);
}

// Bits 8 to 23 reach no field, so unpacking and packing again clears them.
TypeAndCorners unpackTypeAndCorners(std::uint32_t packed)
{
    TypeAndCorners value;
    value.type = packed >> 24;
    const std::uint32_t corners = packed & 0xFFFu;
    value.ne = corners & 3u;
    value.nw = (corners >> 2) & 3u;
    value.sw = (corners >> 4) & 3u;
    value.se = (corners >> 6) & 3u;
    return value;
}

CellHeader readCellHeader(ByteCursor& cursor)
{
    // The header groups each field across all sections: offsets, then packed sizes, then sizes.
    CellHeader cell;
    // Because of the grouping a Section cannot be read in one go: mip 2 has its offset at byte 8,
    // its packed size at 32 and its size at 56. Clutter starts at 72, the asset counts at 84, the
    // creation count at 148, ending at 164.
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

void writeCellHeader(ByteWriter& writer, const CellHeader& cell)
{
    for (const Section& mip : cell.mips) writer.u32(mip.offset);
    for (const Section& mip : cell.mips) writer.u32(mip.compressedSize);
    for (const Section& mip : cell.mips) writer.u32(mip.size);
    writer.u32(cell.clutter.offset);
    writer.u32(cell.clutter.compressedSize);
    writer.u32(cell.clutter.size);
    for (std::uint32_t count : cell.assetCount) writer.u32(count);
    for (const Section& asset : cell.assets) writer.u32(asset.offset);
    for (const Section& asset : cell.assets) writer.u32(asset.compressedSize);
    for (const Section& asset : cell.assets) writer.u32(asset.size);
    writer.u32(cell.blueprintCount);
    writer.u32(cell.blueprintList.offset);
    writer.u32(cell.blueprintList.compressedSize);
    writer.u32(cell.blueprintList.size);
}

bool readAssetRecord(ByteCursor& cursor, std::uint32_t version, AssetRecord& record)
{
    for (float& v : record.position) v = cursor.f32();
    for (float& v : record.rotation) v = cursor.f32();
    if (version >= 5) {
        for (float& v : record.scale) v = cursor.f32();
    } else {
        record.scale[0] = record.scale[1] = record.scale[2] = cursor.f32();
    }
    // Only one of uuid and name is assigned; the other keeps what the caller's record held.
    if (version >= 4) {
        record.uuid = cursor.uuid();
    } else {
        record.name = cursor.text(cursor.u8());
    }
    // Emptied first so that a reused record does not carry over colours from the previous asset.
    record.colors.clear();
    const std::uint8_t colours = cursor.u8();
    // Testing the flag ends the loop at the first short read instead of running through a count
    // the data cannot fill. A repeated name keeps its last colour.
    for (int c = 0; c < colours && !cursor.failed(); ++c) {
        std::string name = cursor.text(cursor.u8());
        const std::uint32_t colour = cursor.u32();
        if (!cursor.failed()) record.colors[std::move(name)] = colour;
    }
    return !cursor.failed();
}

void writeAssetRecord(ByteWriter& writer, const AssetRecord& record)
{
    for (float v : record.position) writer.f32(v);
    for (float v : record.rotation) writer.f32(v);
    for (float v : record.scale) writer.f32(v);
    writer.uuid(record.uuid);
    // The count byte precedes the entries, so a first pass counts what fits. Overlong names use up
    // no slot: with 300 short names and one overlong, the first 255 short ones are written.
    std::size_t fitting = 0;
    for (const auto& [name, colour] : record.colors)
        if (name.size() <= 255 && fitting < 255) ++fitting;
    writer.u8(std::uint8_t(fitting));
    std::size_t written = 0;
    for (const auto& [name, colour] : record.colors) {
        if (name.size() > 255 || written == fitting) continue;
        writer.u8(std::uint8_t(name.size()));
        writer.bytes(name.data(), name.size());
        writer.u32(colour);
        ++written;
    }
}

bool readBlueprintRecord(ByteCursor& cursor, BlueprintRecord& record)
{
    for (float& v : record.position) v = cursor.f32();
    for (float& v : record.rotation) v = cursor.f32();
    record.name = cursor.text(cursor.u8());
    return !cursor.failed();
}

bool writeBlueprintRecord(ByteWriter& writer, const BlueprintRecord& record)
{
    // Tested before the first write, so a refused name leaves the writer's position and flag
    // untouched. Running out of room later also returns false, but the fields that did fit stay
    // written.
    if (record.name.size() > 255) return false;
    for (float v : record.position) writer.f32(v);
    for (float v : record.rotation) writer.f32(v);
    writer.u8(std::uint8_t(record.name.size()));
    writer.bytes(record.name.data(), record.name.size());
    return !writer.failed();
}

std::size_t compressSection(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t capacity)
{
    if (size > kSectionLimit || capacity == 0) return 0;
    // Capping the capacity keeps the int conversion in range and the packed block within what
    // decompressSection accepts.
    const int packed = LZ4_compress_default(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(out), int(size),
                                            int(std::min(capacity, kSectionLimit)));
    return packed > 0 ? std::size_t(packed) : 0;
}

bool decompressSection(const std::uint8_t* packed, std::size_t packedSize, std::uint8_t* out, std::size_t size)
{
    if (packedSize > kSectionLimit || size > kSectionLimit) return false;
    // An absent section, with both sizes 0, counts as decoded; LZ4 itself would reject an empty
    // block.
    if (packedSize == 0) return size == 0;
    const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(packed), reinterpret_cast<char*>(out),
                                            int(packedSize), int(size));
    // A block that decodes to fewer bytes than stated fails too, and `out` may then already be
    // partly overwritten.
    return decoded >= 0 && std::size_t(decoded) == size;
}

}  // namespace tile
