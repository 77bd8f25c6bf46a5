/*
 * Compares the tree with the camera point and turns the difference into record lists. The
 * constructor builds the whole subtree; update then descends while wantsSplit holds, and where it
 * stops it refreshes the seams, marks the node drawn and clears whatever was drawn below. The
 * drawn flags and stored seams carry the state from one update to the next, so records in the
 * lists that are not applied are not reported again.
 */
#include "VorlixCommon/Terrain/Client/Terrain3TreeNode.h"

#include "VorlixCommon/Terrain/TerrainGenerator.h"

namespace terrain {

Terrain3TreeNode::Terrain3TreeNode(const NodeRecord& record) : m_record(record)
{
    if (record.level <= 0)
        return;
    // The child size is also the offset of the second column and row: a level 4 node at x = 0 has
    // half = 368, so its children start at 0 and 368.
    const std::int32_t half = terrainNodeSize(record.level - 1);
    const std::int32_t offsets[4][2] = {{0, 0}, {half, 0}, {0, half}, {half, half}};
    for (int i = 0; i < 4; ++i) {
        NodeRecord child;
        child.x = record.x + offsets[i][0];
        child.y = record.y + offsets[i][1];
        child.level = record.level - 1;
        m_children[i] = std::make_shared<Terrain3TreeNode>(child);
    }
}

bool Terrain3TreeNode::wantsSplit(const NodeRecord& record, float cameraX, float cameraY)
{
    if (record.level <= 0)
        return false;
    const std::int32_t half = terrainNodeSize(record.level - 1);
    const float dx = static_cast<float>(record.x + half) - cameraX;
    const float dy = static_cast<float>(record.y + half) - cameraY;
    // The table is indexed one level down: level 1 splits below 160 units, level 4 below 1280. A
    // distance equal to the limit does not split.
    const auto limit = static_cast<float>(kTerrainSplitDistance[record.level - 1]);
    return dx * dx + dy * dy < limit * limit;
}

bool Terrain3TreeNode::updateSeams(float cameraX, float cameraY)
{
    const std::int32_t level = m_record.level;
    const std::int32_t parentSize = terrainNodeSize(level + 1);
    // px, py is the parent's origin. A level 0 node at x = 46 has parentSize 92 and px = 0, so it
    // lies in the +x half: its -x edge touches a sibling and just its +x edge can meet a coarser
    // node.
    const std::int32_t px = floorDiv(m_record.x, parentSize) * parentSize;
    const std::int32_t py = floorDiv(m_record.y, parentSize) * parentSize;
    // Asks the split rule about a position instead of looking a node up, so it also works where
    // the neighbour belongs to another region's tree.
    auto coarse = [&](std::int32_t ax, std::int32_t ay) {
        NodeRecord neighbour;
        neighbour.x = ax;
        neighbour.y = ay;
        neighbour.level = level + 1;
        return !wantsSplit(neighbour, cameraX, cameraY);
    };
    std::array<bool, 4> seams{};
    seams[Seam_PositiveX] = m_record.x > px && coarse(px + parentSize, py);
    seams[Seam_PositiveY] = m_record.y > py && coarse(px, py + parentSize);
    seams[Seam_NegativeX] = m_record.x == px && coarse(px - parentSize, py);
    seams[Seam_NegativeY] = m_record.y == py && coarse(px, py - parentSize);
    if (seams == m_record.seams)
        return false;
    m_record.seams = seams;
    return true;
}

void Terrain3TreeNode::update(NodeRecordList& remove, NodeRecordList& add, NodeRecordList& changed, float cameraX,
                              float cameraY)
{
    if (wantsSplit(m_record, cameraX, cameraY)) {
        for (const auto& child : m_children)
            child->update(remove, add, changed, cameraX, cameraY);
        if (m_bDrawn) {
            remove.push_back(m_record);
            m_bDrawn = false;
        }
        return;
    }
    // Runs before the add below so that an added record carries the new seams; a node that starts
    // being drawn with different seams lands in both lists.
    if (m_record.level < kTerrainRootLevel && updateSeams(cameraX, cameraY))
        changed.push_back(m_record);
    if (!m_bDrawn) {
        m_bDrawn = true;
        add.push_back(m_record);
    }
    collapseChildren(remove);
}

void Terrain3TreeNode::collapseChildren(NodeRecordList& remove)
{
    if (m_record.level <= 0)
        return;
    for (const auto& child : m_children) {
        if (child->m_bDrawn) {
            remove.push_back(child->m_record);
            child->m_bDrawn = false;
        }
        child->collapseChildren(remove);
    }
}

}  // namespace terrain
