#pragma once
// One world's drawing of creations as the registry drives it, recorded: instances with their
// owner and look (kept only while the owner has a transform slot, as the batches keep them),
// block grids by body, pose values, uv frames, visibility and uploads.
#include <map>
#include <memory>
#include <utility>

#include "VorlixCommon/renderer/CreationBatches.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "VorlixCommon/renderer/TransformManager.h"

namespace rendertest {

// The value of a grid cell; 0 where the grid has no chunk.
inline std::uint32_t cellOf(const ShapeGridData& grid, const Vec3i& cell)
{
    auto floorDiv = [](std::int32_t v) { return v >= 0 ? v / 16 : -((-v + 15) / 16); };
    const Vec3i key{floorDiv(cell.x), floorDiv(cell.y), floorDiv(cell.z)};
    const std::int32_t chunk = grid.findChunk(key);
    if (chunk < 0)
        return 0;
    const Vec3i local = cell - key * 16;
    return grid.cell(static_cast<std::uint32_t>(chunk), local.x, local.y, local.z);
}

struct RecordedBatches final : CreationBatches {
    bool visible = true;
    std::map<std::uint32_t, std::shared_ptr<ShapeGridData>> grids;
    std::map<std::uint32_t, std::pair<std::uint32_t, CreationInstance>> instances;  // id -> owner, look
    std::map<std::pair<std::uint32_t, std::uint32_t>, float> poses;
    std::map<std::uint32_t, std::uint32_t> uvFrames;
    int updates = 0;
    TransformManager* transforms = nullptr;

    void setVisible(bool shown) override { visible = shown; }
    void addShapeGridData(std::uint32_t bodyId, bool, const std::shared_ptr<ShapeGridData>& grid) override
    {
        grids[bodyId] = grid;
    }
    void removeShapeGridData(std::uint32_t bodyId) override { grids.erase(bodyId); }
    void addGraphicsProxy(std::uint32_t id, std::uint32_t ownerId, const CreationInstance& instance) override
    {
        std::uint32_t slot = 0;
        if (transforms->findSlot(ownerId, slot))
            instances[id] = {ownerId, instance};
    }
    void removeShape(std::uint32_t id) override { instances.erase(id); }
    void setPoseWeight(std::uint32_t id, std::uint32_t index, float weight) override { poses[{id, index}] = weight; }
    void setUvFrame(std::uint32_t id, std::uint32_t frame) override { uvFrames[id] = frame; }
    void update() override { ++updates; }
};


}  // namespace rendertest
