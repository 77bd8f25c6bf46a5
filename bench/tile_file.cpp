// Saves and loads painted tiles through the tile editor's file manager against raw LZ4 doing the
// same section work: for a save the compressions and the writing of the file; for a load the
// reading of the file, a work buffer as large as its largest section, and per cell the level 0,
// clutter and asset list decompressions, level 0 and clutter each spread into grids as large as
// the editor's surface and grass (heights into the heights and the vertices, colour bytes into
// the packed and the float colours, texel words into the two texel grids, samples through an
// index table into the cell's), cleared first as a new tile's are. Both load into the same grids run after run, as the editor keeps one surface
// for its life. Prints the median of seven runs after a warm-up, one row per tile size, then one
// row per asset count for a tile of 256 cells with thousands of assets.
//
//   bench_tile_file
#include <lz4.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/FileManager.h"
#include "TileEditorCommon/TerrainGrass.h"
#include "TileEditorCommon/TerrainSurface.h"
#include "VorlixCommon/Terrain/TileFormat.h"
#include "RawTileGrids.h"
#include "Timing.h"

namespace {

using bench::Clock;
constexpr int kRuns = 7;

using bench::millisecondsSince;
using bench::median;

// One section a save writes, as the same writers make it; a load reads level 0 (`level` 0), the
// clutter (`level` -1) and the asset lists (`level` -2).
struct Section {
    std::vector<std::uint8_t> bytes;
    int cellX = 0, cellY = 0, level = 0;
    bool loaded() const { return level <= 0; }
};

struct Parts {
    tilebuilder::TerrainSurface surface;
    tilebuilder::TerrainGrass grass{&surface, {{Uuid(), "grass"}}};
    tilebuilder::Entities entities;
    tilebuilder::TileParts parts() { return {&surface, &grass, &entities}; }
};

// Four brush strokes and four assets a cell; `assets`, when larger, places the rest of them
// across the tile without strokes.
void paint(Parts& p, int cells, int assets = 0)
{
    const int size = 64 * cells;
    p.surface.create(size, size);
    p.grass.create(size, size);
    const int strokes = cells * cells * 4;
    for (int i = 0; i < std::max(strokes, assets); ++i) {
        const float x = float((i * 37) % size), y = float((i * 91) % size);
        if (i < strokes) {
            p.surface.raiseLower({x, y, 12.0f, 0.8f, &tilebuilder::smoothBrush()}, 1.0f);
            p.surface.paintMaterial(i % 8, false, {x, y, 10.0f, 0.6f, &tilebuilder::linearBrush()});
            p.surface.paintColour({0.4f, 0.7f, 0.2f, 1.0f}, {y, x, 9.0f, 0.5f, &tilebuilder::linearBrush()});
            p.grass.paint({0}, {x, y, 6.0f, 1.0f, &tilebuilder::solidBrush()}, false);
        }
        std::array<std::uint8_t, 16> kind{std::uint8_t(1 + i % 5)};
        const float jitter = float((i * 13) % 61) * 0.01f;
        p.entities.addAsset(Uuid(kind), {x + jitter, y + jitter, 1.0f}, {}, 0.25f, {{"main", 0xFF336699u}});
    }
}

struct Medians {
    double kib = 0, save = 0, load = 0, pack = 0, unpack = 0;
};

}  // namespace

