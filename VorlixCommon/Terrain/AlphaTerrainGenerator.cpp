/*
 * Lays out a fixed square world around the centre from tiles listed in a JSON database. initialize
 * loads the patch kinds and computes their size weights, then create seeds one randomizer per
 * kind; both must run, in that order, before cells are resolved. resolveCell maps a cell to the
 * kind of its ring and leaves the choice of tile to that randomizer, and getTilePath turns a tile
 * id into a file path. Colour, ground material and clutter start from the base class and change
 * with distance, so that the island fades into desert.
 */
#include "VorlixCommon/Terrain/AlphaTerrainGenerator.h"

#include <json/value.h>

#include <algorithm>
#include <cstdlib>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Terrain/TiledPattern.h"

namespace terrain {

namespace {

const char* const kPatchDatabasePath = "../Data/Terrain/Database/alphaterrain.json";
const char* const kTilesFolder = "../Data/Terrain/Tiles/";

// Added to the world seed for the i-th patch kind in name order.
constexpr std::uint32_t kKindSeedOffsets[AlphaTerrainGenerator::kMaxPatchKinds] = {
    5633,  76378, 4474,  62416, 84223, 51125, 51225, 56427, 45873, 37266, 8271,  2010,  29360, 43034, 98977, 13828,
    71555, 8608,  15500, 16693, 96110, 1773,  83524, 64886, 31106, 8909,  3887,  61183, 42547, 41532, 4961,  86415};

// Distance from the world centre along the larger axis, in the units of the coordinates.
std::int64_t ringDistance(int x, int y)
{
    // Widened to 64 bits because the absolute value of INT_MIN does not fit an int. Taking the
    // larger axis makes the rings square: (-700, 20) is at distance 700.
    return std::max(std::llabs(std::int64_t(x)), std::llabs(std::int64_t(y)));
}

// The patch database names paths relative to the game folder's data: read them there whatever
// the working folder is.
std::string gameDataPathOf(const std::string& path)
{
    static const std::string kRelative = "../Data/";
    // "../Data/Terrain/x" becomes "$GAME_DATA/Terrain/x"; a path without the prefix passes
    // unchanged.
    return path.compare(0, kRelative.size(), kRelative) == 0 ? "$GAME_DATA/" + path.substr(kRelative.size()) : path;
}

}  // namespace

// The radii must grow from normal to barrier, and fadeWidth must equal desertFadeRadius -
// normalRadius for the blends to run from 0 to 1. In cells of 64 the rings end at 8, 10, 11 and
// 12.
AlphaTerrainGenerator::AlphaTerrainGenerator()
    : normalRadius(512), desertFadeRadius(640), fadeWidth(128), desertRadius(704), barrierRadius(768)
{
}

void AlphaTerrainGenerator::initialize()
{
    loadPatchDatabase(kPatchDatabasePath);
    // Weights depend on which sizes have tiles, so this must follow the load. Loading also
    // replaces the randomizers, so create has to run again after it.
    for (auto& entry : m_patchRandomizers) entry.second->computeWeights();
}

void AlphaTerrainGenerator::create(std::uint32_t seed, const CellBounds&)
{
    std::size_t i = 0;
    // The map iterates in name order, which gives every machine the same pairing of kind and
    // offset. Adding a kind shifts the offsets of those sorted after it and so changes their
    // layout for existing seeds.
    for (auto& entry : m_patchRandomizers) {
        // The loader keeps at most one kind per offset.
        entry.second->seed(seed + kKindSeedOffsets[i % kMaxPatchKinds]);
        ++i;
    }
}

bool AlphaTerrainGenerator::loadPatchDatabase(const std::string& path)
{
    // Cleared before reading, so a failed load leaves no tiles rather than the previous set.
    m_tileNameList.clear();
    m_patchRandomizers.clear();
    const std::string text = readTextFile(gameDataPathOf(path));
    if (text.empty()) return false;
    Json::Value root;
    std::string errors;
    if (!parseJsonText(text, root, errors)) {
        LOG_ERROR_CH(LogFlag::Terrain, "Failed to parse terrain patches: ", errors);
        return false;
    }
    if (!root.isObject()) {
        LOG_ERROR_CH(LogFlag::Terrain, "Terrain patches in '", printablePath(path), "' are not an object of patch kinds");
        return false;
    }
    // Ids from 1: the reader takes id 0 as "no tile".
    std::uint32_t id = 1;
    for (const std::string& kind : root.getMemberNames()) {
        const Json::Value& tiles = root[kind];
        // A kind beyond the limit is skipped before it takes tile ids, so the ids of the kinds
        // kept are unaffected.
        if (m_patchRandomizers.size() >= kMaxPatchKinds && m_patchRandomizers.count(kind) == 0) {
            LOG_ERROR_CH(LogFlag::Terrain, "Terrain patch kind '", printablePath(kind), "' left out: at most ",
                         kMaxPatchKinds, " kinds are read");
            continue;
        }
        if (!tiles.isArray()) {
            LOG_ERROR_CH(LogFlag::Terrain, "Terrain patch kind '", printablePath(kind), "' is not a list of tiles");
            continue;
        }
        auto randomizer = std::make_shared<AlphaTerrainPatchRandomizer>();
        // Registered before its tiles are checked: a kind whose tiles are all left out still takes
        // up a seed offset.
        m_patchRandomizers[kind] = randomizer;
        for (Json::ArrayIndex i = 0; i < tiles.size(); ++i) {
            const Json::Value& entry = tiles[i];
            // Indexing a JSON value that is not an object by name is an error in JsonCpp, so such
            // an entry is read as null and rejected by the test below.
            const Json::Value& name = entry.isObject() ? entry["name"] : Json::Value::nullSingleton();
            const Json::Value& size = entry.isObject() ? entry["size"] : Json::Value::nullSingleton();
            if (!name.isString() || name.asString().empty() || !size.isInt()) {
                LOG_ERROR_CH(LogFlag::Terrain, "Terrain patch '", printablePath(kind), "' tile ", i,
                             " needs a \"name\" text and an integer \"size\"");
                continue;
            }
            // A tile covers size / 64 cells each way; the block arithmetic divides by that.
            const std::int32_t cells = size.asInt() / kCellSize;
            // The division drops the remainder: size 128 gives 2 cells, 100 gives 1, and 63 gives
            // 0 and is refused.
            if (cells < 1) {
                LOG_ERROR_CH(LogFlag::Terrain, "Terrain patch '", printablePath(kind), "' tile '",
                             printablePath(name.asString()), "' has size ", size.asInt(), ", below one cell (64)");
                continue;
            }
            // Only a new size can exceed the limit; more tiles of a known size are still accepted.
            if (!randomizer->hasSize(cells) && randomizer->sizeCount() >= AlphaTerrainPatchRandomizer::kMaxSizes) {
                LOG_ERROR_CH(LogFlag::Terrain, "Terrain patch '", printablePath(kind), "' tile '",
                             printablePath(name.asString()), "' left out: at most ",
                             AlphaTerrainPatchRandomizer::kMaxSizes, " tile sizes per kind");
                continue;
            }
            // The name is stored first, so id equals the list's length and getTilePath can use id
            // - 1 as the index. Skipped entries do not advance id, which keeps the two in step.
            m_tileNameList.push_back(name.asString());
            VORLIX_ASSERT(id == m_tileNameList.size());
            randomizer->addTile(cells, std::int32_t(id));
            ++id;
        }
    }
    // True also when single kinds or tiles were left out.
    return true;
}

std::string AlphaTerrainGenerator::patchKindOf(int cx, int cy) const
{
    const int normal = normalRadius / kCellSize, fade = desertFadeRadius / kCellSize;
    const int desert = desertRadius / kCellSize, barrier = barrierRadius / kCellSize;
    // Half-open on both axes, so the square is centred on the corner between cells: radius 8
    // covers cells -8 to 7.
    const auto inside = [&](int r) { return -r <= cx && cx < r && -r <= cy && cy < r; };
    // Tested from the inside out; each ring is what the smaller squares before it did not claim.
    if (inside(normal)) return "normal";
    if (inside(fade)) return "desertFade";
    if (inside(desert)) return "desert";
    if (inside(barrier)) {
        std::string kind = "barrier";
        // The barrier is one cell thick, at -12 and 11, so each of its cells gets at least one
        // side. Corners get two, north or south first: (-12, 11) is "barrierNW". The database must
        // spell its kinds the same way.
        if (cy == -barrier) kind += "S";
        if (cy == desert) kind += "N";
        if (cx == -barrier) kind += "W";
        if (cx == desert) kind += "E";
        return kind;
    }
    return "unreachable";
}

bool AlphaTerrainGenerator::resolveCell(int cx, int cy, TileCellKey& key)
{
    const auto found = m_patchRandomizers.find(patchKindOf(cx, cy));
    // A ring whose kind is not in the database has no tile, and key stays as it was.
    if (found == m_patchRandomizers.end()) return false;
    return found->second->pickTile(cx, cy, key);
}

std::string AlphaTerrainGenerator::getTilePath(int tileId) const
{
    // The test for ids below 1 comes first, so a negative id never reaches the unsigned cast.
    if (tileId < 1 || std::size_t(tileId) > m_tileNameList.size()) return {};
    return kTilesFolder + m_tileNameList[std::size_t(tileId - 1)];
}

PackedColor AlphaTerrainGenerator::lerpColor(PackedColor a, PackedColor b, float t)
{
    PackedColor result = a & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        // Each product is truncated on its own: 100 towards 200 at t = 0.25 gives 75 + 50 = 125,
        // but 85 with 85 at 0.5 gives 84. t must lie in 0..1, and the alpha is taken from a.
        const std::uint32_t value = std::uint32_t(int(ca * (1.0f - t)) + int(cb * t));
        result |= (value & 0xFF) << shift;
    }
    return result;
}

