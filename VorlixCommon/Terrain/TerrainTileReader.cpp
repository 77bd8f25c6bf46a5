/*
 * Reads cells of terrain tile files on demand and answers sample, asset and creation queries from
 * per-cell caches. A sample query first tries the grid used last, then the cache map, and only
 * then calls readTile, which resolves the path, checks the headers, decodes the one section the
 * purpose needs and stores the result in the matching cache. The section parsers work on the
 * shared buffer m_output, so each must finish before the next section is read. The static probes
 * stand apart: they open the file themselves and read just its leading fields.
 */
#include "VorlixCommon/Terrain/TerrainTileReader.h"

#include <lz4.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"

namespace terrain {

namespace {

// The level indexes the per-level cache arrays and sets the shift of a spacing, so it is checked
// before either use.
bool isValidLevel(int level) { return level >= 0 && level < kLevelCount; }

// The little-endian word at p.
std::uint32_t u32At(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A grid spacing, always a power of two: the remainders and quotients of the positions (never
// negative) are masks and shifts rather than divisions, which every sample query would pay.
struct Spacing {
    // The exponent of the spacing: level + 1 for heights and colours, level for materials. With
    // shift 2 (spacing 4), the position 10 has remainder 10 & 3 = 2 and quotient 10 >> 2 = 2.
    int shift;
};
int operator%(int value, Spacing spacing) { return value & ((1 << spacing.shift) - 1); }
int operator/(int value, Spacing spacing) { return value >> spacing.shift; }

// Index of a grid sample; a position off the grid takes the sample at the next lower multiple.
// (The spacing is named lodScale for the assertion's text, though heights use twice the scale.)
int gridIndex(int x, int y, Spacing lodScale, int side)
{
    VORLIX_ASSERT(x % lodScale == 0 && y % lodScale == 0);
    // Rows run along y. On the level 0 height grid (shift 1, side 33) the position (10, 4) gives 2
    // * 33 + 5 = 71, and the far corner (64, 64) gives 1088, the last of 1089 samples.
    return (y / lodScale) * side + x / lodScale;
}

}  // namespace

// An open tile file that knows its size, so that no offset read from it is trusted. Each read is
// one positioned system read: a cell miss takes three of them and nothing is buffered twice.
class TerrainTileReader::TileFile {
public:
    explicit TileFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat info {};
        // Opening a folder read-only succeeds, so the file type is checked as well. Anything but a
        // regular file is closed at once and then counts as not open.
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode)) {
            m_size = std::uint64_t(info.st_size);
        } else if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~TileFile()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    // Two copies would close the same descriptor twice.
    TileFile(const TileFile&) = delete;
    TileFile& operator=(const TileFile&) = delete;
    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t size() const { return m_size; }

