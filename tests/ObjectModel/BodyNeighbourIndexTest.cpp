// Neighbours found through the body's cell index agree with testing every pair of shapes, for
// bodies large enough to use the index, after additions and removals.
#include "BodyTestSupport.h"

using namespace bodytest;

namespace {

struct Layout {
    const char* name;
    // Blocks as position and size.
    std::vector<std::pair<Vec3i, Vec3i>> blocks;
};

std::vector<std::pair<Vec3i, Vec3i>> plate(int side, int z = 0)
{
    std::vector<std::pair<Vec3i, Vec3i>> out;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) out.push_back({Vec3i(x, y, z), Vec3i(1, 1, 1)});
    return out;
}

std::vector<Layout> layouts()
{
    std::vector<Layout> out;
    out.push_back({"Plate", plate(7)});
    auto stacked = plate(5);
    for (auto& cell : plate(5, 1)) stacked.push_back(cell);
    out.push_back({"TwoLayers", stacked});
    // Wide blocks with unit blocks along their faces, edges and corners.
    std::vector<std::pair<Vec3i, Vec3i>> mixed{{Vec3i(0, 0, 0), Vec3i(4, 3, 1)}, {Vec3i(4, 0, 0), Vec3i(2, 5, 2)}};
    for (int x = -1; x <= 6; ++x) mixed.push_back({Vec3i(x, -1, 0), Vec3i(1, 1, 1)});
    for (int x = 0; x < 4; ++x) mixed.push_back({Vec3i(x, 1, 1), Vec3i(1, 1, 1)});
    out.push_back({"WideBlocks", mixed});
    // A block too large to file cell by cell, with blocks on several of its faces.
    std::vector<std::pair<Vec3i, Vec3i>> large{{Vec3i(0, 0, 0), Vec3i(20, 20, 20)}};
    for (int i = 0; i < 8; ++i) {
        large.push_back({Vec3i(20, i, 3), Vec3i(1, 1, 1)});
        large.push_back({Vec3i(i, 2, 20), Vec3i(1, 1, 1)});
        large.push_back({Vec3i(i, -1, i), Vec3i(1, 1, 1)});
    }
    out.push_back({"LargeBlock", large});
    return out;
}

class BodyNeighbourIndex : public ::testing::TestWithParam<Layout> {};

TEST_P(BodyNeighbourIndex, AgreesWithEveryPairAfterAddingAndRemoving)
{
    BodyWorld w;
    auto body = w.registry.make<StaticBody>();
    std::vector<std::shared_ptr<ChildShape>> shapes;
    for (const auto& [position, size] : GetParam().blocks) shapes.push_back(w.block(position, size));
    for (auto& shape : shapes) body->addShape(shape);
    ASSERT_GT(body->getShapeCount(), 6);  // beyond the size at which every pair is tested
    expectNeighboursOfEveryPair(*body);

    for (std::size_t i = 0; i < shapes.size(); i += 3) body->removeShape(shapes[i]);
    expectNeighboursOfEveryPair(*body);

    // Shapes put back where they were find their neighbours again.
    for (std::size_t i = 0; i < shapes.size(); i += 3) body->addShape(shapes[i]);
    expectNeighboursOfEveryPair(*body);

    // A shape not in the body is told which of the body's shapes it would touch.
    auto outsider = w.block(Vec3i(1, 1, -1));
    body->collectNeighboursOf(*outsider);
    std::set<std::uint32_t> expected;
    for (int j = 0; j < body->getShapeCount(); ++j) {
        if (RigidBody::shapesTouch(*outsider, *body->getShape(j))) expected.insert(std::uint32_t(j));
    }
    EXPECT_EQ(std::set<std::uint32_t>(outsider->m_neighbourSet.begin(), outsider->m_neighbourSet.end()), expected);
    outsider->m_neighbourSet.clear();

    while (body->getShapeCount() > 0) body->removeShape(body->getShapes().back());
}

INSTANTIATE_TEST_SUITE_P(Layouts, BodyNeighbourIndex, ::testing::ValuesIn(layouts()),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
