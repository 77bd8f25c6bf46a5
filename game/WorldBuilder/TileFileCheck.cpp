/*
 * Checks a tile file's header and cell header table against the real file size, without unpacking
 * a section. Each step rests on the one before: the version gives the header's length, the header
 * gives the number of cells, and the cell headers give the sections. The first failure ends the
 * check and returns its phrase.
 */
#include "game/WorldBuilder/TileFileCheck.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "VorlixCommon/Terrain/TileFormat.h"

namespace worldbuilder {
namespace {

// Whether the packed block lies inside the file; an empty block lies anywhere.
bool sectionFits(const tile::Section& section, std::uint64_t fileSize)
{
    // Both sizes must be 0 for a block to count as empty; if just one is, the limits below still
    // apply.
    if (section.compressedSize == 0 && section.size == 0) return true;
    if (section.compressedSize > tile::kSectionLimit || section.size > tile::kSectionLimit) return false;
    // The sum is taken in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus 0x20 would wrap to 0x10
    // and seem to fit.
    return std::uint64_t(section.offset) + section.compressedSize <= fileSize;
}

}  // namespace

std::string tileFileProblem(const std::string& path)
{
    const std::string file = terrain::TerrainTileReader::resolveTilePath(path);
    if (file.empty()) return "may not be read from where it lies";
    std::error_code error;
    // With the error code a missing file ends in a phrase instead of an exception.
    const std::uint64_t fileSize = std::filesystem::file_size(file, error);
    if (error) return "cannot be read";
    std::ifstream in(file, std::ios::binary);
    // Magic, version and header first; the cell headers once the header has given their number.
    std::vector<std::uint8_t> bytes(tile::kHeaderOffset + tile::kHeaderSize);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // A short file leaves fewer bytes than asked for; cutting the buffer to them keeps the cursor
    // from reading the zero filling as header data.
    bytes.resize(std::size_t(in.gcount()));
    tile::ByteCursor cursor(bytes.data(), bytes.size());
    if (cursor.u32() != tile::kMagic) return "is not a tile file";
    const std::uint32_t version = cursor.u32();
    if (cursor.failed()) return "ends inside its header";
    if (version < 3) return "is of a version without a size";
    // Versions 3 and above lay the header out alike; the borderless ones leave out the corners.
    const std::size_t headerSize = version > tile::kBorderlessVersion ? tile::kHeaderSize - 4 : tile::kHeaderSize;
    const tile::Header header = tile::readHeader(cursor);
    if (cursor.failed()) return "ends inside its header";
    const std::uint32_t cellHeadersOffset = std::uint32_t(tile::kHeaderOffset + headerSize);
    // The side limit also bounds the table read below, to 64 x 64 = 4096 cells at most.
    if (header.width < 1 || header.width > kMaxListedTileSide || header.height != header.width)
        return "has a size out of range";
    if (header.cellHeaderSize != tile::kCellHeaderSize || header.cellHeadersOffset != cellHeadersOffset)
        return "has its cell headers elsewhere than its header says";
    const std::uint64_t cells = std::uint64_t(header.width) * header.height;
    const std::uint64_t tableEnd = cellHeadersOffset + cells * tile::kCellHeaderSize;
    // Tested before the table is allocated and read, so its size is known to lie within the file.
    if (tableEnd > fileSize) return "ends inside its cell headers";
    std::vector<std::uint8_t> table(std::size_t(cells * tile::kCellHeaderSize));
    in.seekg(std::streamoff(cellHeadersOffset));
    in.read(reinterpret_cast<char*>(table.data()), std::streamsize(table.size()));
    if (std::size_t(in.gcount()) != table.size()) return "ends inside its cell headers";
    tile::ByteCursor cellCursor(table.data(), table.size());
    for (std::uint64_t i = 0; i < cells; ++i) {
        const tile::CellHeader cell = tile::readCellHeader(cellCursor);
        bool fits = sectionFits(cell.clutter, fileSize);
        for (const tile::Section& mip : cell.mips) fits = fits && sectionFits(mip, fileSize);
        // A level without assets is not held to its section's offset and sizes; the blueprint list
        // is treated likewise.
        for (int level = 0; level < tile::kAssetDetailLevels; ++level)
            fits = fits && (cell.assetCount[std::size_t(level)] == 0 || sectionFits(cell.assets[std::size_t(level)], fileSize));
        fits = fits && (cell.blueprintCount == 0 || sectionFits(cell.blueprintList, fileSize));
        if (!fits) return "has a section that lies beyond the end of the file";
    }
    return {};
}

}  // namespace worldbuilder
