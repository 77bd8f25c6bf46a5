#pragma once
// Reads cells of ".tile" files on demand: one file open, one cell header and one LZ4 section per
// cache miss, decoded into small per-purpose caches that are emptied whole when they fill.
//
// Tile files are outside input (shared content): every size, offset, count and string is checked
// against the file and the decoded section before use. A cell whose file or section cannot be
// read gets an empty entry in its cache, so it reads empty, and is reported once, until that cache
// is next emptied.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "VorlixCommon/Terrain/TerrainGenerator.h"
#include "VorlixCommon/Terrain/TileFormat.h"

namespace terrain {

// One cell of one tile. Tile id 0 means no tile for the sample queries.
struct TileCellKey {
    std::uint32_t m_tileId = 0;
    struct Offset {
        std::int32_t m_x = 0;
        std::int32_t m_y = 0;
    } m_offset;

    friend bool operator==(const TileCellKey& a, const TileCellKey& b)
    {
        return a.m_tileId == b.m_tileId && a.m_offset.m_x == b.m_offset.m_x && a.m_offset.m_y == b.m_offset.m_y;
    }
    // By tile id, then y, then x.
    friend bool operator<(const TileCellKey& a, const TileCellKey& b)
    {
        if (a.m_tileId != b.m_tileId) return a.m_tileId < b.m_tileId;
        if (a.m_offset.m_y != b.m_offset.m_y) return a.m_offset.m_y < b.m_offset.m_y;
        return a.m_offset.m_x < b.m_offset.m_x;
    }
};

struct HeightColorSample {
    float height = 0.0f;
    std::uint32_t color = 0;
};
struct MaterialSample {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// side x side samples, rows along y (index = row * side + column); side 0 when empty.
template <typename Sample>
struct SampleGrid {
    std::int32_t side = 0;
    std::vector<Sample> samples;
};

class TerrainTileReader {
public:
    // Tile id -> tile path; the path may begin with a path variable.
    using TilePathFunction = std::function<std::string(int)>;

    // What a section read is for (readTile's purpose).
    enum Purpose : std::uint32_t {
        Purpose_HeightColor = 1,
        Purpose_Material = 2,
        Purpose_Clutter = 4,
        Purpose_Assets = 8,
        Purpose_Creations = 16,
    };

    // Entries a cache holds before it is emptied whole (per level for the per-level caches).
    static constexpr std::size_t kGridCacheLimit = 32;
    static constexpr std::size_t kAssetCacheLimit = 128;
    static constexpr std::size_t kCreationCacheLimit = 32;
    // Bound of the work areas, which grow on demand: no section may pack or unpack to more.
    static constexpr std::size_t kWorkAreaSize = 1u << 20;

    explicit TerrainTileReader(TilePathFunction tilePath);
    ~TerrainTileReader();
    TerrainTileReader(const TerrainTileReader&) = delete;
    TerrainTileReader& operator=(const TerrainTileReader&) = delete;

    // Positions inside the cell: 0..64 on the level's grid (heights and colours at multiples of
    // 2 * lodScale, materials at multiples of lodScale); clutter 0..127 in half units.
    float getHeight(const TileCellKey& key, int level, int x, int y);
    std::uint32_t getColor(const TileCellKey& key, int level, int x, int y);
    void getMaterial(const TileCellKey& key, int level, int x, int y, std::uint32_t& first, std::uint32_t& second);
    std::int8_t getClutterIdx(const TileCellKey& key, int x, int y);

    // The cell's assets of detail levels level .. 3 in that order; none at levels 4 and 5.
    const std::vector<TerrainAssetInstance>& getAssets(const TileCellKey& key, int level);
    const std::vector<TerrainCreationInstance>& getCreations(const TileCellKey& key);

    // Applies to clutter sections read from now on.
    void setClutterTable(ClutterTable&& table) { m_clutterTable = std::move(table); }

