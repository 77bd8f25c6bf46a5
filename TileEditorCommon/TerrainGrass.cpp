/*
 * Holds a tile's grass as cells of one-byte samples, each an index into the clutter list or kNone.
 * create lays out the cells, paint changes samples under a brush and reports the touched cells to
 * the refresh listener, and sample tells what grows at a point along with the ground there, taken
 * from the surface. writeCell and readCell store one cell, with a table tying each index to a
 * clutter uuid so that the indices can be matched to a clutter list in another order.
 */
#include "TileEditorCommon/TerrainGrass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "TileEditorCommon/TerrainSurface.h"
#include "VorlixCommon/Constants/StartupConstants.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Terrain/TileFormat.h"

namespace tilebuilder {

// readCell uses the map filled here to turn stored uuids into own indices. If a uuid occurs twice
// in the list, the later index wins.
TerrainGrass::TerrainGrass(const TerrainSurface* surface, std::vector<ClutterDefinition> clutter)
    : m_pSurface(surface), m_clutter(std::move(clutter))
{
    // Samples hold a signed byte: only the first 128 kinds can be painted.
    for (std::size_t i = 0; i < m_clutter.size() && i < 128; ++i) m_clutterIndexOfUuid[m_clutter[i].uuid] = std::uint8_t(i);
}

// Makes the cell when the key has none, which is why the const lookups go through find instead.
TerrainGrass::GrassCell& TerrainGrass::cellAt(int x, int y) { return m_cells[CellKey{x, y}]; }

void TerrainGrass::create(int sizeX, int sizeY)
{
    // A cell covers 64 world units and a remainder is dropped: a size of 200 gives 3 cells.
    m_cellsX = sizeX / 64;
    m_cellsY = sizeY / 64;
    m_bDirty = true;
    // Cells that the new grid keeps are cleared where they are instead of being made again.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        const CellKey& key = it->first;
        if (key.x < 0 || key.y < 0 || key.x >= m_cellsX || key.y >= m_cellsY) {
            it = m_cells.erase(it);
            continue;
        }
        it->second.usedClutter.clear();
        it->second.samples.fill(kNone);
        ++it;
    }
    // Makes the cells that are still lacking; for those kept above this is only a lookup.
    for (int y = 0; y < m_cellsY; ++y)
        for (int x = 0; x < m_cellsX; ++x) cellAt(x, y);
}

// Leaves the samples as they are and only has the listener refresh the whole grid. Without cells
// there is no range to give, as the last index would be -1.
void TerrainGrass::release()
{
    if (m_refreshListener && m_cellsX > 0 && m_cellsY > 0) m_refreshListener(0, m_cellsX - 1, 0, m_cellsY - 1);
}

int TerrainGrass::getClutterNames(std::vector<std::string>& names) const
{
    for (const ClutterDefinition& definition : m_clutter) names.push_back(definition.name);
    return int(m_clutter.size());
}

std::uint8_t TerrainGrass::sampleAt(int gx, int gy) const
{
    // gx and gy count samples across the whole tile: the quotient picks the cell, the remainder
    // the sample in its row-major array.
    const auto found = m_cells.find(CellKey{gx / kSamples, gy / kSamples});
    if (found == m_cells.end()) return kNone;
    return found->second.samples[std::size_t((gy % kSamples) * kSamples + gx % kSamples)];
}

