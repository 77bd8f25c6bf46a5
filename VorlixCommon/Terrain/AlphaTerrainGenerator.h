#pragma once
// The survival tile world: a square island of randomly chosen tiles ringed by a fade to desert, a
// desert and an edge barrier. One randomizer per ring kind, seeded from the world seed, decides
// the tile of each cell, so every machine builds the same layout from the seed alone.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Terrain/AlphaTerrainPatchRandomizer.h"
#include "VorlixCommon/Terrain/TileTerrainGenerator.h"

namespace terrain {

class AlphaTerrainGenerator : public TileTerrainGenerator {
public:
    static constexpr PackedColor kDesertColor = 0xFF6FABFFu;
    static constexpr PackedColor kBlack = 0xFF000000u;
    // Patch kinds a database may hold: one seed offset each.
    static constexpr std::size_t kMaxPatchKinds = 32;

    AlphaTerrainGenerator();

    void initialize() override;
    // The bounds are not used: the layout is fixed around the world centre.
    void create(std::uint32_t seed, const CellBounds& bounds) override;
    PackedColor getColorAt(int x, int y, int level) override;
    void getMaterialAt(int x, int y, int level, std::uint32_t& first, std::uint32_t& second) override;
    std::int8_t getClutterIdxAt(int x, int y) override;
    bool resolveCell(int cx, int cy, TileCellKey& key) override;
    // Tile ids count from 1: id 0 is the reader's "no tile".
    std::string getTilePath(int tileId) const override;

    // Reads the patch kinds and their tiles; false when the file is empty or does not parse.
    // Entries that cannot be used are reported and left out.
    bool loadPatchDatabase(const std::string& path);

    // The patch kind of a world cell ("normal", "desertFade", "desert", "barrier" with its side
    // suffixes, "unreachable").
    std::string patchKindOf(int cx, int cy) const;
    static PackedColor lerpColor(PackedColor a, PackedColor b, float t);

    const std::vector<std::string>& getTileNames() const { return m_tileNameList; }
    const std::map<std::string, std::shared_ptr<AlphaTerrainPatchRandomizer>>& getPatchRandomizers() const
    {
        return m_patchRandomizers;
    }

private:
    const std::int32_t normalRadius;
    const std::int32_t desertFadeRadius;
    const std::int32_t fadeWidth;
    const std::int32_t desertRadius;
    const std::int32_t barrierRadius;
    std::vector<std::string> m_tileNameList;
    std::map<std::string, std::shared_ptr<AlphaTerrainPatchRandomizer>> m_patchRandomizers;
};

}  // namespace terrain
