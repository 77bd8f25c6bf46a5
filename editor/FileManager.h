#pragma once
// The editor's ".tile" files, written in version 2. Little-endian u32 words throughout:
//   header (36 bytes): "TILE", version, width and height in cells, cell table offset (36),
//     cell record size (164), data offset (36 + 164 x cells), data size, type << 24 | corners
//     (NE bits 0-1, NW 2-3, SW 4-5, SE 6-7)
//   cell table: one record of 41 words per cell, row by row; each locates the cell's LZ4 blocks:
//     six surface levels, the grass section, four asset lists and the blueprint list
//   data: the blocks back to back, in the order the records name them
// Files of version 1 read alike; files from version 1000004 on have a 32-byte header without
// the type-and-corner word and no blueprint lists. Other versions are refused.
//
// A file is outside data: every size, offset and count is checked before it is used, and a file
// that fails any check is refused with an error line while the open tile stays as it was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Console.h"

namespace ordwright {

class Terrain;

struct TileRecord {
    int width = 0;
    int height = 0;
    int type = 0;
    // NE, NW, SW, SE levels 0-3.
    std::array<int, 4> corners{};
    std::string fileName;
};

class FileManager {
public:
    static constexpr std::uint32_t kMagic = 0x454C4954;  // "TILE"
    static constexpr std::uint32_t kVersion = 2;
    static constexpr std::uint32_t kNoCornerWordVersion = 1000004;
    static constexpr std::uint32_t kHeaderSize = 36;
    static constexpr std::uint32_t kRecordSize = 164;
    static constexpr std::uint32_t kRecordWords = 41;
    static constexpr int kMaxCells = 16;
    // Neither a section nor its packed form may exceed this.
    static constexpr std::size_t kMaxSection = 1024 * 1024;

    void setDocument(Terrain* document) { m_pDocument = document; }
    void setFolder(const std::string& folder) { m_folder = folder; }
    const std::string& folder() const { return m_folder; }

    // A new tile of the record's size and type with level corners; always 0.
    int newTile(const TileRecord& record);
    // False (with an error line, the document and the file name unchanged) on any failure.
    bool load(const std::string& name);
    bool save(const std::string& name);
    // Adds the blueprint at the grid's height; true when it could NOT be added.
    bool importBlueprint(const std::string& path);
    // Whether the open tile differs from what was last created, loaded or saved: its image (the
    // file's sections before packing, the surface's and the grass's as the grids and samples
    // they are made of) is compared with the one taken then.
    bool hasUnsavedChanges();

    // The tile as file bytes; false with a reason when it cannot be written.
    bool encode(std::vector<std::uint8_t>& out, std::string& error);
    // Reads file bytes into the document; false with a reason, the document untouched.
    bool decode(const std::uint8_t* bytes, std::size_t size, std::string& error);
    // The path of a tile name in the folder; empty when the name is refused (see isTileName).
    std::string pathOf(const std::string& name) const;
    static bool isTileName(const std::string& name);
    // Why the last load or save failed.
    const std::string& lastError() const { return m_lastError; }

    int width() const { return m_iWidth; }
    int height() const { return m_iHeight; }
    int type() const { return m_iType; }
    const std::array<int, 4>& corners() const { return m_corners; }
    void setCorners(const std::array<int, 4>& corners) { m_corners = corners; }
    const std::string& fileName() const { return m_fileName; }

private:
    void keepImage();
    // The file bytes, or with `image` the unpacked sections with the surface's grids and the
    // grass's samples in place of their sections.
    bool write(std::vector<std::uint8_t>& out, std::string& error, bool image);
    template <typename... Parts>
    bool fail(const Parts&... parts)
    {
        std::ostringstream text;
        (text << ... << parts);
        m_lastError = text.str();
        LOG_ERROR(m_lastError);
        return false;
    }

    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iType = 0;
    std::array<int, 4> m_corners{};
    std::string m_fileName;
    Terrain* m_pDocument = nullptr;
    std::string m_folder;
    std::string m_lastError;
    // The open tile's image as last created, loaded or saved.
    std::vector<std::uint8_t> m_keptImage;
};

}  // namespace ordwright