void TerrainGrass::paint(const std::vector<std::uint8_t>& selected, const BrushStroke& stroke, bool erase)
{
    if (selected.empty()) return;
    const float cx = stroke.centerX, cy = stroke.centerY, r = stroke.radius;
    // There are two samples to a world unit. The extra unit on each side makes up for int()
    // cutting off the fraction: centre 10 and radius 3 give samples 12 to 28, and strokeWeight
    // then decides for each one.
    const int gxFrom = std::max(0, 2 * int(cx - r - 1.0f)), gxTo = std::min(kSamples * m_cellsX - 1, 2 * int(cx + r + 1.0f));
    const int gyFrom = std::max(0, 2 * int(cy - r - 1.0f)), gyTo = std::min(kSamples * m_cellsY - 1, 2 * int(cy + r + 1.0f));
    if (gxFrom > gxTo || gyFrom > gyTo) return;
    const int n = int(selected.size());
    for (int gy = gyFrom; gy <= gyTo; ++gy) {
        for (int gx = gxFrom; gx <= gxTo; ++gx) {
            float t;
            // The weight is taken at the sample's centre, so sample 12 is tested at 6.25. Skipping
            // tiny weights also keeps the division by t below bounded.
            if (!strokeWeight(stroke, (float(gx) + 0.5f) * 0.5f, (float(gy) + 0.5f) * 0.5f, t) || t <= 0.001f) continue;
            // Changes with a probability of about t, never below about n / 32768.
            const int divisor = std::max(1, int(float(n) / t));
            // One draw settles both whether the sample changes and which kind it gets. With two
            // kinds and t = 0.5 the divisor is 4: picks 0 and 1 each plant their kind, 2 and 3
            // leave the sample alone.
            const int pick = vorlixRand() % divisor;
            if (pick >= n) continue;
            GrassCell& cell = cellAt(gx / kSamples, gy / kSamples);
            std::uint8_t& s = cell.samples[std::size_t((gy % kSamples) * kSamples + gx % kSamples)];
            if (!erase) {
                // Erasing thins out at the same rate as painting, but touches only samples that
                // hold one of the selected kinds.
                s = selected[std::size_t(pick)];
            } else if (std::find(selected.begin(), selected.end(), s) != selected.end()) {
                s = kNone;
            }
        }
    }
    // Reports every cell the brush's rectangle overlaps, whether or not a sample in it changed.
    refreshCells(gxFrom / kSamples, gxTo / kSamples, gyFrom / kSamples, gyTo / kSamples);
}

void TerrainGrass::refreshCells(int xFrom, int xTo, int yFrom, int yTo)
{
    if (m_refreshListener) m_refreshListener(xFrom, xTo, yFrom, yTo);
}

// px and py are world units within the cell. The sample index is clamped to the cell, while the
// surface is asked at the position as given. Height, colour and normal keep the caller's values
// when the cell is absent or the surface has no heights.
int TerrainGrass::sample(int cellX, int cellY, float px, float py, float& height, std::uint32_t& colour,
                         Vec3f& normal) const
{
    const auto found = m_cells.find(CellKey{cellX, cellY});
    if (found == m_cells.end()) return -1;
    const int sx = std::clamp(int(2.0f * px), 0, kSamples - 1), sy = std::clamp(int(2.0f * py), 0, kSamples - 1);
    const float x = 64.0f * float(cellX) + px, y = 64.0f * float(cellY) + py;
    if (m_pSurface != nullptr && !m_pSurface->heights().empty()) {
        height = m_pSurface->getHeightAt(x, y);
        normal = m_pSurface->getNormalAt(x, y);
        colour = m_pSurface->getColourAt(x, y);
    }
    // Read as a signed byte, so kinds below 128 come back as their own index and larger bytes as
    // negative numbers.
    return int(std::int8_t(found->second.samples[std::size_t(sy * kSamples + sx)]));
}

