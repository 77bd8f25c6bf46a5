#pragma once
// The leading words of a ".tile" file, read field by field. Little-endian throughout:
//   u32 magic "TILE", u32 version, then (versions 4 and above) the 52-byte header at offset 8:
//   16-byte tile uuid, u64 creator id, u32 width and height in cells, u32 cell header table
//   offset, u32 cell header size (164), 12 unused bytes.
// Each cell header (cell (x, y) at tableOffset + (y * width + x) * 164) locates the LZ4 blocks of
// the cell: six mip sections, the clutter section, four asset sections and the creation list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "VorlixCommon/Framework/Uuid.h"

namespace tile {

constexpr std::uint32_t kMagic = 0x454C4954;  // "TILE"
constexpr std::uint32_t kOldestReadableVersion = 4;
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

struct Header {
    Uuid uuid;
    std::uint64_t creatorId = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t cellHeadersOffset = 0;
    std::uint32_t cellHeaderSize = 0;
};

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
    std::uint64_t readUnsigned(std::size_t bytes);
    bool take(std::size_t count);

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    bool m_failed = false;
};

Header readHeader(ByteCursor& cursor);
CellHeader readCellHeader(ByteCursor& cursor);

}  // namespace tile
