// Samples every level-0 height and colour of the game's tiles through the tile reader, from cold
// caches (one file open, one cell header and one LZ4 decode per cell) and warm ones, against the
// raw work a cold cell needs: opening the file, reading the cell's header and its section,
// LZ4_decompress_safe and reading the same samples from the decoded bytes. Prints the median of
// seven runs after a warm-up.
//
//   bench_tiles [passes]      (default: 50 passes over each tile per run)
#include <lz4.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "VorlixCommon/Terrain/TileFormat.h"
#include "Timing.h"

namespace {

using bench::Clock;
using bench::median;
using bench::millisecondsSince;

constexpr int kRuns = 7;

// File positions and sizes of one cell's level-0 data. Both offsets count from the start of the
// file, because the raw loop passes them straight to pread.
struct Section {
    std::uint64_t offset = 0;
    std::size_t packedSize = 0;
    std::uint64_t cellHeaderOffset = 0;
    // Byte count the section must decode to; the raw loop compares LZ4's result with it.
    int size = 0;
};

// The level-0 mip section of every cell, read with the format's own header readers.
std::vector<Section> levelZeroSections(const std::string& path, std::uint32_t& width, std::uint32_t& height)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    tile::ByteCursor lead(bytes.data() + tile::kHeaderOffset, tile::kHeaderSize);
    const tile::Header header = tile::readHeader(lead);
    width = header.width;
    height = header.height;
    std::vector<Section> sections;
    // Sections come out in the order of the cell headers in the file: header i starts i *
    // kCellHeaderSize bytes past cellHeadersOffset.
    for (std::uint32_t i = 0; i < header.width * header.height; ++i) {
        tile::ByteCursor cursor(bytes.data() + header.cellHeadersOffset + i * tile::kCellHeaderSize, tile::kCellHeaderSize);
        const tile::CellHeader cell = tile::readCellHeader(cursor);
        Section section;
        section.offset = cell.mips[0].offset;
        section.packedSize = cell.mips[0].compressedSize;
        section.cellHeaderOffset = header.cellHeadersOffset + i * tile::kCellHeaderSize;
        section.size = int(cell.mips[0].size);
        sections.push_back(std::move(section));
    }
    return sections;
}

}  // namespace