    bool read(std::uint64_t offset, std::size_t count, std::uint8_t* out)
    {
        // Written as a subtraction so that offset + count cannot wrap. The first test keeps m_size
        // - offset from going below zero: in a file of 100 bytes, offset 90 with count 20 is
        // refused because 20 > 10.
        if (offset > m_size || count > m_size - offset) return false;
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(m_fd, out + done, count - done, off_t(offset + done));
            // A signal may interrupt the call before it has read anything; the same part is then
            // asked for again.
            if (got < 0 && errno == EINTR) continue;
            // Zero means the end of the file, which can still be met here if the file shrank after
            // its size was taken. Without this exit the loop would not end.
            if (got <= 0) return false;
            done += std::size_t(got);
        }
        return true;
    }

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

TerrainTileReader::TerrainTileReader(TilePathFunction tilePath)
    : m_tilePath(std::move(tilePath))
{
}

TerrainTileReader::~TerrainTileReader() = default;

// ---- Paths and probes ----------------------------------------------------------------------------

std::string TerrainTileReader::resolveTilePath(const std::string& path)
{
    std::string expanded = expandTilePath(path);
    if (expanded.empty()) reportRefusedPath(path);
    return expanded;
}

void TerrainTileReader::reportRefusedPath(const std::string& path)
{
    LOG_ERROR_CH(LogFlag::Terrain, "Refused terrain tile path '", printablePath(path), "'");
}

std::string TerrainTileReader::expandTilePath(const std::string& path)
{
    // An empty result stands for a refusal throughout; this function logs nothing and leaves the
    // report to its callers.
    if (path.empty() || hasControlCharacter(path) || path.find('\\') != std::string::npos) return {};
    std::string variablePath = path;
    static const std::string kGameDataRelative = "../Data/";
    // The rewrite must come before the search for ".." parts, which would otherwise refuse this
    // accepted prefix. "../Data/Terrain/a.tile" becomes "$GAME_DATA/Terrain/a.tile".
    if (variablePath.compare(0, kGameDataRelative.size(), kGameDataRelative) == 0)
        variablePath = "$GAME_DATA/" + variablePath.substr(kGameDataRelative.size());
    // Absolute and plain relative paths end here: a tile is reached only through a path variable.
    if (variablePath[0] != '$') return {};

    std::size_t start = 0;
    // Walks the path part by part, including a last part with no slash after it. Whole parts are
    // compared, so "$GAME_DATA/a..b/x" passes while "$GAME_DATA/../x" is refused.
    while (start <= variablePath.size()) {
        std::size_t end = variablePath.find('/', start);
        if (end == std::string::npos) end = variablePath.size();
        if (variablePath.compare(start, end - start, "..") == 0 && end - start == 2) return {};
        start = end + 1;
    }
    const std::string variable = variablePath.substr(0, variablePath.find('/'));
    if (g_vorlixDirectoryManager == nullptr) return {};
    const std::string folder = g_vorlixDirectoryManager->getPathVariable(variable);
    if (folder.empty()) return {};
    const std::string expanded = g_vorlixDirectoryManager->expandPath(variablePath);
    // The finished path is checked again because it is what gets opened: it must have its variable
    // replaced and lie inside that variable's folder.
    if (expanded.empty() || expanded[0] == '$' || !isPathInsideFolder(expanded, folder)) return {};
    return expanded;
}

const std::string& TerrainTileReader::resolvedPath(const std::string& path)
{
    const auto found = m_resolvedPaths.find(path);
    if (found != m_resolvedPaths.end()) return found->second;
    std::string resolved = expandTilePath(path);
    // A refused path is not kept: it is refused on every read (its line comes once).
    if (resolved.empty()) {
        // The function returns a reference, so a refusal needs an empty string that outlives the
        // call.
        static const std::string kNone;
        return kNone;
    }
    return m_resolvedPaths.emplace(path, std::move(resolved)).first->second;
}

void TerrainTileReader::reportUnreadable(const std::string& path, bool refused)
{
    // Every cell, level and purpose of a tile reads its file again: one line per path is enough,
    // until the path reads again. The set is bounded, as the paths come from a script.
    if (m_unreadablePaths.size() >= kMaxUnreadablePaths) m_unreadablePaths.clear();
    // A path already in the set has had its line. readTile takes a path out again once it reads,
    // so a later failure is logged anew.
    if (!m_unreadablePaths.insert(path).second) return;
    if (refused)
        reportRefusedPath(path);
    else
        LOG_ERROR_CH(LogFlag::Terrain, "Failed to open terrain tile '", printablePath(path), "'");
}

namespace {

// Opens a tile for a probe and reads its magic and version; false when the magic is missing.
bool openProbe(const std::string& path, std::ifstream& stream, std::uint32_t& version)
{
    const std::string resolved = TerrainTileReader::resolveTilePath(path);
    if (!resolved.empty()) stream.open(resolved, std::ios::binary);
    if (!stream.good()) {
        LOG_ERROR_CH(LogFlag::Terrain, "Failed to open terrain tile '", printablePath(path), "'");
        VORLIX_ASSERT(stream.good());
        return false;
    }
    // A folder or a file too short for its magic opens, but cannot be read as a tile.
    std::array<std::uint8_t, 8> lead{};
    stream.read(reinterpret_cast<char*>(lead.data()), lead.size());
    // This also turns away a refused path: a stream that was never opened still reports good, but
    // reading from it yields no bytes.
    if (stream.gcount() != std::streamsize(lead.size())) {
        LOG_ERROR_CH(LogFlag::Terrain, "Failed to open terrain tile '", printablePath(path), "'");
        return false;
    }
    tile::ByteCursor cursor(lead.data(), lead.size());
    // A file with another magic is rejected without a log line; the false result is all the caller
    // gets.
    if (cursor.u32() != tile::kMagic) return false;
    version = cursor.u32();
    return true;
}

// Continues where openProbe stopped, just after the magic and version, and fails on a short read
// rather than leaving zeros to be taken for values.
bool readProbeWords(std::ifstream& stream, std::uint8_t* out, std::size_t count)
{
    stream.read(reinterpret_cast<char*>(out), std::streamsize(count));
    return stream.gcount() == std::streamsize(count);
}

}  // namespace

bool TerrainTileReader::readVersion(const std::string& path, std::uint32_t& version)
{
    std::ifstream stream;
    return openProbe(path, stream, version);
}

bool TerrainTileReader::readSize(const std::string& path, std::uint32_t& width, std::uint32_t& height)
{
    std::ifstream stream;
    std::uint32_t version = 0;
    if (!openProbe(path, stream, version)) return false;
    // Versions 3 and above keep the tile uuid and creator id before the size.
    std::array<std::uint8_t, 32> words{};
    const std::size_t skip = version > 2 ? 24 : 0;
    // Up to version 2 only the 8 bytes of the size are read. From version 3 on 32 bytes are read
    // and the first 24 skipped, which puts the width at byte 32 of the file.
    if (!readProbeWords(stream, words.data(), skip + 8)) return false;
    tile::ByteCursor cursor(words.data(), skip + 8);
    cursor.skip(skip);
    width = cursor.u32();
    height = cursor.u32();
    return true;
}

bool TerrainTileReader::readUuid(const std::string& path, Uuid& uuid)
{
    std::ifstream stream;
    std::uint32_t version = 0;
    if (!openProbe(path, stream, version)) return false;
    // Such old tiles have no uuid. That counts as success and leaves the output as it was, so the
    // caller must set it beforehand; readCreatorId does the same.
    if (version <= 2) return true;
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    if (!readProbeWords(stream, bytes.data(), bytes.size())) return false;
    uuid = Uuid(bytes);
    return true;
}

bool TerrainTileReader::readCreatorId(const std::string& path, std::uint64_t& creatorId)
{
    std::ifstream stream;
    std::uint32_t version = 0;
    if (!openProbe(path, stream, version)) return false;
    if (version <= 2) return true;
    std::array<std::uint8_t, 24> words{};
    if (!readProbeWords(stream, words.data(), words.size())) return false;
    tile::ByteCursor cursor(words.data(), words.size());
    cursor.skip(Uuid::kSize);
    creatorId = cursor.u64();
    return true;
}

// ---- Sample queries ------------------------------------------------------------------------------

namespace {

// Queries come in runs over one cell: the grid of the last one is taken here, without a call,
// and only another cell or level goes through `find`.
template <typename Last, typename Find>
const auto& lastGridOr(const Last& last, const TileCellKey& key, int level, Find find)
{
    // Both branches must be references to the same grid type. That is why the lambdas passed in
    // return auto&: with a copy, the caller would be left holding a reference to a destroyed
    // temporary.
    return last.matches(key, level) ? *last.grid : find();
}

}  // namespace

float TerrainTileReader::getHeight(const TileCellKey& key, int level, int x, int y)
{
    // Tile id 0 means no tile here. Positions up to and including kCellSize are valid because the
    // grid holds the border samples shared with the neighbour cell.
    if (key.m_tileId == 0 || !isValidLevel(level) || x < 0 || y < 0 || x > kCellSize || y > kCellSize) return 0.0f;
    const HeightGrid& grid = lastGridOr(m_lastHeightGrid, key, level, [&]() -> auto& { return findHeightGrid(key, level); });
    // A side of 0 marks the empty entry kept for a cell that could not be read, so a failed read
    // looks like flat ground at height 0.
    if (grid.side == 0) return 0.0f;
    const int mipTileSize = grid.side;
    const int i = gridIndex(x, y, Spacing{level + 1}, mipTileSize);
    VORLIX_ASSERT(i >= 0 && i < mipTileSize*mipTileSize);
    return grid.samples[std::size_t(i)].height;
}

std::uint32_t TerrainTileReader::getColor(const TileCellKey& key, int level, int x, int y)
{
    if (key.m_tileId == 0 || !isValidLevel(level) || x < 0 || y < 0 || x > kCellSize || y > kCellSize) return 0xFFFFFFFFu;
    // Colours live in the same samples as heights, so asking for both at one cell and level reads
    // the file once. White is the answer where there is no data.
    const HeightGrid& grid = lastGridOr(m_lastHeightGrid, key, level, [&]() -> auto& { return findHeightGrid(key, level); });
    if (grid.side == 0) return 0xFFFFFFFFu;
    const int mipTileSize = grid.side;
    const int i = gridIndex(x, y, Spacing{level + 1}, mipTileSize);
    VORLIX_ASSERT(i >= 0 && i < mipTileSize*mipTileSize);
    return grid.samples[std::size_t(i)].color;
}

void TerrainTileReader::getMaterial(const TileCellKey& key, int level, int x, int y, std::uint32_t& first,
                                    std::uint32_t& second)
{
    // Set before the first check so that every early return leaves both outputs defined.
    first = second = 0;
    if (key.m_tileId == 0 || !isValidLevel(level) || x < 0 || y < 0 || x > kCellSize || y > kCellSize) return;
    const MaterialGrid& grid =
        lastGridOr(m_lastMaterialGrid, key, level, [&]() -> auto& { return findMaterialGrid(key, level); });
    if (grid.side == 0) return;
    const int mipTileSize = grid.side;
    // Materials lie twice as dense as heights, hence the shift of level alone. At level 0 (side
    // 65) the position (3, 1) gives 1 * 65 + 3 = 68.
    const int i = gridIndex(x, y, Spacing{level}, mipTileSize);
    VORLIX_ASSERT(i >= 0 && i < mipTileSize*mipTileSize);
    first = grid.samples[std::size_t(i)].first;
    second = grid.samples[std::size_t(i)].second;
}

std::int8_t TerrainTileReader::getClutterIdx(const TileCellKey& key, int x, int y)
{
    // The upper bound is excluded, unlike in the other sample queries: clutter has 128 samples a
    // side and no shared border, so 127 is the last index.
    if (key.m_tileId == 0 || x < 0 || y < 0 || x >= tile::ClutterTileSamples || y >= tile::ClutterTileSamples) return -1;
    const ClutterGrid& grid = lastGridOr(m_lastClutterGrid, key, 0, [&]() -> auto& { return findClutterGrid(key); });
    if (grid.side == 0) return -1;
    const int i = y * grid.side + x;
    VORLIX_ASSERT(i >= 0 && i < tile::ClutterTileSamples*tile::ClutterTileSamples);
    // The stored byte 0xFF becomes -1, the value for no clutter.
    return std::int8_t(grid.samples[std::size_t(i)]);
}

// ---- Caches --------------------------------------------------------------------------------------

namespace {

// The cache lookup every query shares: a miss in a full map empties it, then the tile is read; a
// cell that could not be read gets an empty entry, so it is not read (and reported) again until
// the map is next emptied.
template <typename Map, typename Read>
const typename Map::mapped_type& findOrRead(Map& cache, const typename Map::key_type& key, std::size_t limit, Read read)
{
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    // Emptying comes before the read, or the new entry would be thrown away with the old ones. It
    // ends every reference handed out from this map earlier.
    if (cache.size() >= limit) cache.clear();
    read();
    // read stores its result in this same map under key. If it stored nothing, the lookup creates
    // the empty entry here.
    return cache[key];
}

}  // namespace

const TerrainTileReader::HeightGrid& TerrainTileReader::findHeightGrid(const TileCellKey& key, int level)
{
    if (m_lastHeightGrid.matches(key, level)) return *m_lastHeightGrid.grid;
    const HeightGrid& grid =
        findOrRead(m_heightCache[level], key, kGridCacheLimit, [&] { readTile(key, level, Purpose_HeightColor); });
    // Must be set after each lookup: the lookup may have emptied the map that the previous pointer
    // led into. The material and clutter lookups follow the same order.
    m_lastHeightGrid = {level, key, &grid};
    return grid;
}

const TerrainTileReader::MaterialGrid& TerrainTileReader::findMaterialGrid(const TileCellKey& key, int level)
{
    if (m_lastMaterialGrid.matches(key, level)) return *m_lastMaterialGrid.grid;
    const MaterialGrid& grid =
        findOrRead(m_materialCache[level], key, kGridCacheLimit, [&] { readTile(key, level, Purpose_Material); });
    m_lastMaterialGrid = {level, key, &grid};
    return grid;
}

const TerrainTileReader::ClutterGrid& TerrainTileReader::findClutterGrid(const TileCellKey& key)
{
    if (m_lastClutterGrid.matches(key, 0)) return *m_lastClutterGrid.grid;
    const ClutterGrid& grid = findOrRead(m_clutterCache, key, kGridCacheLimit, [&] { readTile(key, 0, Purpose_Clutter); });
    m_lastClutterGrid = {0, key, &grid};
    return grid;
}

const std::vector<TerrainAssetInstance>& TerrainTileReader::getAssets(const TileCellKey& key, int level)
{
    // Only detail levels 0..3 carry assets.
    if (level < 0 || level >= tile::kAssetDetailLevels) return m_emptyAssets;
    // Each level keeps its own list, which also holds the assets of the coarser sections, so one
    // record can be cached under several levels.
    return findOrRead(m_assetCache[level], key, kAssetCacheLimit, [&] { readTile(key, level, Purpose_Assets); });
}

const std::vector<TerrainCreationInstance>& TerrainTileReader::getCreations(const TileCellKey& key)
{
    return findOrRead(m_creationCache, key, kCreationCacheLimit, [&] { readTile(key, 0, Purpose_Creations); });
}

// ---- Reading a cell ------------------------------------------------------------------------------

void TerrainTileReader::reportBadSection(const char* what, const char* why)
{
    LOG_ERROR_CH(LogFlag::Terrain, "Bad ", what, " section in terrain tile '", printablePath(m_currentPath), "': ", why);
}

// Fills the cache that belongs to purpose. On failure a grid purpose stores nothing, and
// findOrRead then adds the empty entry that stops further reads; that lookup ignores the returned
// bool.
bool TerrainTileReader::readTile(const TileCellKey& key, int level, std::uint32_t purpose)
{
    // Kept in a member so that reportBadSection can name the tile from inside the parsers. Without
    // a path function the path is empty and is refused below.
    m_currentPath = m_tilePath ? m_tilePath(int(key.m_tileId)) : std::string();
    const std::string& path = m_currentPath;
    const std::string& resolved = resolvedPath(path);
    if (resolved.empty()) {
        reportUnreadable(path, true);
        return false;
    }
    TileFile file(resolved);
    // The magic, the version and the header in one read; a file too short for the header is
    // still told apart by its first eight bytes. A folder or a file too short for its magic
    // opens, but cannot be read as a tile.
    std::array<std::uint8_t, tile::kHeaderOffset + tile::kHeaderSize> lead{};
    const bool wholeHeader = file.isOpen() && file.read(0, lead.size(), lead.data());
    if (!wholeHeader && (!file.isOpen() || !file.read(0, tile::kHeaderOffset, lead.data()))) {
        reportUnreadable(path, false);
        return false;
    }
    if (!m_unreadablePaths.empty()) m_unreadablePaths.erase(path);
    tile::ByteCursor leadCursor(lead.data(), tile::kHeaderOffset);
    if (leadCursor.u32() != tile::kMagic) return false;
    const std::uint32_t version = leadCursor.u32();
    // Tested before the check for a whole header, so a short file of an old version is reported as
    // outdated rather than cut off.
    if (version < tile::kOldestReadableVersion) {
        LOG_ERROR_CH(LogFlag::Terrain, "Trying to load outdated tile '", printablePath(path), "'");
        return false;
    }
    if (!wholeHeader) {
        LOG_ERROR_CH(LogFlag::Terrain, "Terrain tile '", printablePath(path), "' ends inside its header");
        return false;
    }
    tile::ByteCursor headerCursor(lead.data() + tile::kHeaderOffset, tile::kHeaderSize);
    const tile::Header header = tile::readHeader(headerCursor);
    // The offset is the cell's place within its tile. The sign is tested before the cast, which
    // would turn a negative value into a large unsigned one.
    if (key.m_offset.m_x < 0 || std::uint32_t(key.m_offset.m_x) >= header.width || key.m_offset.m_y < 0 ||
        std::uint32_t(key.m_offset.m_y) >= header.height) {
        LOG_ERROR_CH(LogFlag::Terrain, "Trying to access tile cells out of range!");
        return false;
    }
    // The cell offset below is computed with the fixed size, so a file with another header size
    // would be read at wrong places.
    if (header.cellHeaderSize != tile::kCellHeaderSize) {
        LOG_ERROR_CH(LogFlag::Terrain, "Terrain tile '", printablePath(path), "' has cell headers of ",
                     header.cellHeaderSize, " bytes, not ", tile::kCellHeaderSize);
        return false;
    }
    // Cells are stored row by row: in a tile 4 cells wide, the offset (1, 2) is cell 2 * 4 + 1 =
    // 9. The arithmetic is 64-bit because the width comes from the file and a 32-bit product could
    // wrap.
    const std::uint64_t cellIndex = std::uint64_t(key.m_offset.m_y) * header.width + std::uint64_t(key.m_offset.m_x);
    const std::uint64_t cellOffset = header.cellHeadersOffset + cellIndex * tile::kCellHeaderSize;
    std::array<std::uint8_t, tile::kCellHeaderSize> cellBytes{};
    if (!file.read(cellOffset, cellBytes.size(), cellBytes.data())) {
        LOG_ERROR_CH(LogFlag::Terrain, "Terrain tile '", printablePath(path), "' ends before the header of cell (",
                     key.m_offset.m_x, ", ", key.m_offset.m_y, ")");
        return false;
    }
    tile::ByteCursor cellCursor(cellBytes.data(), cellBytes.size());
    const tile::CellHeader cell = tile::readCellHeader(cellCursor);

    if (purpose == Purpose_Assets && level < tile::kAssetDetailLevels) {
        // Records go into the cached list only once their whole section has been read, so a bad
        // section adds nothing while its good neighbours still do.
        std::vector<TerrainAssetInstance> assets;
        // A level's list takes in its own section and those of all coarser asset levels: level 1
        // reads sections 1, 2 and 3, and level 0 reads every one.
        for (int i = level; i < tile::kAssetDetailLevels; ++i) {
            if (cell.assetCount[std::size_t(i)] == 0) continue;
            if (!readSection(file, cell.assets[std::size_t(i)], "asset")) continue;
            std::vector<TerrainAssetInstance> section;
            // Parsed at once, because the next readSection overwrites m_output.
            if (readAssetSection(section, cell.assets[std::size_t(i)].size, cell.assetCount[std::size_t(i)], version))
                assets.insert(assets.end(), std::make_move_iterator(section.begin()), std::make_move_iterator(section.end()));
        }
        m_assetCache[level][key] = std::move(assets);
    }
    if (purpose == Purpose_HeightColor || purpose == Purpose_Material) {
        const tile::Section& mip = cell.mips[std::size_t(level)];
        if (!readSection(file, mip, "mip")) return false;
        if (!splitMipSection(key, mip.size, level, purpose, version)) return false;
    }
    if (purpose == Purpose_Clutter) {
        if (!readSection(file, cell.clutter, "clutter")) return false;
        if (!readClutterSection(key, cell.clutter.size, version)) return false;
    }
    if (purpose == Purpose_Creations) {
        std::vector<TerrainCreationInstance> creations;
        // Tiles above kBorderlessVersion get an empty creation list here, whatever their count
        // says.
        if (cell.blueprintCount > 0 && version <= tile::kBorderlessVersion) {
            if (readSection(file, cell.blueprintList, "creation"))
                readCreationSection(creations, cell.blueprintList.size, cell.blueprintCount);
        }
        // Stored even when empty or after a bad section, so the cell is not read again for each
        // query.
        m_creationCache[key] = std::move(creations);
    }
    return true;
}

bool TerrainTileReader::readSection(TileFile& file, const tile::Section& section, const char* what)
{
    // Both sizes come from the file. The limit bounds the buffers and keeps the sizes within the
    // int that the decoder takes.
    if (section.compressedSize > kWorkAreaSize || section.size > kWorkAreaSize) {
        reportBadSection(what, "larger than 1 MiB");
        return false;
    }
    // The work areas grow to the largest section read so far: a world holds a reader per
    // generator, and most never read a section or only small ones.
    if (m_input.size() < section.compressedSize) m_input.resize(section.compressedSize);
    // The buffer only grows, so bytes of an earlier section may lie beyond section.size. That is
    // why the parsers are given the size instead of using the buffer's own.
    if (m_output.size() < section.size) m_output.resize(section.size);
    if (!file.read(section.offset, section.compressedSize, m_input.data())) {
        reportBadSection(what, "lies beyond the end of the file");
        return false;
    }
    // An empty section counts as read without asking the decoder, which reports an error for empty
    // input. Its parser then sees a size of 0 and judges that itself.
    if (section.compressedSize == 0 && section.size == 0) return true;
    // The safe decoder with the stated size as the output bound: a section that decodes to any
    // other size, or does not decode, is refused whole.
    const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(m_input.data()),
                                            reinterpret_cast<char*>(m_output.data()), int(section.compressedSize),
                                            int(section.size));
    if (decoded < 0) {
        reportBadSection(what, "does not decode");
        return false;
    }
    // With fewer bytes than stated, the rest of the range would hold leftovers of an earlier
    // section and be parsed as data.
    if (std::uint32_t(decoded) != section.size) {
        reportBadSection(what, "decodes to another size than stated");
        return false;
    }
    return true;
}

