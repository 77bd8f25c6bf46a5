#pragma once
// One world's drawing of creations through the renderer's batch manager: instances per shape,
// the bodies' block grids meshed into per-material batches, all following the bodies' transform
// slots.
#include <unordered_set>

#include "VorlixCommon/renderer/BatchManager.h"
#include "VorlixCommon/renderer/CreationBatches.h"

class ShaderResource;
class TransformManager;

class CreationBatchManager final : public CreationBatches {
public:
    struct SetUp {
        std::uint32_t mode = rend::BatchManager::Mode_Normal;
        rend::RenderableProcessor* processor = nullptr;
        TransformManager* transforms = nullptr;
        rend::ShapeRenderableSource renderables;
        // The basic material shader the block grids are drawn with; none: no grid is drawn.
        ShaderResource* blockShader = nullptr;
        rend::GridBlockTable blockTypes = rend::defaultGridBlockTable();
    };

    explicit CreationBatchManager(const SetUp& setUp);

    void setVisible(bool visible) override;
    void addShapeGridData(std::uint32_t bodyId, bool rebuild, const std::shared_ptr<ShapeGridData>& grid) override;
    void removeShapeGridData(std::uint32_t bodyId) override;
    void addGraphicsProxy(std::uint32_t id, std::uint32_t ownerId, const CreationInstance& instance) override;
    void removeShape(std::uint32_t id) override;
    void setPoseWeight(std::uint32_t id, std::uint32_t animIndex, float weight) override;
    void setUvFrame(std::uint32_t id, std::uint32_t frame) override;
    void update() override;

    rend::BatchManager& batches() { return m_batches; }
    bool isVisible() const { return m_bVisible; }

private:
    rend::BatchManager m_batches;
    // Batches whose uv frames changed since the last upload.
    std::unordered_set<rend::MeshInstanceBatch*> m_uvChanged;
    bool m_bVisible = true;
};
