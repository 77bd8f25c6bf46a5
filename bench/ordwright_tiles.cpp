// Saves and loads terrain editor tiles of 2 to 16 cells a side (version 2, every surface level,
// the grass and a few assets per cell) through the editor's file manager, in memory, against
// LZ4 alone doing the same work: packing every section for a save; for a load clearing grids as
// large as the document's surface and grass (a load starts a new tile of the file's size) and
// unpacking the sections a load reads (surface level 0, the grass and the asset lists), level 0
// spread into the grids (heights into the heights and the vertices, colour bytes into the packed
// and the float colours, texel words into the two weight grids) and the grass samples through an
// index table into the cell's. Prints the median of seven runs after a warm-up.
//
//   bench_ordwright_tiles [passes]      (default: 3 saves and loads per run)
#include <lz4.h>

#include <algorithm>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor/EditorCamera.h"
#include "editor/FileManager.h"
#include "editor/KeyBindingTable.h"
#include "editor/OrdwrightAssetManager.h"
#include "editor/EditorInterface.h"
#include "editor/Terrain.h"
#include "editor/TerrainEntities.h"
#include "editor/TerrainSurface.h"
#include "RawTileGrids.h"
#include "Timing.h"

namespace {

using bench::Clock;
using bench::median;
using bench::millisecondsSince;

constexpr int kRuns = 7;

std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

struct Section {
    std::vector<char> raw;
    std::vector<char> packed;
    bool loaded = false;  // a load reads it
    int cell = 0;
    int level = 0;  // surface level, 6 for the grass, 7 for an asset list
};

// Every section of an encoded tile, packed as stored and unpacked.
std::vector<Section> sectionsOf(const std::vector<std::uint8_t>& bytes, int cells)
{
    std::vector<Section> sections;
    auto take = [&](std::uint32_t offset, std::uint32_t packed, std::uint32_t size, bool loaded, int cell, int level) {
        if (packed == 0)
            return;
        Section s;
        s.loaded = loaded;
        s.cell = cell;
        s.level = level;
        s.packed.assign(bytes.begin() + offset, bytes.begin() + offset + packed);
        s.raw.resize(size);
        LZ4_decompress_safe(s.packed.data(), s.raw.data(), int(packed), int(size));
        sections.push_back(std::move(s));
    };
    for (int c = 0; c < cells; ++c) {
        const std::size_t r = 36 + 164 * std::size_t(c);
        for (int j = 0; j < 6; ++j)
            take(wordAt(bytes, r + 4 * j), wordAt(bytes, r + 4 * (6 + j)), wordAt(bytes, r + 4 * (12 + j)), j == 0, c, j);
        take(wordAt(bytes, r + 72), wordAt(bytes, r + 76), wordAt(bytes, r + 80), true, c, 6);
        for (int k = 0; k < 4; ++k)
            take(wordAt(bytes, r + 4 * (25 + k)), wordAt(bytes, r + 4 * (29 + k)), wordAt(bytes, r + 4 * (33 + k)), true, c, 7);
    }
    return sections;
}

struct Editor {
    Editor()
    {
        ordwright::KeyBindingTable::getInstance().setDefaults();
        ordwright::Terrain::Settings settings;
        settings.seed = 7;
        document.initialize(&camera, settings);
        gui.initialize(&document, "", "");
        document.setInterface(&gui);
        document.getEntities()->assetManager().addAssetType(
            "Rock", {{{"rock", 0xFF7788AAu}}, {glm::vec3(-1.0f), glm::vec3(1.0f)}});
    }
    ordwright::EditorCamera camera{45.0f, 1280.0f, 720.0f, glm::vec3(0.0f)};
    ordwright::Terrain document;
    ordwright::EditorInterface gui;
};

// Hills, paint and rocks over the whole tile, so that the sections are not all zeros.
void fill(Editor& editor, int cellsPerSide)
{
    editor.gui.getFileManager().newTile({cellsPerSide, cellsPerSide, 0, {}, ""});
    ordwright::TerrainSurface& surface = *editor.document.getSurface();
    const float size = 64.0f * float(cellsPerSide);
    for (float y = 16.0f; y < size; y += 48.0f) {
        for (float x = 16.0f; x < size; x += 48.0f) {
            const ordwright::BrushStroke stroke{x, y, 20.0f, 1.0f, &ordwright::SmoothBrush::instance()};
            surface.raiseHeight(std::fmod(x * 0.37f + y * 0.11f, 9.0f) - 3.0f, stroke);
            surface.paintVertexColour({0.4f + std::fmod(x, 0.3f), 0.6f, 0.3f, 1.0f}, stroke);
            surface.paintLayer(int(x + y) % 8, false, stroke);
            editor.document.getEntities()->addAsset("Rock", {x, y, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {});
        }
    }
    surface.rebuild();
}

}  // namespace

int main(int argc, char** argv)
{
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    Editor editor;
    std::printf("%-6s %8s %12s %12s %14s %10s %12s %16s %10s\n", "cells", "passes", "file_bytes", "save_ms",
                "lz4_pack_ms", "save_x", "load_ms", "lz4_unpack_ms", "load_x");
    for (int side : {2, 4, 8, 16}) {
        fill(editor, side);
        ordwright::FileManager& files = editor.gui.getFileManager();
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!files.encode(bytes, error)) {
            std::fprintf(stderr, "save failed: %s\n", error.c_str());
            return 1;
        }
        const std::vector<Section> sections = sectionsOf(bytes, side * side);
        std::vector<char> scratch(static_cast<std::size_t>(LZ4_compressBound(1 << 20)));
        // The grids a new tile of this size gets, which the raw load clears and fills.
        using Vertex = ordwright::TerrainSurface::Vertex;
        bench::RawTileGrids rawGrids(side, sizeof(Vertex), offsetof(Vertex, position) + 8, offsetof(Vertex, colour),
                                     editor.document.getSurface()->indices().size());
        std::size_t largest = 0;
        for (const Section& s : sections)
            if (s.loaded)
                largest = std::max(largest, s.raw.size());
        std::vector<std::uint8_t> work(largest);
        std::vector<double> save, pack, load, unpack;
        for (int run = 0; run <= kRuns; ++run) {
            Clock::time_point start = Clock::now();
            for (int p = 0; p < passes; ++p) {
                std::vector<std::uint8_t> out;
                files.encode(out, error);
            }
            const double saveMs = millisecondsSince(start) / passes;
            start = Clock::now();
            for (int p = 0; p < passes; ++p)
                for (const Section& s : sections)
                    LZ4_compress_default(s.raw.data(), scratch.data(), int(s.raw.size()), int(scratch.size()));
            const double packMs = millisecondsSince(start) / passes;
            start = Clock::now();
            for (int p = 0; p < passes; ++p) {
                if (!files.decode(bytes.data(), bytes.size(), error)) {
                    std::fprintf(stderr, "load failed: %s\n", error.c_str());
                    return 1;
                }
            }
            const double loadMs = millisecondsSince(start) / passes;
            start = Clock::now();
            for (int p = 0; p < passes; ++p) {
                rawGrids.clear();
                for (const Section& s : sections) {
                    if (!s.loaded)
                        continue;
                    const int n = LZ4_decompress_safe(s.packed.data(), reinterpret_cast<char*>(work.data()),
                                                      int(s.packed.size()), int(s.raw.size()));
                    if (n != int(s.raw.size()))
                        return 1;
                    if (s.level == 0)
                        rawGrids.spreadLevelZero(work.data(), s.cell % side, s.cell / side);
                    if (s.level == 6)
                        rawGrids.spreadClutter(work.data(), std::size_t(n), s.cell % side, s.cell / side);
                }
            }
            const double unpackMs = millisecondsSince(start) / passes;
            if (run == 0)
                continue;  // warm-up
            save.push_back(saveMs);
            pack.push_back(packMs);
            load.push_back(loadMs);
            unpack.push_back(unpackMs);
        }
        std::printf("%-6d %8d %12zu %12.2f %14.2f %10.2f %12.2f %16.2f %10.2f\n", side * side, passes, bytes.size(),
                    median(save), median(pack), median(save) / median(pack), median(load), median(unpack),
                    median(load) / median(unpack));
    }
    return 0;
}
