/*
 * Parses the asset list, then fills one grid per asset in list order, each candidate point being
 * tested against the grids filled so far. Asset i and grid i belong together, and an asset that is
 * refused still keeps its empty grid so the numbering holds. Points live in a grid's sample list,
 * while its cells hold indices into that list to keep the distance search local. With a fixed
 * seed, the same configuration and a sampler that gives the same answers, a run in the same build
 * repeats its result.
 */
#include "editor/TerrainProceduralGeneration.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include <json/json.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "editor/FractalSimplexNoise.h"

namespace ordwright {

namespace {

constexpr std::uint32_t kVetoed = 0xFFFFFFFFu;

// Seconds since 1601 in 100-nanosecond ticks, low 32 bits.
std::uint32_t timeSeed()
{
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count() /
                       100;
    // The low 32 bits wrap about every 429 seconds.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) + 116444736000000000ull);
}

// The result can be exactly 1.0, because the largest generator values round up to 2^32 as floats.
// Code that turns it into an index has to allow for that.
float uniform(std::mt19937& generator) { return float(generator()) * 2.3283064e-10f; }

std::int32_t readInt(const Json::Value& value)
{
    if (!value.isNumeric())
        return 0;
    const double d = value.asDouble();
    // Limits are applied before the cast, since converting an out-of-range double to an integer is
    // undefined. 3e9 becomes 2147483647, and 2.9 becomes 2.
    return d >= 2147483647.0 ? 2147483647 : d <= -2147483648.0 ? -2147483647 - 1 : static_cast<std::int32_t>(d);
}

float readFloat(const Json::Value& value) { return value.isNumeric() ? value.asFloat() : 0.0f; }

}  // namespace

void TerrainProceduralGeneration::clear()
{
    m_grids.clear();
    m_assets.clear();
}

bool TerrainProceduralGeneration::generate(Sampler sampler)
{
    const std::string text = readTextFile(m_configurationPath);
    return generateFromText(text, std::move(sampler));
}

bool TerrainProceduralGeneration::generateFromText(const std::string& text, Sampler sampler)
{
    m_sampler = std::move(sampler);
    // Calling an empty std::function throws, so an absent sampler is replaced by one that accepts
    // each position.
    if (!m_sampler)
        m_sampler = [](const glm::vec2&) { return 0u; };
    // Done before parsing, so a failed run does not leave the previous run's points behind. The
    // last seed does survive a failure.
    clear();
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        LOG_ERROR("Failed to open procedural.json");
        return false;
    }
    std::uint32_t seed = static_cast<std::uint32_t>(readInt(root["seed"]));
    // A missing, non-numeric or zero seed selects the clock. The value in use is stored for
    // `lastSeed`.
    if (seed == 0)
        seed = timeSeed();
    m_uSeed = seed;
    const Json::Value& assets = root["assets"];
    if (assets.isArray()) {
        if (assets.size() > kMaxAssets)
            LOG_WARNING("procedural.json lists ", assets.size(), " assets; only the first ", kMaxAssets, " are placed");
        for (Json::ArrayIndex i = 0; i < assets.size() && i < kMaxAssets; ++i) {
            const Json::Value& e = assets[i];
            AssetConfiguration a;
            // An entry that is not an object is still added with default values, which keeps the
            // indices in step with the file; its spacing of 0 then makes `placeAsset` refuse it.
            if (e.isObject()) {
                a.name = e["name"].isString() ? e["name"].asString() : std::string();
                a.fRadius = readFloat(e["radius"]);
                a.fSpacing = readFloat(e["spacing"]);
                a.iStartingSamples = readInt(e["startingSamples"]);
                a.iMaxSamples = readInt(e["maxSamples"]);
                a.fSpacingMultiplier = readFloat(e["spacingMultiplier"]);
                a.iSimplexOctaves = readInt(e["simplexOctaves"]);
                a.fSimplexFrequency = readFloat(e["simplexFrequency"]);
                a.fSimplexAmplitude = readFloat(e["simplexAmplitude"]);
                a.fSimplexThreshold = readFloat(e["simplexThreshold"]);
            }
            m_assets.push_back(a);
        }
    }
    for (int i = 0; i < static_cast<int>(m_assets.size()); ++i) {
        // The grid must exist before the call, because `placeAsset` looks it up by index and holds
        // a reference to it while it runs.
        m_grids.emplace_back();
        placeAsset(seed, kAreaSize, m_assets[static_cast<std::size_t>(i)], i);
    }
    return true;
}