bool TerrainTileReader::splitMipSection(const TileCellKey& key, std::size_t size, int level, std::uint32_t purpose,
                                        std::uint32_t version)
{
    const int heightSide = heightSamplesPerSide(level);
    const int materialSide = materialSamplesPerSide(level);
    // Newer files leave out the last row and column, which the neighbour cell holds.
    const bool borderless = version > tile::kBorderlessVersion;
    const int storedHeightSide = borderless ? heightSide - 1 : heightSide;
    const int storedMaterialSide = borderless ? materialSide - 1 : materialSide;
    // The section holds all height records, then all material records, 8 bytes each. At level 0
    // without borders that is 32 * 32 * 8 = 8192 plus 64 * 64 * 8 = 32768 bytes; with borders it
    // is 8712 plus 33800.
    const std::size_t heightBytes = std::size_t(storedHeightSide * storedHeightSide) * 8;
    const std::size_t materialBytes = std::size_t(storedMaterialSide * storedMaterialSide) * 8;
    // Both grids must fit even though only one is taken, since the materials are found by the
    // length of the heights. Extra bytes at the end are accepted.
    if (size < heightBytes + materialBytes) {
        reportBadSection("mip", "too short for its grids");
        return false;
    }
    if (purpose == Purpose_HeightColor) {
        HeightGrid grid;
        grid.side = heightSide;
        // Allocated at the full side even when the file leaves out the border, so indexing is the
        // same for all versions. The last row and column then keep the sample's default values.
        grid.samples.resize(std::size_t(heightSide * heightSide));
        // The section's length was checked above: its records are read straight from it.
        const std::uint8_t* in = m_output.data();
        for (int row = 0; row < storedHeightSide; ++row) {
            // Rows start at multiples of the full side, while the input runs on without gaps at
            // the stored side.
            HeightColorSample* sample = grid.samples.data() + std::size_t(row * heightSide);
            for (int column = 0; column < storedHeightSide; ++column, in += 8) {
                const std::uint32_t bits = u32At(in);
                // u32At puts the bytes in order on any host; memcpy then takes the bits as a float
                // without converting the number.
                std::memcpy(&sample[column].height, &bits, 4);
                sample[column].color = u32At(in + 4);
            }
        }
        m_heightCache[level][key] = std::move(grid);
    } else {
        MaterialGrid grid;
        grid.side = materialSide;
        grid.samples.resize(std::size_t(materialSide * materialSide));
        // Steps over the heights; their length depends on the version, as computed above.
        const std::uint8_t* in = m_output.data() + heightBytes;
        for (int row = 0; row < storedMaterialSide; ++row) {
            MaterialSample* sample = grid.samples.data() + std::size_t(row * materialSide);
            for (int column = 0; column < storedMaterialSide; ++column, in += 8) {
                sample[column].first = u32At(in);
                sample[column].second = u32At(in + 4);
            }
        }
        m_materialCache[level][key] = std::move(grid);
    }
    return true;
}

