#pragma once
// The ".tile" container, read and written field by field; the game's tile reader and the tile
// editor's file manager share these definitions. Little-endian throughout:
//   u32 magic "TILE", u32 version, then (versions 3 and above) the 52-byte header at offset 8:
//   16-byte tile uuid, u64 creator id, u32 width and height in cells, u32 cell header table
//   offset, u32 cell header size (164), u32 data offset, u32 total data size, u32 type and corners.
// Each cell header (cell (x, y) at tableOffset + (y * width + x) * 164) locates the LZ4 blocks of
// the cell: six mip sections, the clutter section, four asset sections and the creation list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"

namespace tile {

constexpr std::uint32_t kMagic = 0x454C4954;  // "TILE"
constexpr std::uint32_t kOldestReadableVersion = 4;
// The version the tile editor writes.
constexpr std::uint32_t kCurrentVersion = 5;
// Versions above this store their grids without the shared last row and column.
constexpr std::uint32_t kBorderlessVersion = 1000000;
constexpr std::size_t kHeaderOffset = 8;
constexpr std::size_t kHeaderSize = 52;
constexpr std::uint32_t kCellHeaderSize = 164;
constexpr int ClutterTileSamples = 128;
constexpr int kAssetDetailLevels = 4;
constexpr int kMipLevels = 6;
// Fixed parts of the records of the asset and creation sections.
constexpr std::size_t kAssetRecordSize = 57;
constexpr std::size_t kCreationRecordSize = 29;
// The most either form of one section may take, packed or unpacked.
constexpr std::size_t kSectionLimit = 1u << 20;

enum TileType : std::uint32_t { TileType_Terrain = 0, TileType_Dungeon = 1 };

struct Header {
    Uuid uuid;
    std::uint64_t creatorId = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t cellHeadersOffset = 0;
    std::uint32_t cellHeaderSize = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t totalDataSize = 0;
    std::uint32_t typeAndCorners = 0;
};

// Corner values 0..3 as the header packs them: NE in bits 0-1, NW 2-3, SW 4-5, SE 6-7, the tile
// type in bits 24-31.
struct TypeAndCorners {
    std::uint32_t type = 0;
    std::uint32_t ne = 0, nw = 0, sw = 0, se = 0;
    friend bool operator==(const TypeAndCorners&, const TypeAndCorners&) = default;
};
std::uint32_t packTypeAndCorners(const TypeAndCorners& value);
TypeAndCorners unpackTypeAndCorners(std::uint32_t packed);

// Where one compressed block lies and how large it is packed and unpacked.
struct Section {
    std::uint32_t offset = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
};

struct CellHeader {
    std::array<Section, kMipLevels> mips;
    Section clutter;
    std::array<std::uint32_t, kAssetDetailLevels> assetCount{};
    std::array<Section, kAssetDetailLevels> assets;
    std::uint32_t blueprintCount = 0;
    Section blueprintList;
};

// Bounded little-endian reads over a byte range. A read past the end yields zeros and sets the
// failure flag, which stays set.
class ByteCursor {
public:
    ByteCursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(data ? size : 0) {}

    std::uint8_t u8() { return std::uint8_t(readUnsigned(1)); }
    std::uint32_t u32() { return std::uint32_t(readUnsigned(4)); }
    std::uint64_t u64() { return readUnsigned(8); }
    float f32()
    {
        const std::uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    Uuid uuid();
    std::string text(std::size_t length);
    void skip(std::size_t count);

    bool failed() const { return m_failed; }
    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_size - m_position; }

private:
    // Inline: section readers call these for every field of every record.
    bool take(std::size_t count)
    {
        if (m_failed || count > remaining()) {
            m_failed = true;
            return false;
        }
        return true;
    }
    std::uint64_t readUnsigned(std::size_t bytes)
    {
        if (!take(bytes)) return 0;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t(m_data[m_position + i]) << (8 * i);
        m_position += bytes;
        return value;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    bool m_failed = false;
};

// Little-endian stores at a place whose range the writer has checked once for a whole section.
inline void storeU32(std::uint8_t* p, std::uint32_t value)
{
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
    p[2] = std::uint8_t(value >> 16);
    p[3] = std::uint8_t(value >> 24);
}
inline void storeF32(std::uint8_t* p, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    storeU32(p, bits);
}

// Little-endian writes into a bounded byte range. A write that does not fit writes nothing and sets
// the failure flag, which stays set.
class ByteWriter {
public:
    ByteWriter(std::uint8_t* data, std::size_t capacity) : m_data(data), m_capacity(data ? capacity : 0) {}

