#pragma once
// The instancing layer between game objects and instanced mesh batches. Owners hand it shape
// instances under their own 32-bit ids (draw shape X at a transform local to a body, in a colour,
// following custom transform slot N) and the block grids of bodies; the manager keeps one
// MeshInstanceBatch per shape uuid, fills the 80-byte instance records, drives skeletal and pose
// animation with a bone-matrix constant buffer, meshes block grids into 17 per-material batches
// and, once per frame in update(), uploads whatever changed.
//
// Instance matrices are relative to the owner body: the record's slot selects the row of
// CB_TRANSFORMS that carries the body's world matrix, so a moving body changes one row and none
// of its instances. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <json/value.h>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/renderer/BatchManagerGrid.h"

class ShapeGridData;
class ShapeManager;
class Skeleton;
class SkeletonAnimation;
class TransformManager;

namespace rend {

class MeshInstanceBatch;
class PipelineState;
class Renderable;
class RenderableProcessor;

struct ShapeRenderDesc {
    Uuid shape;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    // 0xRRGGBBAA as the shape database stores it.
    std::uint32_t colour = 0xFFFFFFFFu;
};

// The 80-byte record of one instance as the shaders read it.
struct ShapeInstanceRecord {
    // Transposed matrix of the instance's transform relative to its body.
    float matrix[16];
    // The descriptor's colour bytes in reverse order.
    std::uint8_t colour[4];
    std::uint16_t transformSlot;
    std::uint16_t firstBone;
    std::uint16_t poses[3];
    std::uint16_t uvFrame;
};
static_assert(sizeof(ShapeInstanceRecord) == 80);

// A freshly loaded, private renderable of a shape with the custom data of its definition: one
// object per level of detail and one per sub-mesh of each level.
struct ShapeRenderableData {
    std::shared_ptr<Renderable> renderable;
    std::vector<Json::Value> lodCustom;
    std::vector<std::vector<Json::Value>> subMeshCustom;
    // The passes its materials ask for (drawn in normal mode).
    std::uint32_t passMask = 0;
    // Some sub-mesh of some level has pose meshes.
    bool hasPoseGeometry = false;
};
// Loads the renderable of a shape uuid; false when the shape has none.
using ShapeRenderableSource = std::function<bool(const Uuid& shape, ShapeRenderableData& out)>;

struct ShapeGridRecord {
    std::uint32_t transformSlot = 0;
    std::shared_ptr<ShapeGridData> grid;
    // Hand every chunk to the grid batches on the next update, not only the dirty ones.
    std::uint8_t rebuild = 0;
    // 0 to 16 force every block of the grid into that material; 17: each block its own.
    std::uint32_t materialOverride = GridBatches::kNoOverride;
};

class BatchManager {
public:
    enum Mode : std::uint32_t {
        Mode_Normal = 0,
        // Every sub-mesh drawn with a visualisation pixel entry, in the visualisation passes.
        Mode_Visualization = 1,
    };
    static constexpr std::uint32_t kBoneCount = 1024;
    static constexpr std::uint32_t kVisualizationPasses = 0x208000;
    static constexpr std::uint32_t kJointIdBit = 0x40000000;

    struct SkinnedInstance {
        std::unique_ptr<Skeleton> skeleton;
        std::array<SkeletonAnimation*, 3> animations{};
        SkinnedInstance();
        SkinnedInstance(SkinnedInstance&&) noexcept;
        SkinnedInstance& operator=(SkinnedInstance&&) noexcept;
        ~SkinnedInstance();
    };

    BatchManager();
    ~BatchManager();
    BatchManager(const BatchManager&) = delete;
    BatchManager& operator=(const BatchManager&) = delete;

    // --- Owner set-up -------------------------------------------------------------------------
    std::uint32_t m_uMode = Mode_Normal;
    RenderableProcessor* m_pProcessor = nullptr;
    TransformManager* m_pTransformManager = nullptr;
    // Where createBatch gets a shape's renderable from; without one every shape has none.
    ShapeRenderableSource m_renderableSource;
    // Makes CB_BONES over the bone matrices (a GL buffer only on a started device).
    void createBonesBuffer();
    // Hands the processor, the CB_TRANSFORMS state, the basic material shader and the block table
    // to the grid batches.
    void setupGridBatches(RenderableProcessor* processor, PipelineState* transforms, ShaderResource* shader,
                          const GridBlockTable& blockTypes);