bool TerrainTileReader::readClutterSection(const TileCellKey& key, std::size_t size, std::uint32_t version)
{
    // Only versions from 2 to just below kBorderlessVersion are read here. Any other leaves the
    // cell with an empty grid, which getClutterIdx answers with -1.
    if (version < 2 || version >= tile::kBorderlessVersion) {
        VORLIX_ASSERT(false && "No default clutter table exist. Upgrade the tile.");
        return false;
    }
    tile::ByteCursor cursor(m_output.data(), size);
    const std::uint8_t entries = cursor.u8();
    // The file numbers its clutter kinds locally and names each by uuid. The samples are
    // translated to global indices while reading and cached that way, so m_clutterTable has to be
    // filled before the first clutter query.
    std::map<std::uint8_t, std::uint8_t> localToGlobalIdx;
    for (int i = 0; i < entries; ++i) {
        const std::uint8_t local = cursor.u8();
        const Uuid uuid = cursor.uuid();
        if (cursor.failed()) break;
        const auto found = m_clutterTable.find(uuid);
        if (found != m_clutterTable.end()) {
            // Only the low byte is kept, since a sample is one byte: index 300 would become 44.
            localToGlobalIdx[local] = std::uint8_t(found->second & 0xFF);
        } else {
            VORLIX_ASSERT(false && "Uuid dosen't exist in the clutter manager, defaulting to 0.");
            localToGlobalIdx[local] = 0;
        }
    }
    const std::size_t sampleCount = std::size_t(tile::ClutterTileSamples) * tile::ClutterTileSamples;
    // A table cut short, which left the loop early, is reported here together with missing
    // samples.
    if (cursor.failed() || cursor.remaining() < sampleCount) {
        reportBadSection("clutter", "too short for its table and samples");
        return false;
    }
    ClutterGrid grid;
    grid.side = tile::ClutterTileSamples;
    grid.samples.resize(sampleCount);
    const std::uint8_t* local = m_output.data() + cursor.position();
    for (std::size_t i = 0; i < sampleCount; ++i) {
        // 0xFF means no clutter in the file too, so it is passed on before the table is consulted.
        if (local[i] == 0xFF) {
            grid.samples[i] = 0xFF;
            continue;
        }
        const auto find_it = localToGlobalIdx.find(local[i]);
        VORLIX_ASSERT(find_it != localToGlobalIdx.end() && "This should never happend, problem in the exporter?");
        // A sample the table does not cover shows no clutter rather than some other kind.
        grid.samples[i] = find_it != localToGlobalIdx.end() ? find_it->second : std::uint8_t(0xFF);
    }
    m_clutterCache[key] = std::move(grid);
    return true;
}

