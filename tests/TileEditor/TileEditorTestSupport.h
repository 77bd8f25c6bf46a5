/*
 * Builds a complete tile in memory and takes it through the file manager, with no editor involved.
 * A new tile and a loaded one both pass through the same open step, which sets the description and
 * readies the parts; saving then writes those parts. The fixed uuids let tests name the same grass
 * and rock each time.
 */
#pragma once
// A tile's three parts (surface, grass, entities) sized by the file manager's open step, for the
// tile file tests.
#include <memory>
#include <string>
#include <vector>

#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/FileManager.h"
#include "TileEditorCommon/TerrainGrass.h"
#include "TileEditorCommon/TerrainSurface.h"

namespace tiletest {

inline const Uuid kGrassUuid = [] {
    std::array<std::uint8_t, 16> b{0xc3, 0xa1, 0xe5, 0xf7, 0x2b, 0x4d, 0x4a, 0x6c, 0x8e, 0x0f, 0x1a, 0x3b, 0x5c, 0x7d, 0x9e, 0x2f};
    return Uuid(b);
}();
inline const Uuid kRockUuid = [] {
    std::array<std::uint8_t, 16> b{0x4f, 0x0e, 0x6b, 0x3c, 0x9a, 0x57, 0x4c, 0x1e, 0x8d, 0x2b, 0x6a, 0x3f, 0x1e, 0x9c, 0x7b, 0x21};
    return Uuid(b);
}();

// Clutter kinds 0..7, the grass at index 7.
inline std::vector<tilebuilder::ClutterDefinition> clutterKinds()
{
    std::vector<tilebuilder::ClutterDefinition> kinds;
    for (int i = 0; i < 8; ++i) {
        std::array<std::uint8_t, 16> b{};
        b[0] = std::uint8_t(i + 1);
        kinds.push_back({Uuid(b), "kind" + std::to_string(i)});
    }
    kinds[7].uuid = kGrassUuid;
    return kinds;
}

struct Tile {
    tilebuilder::FileManager files;
    tilebuilder::TerrainSurface surface;
    // Holds a pointer to the surface of this same object, so surface must be declared first, and a
    // copied Tile would still point into the original.
    tilebuilder::TerrainGrass grass{&surface, clutterKinds()};
    tilebuilder::Entities entities;
    int opened = 0;

    tilebuilder::TileParts parts() { return {&surface, &grass, &entities}; }
    // What the tile editor's open does to the parts.
    tilebuilder::TileParts open(const tilebuilder::TileDescription& d)
    {
        // Counts the opens, so a test can tell whether a load got as far as calling back.
        ++opened;
        // Copies just the description part of the file manager and leaves its other state alone.
        static_cast<tilebuilder::TileDescription&>(files) = d;
        entities.clear();
        // Other types have no ground, so surface and grass keep what they held before.
        if (d.type == 0) {
            surface.create(64 * d.width, 64 * d.height);
            grass.create(64 * d.width, 64 * d.height);
            surface.m_bLockBorder = true;
        }
        return parts();
    }
    void newTile(int width, int height, std::uint32_t type = 0)
    {
        tilebuilder::TileDescription d;
        d.width = width;
        d.height = height;
        d.type = type;
        d.uuid = Uuid::generateRandom();
        open(d);
    }
    bool load(const std::string& path)
    {
        return files.load(path, [this](const tilebuilder::TileDescription& d) { return open(d); });
    }
    bool save(const std::string& name, const std::string& folder) { return files.save(name, folder, parts()); }
};

}  // namespace tiletest
