/*
 * Stores a block grid as sparse chunks of 16 cells a side, each with an array only for a box
 * around the cells it has had to hold. addBlock, clearBox and probeBox turn a grid-wide box into
 * chunk indices through chunksOfBox and then work chunk by chunk; fillBox does the writing, after
 * coverBox has grown the array where needed. Chunks refer to their six neighbours by index into
 * m_chunks. Appending a chunk keeps those indices valid, but may invalidate references into
 * m_chunks.
 */
#include "VorlixCommon/World/ShapeGridData.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

namespace {

// Shared by every grid; imports fill grids on several worker threads at once.
std::atomic<std::uint32_t> g_nextChunkId{0};

// One box operation touches at most this many chunks; a larger box is refused.
constexpr std::size_t kMaxBoxChunks = 8192;

// The order matters: each negative direction is directly followed by its opposite, which lets
// addChunk flip one with k ^ 1, and cellAt reads neighbours 0 to 5 in this same order.
constexpr Vec3i kDirections[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

// Rounds towards negative infinity, where plain division would put cells -15 to -1 into chunk 0.
// Here -1 gives -(16 / 16) = -1, -16 gives -(31 / 16) = -1 and -17 gives -(32 / 16) = -2.
std::int32_t floorDiv16(std::int32_t value)
{
    return value >= 0 ? value / 16 : -((15 - value) / 16);
}

Vec3i add(const Vec3i& a, const Vec3i& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// What every chunk without a cell array of its own reads; never written.
const std::uint32_t kEmptyCells[ShapeGridData::kChunkCells] = {};

}  // namespace

// Takes chunk-local coordinates. The upper bounds are exclusive: low 2 with extent 3 holds 2, 3
// and 4.
bool ShapeGridData::Chunk::holds(std::int32_t x, std::int32_t y, std::int32_t z) const
{
    return x >= low[0] && x < low[0] + extent[0] && y >= low[1] && y < low[1] + extent[1] && z >= low[2] &&
           z < low[2] + extent[2];
}

// Grows the chunk's array so that it covers from (inclusive) to to (exclusive), both chunk-local,
// and keeps the cells it had. The new box is the union with the old one: a stored 2 to 5 and a
// requested 7 to 8 give 2 to 8 on that axis. Growing replaces the array, so pointers into the old
// one become invalid.
void ShapeGridData::coverBox(Chunk& chunk, const Vec3i& from, const Vec3i& to)
{
    Vec3i low = from;
    Vec3i high = to;
    if (chunk.cells) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], static_cast<std::int32_t>(chunk.low[axis]));
            high[axis] = std::max(high[axis], chunk.low[axis] + chunk.extent[axis]);
        }
        if (low == Vec3i(chunk.low[0], chunk.low[1], chunk.low[2]) &&
            high == Vec3i(chunk.low[0] + chunk.extent[0], chunk.low[1] + chunk.extent[1], chunk.low[2] + chunk.extent[2]))
            return;
    }
    // Past half the chunk the box saving is small and the moves large: hold the whole chunk.
    const std::int32_t volume = (high.x - low.x) * (high.y - low.y) * (high.z - low.z);
    if (volume > static_cast<std::int32_t>(kChunkCells / 2)) {
        low = {0, 0, 0};
        high = {kChunkSize, kChunkSize, kChunkSize};
    }
    Chunk grown;
    for (int axis = 0; axis < 3; ++axis) {
        grown.low[axis] = static_cast<std::uint8_t>(low[axis]);
        grown.extent[axis] = static_cast<std::uint8_t>(high[axis] - low[axis]);
    }
    // The trailing parentheses zero the array, so cells that are new to the box read as empty.
    grown.cells.reset(new std::uint32_t[static_cast<std::size_t>(grown.extent[0]) * grown.extent[1] * grown.extent[2]]());
    if (chunk.cells) {
        for (std::int32_t x = chunk.low[0]; x < chunk.low[0] + chunk.extent[0]; ++x) {
            // Each copy moves a whole run along z, which relies on slot placing neighbouring z
            // values next to each other in both arrays.
            for (std::int32_t y = chunk.low[1]; y < chunk.low[1] + chunk.extent[1]; ++y)
                std::memcpy(&grown.cells[grown.slot(x, y, chunk.low[2])], &chunk.cells[chunk.slot(x, y, chunk.low[2])],
                            chunk.extent[2] * sizeof(std::uint32_t));
        }
    }
    chunk.low = grown.low;
    chunk.extent = grown.extent;
    chunk.cells = std::move(grown.cells);
}