bool TerrainTileReader::readAssetSection(std::vector<TerrainAssetInstance>& out, std::size_t size, std::uint32_t count,
                                         std::uint32_t version)
{
    // Bounds the count before any record is read; dividing the size avoids a product that could
    // overflow. Records may be longer than the minimum, so each one is still checked as it is
    // read.
    if (count > size / tile::assetRecordMinimumSize(version)) {
        reportBadSection("asset", "holds fewer records than its count");
        return false;
    }
    tile::ByteCursor cursor(m_output.data(), size);
    tile::AssetRecord record;
    for (std::uint32_t r = 0; r < count; ++r) {
        if (!tile::readAssetRecord(cursor, version, record)) {
            reportBadSection("asset", "a record runs past the end");
            // Records read so far stay in out. readTile therefore passes a separate list for each
            // section and drops it on failure.
            return false;
        }
        TerrainAssetInstance asset;
        asset.pos = {record.position[0], record.position[1], record.position[2]};
        asset.rot = {record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]};
        // An instance has one uniform scale, so only the first component is used. The slope normal
        // is not taken from the record and stays at its default, straight up.
        asset.scale = record.scale[0];
        asset.uuid = record.uuid;
        asset.colors = std::move(record.colors);
        out.push_back(std::move(asset));
    }
    return true;
}

bool TerrainTileReader::readCreationSection(std::vector<TerrainCreationInstance>& out, std::size_t size,
                                            std::uint32_t count)
{
    if (count > size / tile::kCreationRecordSize) {
        reportBadSection("creation", "holds fewer records than its count");
        return false;
    }
    tile::ByteCursor cursor(m_output.data(), size);
    // Gathered separately and moved to out only at the end, so a record that runs past the end
    // leaves out unchanged.
    std::vector<TerrainCreationInstance> records;
    tile::BlueprintRecord record;
    for (std::uint32_t r = 0; r < count; ++r) {
        if (!tile::readBlueprintRecord(cursor, record)) {
            reportBadSection("creation", "a record runs past the end");
            return false;
        }
        TerrainCreationInstance creation;
        creation.pos = {record.position[0], record.position[1], record.position[2]};
        creation.rot = {record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]};
        creation.name = std::move(record.name);
        records.push_back(std::move(creation));
    }
    out.insert(out.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
    return true;
}

}  // namespace terrain