    void u8(std::uint8_t value) { writeUnsigned(value, 1); }
    void u32(std::uint32_t value) { writeUnsigned(value, 4); }
    void u64(std::uint64_t value) { writeUnsigned(value, 8); }
    void f32(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        u32(bits);
    }
    void uuid(const Uuid& value) { bytes(value.data(), Uuid::kSize); }
    void bytes(const void* data, std::size_t count)
    {
        if (m_failed || count > m_capacity - m_position) {
            m_failed = true;
            return;
        }
        if (count > 0) std::memcpy(m_data + m_position, data, count);
        m_position += count;
    }

    bool failed() const { return m_failed; }
    std::size_t position() const { return m_position; }

private:
    // Inline: section writers call this for every field of every record.
    void writeUnsigned(std::uint64_t value, std::size_t bytes)
    {
        if (m_failed || bytes > m_capacity - m_position) {
            m_failed = true;
            return;
        }
        for (std::size_t i = 0; i < bytes; ++i) m_data[m_position + i] = std::uint8_t(value >> (8 * i));
        m_position += bytes;
    }

    std::uint8_t* m_data;
    std::size_t m_capacity;
    std::size_t m_position = 0;
    bool m_failed = false;
};

// The 52-byte header of versions 3 and above (for versions 3 and 4 the last three words are read
// as stored).
Header readHeader(ByteCursor& cursor);
void writeHeader(ByteWriter& writer, const Header& header);
CellHeader readCellHeader(ByteCursor& cursor);
void writeCellHeader(ByteWriter& writer, const CellHeader& cell);

// One asset of an asset list section. Versions 1 to 3 name the asset kind instead of its uuid
// (`name`), versions below 5 store one uniform scale (kept in scale[0..2] alike).
struct AssetRecord {
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    Uuid uuid;
    std::string name;
    // Colour name -> packed colour (red in the low byte); written in ascending name order.
    std::map<std::string, std::uint32_t> colors;
};
// False (the cursor failed) when the record runs past the section's end.
bool readAssetRecord(ByteCursor& cursor, std::uint32_t version, AssetRecord& record);
// The fewest bytes a record of that version takes (no colours, an empty name).
constexpr std::size_t assetRecordMinimumSize(std::uint32_t version)
{
    return version >= 5 ? kAssetRecordSize : version == 4 ? 49 : 34;
}
// Writes the version 5 form. Names longer than 255 bytes and colours past the 255th do not fit
// their count bytes and are left out.
void writeAssetRecord(ByteWriter& writer, const AssetRecord& record);

// One creation of the blueprint list section (the same in every version).
struct BlueprintRecord {
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    std::string name;
};
bool readBlueprintRecord(ByteCursor& cursor, BlueprintRecord& record);
// False, writing nothing, for a name that does not fit its length byte.
bool writeBlueprintRecord(ByteWriter& writer, const BlueprintRecord& record);

// LZ4 block compression of one section into `out` (capacity bytes); 0 when it does not fit.
std::size_t compressSection(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t capacity);
// Decodes one section with the bounded decoder: true only when the block decodes to exactly
// `size` bytes, both lengths within kSectionLimit and `out` holding at least `size` bytes.
bool decompressSection(const std::uint8_t* packed, std::size_t packedSize, std::uint8_t* out, std::size_t size);

}  // namespace tile
