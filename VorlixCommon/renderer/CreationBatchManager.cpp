/*
 * Passes the calls for one world on to m_batches, with the checks and bookkeeping they need around
 * them. Uv frames take a path of their own: setUvFrame writes into the instance's record and notes
 * its batch in m_uvChanged, and the next update() builds each noted batch once, however many of
 * its instances changed. Visibility is remembered in m_bVisible, so that update() can hide again
 * what the frame added.
 */
#include "VorlixCommon/renderer/CreationBatchManager.h"

#include <cstring>

#include "VorlixCommon/renderer/MeshInstanceBatch.h"
#include "VorlixCommon/renderer/TransformManager.h"

namespace {

// Bytes 78-79 of an instance record.
constexpr std::size_t kUvFrameOffset = 78;

}  // namespace

CreationBatchManager::CreationBatchManager(const SetUp& setUp)
{
    m_batches.m_uMode = setUp.mode;
    m_batches.m_pProcessor = setUp.processor;
    m_batches.m_pTransformManager = setUp.transforms;
    m_batches.m_renderableSource = setUp.renderables;
    m_batches.createBonesBuffer();
    if (setUp.blockShader != nullptr && setUp.transforms != nullptr)
        m_batches.setupGridBatches(setUp.processor, setUp.transforms->getBufferState(), setUp.blockShader,
                                   setUp.blockTypes);
}

void CreationBatchManager::setVisible(bool visible)
{
    m_bVisible = visible;
    m_batches.setVisible(visible);
}

void CreationBatchManager::addShapeGridData(std::uint32_t bodyId, bool rebuild, const std::shared_ptr<ShapeGridData>& grid)
{
    if (grid)
        m_batches.addShapeGridData(bodyId, rebuild, grid);
}

void CreationBatchManager::removeShapeGridData(std::uint32_t bodyId)
{
    if (m_batches.shapeGrids(bodyId) != nullptr)
        m_batches.removeShapeGridData(bodyId);
}

void CreationBatchManager::addGraphicsProxy(std::uint32_t id, std::uint32_t ownerId, const CreationInstance& instance)
{
    // Without a source of renderables no shape can be drawn; asking for each would only assert.
    if (!m_batches.m_renderableSource)
        return;
    m_batches.addGraphicsProxy(id, ownerId, {instance.shape, instance.position, instance.rotation, instance.colour});
}

void CreationBatchManager::removeShape(std::uint32_t id)
{
    // m_uvChanged holds plain pointers, so the batch is taken out before the removal; update()
    // then leaves it alone unless a later setUvFrame notes it again.
    if (rend::MeshInstanceBatch* batch = m_batches.batchOf(id))
        m_uvChanged.erase(batch);
    m_batches.removeShape(id);
}

void CreationBatchManager::setPoseWeight(std::uint32_t id, std::uint32_t animIndex, float weight)
{
    m_batches.setPoseWeight(id, animIndex, weight);
}

void CreationBatchManager::setUvFrame(std::uint32_t id, std::uint32_t frame)
{
    rend::MeshInstanceBatch* batch = m_batches.batchOf(id);
    if (batch == nullptr)
        return;
    const std::int64_t slot = batch->slotOf(id);
    if (slot < 0)
        return;
    // The record keeps the frame in 16 bits, so frame 65537 would be stored as 1.
    const auto value = static_cast<std::uint16_t>(frame);
    std::uint8_t* record = batch->record(static_cast<std::uint32_t>(slot));
    // CreationManager sets the frame on every render, changed or not; an equal value ends here and
    // costs no build.
    if (std::memcmp(record + kUvFrameOffset, &value, sizeof(value)) == 0)
        return;
    std::memcpy(record + kUvFrameOffset, &value, sizeof(value));
    m_uvChanged.insert(batch);
}

void CreationBatchManager::update()
{
    m_batches.update();
    for (rend::MeshInstanceBatch* batch : m_uvChanged)
        batch->build();
    m_uvChanged.clear();
    // Batches and grid entries made during this frame start shown; a hidden world keeps them hidden.
    if (!m_bVisible)
        m_batches.setVisible(false);
}
