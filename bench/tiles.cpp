// Samples every level-0 height and colour of the game's tiles through the tile reader, from cold
// caches (one file read and one LZ4 decode per cell) and warm ones, against LZ4_decompress_safe
// alone unpacking the same sections from memory. Prints the median of seven runs after a warm-up.
//
//   bench_tiles [passes]      (default: 50 passes over each tile per run)
#include <lz4.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "VorlixCommon/Terrain/TileFormat.h"
#include "Timing.h"

namespace {

using bench::Clock;
using bench::median;
using bench::millisecondsSince;

constexpr int kRuns = 7;

struct Section {
    std::vector<char> packed;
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
    for (std::uint32_t i = 0; i < header.width * header.height; ++i) {
        tile::ByteCursor cursor(bytes.data() + header.cellHeadersOffset + i * tile::kCellHeaderSize, tile::kCellHeaderSize);
        const tile::CellHeader cell = tile::readCellHeader(cursor);
        Section section;
        section.packed.assign(bytes.begin() + cell.mips[0].offset,
                              bytes.begin() + cell.mips[0].offset + cell.mips[0].compressedSize);
        section.size = int(cell.mips[0].size);
        sections.push_back(std::move(section));
    }
    return sections;
}

}  // namespace

int main(int argc, char** argv)
{
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    DirectoryManager directories;
    directories.addPathVariable("$GAME_DATA", std::string(VORLIX_DATA_DIR) + "/Data");

    std::printf("%-22s %6s %8s %16s %16s %16s %10s\n", "tile", "cells", "passes", "reader_cold_us", "reader_warm_us",
                "raw_lz4_us", "cold/raw");
    for (const char* name : {"normal_meadow.tile", "normal_ridge.tile", "barrier_ne.tile"}) {
        const std::string tilePath = std::string("$GAME_DATA/Terrain/Tiles/") + name;
        std::uint32_t width = 0, height = 0;
        const std::vector<Section> sections = levelZeroSections(directories.expandPath(tilePath), width, height);
        std::vector<char> output(terrain::TerrainTileReader::kWorkAreaSize);

        std::vector<double> cold, warm, raw;
        volatile double sink = 0.0;
        for (int run = 0; run <= kRuns; ++run) {
            double coldMs = 0.0, warmMs = 0.0;
            // One reader for the run (its work areas are made once, as a generator's are); each
            // pass asks under a new tile id, so its first round misses the caches.
            terrain::TerrainTileReader reader([&tilePath](int) { return tilePath; });
            for (int pass = 0; pass < passes; ++pass) {
                for (int round = 0; round < 2; ++round) {
                    const auto start = Clock::now();
                    for (std::uint32_t cy = 0; cy < height; ++cy) {
                        for (std::uint32_t cx = 0; cx < width; ++cx) {
                            terrain::TileCellKey key;
                            key.m_tileId = std::uint32_t(1 + pass);
                            key.m_offset.m_x = int(cx);
                            key.m_offset.m_y = int(cy);
                            for (int y = 0; y <= 64; y += 2) {
                                for (int x = 0; x <= 64; x += 2)
                                    sink = sink + reader.getHeight(key, 0, x, y) + double(reader.getColor(key, 0, x, y));
                            }
                        }
                    }
                    (round == 0 ? coldMs : warmMs) += millisecondsSince(start);
                }
            }
            const auto start = Clock::now();
            for (int pass = 0; pass < passes; ++pass) {
                for (const Section& section : sections) {
                    const int decoded = LZ4_decompress_safe(section.packed.data(), output.data(), int(section.packed.size()),
                                                            int(output.size()));
                    if (decoded != section.size) {
                        std::fprintf(stderr, "%s: a section decodes to %d bytes, not %d\n", name, decoded, section.size);
                        return 1;
                    }
                    sink = sink + output[std::size_t(pass) % output.size()];
                }
            }
            const double rawMs = millisecondsSince(start);
            if (run == 0) continue;  // warm-up
            cold.push_back(coldMs);
            warm.push_back(warmMs);
            raw.push_back(rawMs);
        }
        const double perCell = 1000.0 / double(passes * width * height);
        std::printf("%-22s %6u %8d %16.2f %16.2f %16.2f %10.2f\n", name, width * height, passes, median(cold) * perCell,
                    median(warm) * perCell, median(raw) * perCell, median(cold) / median(raw));
    }
    return 0;
}