PackedColor AlphaTerrainGenerator::getColorAt(int x, int y, int level)
{
    const std::int64_t d = ringDistance(x, y);
    PackedColor color;
    if (d >= desertFadeRadius) {
        color = kDesertColor;
    } else {
        color = TileTerrainGenerator::getColorAt(x, y, level);
        // Half way through the fade, at distance 576, the weight is 64 / 128 = 0.5.
        if (d > normalRadius) color = lerpColor(color, kDesertColor, float(d - normalRadius) / float(fadeWidth));
    }
    // Half the pattern's value is the share of black, applied in every ring so that the flat
    // desert is textured as well.
    const float t = sampleTiledPattern64(x, y) * 0.5f;
    return lerpColor(color, kBlack, t);
}

void AlphaTerrainGenerator::getMaterialAt(int x, int y, int level, std::uint32_t& first, std::uint32_t& second)
{
    TileTerrainGenerator::getMaterialAt(x, y, level, first, second);
    const std::int64_t d = ringDistance(x, y);
    if (d >= desertFadeRadius) {
        // Only the low byte, the weight of material 0, is set to full; the other three bytes and
        // second keep the base class's values.
        first = (first & ~0xFFu) | 0xFFu;
    } else if (d > normalRadius) {
        // Material 0 is the desert ground: it takes over towards the edge.
        const int raised = int(float(d - normalRadius) / float(fadeWidth) * 255.0f) + int(first & 0xFF);
        // Capped at 255 so that the sum cannot spill into the next byte.
        first = (first & ~0xFFu) | std::uint32_t(std::min(255, raised));
    }
}

std::int8_t AlphaTerrainGenerator::getClutterIdxAt(int x, int y)
{
    // The distance is halved before it meets the radii, so in this method's coordinates the fade
    // runs from 1026 to 1281.
    const std::int64_t d = ringDistance(x, y) / 2;
    if (d > normalRadius && d <= desertFadeRadius) {
        // Climbs from about -0.98 at the inner edge to 1 at the outer one, so more and more
        // positions exceed their lattice value and lose their clutter.
        const float t = float(d - normalRadius) / float(fadeWidth) * 2.0f - 1.0f;
        // Thins clutter out across the fade, the same at every seed.
        const std::uint32_t n = std::uint32_t(x) + 57u * std::uint32_t(y);
        const float v = latticeValue(std::int32_t(n));
        if (t > v) return -1;
    }
    // Reached outside the fade and for the positions that survive it; there the base class
    // decides.
    return TileTerrainGenerator::getClutterIdxAt(x, y);
}

}  // namespace terrain