// Prints one row per tile and returns 0, or returns 1 at the first cell the raw loop cannot read
// or decode to its expected size.
int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, so "bench_tiles abc" runs one pass, not 50. The
    // floor of 1 also keeps the pass count from zeroing the divisor in perCell.
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    DirectoryManager directories;
    // Has to be registered before the expandPath calls below, since every tile path starts with
    // this variable.
    directories.addPathVariable("$GAME_DATA", std::string(VORLIX_DATA_DIR) + "/Data");

    std::printf("%-22s %6s %8s %16s %16s %16s %10s\n", "tile", "cells", "passes", "reader_cold_us", "reader_warm_us",
                "raw_read_us", "cold/raw");
    for (const char* name : {"normal_meadow.tile", "normal_ridge.tile", "barrier_ne.tile"}) {
        const std::string tilePath = std::string("$GAME_DATA/Terrain/Tiles/") + name;
        std::uint32_t width = 0, height = 0;
        const std::vector<Section> sections = levelZeroSections(directories.expandPath(tilePath), width, height);
        // Made outside the timed runs and reused, so its allocation is not part of the raw figure.
        std::vector<char> output(terrain::TerrainTileReader::kWorkAreaSize);

        std::vector<double> cold, warm, raw;
        // Each addition to a volatile is a write the compiler must keep, so the sampling loops
        // cannot be optimised away.
        volatile double sink = 0.0;
        // The bound is inclusive: eight runs, of which run 0 is dropped, leave kRuns = 7 values
        // for each median.
        for (int run = 0; run <= kRuns; ++run) {
            double coldMs = 0.0, warmMs = 0.0;
            // One reader for the run (its work areas are made once, as a generator's are); each
            // pass asks under a new tile id, so its first round misses the caches.
            terrain::TerrainTileReader reader([&tilePath](int) { return tilePath; });
            for (int pass = 0; pass < passes; ++pass) {
                // Round 0 meets a tile id this reader has not seen and counts as cold; round 1
                // repeats the same keys and counts as warm.
                for (int round = 0; round < 2; ++round) {
                    const auto start = Clock::now();
                    for (std::uint32_t cy = 0; cy < height; ++cy) {
                        for (std::uint32_t cx = 0; cx < width; ++cx) {
                            terrain::TileCellKey key;
                            // With 50 passes the ids run from 1 to 50, all naming the same file
                            // through the reader's path callback.
                            key.m_tileId = std::uint32_t(1 + pass);
                            key.m_offset.m_x = int(cx);
                            key.m_offset.m_y = int(cy);
                            // Steps of 2 from 0 to 64 inclusive give 33 positions per axis, so 33
                            // * 33 = 1089 height and colour pairs per cell, as many as the raw
                            // loop reads.
                            for (int y = 0; y <= 64; y += 2) {
                                for (int x = 0; x <= 64; x += 2)
                                    sink = sink + reader.getHeight(key, 0, x, y) + double(reader.getColor(key, 0, x, y));
                            }
                        }
                    }
                    (round == 0 ? coldMs : warmMs) += millisecondsSince(start);
                }
            }
            // Raw timing includes one path expansion and the allocation of the input buffer per
            // run, shared by all passes.
            const auto start = Clock::now();
            const std::string expanded = directories.expandPath(tilePath);
            std::vector<char> input(terrain::TerrainTileReader::kWorkAreaSize);
            // Both header reads land at the start of this array and are not parsed; the positions
            // used come from the sections gathered earlier.
            std::array<char, tile::kHeaderOffset + tile::kHeaderSize + tile::kCellHeaderSize> headers{};
            for (int pass = 0; pass < passes; ++pass) {
                for (const Section& section : sections) {
                    const int fd = ::open(expanded.c_str(), O_RDONLY | O_CLOEXEC);
                    struct stat info {};
                    // The chain stops at the first failing step, so nothing is read through a bad
                    // descriptor. The section itself must arrive whole; a short read counts as a
                    // failure.
                    const bool read = fd >= 0 && ::fstat(fd, &info) == 0 &&
                                      ::pread(fd, headers.data(), tile::kHeaderOffset + tile::kHeaderSize, 0) > 0 &&
                                      ::pread(fd, headers.data(), tile::kCellHeaderSize, off_t(section.cellHeaderOffset)) > 0 &&
                                      ::pread(fd, input.data(), section.packedSize, off_t(section.offset)) ==
                                          ssize_t(section.packedSize);
                    // Closed before the result is looked at, so the error return leaves no
                    // descriptor open.
                    if (fd >= 0) ::close(fd);
                    if (!read) {
                        std::fprintf(stderr, "%s: a cell could not be read\n", name);
                        return 1;
                    }
                    // LZ4 returns a negative number for malformed input or too small an output
                    // buffer, so the single comparison with the expected size catches these as
                    // well as a wrong length.
                    const int decoded = LZ4_decompress_safe(input.data(), output.data(), int(section.packedSize),
                                                            int(output.size()));
                    if (decoded != section.size) {
                        std::fprintf(stderr, "%s: a section decodes to %d bytes, not %d\n", name, decoded, section.size);
                        return 1;
                    }
                    // Samples are 8 bytes each, the height in the first four and the colour in the
                    // next four, so sample 2 starts at byte 16. memcpy reads them without needing
                    // the char buffer to be aligned for float.
                    for (std::size_t i = 0; i < 33 * 33; ++i) {
                        float height;
                        std::uint32_t colour;
                        std::memcpy(&height, &output[8 * i], 4);
                        std::memcpy(&colour, &output[8 * i + 4], 4);
                        sink = sink + height + double(colour);
                    }
                }
            }
            const double rawMs = millisecondsSince(start);
            if (run == 0) continue;  // warm-up
            cold.push_back(coldMs);
            warm.push_back(warmMs);
            raw.push_back(rawMs);
        }
        // Turns milliseconds per run into microseconds per cell: 50 passes over a 4 by 4 tile are
        // 800 cell visits, the factor is 1.25, and a 40 ms run is 50 us per cell.
        const double perCell = 1000.0 / double(passes * width * height);
        std::printf("%-22s %6u %8d %16.2f %16.2f %16.2f %10.2f\n", name, width * height, passes, median(cold) * perCell,
                    median(warm) * perCell, median(raw) * perCell, median(cold) / median(raw));
    }
    return 0;
}
