// Saves and loads painted tiles through the tile editor's file manager against raw LZ4 doing the
// same section work: for a save the compressions and the writing of the file; for a load the
// decompressions into grids as large as the editor's surface and grass, cleared first as a new
// tile's are. Both load into the same grids run after run, as the editor keeps one surface for
// its life. Prints the median of seven runs after a warm-up, one row per tile size.
//
//   bench_tile_file
#include <lz4.h>

#include <algorithm>
#include <chrono>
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
#include "Timing.h"

namespace {

using bench::Clock;
constexpr int kRuns = 7;

using bench::millisecondsSince;
using bench::median;

struct Parts {
    tilebuilder::TerrainSurface surface;
    tilebuilder::TerrainGrass grass{&surface, {{Uuid(), "grass"}}};
    tilebuilder::Entities entities;
    tilebuilder::TileParts parts() { return {&surface, &grass, &entities}; }
};

void paint(Parts& p, int cells)
{
    const int size = 64 * cells;
    p.surface.create(size, size);
    p.grass.create(size, size);
    for (int i = 0; i < cells * cells * 4; ++i) {
        const float x = float((i * 37) % size), y = float((i * 91) % size);
        p.surface.raiseLower({x, y, 12.0f, 0.8f, &tilebuilder::smoothBrush()}, 1.0f);
        p.surface.paintMaterial(i % 8, false, {x, y, 10.0f, 0.6f, &tilebuilder::linearBrush()});
        p.surface.paintColour({0.4f, 0.7f, 0.2f, 1.0f}, {y, x, 9.0f, 0.5f, &tilebuilder::linearBrush()});
        p.grass.paint({0}, {x, y, 6.0f, 1.0f, &tilebuilder::solidBrush()}, false);
        std::array<std::uint8_t, 16> kind{std::uint8_t(1 + i % 5)};
        p.entities.addAsset(Uuid(kind), {x, y, 1.0f}, {}, 0.25f, {{"main", 0xFF336699u}});
    }
}

}  // namespace

int main()
{
    const std::string folder = (std::filesystem::temp_directory_path() / "vorlix-bench-tile-file").string();
    std::filesystem::create_directories(folder);
    std::printf("%-8s %10s %12s %12s %14s %14s %10s %10s\n", "cells", "file_kib", "save_ms", "load_ms", "raw_pack_ms",
                "raw_unpack_ms", "save/raw", "load/raw");
    for (int cells : {1, 4, 16}) {
        Parts source;
        paint(source, cells);
        tilebuilder::FileManager files;
        files.width = files.height = cells;
        files.uuid = Uuid::generateRandom();

        // The raw sections a save compresses, taken from the same writers.
        std::vector<std::vector<std::uint8_t>> sections;
        std::vector<std::uint8_t> raw(tile::kSectionLimit);
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x) {
                for (int k = 0; k < 6; ++k) {
                    const std::size_t n = source.surface.writeMip(raw.data(), raw.size(), x, y, k);
                    sections.emplace_back(raw.begin(), raw.begin() + std::ptrdiff_t(n));
                }
                const std::size_t n = source.grass.writeCell(raw.data(), raw.size(), x, y);
                sections.emplace_back(raw.begin(), raw.begin() + std::ptrdiff_t(n));
            }
        std::vector<std::vector<char>> packed;
        for (const auto& section : sections) packed.emplace_back(std::size_t(LZ4_compressBound(int(section.size()))));
        std::vector<int> packedSizes(sections.size());

        // The bytes the editor's grids hold for the tile, which the raw load clears and fills.
        Parts target;
        target.surface.create(64 * cells, 64 * cells);
        const tilebuilder::TerrainSurface& grids = target.surface;
        const std::size_t texels = grids.texelsLow().size();
        const std::size_t gridBytes = grids.vertices().size() * sizeof(tilebuilder::TerrainSurface::Vertex) +
                                      grids.indices().size() * 4 + grids.heights().size() * 4 +
                                      grids.colors().size() * sizeof(tilebuilder::ColorValue) + texels * 2 * (4 + 16) +
                                      std::size_t(cells) * cells * tile::ClutterTileSamples * tile::ClutterTileSamples;
        std::vector<char> rawGrids(gridBytes);

        std::vector<double> save, load, pack, unpack;
        for (int run = 0; run <= kRuns; ++run) {
            auto start = Clock::now();
            if (!files.save("bench.tile", folder, source.parts())) return 1;
            const double s = millisecondsSince(start);
            start = Clock::now();
            const bool ok = files.load(folder + "/bench.tile", [&](const tilebuilder::TileDescription& d) {
                target.entities.clear();
                target.surface.create(64 * d.width, 64 * d.height);
                target.grass.create(64 * d.width, 64 * d.height);
                return target.parts();
            });
            const double l = millisecondsSince(start);
            if (!ok) return 1;
            start = Clock::now();
            for (std::size_t i = 0; i < sections.size(); ++i)
                packedSizes[i] = LZ4_compress_default(reinterpret_cast<const char*>(sections[i].data()), packed[i].data(),
                                                      int(sections[i].size()), int(packed[i].size()));
            {
                // A save ends with its file written, so the raw one writes its sections too.
                std::ofstream file(folder + "/raw.bin", std::ios::binary | std::ios::trunc);
                for (std::size_t i = 0; i < sections.size(); ++i) file.write(packed[i].data(), packedSizes[i]);
            }
            const double p = millisecondsSince(start);
            start = Clock::now();
            // A load clears the grids and decodes only level 0 and the clutter of each cell, each
            // into its own place.
            std::fill(rawGrids.begin(), rawGrids.end(), char(0));
            std::size_t at = 0;
            for (std::size_t i = 0; i < sections.size(); ++i)
                if (i % 7 == 0 || i % 7 == 6) {
                    const int n = LZ4_decompress_safe(packed[i].data(), rawGrids.data() + at, packedSizes[i],
                                                      int(std::min<std::size_t>(rawGrids.size() - at, sections[i].size())));
                    at += std::size_t(std::max(n, 0));
                }
            const double u = millisecondsSince(start);
            if (run == 0) continue;  // warm-up
            save.push_back(s);
            load.push_back(l);
            pack.push_back(p);
            unpack.push_back(u);
        }
        const double kib = double(std::filesystem::file_size(folder + "/bench.tile")) / 1024.0;
        std::printf("%-8d %10.1f %12.2f %12.2f %14.2f %14.2f %10.2f %10.2f\n", cells * cells, kib, median(save), median(load),
                    median(pack), median(unpack), median(save) / median(pack), median(load) / median(unpack));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