// Returns the number of bytes written, or 0 when the cell does not fit in `capacity`. Table
// entries are only added here, so a kind erased since an earlier write can still be listed.
std::size_t TerrainGrass::writeCell(std::uint8_t* out, std::size_t capacity, int cellX, int cellY)
{
    GrassCell& cell = cellAt(cellX, cellY);
    // Which indices the samples hold, marked in one pass; the table is looked up once for each.
    // Runs of one index, untouched grass above all, are passed over eight samples at a time.
    std::array<bool, 256> held{};
    std::uint64_t previous = ~std::uint64_t(0);
    held[kNone] = true;
    static_assert(sizeof(cell.samples) % 8 == 0);
    for (std::size_t at = 0; at < cell.samples.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, cell.samples.data() + at, 8);
        if (word == previous) continue;
        previous = word;
        // The machine's byte order does not matter, because all eight bytes get marked.
        for (int b = 0; b < 8; ++b) held[std::uint8_t(word >> (8 * b))] = true;
    }
    for (std::size_t s = 0; s < held.size(); ++s) {
        if (!held[s] || s == kNone) continue;
        const auto index = std::int8_t(s);
        // An index past the end of the clutter list has no uuid to store and gets no entry.
        if (cell.usedClutter.count(index) == 0 && s < m_clutter.size()) cell.usedClutter[index] = m_clutter[s].uuid;
    }
    tile::ByteWriter writer(out, capacity);
    // The layout is a count byte, then an index byte and a uuid per entry, then the samples: two
    // kinds give a 2, two pairs and the sample array.
    writer.u8(std::uint8_t(cell.usedClutter.size()));
    // Ascending by index as unsigned bytes; indices stay below 128, where both orders agree.
    for (const auto& [index, uuid] : cell.usedClutter) {
        writer.u8(std::uint8_t(index));
        writer.uuid(uuid);
    }
    writer.bytes(cell.samples.data(), cell.samples.size());
    return writer.failed() ? 0 : writer.position();
}

// Returns false for data that is too short, before any cell is made or changed.
bool TerrainGrass::readCell(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t version)
{
    constexpr std::size_t kSampleCount = std::size_t(kSamples) * kSamples;
    tile::ByteCursor cursor(data, size);
    // Versions outside this range hold bare samples, which are taken as own indices without
    // translation.
    const bool hasTable = version >= 2 && version < tile::kBorderlessVersion;
    // Local index to own index, looked up for every sample. Own indices stay below 128, so an
    // index the table does not list maps to a byte no sample can hold, found after the pass.
    constexpr std::uint8_t kUnlisted = 0xFE;
    std::array<std::uint8_t, 256> localToGlobalIdx;
    localToGlobalIdx.fill(kUnlisted);
    if (hasTable) {
        const std::uint8_t entries = cursor.u8();
        for (int i = 0; i < entries; ++i) {
            const std::uint8_t local = cursor.u8();
            const Uuid uuid = cursor.uuid();
            const auto found = m_clutterIndexOfUuid.find(uuid);
            if (found == m_clutterIndexOfUuid.end()) {
                VORLIX_ASSERT(false && "Uuid dosen't exist in the clutter manager, defaulting to 0.");
                localToGlobalIdx[local] = 0;
            } else {
                localToGlobalIdx[local] = found->second;
            }
        }
    }
    // Set after the table is read, so that no entry can turn empty samples into a kind.
    localToGlobalIdx[kNone] = kNone;
    if (cursor.failed() || cursor.remaining() < kSampleCount) return false;
    GrassCell& cell = cellAt(cellX, cellY);
    const std::uint8_t* samples = data + cursor.position();
    if (!hasTable) {
        // Empty samples are passed over here, so what the cell already holds there stays; the path
        // with a table overwrites every sample.
        for (std::size_t i = 0; i < kSampleCount; ++i)
            if (samples[i] != kNone) cell.samples[i] = samples[i];
        return true;
    }
    std::uint8_t* out = cell.samples.data();
    for (std::size_t i = 0; i < kSampleCount; ++i) out[i] = localToGlobalIdx[samples[i]];
    // A sample the table does not cover grows nothing rather than some other kind.
    for (std::uint8_t* at = out; (at = static_cast<std::uint8_t*>(std::memchr(at, kUnlisted, std::size_t(out + kSampleCount - at))));) {
        VORLIX_ASSERT(false && "This should never happend, problem in the exporter?");
        *at++ = kNone;
    }
    return true;
}

}  // namespace tilebuilder