int main()
{
    const std::string folder = (std::filesystem::temp_directory_path() / "vorlix-bench-tile-file").string();
    std::filesystem::create_directories(folder);
    std::printf("%-8s %10s %12s %12s %14s %14s %10s %10s\n", "cells", "file_kib", "save_ms", "load_ms", "raw_pack_ms",
                "raw_unpack_ms", "save/raw", "load/raw");
    // One tile of `cells` x `cells` cells, saved and loaded run after run; false when a step failed.
    const auto measure = [&folder](int cells, int assets, Medians& out) -> bool {
        Parts source;
        paint(source, cells, assets);
        tilebuilder::FileManager files;
        files.width = files.height = cells;
        files.uuid = Uuid::generateRandom();

        // The raw sections a save compresses, taken from the same writers.
        std::vector<Section> sections;
        std::vector<std::uint8_t> raw(tile::kSectionLimit);
        const tilebuilder::Entities::CellMembers members = source.entities.cellMembers(cells, cells);
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x) {
                const auto add = [&](std::size_t n, int level) {
                    sections.push_back({std::vector<std::uint8_t>(raw.begin(), raw.begin() + std::ptrdiff_t(n)), x, y, level});
                };
                for (int k = 0; k < 6; ++k) add(source.surface.writeMip(raw.data(), raw.size(), x, y, k), k);
                add(source.grass.writeCell(raw.data(), raw.size(), x, y), -1);
                for (int j = 0; j < tile::kAssetDetailLevels; ++j) {
                    std::uint32_t count = 0;
                    const std::size_t n = source.entities.writeCellAssets(raw.data(), raw.size(), x, y, j, count,
                                                                          members[std::size_t(y * cells + x)]);
                    if (count > 0) add(n, -2);
                }
            }
        std::vector<std::vector<char>> packed;
        for (const Section& section : sections)
            packed.emplace_back(std::size_t(LZ4_compressBound(int(section.bytes.size()))));
        std::vector<int> packedSizes(sections.size());

        // The grids the editor's surface and grass hold for the tile, which the raw load clears
        // and fills.
        Parts target;
        target.surface.create(64 * cells, 64 * cells);
        using Vertex = tilebuilder::TerrainSurface::Vertex;
        bench::RawTileGrids rawGrids(cells, sizeof(Vertex), offsetof(Vertex, position) + 8, offsetof(Vertex, colour),
                                     target.surface.indices().size());

        std::vector<double> save, load, pack, unpack;
        for (int run = 0; run <= kRuns; ++run) {
            auto start = Clock::now();
            if (!files.save("bench.tile", folder, source.parts())) return false;
            const double s = millisecondsSince(start);
            start = Clock::now();
            const bool ok = files.load(folder + "/bench.tile", [&](const tilebuilder::TileDescription& d) {
                target.entities.clear();
                target.surface.create(64 * d.width, 64 * d.height);
                target.grass.create(64 * d.width, 64 * d.height);
                return target.parts();
            });
            const double l = millisecondsSince(start);
            if (!ok) return false;
            start = Clock::now();
            for (std::size_t i = 0; i < sections.size(); ++i)
                packedSizes[i] = LZ4_compress_default(reinterpret_cast<const char*>(sections[i].bytes.data()), packed[i].data(),
                                                      int(sections[i].bytes.size()), int(packed[i].size()));
            {
                // A save ends with its file written, so the raw one writes its sections too.
                std::ofstream file(folder + "/raw.bin", std::ios::binary | std::ios::trunc);
                for (std::size_t i = 0; i < sections.size(); ++i) file.write(packed[i].data(), packedSizes[i]);
            }
            const double p = millisecondsSince(start);
            start = Clock::now();
            // A load reads the file, clears the grids and decodes the sections it needs, each
            // spread into its place.
            {
                std::ifstream file(folder + "/raw.bin", std::ios::binary | std::ios::ate);
                std::vector<char> bytes(std::size_t(file.tellg()));
                file.seekg(0);
                file.read(bytes.data(), std::streamsize(bytes.size()));
                rawGrids.clear();
                std::size_t largest = 0;
                for (const Section& section : sections)
                    if (section.loaded()) largest = std::max(largest, section.bytes.size());
                std::vector<std::uint8_t> work(largest);
                std::size_t at = 0;
                for (std::size_t i = 0; i < sections.size(); at += std::size_t(packedSizes[i]), ++i) {
                    const Section& section = sections[i];
                    if (!section.loaded()) continue;
                    const int n = LZ4_decompress_safe(bytes.data() + at, reinterpret_cast<char*>(work.data()), packedSizes[i],
                                                      int(section.bytes.size()));
                    if (n != int(section.bytes.size())) return false;
                    if (section.level == 0) rawGrids.spreadLevelZero(work.data(), section.cellX, section.cellY);
                    if (section.level == -1) rawGrids.spreadClutter(work.data(), std::size_t(n), section.cellX, section.cellY);
                }
            }
            const double u = millisecondsSince(start);
            if (run == 0) continue;  // warm-up
            save.push_back(s);
            load.push_back(l);
            pack.push_back(p);
            unpack.push_back(u);
        }
        out = {double(std::filesystem::file_size(folder + "/bench.tile")) / 1024.0, median(save), median(load), median(pack),
               median(unpack)};
        return true;
    };
    for (int cells : {1, 4, 16, 32}) {
        Medians m;
        if (!measure(cells, 0, m)) return 1;
        std::printf("%-8d %10.1f %12.2f %12.2f %14.2f %14.2f %10.2f %10.2f\n", cells * cells, m.kib, m.save, m.load, m.pack,
                    m.unpack, m.save / m.pack, m.load / m.unpack);
    }
    // Tiles of 256 cells holding thousands of assets: the load clears the editor's entities and
    // adds every asset again.
    for (int assets : {4096, 8192, 16384}) {
        Medians m;
        if (!measure(16, assets, m)) return 1;
        std::printf("assets %d load %.2f raw %.2f  (load/raw %.2f; save %.2f raw %.2f)\n", assets, m.load, m.unpack,
                    m.load / m.unpack, m.save, m.pack);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