    // --- Instances ----------------------------------------------------------------------------
    MeshInstanceBatch* createBatch(const Uuid& shape);
    void addShape(std::uint32_t id, const ShapeRenderDesc& desc, std::uint16_t slot);
    void addGraphicsProxy(std::uint32_t id, std::uint32_t ownerId, const ShapeRenderDesc& desc);
    void removeShape(std::uint32_t id);
    void setPoseWeight(std::uint32_t id, std::uint32_t animIndex, float weight);
    void setInstancesVisible(std::uint32_t firstId, std::uint32_t lastId, bool visible);
    void setVisible(bool visible);
    void setRenderMode(const std::string& pixelShaderEntry);
    void clearBatches(bool destroy);

    // --- Block grids --------------------------------------------------------------------------
    void addShapeGridData(std::uint32_t bodyId, bool rebuild, std::shared_ptr<ShapeGridData> grid);
    // A grid that follows a given slot (a preview drawn away from its body), kept under a key.
    void addShapeGridDataAt(std::uint32_t key, std::uint16_t slot, bool rebuild, std::shared_ptr<ShapeGridData> grid);
    void removeShapeGridData(std::uint32_t bodyId);
    void setShapeGridVisible(std::uint32_t bodyId, bool visible);

    // Per frame, after the frame's changes and before it is drawn: skeletons, dirty batches,
    // dirty grid chunks.
    void update();
    void updateSkeletons();
    void updateShapeGrids();

    // --- Grid batches -------------------------------------------------------------------------
    void initGridBatches();
    void destroyGridBatches();
    // Meshes one 16^3 cell into merged quads per material and stores or drops its geometry.
    void buildGridCell(std::uint32_t cellKey, const std::uint32_t* voxels,
                       const std::array<const std::uint32_t*, 6>& neighbours, const Vec3i& origin,
                       std::uint32_t instance, std::uint32_t materialOverride);
    void storeGridCell(std::uint32_t cellKey, std::unique_ptr<BlockVertex[]> vertices, std::uint32_t count,
                       std::uint32_t material);
    void removeGridCell(std::uint32_t cellKey, std::uint32_t material);
    void updateGridBatches();
    void setGridPixelEntry(const std::string& entry);
    void clearGridBatches();

    // --- Read access --------------------------------------------------------------------------
    MeshInstanceBatch* findBatch(const Uuid& shape) const;
    MeshInstanceBatch* batchOf(std::uint32_t id) const;
    std::size_t batchCount() const { return m_batchesByShape.size(); }
    bool isSkinned(std::uint32_t id) const;
    const SkinnedInstance* skinnedInstance(std::uint32_t id) const;
    bool isDirty(MeshInstanceBatch* batch) const { return m_dirty.count(batch) != 0; }
    const GridBatches& gridBatches() const { return m_grid; }
    GridBatches& gridBatches() { return m_grid; }
    const float* bones() const { return &m_bones[0][0][0]; }
    PipelineState* bonesBuffer() const { return m_pBonesBuffer; }
    // The grid records of a body, or null.
    const std::vector<ShapeGridRecord>* shapeGrids(std::uint32_t bodyId) const;

private:
    // The slot of the id in its transform manager without a log line, or false.
    bool customTransformSlot(std::uint32_t id, std::uint32_t& slot) const;

    std::unordered_map<Uuid, std::unique_ptr<MeshInstanceBatch>> m_batchesByShape;
    std::unordered_map<std::uint32_t, MeshInstanceBatch*> m_batchById;
    Map<std::uint32_t, SkinnedInstance> m_skinned;
    Map<std::uint32_t, std::vector<ShapeGridRecord>> m_shapeGrids;
    std::unordered_set<MeshInstanceBatch*> m_dirty;
    GridBatches m_grid;
    std::array<glm::mat4, kBoneCount> m_bones;
    PipelineState* m_pBonesBuffer = nullptr;
    // CB_UVFRAME buffers made for the batches' sub-meshes.
    std::vector<PipelineState*> m_uvFrameBuffers;
    // Whole-chunk copies of a meshed chunk and its six neighbours, for chunks that hold a box of
    // cells only; made with the first grid meshed.
    std::vector<std::uint32_t> m_gridScratch;
};

}  // namespace rend
