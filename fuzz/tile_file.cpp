// A ".tile" file as the tile editor opens it (a downloaded tile, say): the whole file is the
// input. A damaged file must be refused before the open tile changes, and a sound one read into
// the surface, grass and entities without reading or writing outside them.
#include <cstdint>
#include <string>

#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/FileManager.h"
#include "TileEditorCommon/TerrainGrass.h"
#include "TileEditorCommon/TerrainSurface.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        fuzzsupport::setUpFolders();
        return fuzzsupport::scratchFolder() + "/input.tile";
    }();
    fuzzsupport::writeFileOrDie(path, fuzzsupport::asText(data, size));

    tilebuilder::FileManager files;
    tilebuilder::TerrainSurface surface;
    tilebuilder::TerrainGrass grass(&surface, {{Uuid(), "grass"}});
    tilebuilder::Entities entities;
    const bool loaded = files.load(path, [&](const tilebuilder::TileDescription& description) {
        entities.clear();
        if (description.type == 0) {
            surface.create(64 * description.width, 64 * description.height);
            grass.create(64 * description.width, 64 * description.height);
        }
        return tilebuilder::TileParts{&surface, &grass, &entities};
    });
    if (loaded) surface.rebuild();
    (void)tilebuilder::FileManager::readTileUuid(path);
    (void)tilebuilder::FileManager::readTileCreatorId(path);
    return 0;
}
