#pragma once
// The merged block geometry of a batch manager: one entry per basic material type (17), each
// holding the meshed faces of every grid cell that has faces in that material, and one basic
// renderable drawing them all. Cells are meshed one at a time into per-material scratch arrays.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/renderer/BasicRenderable.h"

class ShaderResource;
class ShapeManager;

namespace rend {

class PipelineState;
class RenderableProcessor;

// What the mesher needs of a block type (the top 8 bits of a grid voxel).
struct GridBlockType {
    // 0 empty, 1 to 4 as the face visibility table reads them.
    std::uint8_t faceClass = 0;
    // Copied into every vertex of the block's faces.
    std::uint32_t attribute = 0;
    // Basic material type 0 to 16: the entry the block's faces go to.
    std::uint32_t material = 0;
};
using GridBlockTable = std::array<GridBlockType, 256>;
// Type 0 empty; every other type a plain opaque block (class 1, material 0, attribute 0).
GridBlockTable defaultGridBlockTable();
// The block types of the shape database: face class from the material kind, the texture index as
// render attribute and the material group as basic material type.
GridBlockTable gridBlockTableFromShapes(const ShapeManager& shapes);

struct GridBatch {
    static constexpr std::uint32_t kInitialSlots = 128;

    struct Slot {
        std::unique_ptr<BlockVertex[]> vertices;
        std::uint32_t vertexCount = 0;
    };

    // The faces of the cell being meshed; grows when a cell needs more.
    std::vector<BlockVertex> scratch;
    std::uint32_t scratchCount = 0;
    // Cell key + (material << 26) -> slot index.
    Map<std::uint32_t, std::uint32_t> cellSlots;
    std::vector<Slot> slots;
    // Set: the cell's faces are left out of the upload (its grid is hidden).
    std::vector<std::uint8_t> excluded;
    std::uint32_t slotsInUse = 0;
    std::uint32_t totalVertices = 0;
    bool dirty = false;
    // The renderable's visible byte, kept for a renderable made later.
    std::uint8_t visible = 1;
    std::unique_ptr<BasicRenderable> renderable;
};

struct GridBatches {
    static constexpr std::uint32_t kMaterialCount = 17;
    // A material override of this value means none.
    static constexpr std::uint32_t kNoOverride = 17;
    // Room a scratch array gets once a cell has faces of its material; the most a cell can need
    // in one material (every voxel with all six faces) is 4096 * 36.
    static constexpr std::uint32_t kScratchVertices = 24576;

    std::array<GridBatch, kMaterialCount> batches;
    RenderableProcessor* processor = nullptr;
    // Entry 0 of every batch's constant buffers: the custom transforms.
    PipelineState* constantBuffer = nullptr;
    ShaderResource* shader = nullptr;
    GridBlockTable blockTypes = defaultGridBlockTable();
};

// 1 when a face of a block of class a towards a neighbour of class b is drawn.
bool gridFaceVisible(std::uint8_t a, std::uint8_t b);

}  // namespace rend