    // Probes of the leading words; each is true when the file starts with the magic.
    static bool readVersion(const std::string& path, std::uint32_t& version);
    static bool readSize(const std::string& path, std::uint32_t& width, std::uint32_t& height);
    static bool readUuid(const std::string& path, Uuid& uuid);
    static bool readCreatorId(const std::string& path, std::uint64_t& creatorId);

    // The file a tile path names, or empty (with an error line) when the path may not be read:
    // tile paths must lie in a registered data or content folder. "../Data/" stands for the
    // game data folder.
    static std::string resolveTilePath(const std::string& path);
    // The same without the line.
    static std::string expandTilePath(const std::string& path);

private:
    using HeightGrid = SampleGrid<HeightColorSample>;
    using MaterialGrid = SampleGrid<MaterialSample>;
    using ClutterGrid = SampleGrid<std::uint8_t>;

    const HeightGrid& findHeightGrid(const TileCellKey& key, int level);
    const MaterialGrid& findMaterialGrid(const TileCellKey& key, int level);
    const ClutterGrid& findClutterGrid(const TileCellKey& key);

    bool readTile(const TileCellKey& key, int level, std::uint32_t purpose);
    // resolveTilePath, checked once per path: a tile's cells are read one at a time.
    const std::string& resolvedPath(const std::string& path);
    static void reportRefusedPath(const std::string& path);
    // The line for a tile that cannot be read (refused, or not opened), once per path.
    void reportUnreadable(const std::string& path, bool refused);
    // Unpacks one section into the output work area; false (with an error line) when it does not
    // decode to exactly its stated size.
    class TileFile;
    bool readSection(TileFile& file, const tile::Section& section, const char* what);
    bool splitMipSection(const TileCellKey& key, std::size_t size, int level, std::uint32_t purpose,
                         std::uint32_t version);
    bool readClutterSection(const TileCellKey& key, std::size_t size, std::uint32_t version);
    bool readAssetSection(std::vector<TerrainAssetInstance>& out, std::size_t size, std::uint32_t count,
                          std::uint32_t version);
    bool readCreationSection(std::vector<TerrainCreationInstance>& out, std::size_t size, std::uint32_t count);
    void reportBadSection(const char* what, const char* why);

    std::vector<std::uint8_t> m_input;
    std::vector<std::uint8_t> m_output;
    TilePathFunction m_tilePath;
    ClutterTable m_clutterTable;
    std::map<int, std::map<TileCellKey, HeightGrid>> m_heightCache;
    std::map<int, std::map<TileCellKey, MaterialGrid>> m_materialCache;
    std::map<TileCellKey, ClutterGrid> m_clutterCache;
    std::map<int, std::map<TileCellKey, std::vector<TerrainAssetInstance>>> m_assetCache;
    std::map<TileCellKey, std::vector<TerrainCreationInstance>> m_creationCache;
    const HeightGrid m_emptyHeightGrid;
    const MaterialGrid m_emptyMaterialGrid;
    const ClutterGrid m_emptyClutterGrid;
    const std::vector<TerrainAssetInstance> m_emptyAssets;
    const std::vector<TerrainCreationInstance> m_emptyCreations;
    // The grid the last sample query of each kind used: a cell's samples are asked for one after
    // another. Each find replaces it, so it never outlives a flush of its map.
    template <typename Grid>
    struct LastGrid {
        int level = -1;
        TileCellKey key;
        const Grid* grid = nullptr;
        bool matches(const TileCellKey& k, int l) const { return grid != nullptr && level == l && key == k; }
    };
    LastGrid<HeightGrid> m_lastHeightGrid;
    LastGrid<MaterialGrid> m_lastMaterialGrid;
    LastGrid<ClutterGrid> m_lastClutterGrid;
    // The path of the tile being read, for error lines.
    std::string m_currentPath;
    std::map<std::string, std::string> m_resolvedPaths;
    // Paths reported as unreadable since they last read.
    static constexpr std::size_t kMaxUnreadablePaths = 256;
    std::set<std::string> m_unreadablePaths;
};

}  // namespace terrain
