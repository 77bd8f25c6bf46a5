// The surface's level-of-detail tree: where nodes split, which patches are drawn with which
// seams, and that the update's differences always lead to the picture a fresh tree draws.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "VorlixCommon/Terrain/Client/Terrain3TreeNode.h"

namespace {

using terrain::NodeRecord;
using terrain::NodeRecordList;
using terrain::Terrain3TreeNode;
using terrain::terrainNodeSize;

NodeRecord node(std::int32_t x, std::int32_t y, std::int32_t level)
{
    NodeRecord r;
    r.x = x;
    r.y = y;
    r.level = level;
    return r;
}

TEST(TerrainLodTreeTest, NodesSplitStrictlyWithinTheirLevelsDistance)
{
    struct Case {
        NodeRecord record;
        float cx, cy;
        bool split;
    };
    // A level-1 node at the origin has its centre at (46, 46) and splits within 160 units; a root
    // (level 4, centre (368, 368)) within 1280; level 0 never.
    const Case cases[] = {
        {node(0, 0, 1), 46.0f + 160.0f, 46.0f, false},
        {node(0, 0, 1), 46.0f + 159.9f, 46.0f, true},
        {node(0, 0, 0), 23.0f, 23.0f, false},
        {node(0, 0, 4), 368.0f + 1279.0f, 368.0f, true},
        {node(0, 0, 4), 368.0f + 1280.0f, 368.0f, false},
        {node(-92, -92, 1), -46.0f, -46.0f + 100.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Terrain3TreeNode::wantsSplit(c.record, c.cx, c.cy), c.split)
            << c.record.x << "," << c.record.y << " L" << c.record.level << " from " << c.cx << "," << c.cy;
}

TEST(TerrainLodTreeTest, AFarCameraDrawsTheRootAsOnePatchAndAStillCameraChangesNothing)
{
    Terrain3TreeNode root(node(0, 0, 4));
    NodeRecordList remove, add, changed;
    root.update(remove, add, changed, 5000.0f, 5000.0f);
    ASSERT_EQ(add.size(), 1u);
    EXPECT_EQ(add[0], node(0, 0, 4));
    EXPECT_EQ(add[0].seams, (std::array<bool, 4>{false, false, false, false}));
    EXPECT_TRUE(remove.empty());
    EXPECT_TRUE(changed.empty());
    add.clear();
    root.update(remove, add, changed, 5000.0f, 5000.0f);
    EXPECT_TRUE(remove.empty() && add.empty() && changed.empty());
}

// The drawn patches of a window of roots, kept from the update lists alone.
class Window {
public:
    Window(std::int32_t originX, std::int32_t originY, int roots)
    {
        for (int j = 0; j < roots; ++j)
            for (int i = 0; i < roots; ++i)
                m_roots.push_back(std::make_unique<Terrain3TreeNode>(node(originX + 736 * i, originY + 736 * j, 4)));
        m_minX = originX;
        m_minY = originY;
        m_maxX = originX + 736 * roots;
        m_maxY = originY + 736 * roots;
    }

    // Applies one update; every record removed was drawn and every one added was not.
    void update(float cx, float cy)
    {
        NodeRecordList remove, add, changed;
        for (auto& root : m_roots)
            root->update(remove, add, changed, cx, cy);
        for (const NodeRecord& r : remove)
            EXPECT_EQ(drawn.erase(r), 1u) << "removed a patch not drawn: " << r.x << "," << r.y << " L" << r.level;
        for (const NodeRecord& r : changed) {
            auto found = drawn.find(r);
            if (found != drawn.end()) found->second = r.seams;
        }
        for (const NodeRecord& r : add)
            EXPECT_TRUE(drawn.emplace(r, r.seams).second) << "added a patch twice: " << r.x << "," << r.y;
    }

    // The drawn patch that covers a point, if the point is inside the window.
    std::optional<NodeRecord> at(float x, float y) const
    {
        if (x < m_minX || y < m_minY || x >= m_maxX || y >= m_maxY) return std::nullopt;
        for (const auto& [r, seams] : drawn) {
            const float size = static_cast<float>(terrainNodeSize(r.level));
            if (x >= r.x && x < r.x + size && y >= r.y && y < r.y + size) return r;
        }
        ADD_FAILURE() << "no patch covers " << x << "," << y;
        return std::nullopt;
    }

    // Every point of the window is covered once, and an edge carries a seam exactly where the
    // patch across it is coarser.
    void expectCoveredWithoutCracks() const
    {
        double area = 0.0;
        for (const auto& [r, seams] : drawn) area += double(terrainNodeSize(r.level)) * terrainNodeSize(r.level);
        EXPECT_DOUBLE_EQ(area, double(m_maxX - m_minX) * (m_maxY - m_minY));
        for (const auto& [r, seams] : drawn) {
            const float size = static_cast<float>(terrainNodeSize(r.level));
            const float mid = size * 0.5f;
            const std::optional<NodeRecord> across[4] = {at(r.x + size + 0.5f, r.y + mid), at(r.x + mid, r.y + size + 0.5f),
                                                         at(r.x - 0.5f, r.y + mid), at(r.x + mid, r.y - 0.5f)};
            for (int e = 0; e < 4; ++e) {
                if (!across[e] || r.level == 4) continue;
                EXPECT_EQ(seams[e], across[e]->level > r.level)
                    << "edge " << e << " of " << r.x << "," << r.y << " L" << r.level << " beside L" << across[e]->level;
            }
        }
    }

    std::map<NodeRecord, std::array<bool, 4>> drawn;

private:
    std::vector<std::unique_ptr<Terrain3TreeNode>> m_roots;
    std::int32_t m_minX, m_minY, m_maxX, m_maxY;
};

TEST(TerrainLodTreeTest, UpdatesAlongAPathKeepTheGroundCoveredWithSeamsAtEveryCoarserNeighbour)
{
    // A window of 3 x 3 roots over negative and positive coordinates, the camera walking across
    // it and back; after each step the kept patches equal what a fresh tree draws there.
    const float path[][2] = {{10.0f, 10.0f}, {-40.0f, -40.0f}, {-300.0f, 200.0f}, {700.0f, 700.0f},
                             {1500.0f, -600.0f}, {5000.0f, 5000.0f}, {10.0f, 10.0f}};
    Window walked(-736, -736, 3);
    for (const auto& p : path) {
        walked.update(p[0], p[1]);
        walked.expectCoveredWithoutCracks();
        Window fresh(-736, -736, 3);
        fresh.update(p[0], p[1]);
        EXPECT_EQ(walked.drawn, fresh.drawn) << "at " << p[0] << "," << p[1];
    }
}

TEST(TerrainLodTreeTest, SeamsLookAtTheParentsNeighbourAndUseFloorDivision)
{
    // The camera at (-40, -40): the level-0 node at x = -46 has its parent at -92 (floor division),
    // so its +x edge is its parent's outer edge.
    Window window(-736, -736, 2);
    window.update(-40.0f, -40.0f);
    const auto inner = window.drawn.find(node(-46, -46, 0));
    ASSERT_NE(inner, window.drawn.end());
    const NodeRecord neighbour = node(0, -92, 1);
    EXPECT_EQ(inner->second[terrain::Seam_PositiveX], !Terrain3TreeNode::wantsSplit(neighbour, -40.0f, -40.0f));
    EXPECT_FALSE(inner->second[terrain::Seam_NegativeX]) << "the -x edge lies inside the parent";

    // Moving away merges the split nodes again: the fine patches go, coarser ones come back.
    NodeRecordList remove, add, changed;
    Terrain3TreeNode root(node(0, 0, 4));
    root.update(remove, add, changed, 10.0f, 10.0f);
    remove.clear();
    add.clear();
    root.update(remove, add, changed, 5000.0f, 5000.0f);
    EXPECT_EQ(add.size(), 1u);
    for (const NodeRecord& r : remove) EXPECT_LT(r.level, 4);
    EXPECT_GT(remove.size(), 4u);
}

}  // namespace