ShapeGridData::ShapeGridData() = default;

ShapeGridData::~ShapeGridData()
{
    // Balances the countAllocation that addChunk makes for each chunk.
    for (std::size_t i = 0; i < m_chunks.size(); ++i)
        countDeallocation();
}

// A linear scan over all chunks, returning -1 when the key is absent. addChunk runs it six times
// for each new chunk, so filling a large grid grows costly.
std::int32_t ShapeGridData::findChunk(const Vec3i& key) const
{
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        if (m_chunks[i].key == key)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// The key must not be in the grid yet; chunksOfBox looks it up first. Cells passed in are taken
// over as a whole chunk, so the array needs kChunkCells entries in cellIndex order. A null pointer
// makes a chunk without an array.
bool ShapeGridData::addChunk(const Vec3i& key, std::unique_ptr<std::uint32_t[]> cells)
{
    Chunk chunk;
    // Relaxed order is enough, since the counter only has to give each chunk a different id and
    // publishes no other data.
    chunk.id = g_nextChunkId.fetch_add(1, std::memory_order_relaxed);
    chunk.key = key;
    if (cells) {
        chunk.cells = std::move(cells);
        chunk.extent = {kChunkSize, kChunkSize, kChunkSize};
    }
    countAllocation();
    // The index the chunk will have after the push_back below. Neighbours are linked to it
    // beforehand, so nothing may be appended in between.
    const std::int32_t index = static_cast<std::int32_t>(m_chunks.size());
    for (int k = 0; k < 6; ++k) {
        const std::int32_t j = findChunk(add(key, kDirections[k]));
        if (j >= 0) {
            chunk.neighbours[k] = j;
            // The opposite of an even direction is the next one, of an odd one the previous.
            m_chunks[j].neighbours[k ^ 1] = index;
        }
    }
    m_chunks.push_back(std::move(chunk));
    return true;
}

std::uint32_t ShapeGridData::cell(std::uint32_t index, std::int32_t x, std::int32_t y, std::int32_t z) const
{
    const Chunk& chunk = m_chunks[index];
    return chunk.holds(x, y, z) ? chunk.cells[chunk.slot(x, y, z)] : 0u;
}

void ShapeGridData::setCell(std::uint32_t index, std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t value)
{
    Chunk& chunk = m_chunks[index];
    if (!chunk.holds(x, y, z)) {
        // Writing 0 outside the box changes nothing that cell would return, so no memory is spent
        // on it.
        if (value == 0) return;
        coverBox(chunk, {x, y, z}, {x + 1, y + 1, z + 1});
    }
    chunk.cells[chunk.slot(x, y, z)] = value;
}

// Gives the chunk as a full array in cellIndex order. The result points to the shared empty cells,
// to the chunk's own array or to scratch, so read the returned pointer and not scratch, which is
// filled only for a partial box. scratch needs room for kChunkCells values.
const std::uint32_t* ShapeGridData::denseCells(std::uint32_t index, std::uint32_t* scratch) const
{
    const Chunk& chunk = m_chunks[index];
    if (!chunk.cells) return kEmptyCells;
    if (chunk.extent[0] == kChunkSize && chunk.extent[1] == kChunkSize && chunk.extent[2] == kChunkSize)
        return chunk.cells.get();
    std::memset(scratch, 0, kChunkCells * sizeof(std::uint32_t));
    for (std::int32_t x = chunk.low[0]; x < chunk.low[0] + chunk.extent[0]; ++x) {
        for (std::int32_t y = chunk.low[1]; y < chunk.low[1] + chunk.extent[1]; ++y)
            std::memcpy(scratch + cellIndex(x, y, chunk.low[2]), &chunk.cells[chunk.slot(x, y, chunk.low[2])],
                        chunk.extent[2] * sizeof(std::uint32_t));
    }
    return scratch;
}

ShapeGridData::CellBox ShapeGridData::chunkCellBox(std::uint32_t index) const
{
    const Chunk& chunk = m_chunks[index];
    const Vec3i low{chunk.low[0], chunk.low[1], chunk.low[2]};
    return {low, {low.x + chunk.extent[0], low.y + chunk.extent[1], low.z + chunk.extent[2]}};
}

// Lists the chunks that a box with exclusive upper bound touches, widened by a cell on each side
// so that bordering chunks are included. A box from 0 to 16 on every axis gives chunks -1 to 1,
// which is 27 in all. With create, absent chunks are added, the border ones too.
std::vector<std::uint32_t> ShapeGridData::chunksOfBox(const Vec3i& low, const Vec3i& high, bool create)
{
    std::vector<std::uint32_t> chunks;
    const Vec3i first{floorDiv16(low.x - 1), floorDiv16(low.y - 1), floorDiv16(low.z - 1)};
    const Vec3i last{floorDiv16(high.x + 1), floorDiv16(high.y + 1), floorDiv16(high.z + 1)};
    const std::size_t total = static_cast<std::size_t>(last.x - first.x + 1) * static_cast<std::size_t>(last.y - first.y + 1) *
                              static_cast<std::size_t>(last.z - first.z + 1);
    // Checked before any chunk is created, so a refused box leaves the grid unchanged and the
    // caller gets an empty list.
    if (total > kMaxBoxChunks) {
        LOG_ERROR("A block box over ", total, " chunks is refused");
        return chunks;
    }
    for (std::int32_t x = first.x; x <= last.x; ++x) {
        for (std::int32_t y = first.y; y <= last.y; ++y) {
            for (std::int32_t z = first.z; z <= last.z; ++z) {
                std::int32_t index = findChunk({x, y, z});
                if (index < 0 && create) {
                    addChunk({x, y, z}, nullptr);
                    index = static_cast<std::int32_t>(m_chunks.size() - 1);
                }
                if (index >= 0)
                    chunks.push_back(static_cast<std::uint32_t>(index));
            }
        }
    }
    return chunks;
}

// low and high are grid-wide, high exclusive, and are clipped to this chunk. For x from 10 to 20,
// chunk key 1 has base 16 and writes 16 to 19, local 0 to 3. Bordering chunks from chunksOfBox
// that share no cell with the box return early.
void ShapeGridData::fillBox(std::uint32_t chunk, const Vec3i& low, const Vec3i& high, std::uint32_t value)
{
    Chunk& target = m_chunks[chunk];
    const Vec3i base{target.key.x * 16, target.key.y * 16, target.key.z * 16};
    Vec3i from{std::max(low.x, base.x), std::max(low.y, base.y), std::max(low.z, base.z)};
    Vec3i to{std::min(high.x, base.x + 16), std::min(high.y, base.y + 16), std::min(high.z, base.z + 16)};
    if (from.x >= to.x || from.y >= to.y || from.z >= to.z) return;
    if (value == 0) {
        // Emptying cells outside the chunk's box leaves them as they are.
        for (int axis = 0; axis < 3; ++axis) {
            from[axis] = std::max(from[axis], base[axis] + target.low[axis]);
            to[axis] = std::min(to[axis], base[axis] + target.low[axis] + target.extent[axis]);
            if (from[axis] >= to[axis]) return;
        }
    } else {
        // Must run before the loop, which writes through slot without testing holds.
        coverBox(target, from - base, to - base);
    }
    for (std::int32_t x = from.x; x < to.x; ++x) {
        for (std::int32_t y = from.y; y < to.y; ++y) {
            for (std::int32_t z = from.z; z < to.z; ++z)
                target.cells[target.slot(x - base.x, y - base.y, z - base.z)] = value;
        }
    }
}

void ShapeGridData::addBlock(const Uuid& type, const Vec3i& position, const Vec3i& size, std::uint32_t colour)
{
    std::uint32_t typeIndex = 0;
    std::uint32_t group = 0;
    if (g_vorlixShapeManager != nullptr) {
        const std::int32_t index = g_vorlixShapeManager->getBlockIndex(type);
        const auto& infos = g_vorlixShapeManager->getBlockInfos();
        // The index has to fit the top 8 bits of a cell. A type that fails the test keeps index 0,
        // which probeBox reads as an empty cell.
        if (index > 0 && index < 256 && static_cast<std::size_t>(index) < infos.size()) {
            typeIndex = static_cast<std::uint32_t>(index);
            group = static_cast<std::uint32_t>(infos[index].materialGroup) & 31u;
        }
    }
    // Type index 3 with colour 0x12FF8040 gives 0x03FF8040: the mask drops the colour's top byte
    // to make room for the index.
    const std::uint32_t value = typeIndex << 24 | (colour & 0xFFFFFFu);
    // A negative size extends the box downwards from position: 5 with size -3 covers 2 to 4, and 5
    // with size 3 covers 5 to 7.
    const Vec3i low{position.x + std::min(size.x, 0), position.y + std::min(size.y, 0), position.z + std::min(size.z, 0)};
    const Vec3i high{position.x + std::max(size.x, 0), position.y + std::max(size.y, 0), position.z + std::max(size.z, 0)};
    for (std::uint32_t chunk : chunksOfBox(low, high, true)) {
        m_chunks[chunk].dirty = 1;
        // Bits are only added here, and clearBox leaves them set, so a bit does not prove that the
        // group still has cells in the chunk.
        m_chunks[chunk].mask |= 1u << group;
        fillBox(chunk, low, high, value);
    }
}

void ShapeGridData::clearBox(const Vec3i& min, const Vec3i& max)
{
    for (std::uint32_t chunk : chunksOfBox(min, max, false)) {
        m_chunks[chunk].dirty = 1;
        fillBox(chunk, min, max, 0);
    }
}

// Returns true as soon as the box holds a block that level does not reach. A block of quality 3
// passes at level 3 and stops the probe at level 2. Quality 0 stops it at every level, and so does
// a type without an entry in the block infos.
bool ShapeGridData::probeBox(const Vec3i& min, const Vec3i& max, std::int32_t level)
{
    const std::vector<BlockInfo>* infos = g_vorlixShapeManager ? &g_vorlixShapeManager->getBlockInfos() : nullptr;
    bool protectedBlock = false;
    for (std::uint32_t chunk : chunksOfBox(min, max, false)) {
        Chunk& target = m_chunks[chunk];
        target.dirty = 1;
        const Vec3i base{target.key.x * 16, target.key.y * 16, target.key.z * 16};
        const Vec3i from{std::max(min.x, base.x), std::max(min.y, base.y), std::max(min.z, base.z)};
        const Vec3i to{std::min(max.x, base.x + 16), std::min(max.y, base.y + 16), std::min(max.z, base.z + 16)};
        for (std::int32_t x = from.x; x < to.x && !protectedBlock; ++x) {
            for (std::int32_t y = from.y; y < to.y && !protectedBlock; ++y) {
                for (std::int32_t z = from.z; z < to.z; ++z) {
                    const std::uint32_t typeIndex = cell(chunk, x - base.x, y - base.y, z - base.z) >> 24;
                    if (typeIndex == 0) continue;
                    const std::int32_t quality =
                        infos && typeIndex < infos->size() ? (*infos)[typeIndex].qualityLevel : 0;
                    if (quality == 0 || level < quality) {
                        protectedBlock = true;
                        break;
                    }
                }
            }
        }
    }
    return protectedBlock;
}

// Reads a cell of a chunk or of the one beside it: x = -1 becomes 15 in neighbour 0, and x = 16
// becomes 0 in neighbour 1. The else-if chain wraps a single axis, so only one coordinate may lie
// outside, by at most 16. A null neighbour reads as empty.
std::uint32_t ShapeGridData::cellAt(const std::uint32_t* cells, const Neighbours& neighbours, std::int32_t x,
                                    std::int32_t y, std::int32_t z)
{
    const std::uint32_t* source = cells;
    if (x < 0) {
        source = neighbours[0];
        x += 16;
    } else if (x > 15) {
        source = neighbours[1];
        x -= 16;
    } else if (y < 0) {
        source = neighbours[2];
        y += 16;
    } else if (y > 15) {
        source = neighbours[3];
        y -= 16;
    } else if (z < 0) {
        source = neighbours[4];
        z += 16;
    } else if (z > 15) {
        source = neighbours[5];
        z -= 16;
    }
    return source == nullptr ? 0u : source[cellIndex(x, y, z)];
}
