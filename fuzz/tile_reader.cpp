// A terrain tile as shared content may carry it: the input is the whole ".tile" file. Every cell
// the header could name is asked for every kind of data at every level; a broken file must read
// as empty ground, never past its own bytes.
#include <cstdint>
#include <string>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "support/FuzzSupport.h"

namespace {

const std::string& tilePath()
{
    static const std::string path = [] {
        fuzzsupport::setUpFolders();
        g_vorlixDirectoryManager->addPathVariable("$TILE_FUZZ", fuzzsupport::scratchFolder());
        return std::string("$TILE_FUZZ/input.tile");
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = tilePath();
    fuzzsupport::writeFileOrDie(g_vorlixDirectoryManager->expandPath(path), fuzzsupport::asText(data, size));

    terrain::TerrainTileReader reader([&path](int) { return path; });
    reader.setClutterTable({{Uuid(), 1}});
    for (int cy = 0; cy < 2; ++cy) {
        for (int cx = 0; cx < 2; ++cx) {
            terrain::TileCellKey key;
            key.m_tileId = 1;
            key.m_offset.m_x = cx;
            key.m_offset.m_y = cy;
            for (int level = 0; level < terrain::kLevelCount; ++level) {
                const int spacing = terrain::heightSpacing(level);
                for (int at : {0, spacing, 64}) {
                    (void)reader.getHeight(key, level, at, 64 - at);
                    (void)reader.getColor(key, level, 64 - at, at);
                    std::uint32_t first = 0, second = 0;
                    reader.getMaterial(key, level, at, at, first, second);
                }
                (void)reader.getAssets(key, level);
            }
            (void)reader.getClutterIdx(key, 0, 0);
            (void)reader.getClutterIdx(key, 127, 127);
            (void)reader.getCreations(key);
        }
    }
    std::uint32_t version = 0, width = 0, height = 0;
    std::uint64_t creator = 0;
    Uuid uuid;
    (void)terrain::TerrainTileReader::readVersion(path, version);
    (void)terrain::TerrainTileReader::readSize(path, width, height);
    (void)terrain::TerrainTileReader::readUuid(path, uuid);
    (void)terrain::TerrainTileReader::readCreatorId(path, creator);
    return 0;
}
