#pragma once
// Tiles for the reader and tile-generator tests: the fixtures written by data/tools/make_tiles.py
// copied into a temporary "$GAME_DATA" folder, where a test may also bend their bytes.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "support/TestSupport.h"

namespace tiletest {

namespace fs = std::filesystem;

inline const std::string kFixtures = std::string(VORLIX_TEST_FIXTURES) + "/tiles";

// Where the probe tile's fields lie (see make_tiles.py): the header at 8, the first cell header
// right after it, at 60.
constexpr std::size_t kCellHeaderSizeField = 44;
constexpr std::size_t kFirstCell = 60;
constexpr std::size_t mipOffsetField(int level) { return kFirstCell + 4 * std::size_t(level); }
constexpr std::size_t mipCompressedField(int level) { return kFirstCell + 24 + 4 * std::size_t(level); }
constexpr std::size_t mipSizeField(int level) { return kFirstCell + 48 + 4 * std::size_t(level); }
constexpr std::size_t assetCountField(int detail) { return kFirstCell + 84 + 4 * std::size_t(detail); }
constexpr std::size_t assetOffsetField(int detail) { return kFirstCell + 100 + 4 * std::size_t(detail); }
constexpr std::size_t blueprintCountField = kFirstCell + 148;

// The probe tile's samples spell out where they came from (make_tiles.py, probe_cell).
inline float probeHeight(int level, int cx, int column, int row) { return float(level * 10000 + cx * 1000 + row * 34 + column); }
inline std::uint32_t probeColor(int level, int cx, int column, int row)
{
    return std::uint32_t(column) | std::uint32_t(row) << 8 | std::uint32_t(level) << 16 | std::uint32_t(0x80 + cx) << 24;
}

inline std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}
inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | bytes[offset + std::size_t(i)];
    return v;
}
inline void setU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[offset + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// "$GAME_DATA" is a temporary folder holding Terrain/Tiles/ with the fixture tiles.
class TileFolder {
public:
    TileFolder()
    {
        fs::create_directories(tiles());
        for (const auto& entry : fs::directory_iterator(kFixtures)) {
            if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(tiles()) / entry.path().filename());
        }
        m_directories.addPathVariable("$GAME_DATA", m_folder.path());
    }
    std::string tiles() const { return m_folder.path() + "/Terrain/Tiles"; }
    std::string file(const std::string& name) const { return tiles() + "/" + name; }
    // A copy of a fixture under another name with some bytes changed.
    template <typename Change>
    void bend(const std::string& from, const std::string& to, Change change) const
    {
        std::vector<std::uint8_t> bytes = readBytes(file(from));
        change(bytes);
        writeBytes(file(to), bytes);
    }
    const std::string& root() const { return m_folder.path(); }

private:
    testsupport::TempFolder m_folder;
    DirectoryManager m_directories;
};

}  // namespace tiletest