void TerrainProceduralGeneration::placeAsset(std::uint32_t seed, int areaSize, const AssetConfiguration& a, int index)
{
    Grid& g = m_grids[static_cast<std::size_t>(index)];
    const bool noise = a.fSimplexFrequency != 0.0f;
    const NoiseParameters parameters{a.fSimplexFrequency, a.fSimplexAmplitude, 2.0f, 0.5f};
    // Each asset restarts the generator from the same seed, so the number of draws made for
    // earlier assets does not shift this one's sequence.
    std::mt19937 generator(seed);

    g.radius = a.fRadius;
    g.spacing = a.fSpacing;
    // The negated comparisons also catch NaN, which fails every ordered comparison.
    if (!(a.fSpacing > 0.0f) || !(a.fSpacingMultiplier >= 0.0f) || !std::isfinite(a.fSpacing) ||
        !std::isfinite(a.fSpacingMultiplier) || !std::isfinite(a.fRadius)) {
        LOG_ERROR("procedural.json: asset ", a.name, " needs a spacing above 0 and a multiplier of at least 0");
        g.refused = true;
        return;
    }
    // The cell diagonal equals spacing x (1 + multiplier), the longest throw without noise.
    // Spacing 2 and multiplier 1 give a cell of about 2.83 and, over 128 units, 45 cells a side.
    const float cellSize = (a.fSpacingMultiplier * a.fSpacing + a.fSpacing) / 1.4142135f;
    const float invCell = 1.0f / cellSize;
    const float cells = invCell * float(areaSize);
    // Checked while still a float, so a huge or non-finite count never reaches the integer cast or
    // the allocations.
    if (!(cells <= float(kMaxGridSize))) {
        LOG_ERROR("procedural.json: the spacing of asset ", a.name, " is too small for its grid");
        g.refused = true;
        return;
    }
    const int gridSize = static_cast<int>(cells);
    g.cellSize = cellSize;
    g.size = gridSize;
    const std::size_t cellCount = std::size_t(gridSize) * std::size_t(gridSize);
    g.slots.assign(cellCount * kCellSlots, -1);
    g.counts.assign(cellCount, 0);
    // No grid can hold more points than its cells' slots.
    const std::int64_t capacity = std::min<std::int64_t>(std::max(0, a.iMaxSamples), std::int64_t(cellCount) * kCellSlots);
    g.samples.reserve(static_cast<std::size_t>(capacity));

    std::vector<glm::vec2> workingSet(kWorkingSetSize, glm::vec2(0.0f));
    const int starting = std::clamp(a.iStartingSamples, 0, kWorkingSetSize - 1);
    if (a.iStartingSamples >= kWorkingSetSize)
        LOG_WARNING("procedural.json: asset ", a.name, " asks for ", a.iStartingSamples, " starting samples; ",
                    kWorkingSetSize - 1, " are used");
    int accepted = 0, refused = 0;
    // These points only serve as parents for the first throws; they are not stored as samples. The
    // limit on refusals ends the loop when the sampler vetoes nearly everything.
    while (accepted < starting && refused < 10000) {
        // Two declarations fix the order of the draws, which the evaluation of constructor
        // arguments would not.
        const float u1 = uniform(generator), u2 = uniform(generator);
        const glm::vec2 p(u2 * float(areaSize), u1 * float(areaSize));
        if (m_sampler(p) == kVetoed)
            ++refused;
        else
            workingSet[static_cast<std::size_t>(accepted++)] = p;
    }
    int workingSetCount = starting;

    auto tooClose = [&](const glm::vec2& c, float d) {
        for (int j = 0; j <= index; ++j) {
            const Grid& other = m_grids[static_cast<std::size_t>(j)];
            if (other.refused)
                continue;
            // Coordinates outside the grid (or not finite) fail before any integer is made of them.
            const float fx = c.x * (1.0f / other.cellSize), fy = c.y * (1.0f / other.cellSize);
            // Leaves a border two cells wide so that the 5 x 5 search below stays inside the
            // arrays. With 45 cells of 2.83, x must lie from about 5.7 to 121.6. Each earlier grid
            // applies its own border as well.
            if (!(fx >= 2.0f && fy >= 2.0f && fx < float(other.size - 2) && fy < float(other.size - 2)))
                return true;
            const int cx = static_cast<int>(fx), cy = static_cast<int>(fy);
            // Asked once for each grid tested, so the sampler should give the same answer for the
            // same position.
            if (m_sampler(c) == kVetoed)
                return true;
            // Within one asset the radii cancel and the limit is d. For d 5, own radius 1 and
            // another asset's radius 2, it is 6.
            const float limit = d - a.fRadius + other.radius;
            for (int y = cy - 2; y <= cy + 2; ++y) {
                for (int x = cx - 2; x <= cx + 2; ++x) {
                    const std::size_t cell = std::size_t(other.size) * y + x;
                    for (int s = 0; s < other.counts[cell]; ++s) {
                        const Sample& q = other.samples[static_cast<std::size_t>(other.slots[cell * kCellSlots + s])];
                        if (glm::length(glm::vec2(q.x, q.y) - c) <= limit)
                            return true;
                    }
                }
            }
        }
        return false;
    };

    // Each round either stores a point, which the capacity bounds, or drops a parent, so the loop
    // ends. A parent that succeeds stays in the set and can be drawn again.
    while (workingSetCount > 0) {
        // A draw that rounds to 1.0 would index one past the set.
        const int k = std::min(static_cast<int>(uniform(generator) * float(workingSetCount)), workingSetCount - 1);
        const glm::vec2 parent = workingSet[static_cast<std::size_t>(k)];
        bool placed = false;
        for (int attempt = 0; attempt < 30 && !placed; ++attempt) {
            float w = 0.0f, r;
            if (noise) {
                // The noise is taken at the parent, so all its attempts share one distance and
                // only the angle varies. Noise 0 gives w 0.5; with spacing 2 and multiplier 1, r
                // is 1 and d is 3.
                const float n = fractalSimplexNoise2D(parameters, parent.x, parent.y, a.iSimplexOctaves);
                w = (n + 1.0f) * 0.5f;
                r = a.fSpacing * w * a.fSpacingMultiplier;
            } else {
                // The square root favours longer throws: a draw of 0.25 already gives half of the
                // extra distance.
                r = std::sqrt(uniform(generator)) * a.fSpacingMultiplier * a.fSpacing;
            }
            const float d = r + a.fSpacing;
            const float theta = uniform(generator) * 2.0f * 3.1415927f;
            const glm::vec2 c(parent.x + std::cos(theta) * d, parent.y + std::sin(theta) * d);
            if (tooClose(c, d))
                continue;
            // Reaching the capacity ends this asset, even with parents left in the set.
            if (static_cast<std::int64_t>(g.samples.size()) >= capacity)
                return;
            // `tooClose` has already confirmed that the point lies inside this grid, so the casts
            // stay in range. The row-major layout must match the one used there.
            const std::size_t cell =
                std::size_t(gridSize) * static_cast<int>(c.y * invCell) + static_cast<std::size_t>(c.x * invCell);
            // A full cell takes no more points.
            if (g.counts[cell] >= kCellSlots)
                continue;
            // When the set is full the point is still stored below, but it never becomes a parent.
            if (workingSetCount < kWorkingSetSize)
                workingSet[static_cast<std::size_t>(workingSetCount++)] = c;
            // The slot takes the index the sample is about to get, so this has to come before the
            // push.
            g.slots[cell * kCellSlots + g.counts[cell]++] = static_cast<std::int32_t>(g.samples.size());
            g.samples.push_back({c.x, c.y, w});
            placed = true;
        }
        if (!placed) {
            --workingSetCount;
            // The last parent fills the gap, which avoids shifting the rest; order in the set does
            // not matter because parents are drawn at random.
            workingSet[static_cast<std::size_t>(k)] = workingSet[static_cast<std::size_t>(workingSetCount)];
        }
    }
}

}  // namespace ordwright
