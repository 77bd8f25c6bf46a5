#pragma once
// The sparse block grid of one body: one 32-bit value per grid position, in chunks of
// 16 x 16 x 16 cells that exist only where the body has or had blocks (and a margin around
// them). A value is the block type index << 24 | colour (low 24 bits); 0 is empty.
//
// Chunks are never removed while the grid lives. Chunk ids come from one process-wide counter and
// are never reused. The renderer meshes the chunks marked dirty and clears the mark.
//
// A chunk holds cells only for the box of local positions that blocks were written into, grown
// (and its cells moved) as blocks land outside it: a one-block body's chunk holds one cell, not
// 4,096. Past half the chunk the box becomes the whole chunk. A chunk that no block was ever
// written into (most of the margin: a one-block body has eight chunks) holds no cells at all.
// Every cell outside the box reads empty. Neighbours are linked by chunk index, so cells may move.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "VorlixCommon/Framework/Vec3i.h"

class Uuid;

class ShapeGridData {
public:
    static constexpr std::int32_t kChunkSize = 16;
    static constexpr std::uint32_t kChunkCells = 4096;
    // Face directions, in this order everywhere: -x, +x, -y, +y, -z, +z.
    using Neighbours = std::array<const std::uint32_t*, 6>;

    ShapeGridData();
    ~ShapeGridData();
    ShapeGridData(const ShapeGridData&) = delete;
    ShapeGridData& operator=(const ShapeGridData&) = delete;

    // Takes the cell array (kChunkCells values, the whole chunk; null: an empty chunk) and links
    // the chunk with its existing face neighbours both ways. The key must not be present yet.
    bool addChunk(const Vec3i& key, std::unique_ptr<std::uint32_t[]> cells);
    // Writes the block into every cell of [position + min(size, 0), position + max(size, 0)),
    // creating the chunks of the box and its margin; they are all marked dirty and get the
    // block's material group bit. An unknown block type writes type index 0.
    void addBlock(const Uuid& type, const Vec3i& position, const Vec3i& size, std::uint32_t colour);
    // Empties the cells of [min, max) in existing chunks (none are created); masks stay.
    void clearBox(const Vec3i& min, const Vec3i& max);
    // Whether [min, max) holds a block that the level does not destroy (quality level 0, or above
    // the level); any such block decides, whatever the others. False when the box holds no block.
    // The existing chunks of the box and its margin are marked dirty; none are created.
    bool probeBox(const Vec3i& min, const Vec3i& max, std::int32_t level);

    // The value at a local position of a chunk; at most one coordinate may lie outside 0..15 (by
    // up to 16), reading the face neighbour there. A missing neighbour reads 0. The arrays are
    // whole chunks (kChunkCells values, see denseCells).
    static std::uint32_t cellAt(const std::uint32_t* cells, const Neighbours& neighbours, std::int32_t x,
                                std::int32_t y, std::int32_t z);
    static std::uint32_t cellIndex(std::int32_t x, std::int32_t y, std::int32_t z) { return (x * 16 + y) * 16 + z; }

    // A half-open box of local cell positions, 0..16 per axis.
    struct CellBox {
        Vec3i low;
        Vec3i high;
    };

    std::uint32_t count() const { return static_cast<std::uint32_t>(m_chunks.size()); }
    // The chunk of a key, or -1.
    std::int32_t findChunk(const Vec3i& key) const;
    std::uint32_t chunkId(std::uint32_t index) const { return m_chunks[index].id; }
    const Vec3i& chunkKey(std::uint32_t index) const { return m_chunks[index].key; }
    std::uint8_t chunkDirty(std::uint32_t index) const { return m_chunks[index].dirty; }
    void setChunkDirty(std::uint32_t index, std::uint8_t dirty) { m_chunks[index].dirty = dirty; }
    // Bit g: a block of material group g was written into the chunk (never cleared).
    std::uint32_t chunkMask(std::uint32_t index) const { return m_chunks[index].mask; }
    // The value at a local position (0..15 per axis) of a chunk.
    std::uint32_t cell(std::uint32_t index, std::int32_t x, std::int32_t y, std::int32_t z) const;
    // Writes one cell, growing the chunk's box over it (an empty value outside the box changes
    // nothing). The chunk is not marked dirty.
    void setCell(std::uint32_t index, std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t value);
    // The whole chunk's cells for reading: its own array when it holds the whole chunk, the shared
    // empty array when it holds none, else scratch (kChunkCells values) filled from its box.
    const std::uint32_t* denseCells(std::uint32_t index, std::uint32_t* scratch) const;
    // Whether the chunk holds cells of its own (a block was written into it).
    bool chunkHoldsCells(std::uint32_t index) const { return m_chunks[index].cells != nullptr; }
    // The box of local positions the chunk holds cells for; empty (low == high) when none.
    CellBox chunkCellBox(std::uint32_t index) const;
    // The face neighbour of a chunk in direction k, or -1.
    std::int32_t chunkNeighbour(std::uint32_t index, int k) const { return m_chunks[index].neighbours[k]; }

private:
    struct Chunk {
        std::uint32_t id = 0;
        Vec3i key;
        std::uint8_t dirty = 1;
        // The cells' box: from low, extent cells per axis, x outermost; extent 0 while cells is null.
        std::array<std::uint8_t, 3> low{};
        std::array<std::uint8_t, 3> extent{};
        std::unique_ptr<std::uint32_t[]> cells;
        std::array<std::int32_t, 6> neighbours{-1, -1, -1, -1, -1, -1};
        std::uint32_t mask = 0;

        bool holds(std::int32_t x, std::int32_t y, std::int32_t z) const;
        std::uint32_t slot(std::int32_t x, std::int32_t y, std::int32_t z) const
        {
            return (static_cast<std::uint32_t>(x - low[0]) * extent[1] + static_cast<std::uint32_t>(y - low[1])) * extent[2] +
                   static_cast<std::uint32_t>(z - low[2]);
        }
    };

    // Grows the chunk's box over the local box [from, to), moving its cells.
    void coverBox(Chunk& chunk, const Vec3i& from, const Vec3i& to);

    // The chunks of a half-open box with one cell of margin below and two above, x outermost;
    // missing ones are created when create is set, skipped otherwise.
    std::vector<std::uint32_t> chunksOfBox(const Vec3i& low, const Vec3i& high, bool create);
    // Writes value into the cells of [low, high) that lie in the chunk.
    void fillBox(std::uint32_t chunk, const Vec3i& low, const Vec3i& high, std::uint32_t value);

    std::vector<Chunk> m_chunks;
};
