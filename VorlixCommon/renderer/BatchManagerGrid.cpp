// The grid mesher and the 17 per-material grid batches of the batch manager.
//
// A cell is meshed in six passes, one per face direction. Each pass walks 16 slices across its
// axis, each slice in 16 rows of 16 voxels. Equal neighbouring voxels of a row extend one quad
// along the run; after each row, quads of the previous row that the current row repeats exactly
// (same runs, attribute and colour) are merged into the current row's quads, which can keep
// growing with the rows that follow.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "VorlixCommon/renderer/BatchManager.h"
#include "VorlixCommon/renderer/PipelineState.h"

namespace rend {

namespace {

// Which corner of a quad sits at the low (0) or high (1) row and run coordinate.
struct Corner {
    std::uint8_t row;
    std::uint8_t run;
};

// Holds what differs between the six face directions, so buildGridCell and mergeRows run the same
// code for all of them. The three corner index lists must agree with corners; reordering corners
// means redoing them.
struct GridPass {
    // Axis index (0 x, 1 y, 2 z) of the slice, row and run coordinates.
    int sliceAxis, rowAxis, runAxis;
    // True walks the slices from 15 down to 0. This changes only the order in which quads are
    // emitted, since quads are never merged across slices.
    bool descending;
    // Added to the slice coordinate to reach the voxel that the face looks at.
    int neighbourStep;
    // 0 puts the face on the voxel's low side along the slice axis, 1 on its high side.
    int planeOffset;
    std::uint32_t faceCode;
    // Two triangles of three vertices each; the order sets their winding, which is why each
    // direction lists its corners differently.
    Corner corners[6];
    // Corners moved by a run extension (those at the high run coordinate).
    std::uint8_t extended[3];
    // Corners moved by a row merge (those at the low row coordinate).
    std::uint8_t moved[3];
    // The row extent of a quad is corner extentHigh minus corner extentLow.
    std::uint8_t extentHigh, extentLow;
};

// In the first row, corners 0, 3 and 4 have run 1, so they are the extended ones, and corners 0, 2
// and 3 have row 0, so they are the moved ones. Corner 1 has row 1 and corner 0 has row 0, which
// gives the row extent.
constexpr GridPass kPasses[6] = {
    {0, 1, 2, true, -1, 0, FaceCode::NegativeX, {{0, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 3, 4}, {0, 2, 3}, 1, 0},
    {0, 1, 2, false, 1, 1, FaceCode::PositiveX, {{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}}, {1, 2, 5}, {0, 2, 3}, 1, 0},
    {1, 0, 2, true, -1, 0, FaceCode::NegativeY, {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}}, {2, 4, 5}, {0, 2, 5}, 1, 0},
    {1, 0, 2, false, 1, 1, FaceCode::PositiveY, {{0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}, {0, 0}}, {0, 1, 3}, {0, 2, 5}, 1, 0},
    {2, 0, 1, true, -1, 0, FaceCode::NegativeZ, {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {1, 0}}, {1, 3, 4}, {0, 1, 3}, 2, 3},
    {2, 0, 1, false, 1, 1, FaceCode::PositiveZ, {{1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}, {0, 0}}, {1, 3, 4}, {2, 4, 5}, 3, 2},
};

// Indexed by the voxel's own class, then its neighbour's. The table is not symmetric: a class 1
// voxel shows its face against class 2, but class 2 shows none against class 1. The zero diagonal
// drops faces between voxels of equal class, and class 0 never has a face.
constexpr std::uint8_t kFaceVisible[5][5] = {
    {0, 0, 0, 0, 0}, {1, 0, 1, 1, 1}, {1, 0, 0, 0, 0}, {1, 0, 1, 0, 1}, {1, 1, 1, 1, 0},
};

float& axisOf(BlockVertex& vertex, int axis)
{
    return axis == 0 ? vertex.x : (axis == 1 ? vertex.y : vertex.z);
}

// The next capacity: 2 to the power ceil(log2(capacity + 1)), so a power of two doubles.
std::uint32_t grownCapacity(std::uint32_t capacity)
{
    // 100 gives 128 and 128 gives 256. The added 1 makes the result larger than the input every
    // time, and a capacity of 0 becomes 1, so growth also works from an empty vector.
    return static_cast<std::uint32_t>(std::pow(2.0, std::ceil(std::log2(static_cast<double>(capacity) + 1.0))));
}

// Row state of one material while a slice is meshed.
struct RowState {
    // Both masks use bit s for a quad that starts at run position s and bit 16 + s for a voxel
    // that extended a quad there. A run over positions 3 to 5 sets bits 3, 20 and 21.
    std::uint32_t previousMask = 0;
    std::uint32_t currentMask = 0;
    // Vertices that the current row added to this material's scratch, which tells mergeRows where
    // the previous row's quads end.
    std::uint32_t rowVertices = 0;
};

// The first position after b that does not continue the run starting at b.
int runEnd(std::uint32_t mask, int b)
{
    // With bits 3, 20 and 21 set and b = 3, the loop passes 4 and 5 and returns 6. A new quad sets
    // a low bit instead of a high one, so the count cannot run on into the next quad.
    int k = b + 1;
    while (k < 16 && ((mask >> (16 + k)) & 1u) != 0)
        ++k;
    return k;
}

// Merges the quads of the previous row that the current row repeats into the current row's quads.
void mergeRows(GridBatch& batch, RowState& row, const GridPass& pass)
{
    if (row.currentMask == 0 || row.previousMask == 0)
        return;
    // Offsets count vertices back from the end of the scratch. The current row's quads lie last
    // and the previous row's directly before them, so the previous row's last quad is found by
    // skipping rowVertices.
    std::uint32_t previousOffset = row.rowVertices;
    std::uint32_t currentOffset = 0;
    // Quads were appended in rising run order, so going from bit 15 down meets them from the back,
    // in step with both offsets.
    for (int b = 15; b >= 0; --b) {
        const bool current = (row.currentMask >> b) & 1u;
        const bool previous = (row.previousMask >> b) & 1u;
        if (current && previous) {
            // Runs match when both go on to the same position (a run from bit 15 always does).
            bool match = runEnd(row.currentMask, b) == runEnd(row.previousMask, b);
            BlockVertex* currentQuad = batch.scratch.data() + batch.scratchCount - currentOffset - 6;
            BlockVertex* previousQuad = batch.scratch.data() + batch.scratchCount - previousOffset - 6;
            // All six vertices of a quad carry the same attribute and colour, so one vertex stands
            // for the quad. The type byte is not compared: different block types with equal
            // attribute and colour can merge across rows, though they never share a run.
            match = match && currentQuad[5].attribute == previousQuad[5].attribute &&
                currentQuad[5].colour == previousQuad[5].colour;
            if (match) {
                // The previous quad may already span several rows. If it covers two rows its
                // extent is 0.5, and the current quad's low corners move down by 0.5 to cover all
                // three.
                const float extent = axisOf(previousQuad[pass.extentHigh], pass.rowAxis) -
                    axisOf(previousQuad[pass.extentLow], pass.rowAxis);
                for (std::uint8_t corner : pass.moved)
                    axisOf(currentQuad[corner], pass.rowAxis) -= extent;
                BlockVertex* end = batch.scratch.data() + batch.scratchCount;
                // Closes the gap left by the absorbed quad. The current quad must be enlarged
                // before this, because the move shifts it and leaves currentQuad pointing at the
                // wrong place. The ranges overlap, hence memmove.
                std::memmove(previousQuad, previousQuad + 6, static_cast<std::size_t>(end - (previousQuad + 6)) * sizeof(BlockVertex));
                batch.scratchCount -= 6;
                // previousOffset stays as it is: the next older quad did not move, but the end
                // came 6 vertices closer, which already accounts for the step.
                currentOffset += 6;
            } else {
                currentOffset += 6;
                previousOffset += 6;
            }
        } else if (current) {
            currentOffset += 6;
        } else if (previous) {
            previousOffset += 6;
        }
    }
}

}  // namespace

GridBlockTable defaultGridBlockTable()
{
    GridBlockTable table;
    // Type 0 keeps its default entry; buildGridCell treats it as class 0 whatever the table holds.
    for (std::size_t type = 1; type < table.size(); ++type)
        table[type] = {1, 0, 0};
    return table;
}

GridBlockTable gridBlockTableFromShapes(const ShapeManager& shapes)
{
    GridBlockTable table;
    const std::vector<BlockInfo>& infos = shapes.getBlockInfos();
    for (std::size_t type = 1; type < infos.size() && type < table.size(); ++type) {
        const BlockInfo& info = infos[type];
        // Values outside the tables fall back rather than being used as an index: a kind above 4
        // becomes class 1, and a group outside 0 to 16 becomes material 0.
        table[type].faceClass = info.materialKind <= 4 ? info.materialKind : 1;
        table[type].attribute = static_cast<std::uint32_t>(info.textureIndex);
        table[type].material = info.materialGroup >= 0 && info.materialGroup < 17 ? static_cast<std::uint32_t>(info.materialGroup) : 0;
    }
    return table;
}

bool gridFaceVisible(std::uint8_t a, std::uint8_t b)
{
    // The range checks come first because the classes index a 5 by 5 table; an unknown class on
    // either side means no face.
    return a < 5 && b < 5 && kFaceVisible[a][b] != 0;
}

void BatchManager::initGridBatches()
{
    for (GridBatch& batch : m_grid.batches) {
        // Made when a cell first has faces of the material: most of the 17 stay empty, and every
        // creation screen has a batch manager of its own.
        std::vector<BlockVertex>().swap(batch.scratch);
        batch.scratchCount = 0;
        batch.cellSlots = Map<std::uint32_t, std::uint32_t>();
        batch.slots = std::vector<GridBatch::Slot>(GridBatch::kInitialSlots);
        batch.excluded.assign(GridBatch::kInitialSlots, 0);
        batch.slotsInUse = 0;
        batch.totalVertices = 0;
        batch.dirty = false;
        batch.renderable.reset();
    }
}

void BatchManager::destroyGridBatches()
{
    // Runs before the slots are freed, then the swaps with empty vectors release the memory that
    // clearing alone would keep.
    clearGridBatches();
    for (GridBatch& batch : m_grid.batches) {
        std::vector<BlockVertex>().swap(batch.scratch);
        std::vector<GridBatch::Slot>().swap(batch.slots);
        std::vector<std::uint8_t>().swap(batch.excluded);
        batch.cellSlots = Map<std::uint32_t, std::uint32_t>();
    }
}

// The origin is in voxels, and four voxels make one unit of vertex space. The result replaces
// whatever the cell stored before in all 17 materials. The scratch buffers are shared between
// calls, so only their counts are reset here.
void BatchManager::buildGridCell(std::uint32_t cellKey, const std::uint32_t* voxels,
                                 const std::array<const std::uint32_t*, 6>& neighbours, const Vec3i& origin,
                                 std::uint32_t instance, std::uint32_t materialOverride)
{
    constexpr std::uint32_t kMaterials = GridBatches::kMaterialCount;
    for (GridBatch& batch : m_grid.batches)
        batch.scratchCount = 0;
    const int originAxis[3] = {origin.x, origin.y, origin.z};
    const GridBlockTable& types = m_grid.blockTypes;

    for (const GridPass& pass : kPasses) {
        for (int step = 0; step < 16; ++step) {
            const int slice = pass.descending ? 15 - step : step;
            // Fresh for each slice: with an empty previousMask, the first row cannot merge with
            // the last row of another slice.
            std::array<RowState, kMaterials> rows{};
            for (int row = 0; row < 16; ++row) {
                for (RowState& state : rows) {
                    state.currentMask = 0;
                    state.rowVertices = 0;
                }
                // Reset for each row so that a run never carries over from the end of the row
                // before.
                bool previousEmitted = false;
                std::uint32_t previousVoxel = 0;
                for (int s = 0; s < 16; ++s) {
                    int at[3] = {0, 0, 0};
                    at[pass.sliceAxis] = slice;
                    at[pass.rowAxis] = row;
                    at[pass.runAxis] = s;
                    const std::uint32_t voxel = voxels[ShapeGridData::cellIndex(at[0], at[1], at[2])];
                    int beside[3] = {at[0], at[1], at[2]};
                    beside[pass.sliceAxis] += pass.neighbourStep;
                    // The coordinate can be -1 or 16 at the cell's border, so the lookup is given
                    // the six neighbours as well as the cell's own voxels.
                    const std::uint32_t neighbour = ShapeGridData::cellAt(voxels, neighbours, beside[0], beside[1], beside[2]);
                    const GridBlockType& type = types[voxel >> 24];
                    const GridBlockType& other = types[neighbour >> 24];
                    const std::uint8_t faceClass = (voxel >> 24) == 0 ? 0 : type.faceClass;
                    const std::uint8_t otherClass = (neighbour >> 24) == 0 ? 0 : other.faceClass;
                    if (!gridFaceVisible(faceClass, otherClass)) {
                        previousEmitted = false;
                        previousVoxel = voxel;
                        continue;
                    }
                    // An override changes only the batch that receives the quad; face class and
                    // attribute still come from the block's type.
                    const std::uint32_t material = materialOverride < kMaterials ? materialOverride : type.material;
                    if (material >= kMaterials) {
                        previousEmitted = false;
                        previousVoxel = voxel;
                        continue;
                    }
                    GridBatch& batch = m_grid.batches[material];
                    RowState& state = rows[material];
                    const std::uint32_t colour = voxel & 0xFFFFFFu;
                    // Same block type and colour: the voxel's type byte and colour are the whole value.
                    if (previousEmitted && s > 0 && previousVoxel == voxel) {
                        // The voxel before had the same value and so the same material, which
                        // makes the batch's last quad the one to extend.
                        BlockVertex* quad = batch.scratch.data() + batch.scratchCount - 6;
                        for (std::uint8_t corner : pass.extended)
                            axisOf(quad[corner], pass.runAxis) += 0.25f;
                        state.currentMask |= 1u << (16 + s);
                    } else {
                        // Grows before the quad pointer is taken, since resizing can move the
                        // storage.
                        if (batch.scratchCount + 6 > batch.scratch.size())
                            batch.scratch.resize(std::max<std::size_t>(GridBatches::kScratchVertices, batch.scratch.size() * 2));
                        BlockVertex* quad = batch.scratch.data() + batch.scratchCount;
                        // With origin 32, slice 5 and offset 1 the plane lies at 38 * 0.25 = 9.5.
                        const float plane = static_cast<float>(originAxis[pass.sliceAxis] + slice + pass.planeOffset) * 0.25f;
                        const float rows01[2] = {static_cast<float>(originAxis[pass.rowAxis] + row) * 0.25f,
                                                 static_cast<float>(originAxis[pass.rowAxis] + row + 1) * 0.25f};
                        const float runs01[2] = {static_cast<float>(originAxis[pass.runAxis] + s) * 0.25f,
                                                 static_cast<float>(originAxis[pass.runAxis] + s + 1) * 0.25f};
                        for (int c = 0; c < 6; ++c) {
                            BlockVertex& vertex = quad[c];
                            vertex = {0.0f, 0.0f, 0.0f, instance, pass.faceCode, type.attribute, colour};
                            axisOf(vertex, pass.sliceAxis) = plane;
                            axisOf(vertex, pass.rowAxis) = rows01[pass.corners[c].row];
                            axisOf(vertex, pass.runAxis) = runs01[pass.corners[c].run];
                        }
                        batch.scratchCount += 6;
                        state.rowVertices += 6;
                        state.currentMask |= 1u << s;
                    }
                    previousEmitted = true;
                    previousVoxel = voxel;
                }
                // Runs for every material, including those without quads in this row: their
                // previousMask must become 0, or a later row would merge across the gap with quads
                // that no longer lie directly before it.
                for (std::uint32_t m = 0; m < kMaterials; ++m) {
                    mergeRows(m_grid.batches[m], rows[m], pass);
                    rows[m].previousMask = rows[m].currentMask;
                }
            }
        }
    }

    for (std::uint32_t m = 0; m < kMaterials; ++m) {
        GridBatch& batch = m_grid.batches[m];
        // A rebuilt cell that lost its last face of a material must give up its old geometry
        // there; an empty cell is dropped from all the batches this way.
        if (batch.scratchCount == 0) {
            removeGridCell(cellKey, m);
            continue;
        }
        std::unique_ptr<BlockVertex[]> vertices(new BlockVertex[batch.scratchCount]);
        std::copy(batch.scratch.begin(), batch.scratch.begin() + batch.scratchCount, vertices.get());
        storeGridCell(cellKey, std::move(vertices), batch.scratchCount, m);
    }
}

void BatchManager::storeGridCell(std::uint32_t cellKey, std::unique_ptr<BlockVertex[]> vertices, std::uint32_t count,
                                 std::uint32_t material)
{
    if (material >= GridBatches::kMaterialCount)
        return;
    GridBatch& batch = m_grid.batches[material];
    // The same sum must be used in removeGridCell. Within one batch the added part is constant, so
    // distinct cell keys stay distinct.
    const std::uint32_t key = cellKey + (material << 26);
    std::uint32_t slot = 0;
    auto found = batch.cellSlots.find(key);
    if (found.found()) {
        slot = found.value();
    } else {
        slot = batch.slotsInUse++;
        // Slots are handed out densely, so a new one is at most one past the end and a single
        // growth step is enough. The excluded flags must grow along with the slots.
        if (slot >= batch.slots.size()) {
            const std::uint32_t capacity = grownCapacity(static_cast<std::uint32_t>(batch.slots.size()));
            batch.slots.resize(capacity);
            batch.excluded.resize(capacity, 0);
        }
        batch.cellSlots.set(key, slot);
    }
    batch.dirty = true;
    // Storing geometry makes the cell drawn again even if it was excluded before.
    batch.excluded[slot] = 0;
    batch.slots[slot].vertices = std::move(vertices);
    batch.slots[slot].vertexCount = count;
    batch.totalVertices = 0;
    for (std::uint32_t i = 0; i < batch.slotsInUse; ++i)
        batch.totalVertices += batch.slots[i].vertexCount;
}

void BatchManager::removeGridCell(std::uint32_t cellKey, std::uint32_t material)
{
    if (material >= GridBatches::kMaterialCount)
        return;
    GridBatch& batch = m_grid.batches[material];
    const std::uint32_t key = cellKey + (material << 26);
    auto found = batch.cellSlots.find(key);
    if (!found.found())
        return;
    const std::uint32_t slot = found.value();
    const std::uint32_t last = batch.slotsInUse - 1;
    // The last slot fills the hole so that the used slots stay contiguous. With five in use,
    // removing slot 1 moves slot 4 into it and leaves four. If the removed slot is itself the
    // last, the reset below frees its geometry.
    batch.slots[slot] = std::move(batch.slots[last]);
    batch.excluded[slot] = batch.excluded[last];
    batch.slots[last] = {};
    batch.excluded[last] = 0;
    // The moved geometry belongs to another cell, whose entry must now name the new slot.
    for (std::uint32_t i = 0; i < batch.cellSlots.count(); ++i) {
        if (batch.cellSlots.valueAt(i) == last)
            batch.cellSlots.valueAt(i) = slot;
    }
    batch.totalVertices = 0;
    for (std::uint32_t i = 0; i < last; ++i)
        batch.totalVertices += batch.slots[i].vertexCount;
    batch.slotsInUse = last;
    batch.cellSlots.remove(key);
    batch.dirty = true;
}

void BatchManager::updateGridBatches()
{
    for (std::uint32_t m = 0; m < GridBatches::kMaterialCount; ++m) {
        GridBatch& batch = m_grid.batches[m];
        if (!batch.dirty)
            continue;
        // Made on the first update after a change, and again after clearGridBatches. Visibility is
        // kept in the batch, so it outlives the renderable.
        if (!batch.renderable) {
            batch.renderable = std::make_unique<BasicRenderable>(m_grid.processor);
            batch.renderable->setupMaterial(m, m_grid.shader);
            SubMesh& subMesh = batch.renderable->renderable().m_lods[0].subMeshes[0];
            subMesh.constantBuffers[0] = m_grid.constantBuffer;
            // Each vertex names the custom transform of its body.
            if (m_grid.constantBuffer != nullptr)
                subMesh.shaderDesc.defines.push_back("TRANSFORM_BUFFER");
            batch.renderable->renderable().m_uVisible = batch.visible;
        }
        // Counted anew because totalVertices includes excluded cells, which must not be drawn.
        std::uint32_t total = 0;
        for (std::uint32_t i = 0; i < batch.slotsInUse; ++i)
            total += batch.excluded[i] == 0 ? batch.slots[i].vertexCount : 0;
        // With nothing to draw, the batch leaves the renderer without an upload, but its
        // renderable is kept for the next time it has vertices.
        if (total == 0) {
            batch.renderable->removeFromRenderer();
        } else {
            // All drawn cells are joined into one vertex list, so a change to one cell uploads the
            // whole batch of that material again.
            std::vector<BlockVertex> vertices;
            vertices.reserve(total);
            for (std::uint32_t i = 0; i < batch.slotsInUse; ++i) {
                if (batch.excluded[i] == 0)
                    vertices.insert(vertices.end(), batch.slots[i].vertices.get(),
                                    batch.slots[i].vertices.get() + batch.slots[i].vertexCount);
            }
            batch.renderable->setVertices(vertices.data(), vertices.size());
            batch.renderable->addToRenderer();
        }
        batch.dirty = false;
    }
}

void BatchManager::setGridPixelEntry(const std::string& entry)
{
    // Changes the shader description only; geometry and dirty flags are untouched, and batches
    // without a renderable are passed over.
    for (GridBatch& batch : m_grid.batches) {
        if (!batch.renderable)
            continue;
        for (RenderableLod& lod : batch.renderable->renderable().m_lods) {
            for (SubMesh& subMesh : lod.subMeshes)
                subMesh.shaderDesc.pixelEntry = entry;
        }
    }
}

void BatchManager::clearGridBatches()
{
    for (GridBatch& batch : m_grid.batches) {
        // Frees the geometry but keeps the slot array at its size for reuse. This has to come
        // before cellSlots is cleared, as the map names the slots to empty. Old excluded flags do
        // no harm, since storeGridCell zeroes the flag of each slot it fills.
        for (std::uint32_t i = 0; i < batch.cellSlots.count(); ++i) {
            const std::uint32_t slot = batch.cellSlots.valueAt(i);
            if (slot < batch.slots.size())
                batch.slots[slot] = {};
        }
        batch.renderable.reset();
        batch.cellSlots.clear();
        batch.slotsInUse = 0;
        batch.totalVertices = 0;
    }
}

}  // namespace rend
