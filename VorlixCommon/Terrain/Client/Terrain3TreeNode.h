#pragma once
// The level-of-detail quadtree of the client terrain's surface: one tree per 736-unit region. A
// node is drawn as one patch or split into four children of half its size, by the distance from
// the camera point to the node's centre. Each update reports the differences to the previous one
// as records to remove, records to add and drawn records whose edge seams changed.
//
// A patch of level L has 23 x 23 quads of kTerrainVertexStep[L] units; level 0 is the finest, a
// region root has level 4. A seam is set on an edge that borders a coarser neighbour, so that the
// patch bends its edge onto the neighbour's coarser grid.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace terrain {

constexpr std::int32_t kTerrainVertexStep[8] = {2, 4, 8, 16, 32, 64, 128, 256};
constexpr std::int32_t kTerrainSplitDistance[8] = {160, 320, 640, 1280, 2560, 5120, 10240, 20480};
constexpr std::int32_t kTerrainMaterialStep[8] = {1, 2, 4, 8, 16, 32, 64, 128};
constexpr std::int32_t kTerrainRootLevel = 4;

// Side of a node of the level in world units: 46, 92, 184, 368, 736 for levels 0 .. 4.
constexpr std::int32_t terrainNodeSize(std::int32_t level) { return 23 * kTerrainVertexStep[level]; }

// Seam order: +x edge, +y edge, -x edge, -y edge.
enum TerrainSeam { Seam_PositiveX = 0, Seam_PositiveY = 1, Seam_NegativeX = 2, Seam_NegativeY = 3 };

struct NodeRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t level = 0;
    std::array<bool, 4> seams{false, false, false, false};

    // Level, then y, then x; the seams take no part.
    friend bool operator<(const NodeRecord& a, const NodeRecord& b)
    {
        if (a.level != b.level) return a.level < b.level;
        if (a.y != b.y) return a.y < b.y;
        return a.x < b.x;
    }
    friend bool operator==(const NodeRecord& a, const NodeRecord& b)
    {
        return a.level == b.level && a.y == b.y && a.x == b.x;
    }
};

using NodeRecordList = std::vector<NodeRecord>;

class Terrain3TreeNode {
public:
    // Builds the whole subtree at once (341 nodes for a root), nothing drawn, no seams.
    explicit Terrain3TreeNode(const NodeRecord& record);

    // Whether a node of the record splits for the camera point; never at level 0. The record need
    // not belong to a node.
    static bool wantsSplit(const NodeRecord& record, float cameraX, float cameraY);

    // Appends the changes since the last update, in the walk's depth-first order.
    void update(NodeRecordList& remove, NodeRecordList& add, NodeRecordList& changed, float cameraX, float cameraY);
    // Every drawn descendant goes to remove and is no longer drawn.
    void collapseChildren(NodeRecordList& remove);

    const NodeRecord& record() const { return m_record; }
    bool isDrawn() const { return m_bDrawn; }
    void setDrawn(bool drawn) { m_bDrawn = drawn; }
    const std::shared_ptr<Terrain3TreeNode>& child(int index) const { return m_children[index]; }

private:
    // True when a seam changed; the stored seams then take the new values.
    bool updateSeams(float cameraX, float cameraY);

    NodeRecord m_record;
    std::array<std::shared_ptr<Terrain3TreeNode>, 4> m_children;
    bool m_bDrawn = false;
};

}  // namespace terrain
