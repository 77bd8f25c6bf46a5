/*
 * Adds shapes to a batch set under keys of its own and remembers those keys so that clear can take
 * the same shapes out again. Blocks are gathered into grids and other shapes become single
 * instances, with both kinds drawing keys from one counter. The batch set is looked up anew on
 * each call, so the calls do nothing to it while the visualisation is absent.
 */
#include "game/Tools/ToolPreviewBatches.h"

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "VorlixCommon/renderer/CreationBatchManager.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "VorlixCommon/renderer/Visualization.h"

namespace {

rend::ShapeRenderDesc previewShapeDesc(const ChildShape& shape, std::uint32_t colour)
{
    const btTransform local = shape.getLocalTransform();
    const btVector3 o = local.getOrigin();
    const btQuaternion q = local.getRotation();
    // glm::quat takes w first, so the components cannot be passed in x, y, z, w order.
    return {shape.getShape()->getUuid(), glm::vec3(o.x(), o.y(), o.z()), glm::quat(q.getW(), q.getX(), q.getY(), q.getZ()),
            colour};
}

rend::BatchManager* previewBatchManager(CreationBatches* batches)
{
    // A dynamic_cast of a null pointer gives null, so callers may pass the result of batches()
    // untested.
    auto* manager = dynamic_cast<CreationBatchManager*>(batches);
    return manager != nullptr ? &manager->batches() : nullptr;
}

// A body the frame does not draw (a ghost, or one whose transform comes at the next frame) has no
// slot of its own: it is not highlighted, rather than drawn where another body's slot puts it.
bool findBodySlot(const RigidBody& body, std::uint16_t& slot)
{
    std::uint32_t found = 0;
    if (g_vorlixTransformManager == nullptr ||
        !g_vorlixTransformManager->findSlot(static_cast<std::uint32_t>(body.getId()), found))
        return false;
    slot = static_cast<std::uint16_t>(found);
    return true;
}

}  // namespace

ToolPreviewBatches::~ToolPreviewBatches() { clear(); }

CreationBatches* ToolPreviewBatches::batches() const
{
    if (g_vorlixVisualization == nullptr) return nullptr;
    return (m_set == Set::Preview ? g_vorlixVisualization->m_toolBatches : g_vorlixVisualization->m_buildBatches).get();
}

void ToolPreviewBatches::clear()
{
    CreationBatches* set = batches();
    rend::BatchManager* manager = previewBatchManager(set);
    if (set != nullptr) {
        // Instances and grids are removed by different calls, which is why their keys are kept in
        // separate lists. If the set is already gone, only the lists are emptied.
        for (std::uint32_t id : m_instances) set->removeShape(id);
        if (manager != nullptr)
            for (std::uint32_t key : m_gridKeys) manager->removeShapeGridData(key);
    }
    m_instances.clear();
    m_gridKeys.clear();
    m_grids.clear();
    m_uNextKey = kKeyBase;
}

void ToolPreviewBatches::addBodies(const std::set<std::shared_ptr<RigidBody>>& bodies, bool ownSlots)
{
    for (const auto& body : bodies) {
        if (!body) continue;
        std::uint16_t slot = kPreviewSlot;
        // Without ownSlots the search is skipped and the slot stays kPreviewSlot. With it, a body
        // that has no slot is left out.
        if (!ownSlots || findBodySlot(*body, slot)) addBody(*body, slot);
    }
}

void ToolPreviewBatches::addBody(const RigidBody& body, std::uint16_t slot)
{
    rend::BatchManager* manager = previewBatchManager(batches());
    if (manager == nullptr) return;
    std::shared_ptr<ShapeGridData> grid;
    for (const auto& shape : body.getShapes()) {
        if (!shape || !shape->getShape()) continue;
        if (shape->getShape()->getShapeType() == ShapeType_Block) {
            // Made at the first block, so a body without blocks uses no grid key. All blocks of a
            // body share one grid: two parts and five blocks take keys 0x30000000 and 0x30000001
            // for the parts and 0x30000002 for the grid.
            if (!grid) grid = std::make_shared<ShapeGridData>();
            grid->addBlock(shape->getShape()->getUuid(), shape->getPosition(), shape->getCellBox().size,
                           shape->getShape()->getColor());
            continue;
        }
        // Without a renderable source the parts are skipped, but the body's blocks are still
        // drawn.
        if (!manager->m_renderableSource) continue;
        const std::uint32_t id = m_uNextKey++;
        manager->addShape(id, previewShapeDesc(*shape, shape->getShape()->getColor()), slot);
        m_instances.push_back(id);
    }
    if (grid) {
        const std::uint32_t key = m_uNextKey++;
        manager->addShapeGridDataAt(key, slot, true, grid);
        m_gridKeys.push_back(key);
        m_grids.push_back(std::move(grid));
    }
}

void ToolPreviewBatches::addShape(const ChildShape& shape, std::uint32_t colour)
{
    rend::BatchManager* manager = previewBatchManager(batches());
    const auto body = std::dynamic_pointer_cast<RigidBody>(shape.getParentBody());
    if (manager == nullptr || !body || !shape.getShape()) return;
    std::uint16_t slot = 0;
    if (!findBodySlot(*body, slot)) return;
    if (shape.getShape()->getShapeType() == ShapeType_Block) {
        // A grid holding just this block lets the given colour replace the block's own without
        // touching the body's drawn grid.
        auto grid = std::make_shared<ShapeGridData>();
        grid->addBlock(shape.getShape()->getUuid(), shape.getPosition(), shape.getCellBox().size, colour);
        const std::uint32_t key = m_uNextKey++;
        manager->addShapeGridDataAt(key, slot, true, grid);
        m_gridKeys.push_back(key);
        m_grids.push_back(std::move(grid));
        return;
    }
    if (!manager->m_renderableSource) return;
    const std::uint32_t id = m_uNextKey++;
    manager->addShape(id, previewShapeDesc(shape, colour), slot);
    m_instances.push_back(id);
}

void ToolPreviewBatches::setRenderMode(const std::string& pixelEntry)
{
    // The mode applies to the whole batch set, so shapes that another object added to it are
    // affected too; the same goes for setVisible.
    if (rend::BatchManager* manager = previewBatchManager(batches())) manager->setRenderMode(pixelEntry);
}

void ToolPreviewBatches::setVisible(bool visible)
{
    if (CreationBatches* set = batches()) set->setVisible(visible);
}
