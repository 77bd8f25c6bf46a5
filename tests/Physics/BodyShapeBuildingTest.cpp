// Merging a body's child shapes into the simulation compound; the raycast compound keeps one
// child per child shape.
#include <algorithm>

#include "PhysicsTestSupport.h"

using namespace physicstest;

namespace {

// boxChildren fills cells from the box's own extents, rounded to whole cells, so sizes can be
// compared exactly; only the centre needs a tolerance.
struct MergedChild {
    Vec3i cells;        // box size in cells (from the record)
    btVector3 centre;   // origin of the compound child
};

// Reads the box children back in compound order. Children of other kinds are skipped, so an index
// into the result equals the compound index only when every child is a box.
std::vector<MergedChild> boxChildren(const BodyPhysicsProxy& proxy)
{
    std::vector<MergedChild> out;
    const btCompoundShape& compound = *proxy.m_pSimulationCompound;
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        const auto* box = dynamic_cast<const btBoxShape*>(compound.getChildShape(i));
        if (!box) continue;
        // The extents must include the collision margin, or the 0.004 correction below would not
        // land on whole cells. A ten-cell side has a half extent of 10 * 0.125 - 0.004 = 1.246,
        // and (1.246 + 0.004) / 0.125 gives 10; lround absorbs the float error.
        const btVector3 half = box->getHalfExtentsWithMargin();
        // Cached boxes are 0.004 smaller than their cells on every side.
        const Vec3i cells(int(std::lround((half.x() + 0.004f) / 0.125f)), int(std::lround((half.y() + 0.004f) / 0.125f)),
                          int(std::lround((half.z() + 0.004f) / 0.125f)));
        out.push_back({cells, compound.getChildTransform(i).getOrigin()});
    }
    return out;
}

// One row of the merge table: unit blocks at the given cells and the boxes they must turn into.
// The sizes are compared index by index, so the order of expectedSizes matters as much as its
// content.
struct MergeCase {
    const char* name;
    std::vector<Vec3i> blocks;
    std::vector<Vec3i> expectedSizes;  // in emission order
};

class BoxMerging : public ::testing::TestWithParam<MergeCase> {};

TEST_P(BoxMerging, NeighbouringBlocksOfOneBucketBecomeFewBoxes)
{
    const MergeCase& c = GetParam();
    BodyBuilder builder;
    // All blocks of a case share this one shape object, so they differ only in position.
    auto shape = block();
    std::vector<std::shared_ptr<TestChildShape>> children;
    for (const Vec3i& p : c.blocks) children.push_back(std::make_shared<TestChildShape>(shape, p));
    auto proxy = builder.build(1, children, at(0, 0, 0), 1.0f);

    EXPECT_EQ(proxy->m_pRaycastCompound->getNumChildShapes(), int(c.blocks.size()));
    const auto merged = boxChildren(*proxy);
    // A fatal check, because the loop below indexes expectedSizes with merged's indices and would
    // read past its end if more boxes came out than expected.
    ASSERT_EQ(merged.size(), c.expectedSizes.size());
    for (std::size_t i = 0; i < merged.size(); ++i) EXPECT_EQ(merged[i].cells, c.expectedSizes[i]) << "child " << i;
}

// A gapless row along x, from cell 0 to cell n - 1.
std::vector<Vec3i> line(int n)
{
    std::vector<Vec3i> cells;
    for (int i = 0; i < n; ++i) cells.push_back(Vec3i(i, 0, 0));
    return cells;
}

// row40 shows that a box stops at 20 cells, so 40 cells give two boxes. ell shows that growth
// along x comes first: (0,0,0) takes (1,0,0) and leaves (0,1,0) alone, instead of pairing up along
// y. In gap the empty cell at x = 1 keeps the two blocks apart. cube needs growth along all three
// axes to get from eight blocks to one box.
INSTANTIATE_TEST_SUITE_P(Shapes, BoxMerging,
                         ::testing::Values(MergeCase{"row10", line(10), {Vec3i(10, 1, 1)}},
                                           MergeCase{"row40", line(40), {Vec3i(20, 1, 1), Vec3i(20, 1, 1)}},
                                           MergeCase{"square", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {Vec3i(2, 2, 1)}},
                                           MergeCase{"ell", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {Vec3i(2, 1, 1), Vec3i(1, 1, 1)}},
                                           MergeCase{"gap", {{0, 0, 0}, {2, 0, 0}}, {Vec3i(1, 1, 1), Vec3i(1, 1, 1)}},
                                           MergeCase{"cube", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}},
                                                     {Vec3i(2, 2, 2)}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameterised cases are registered under the Shapes prefix, so this plain test forms a suite
// of its own beside them.
TEST(BoxMerging, MergedRowIsCentredOnTheRow)
{
    BodyBuilder builder;
    auto proxy = builder.build(1, BodyBuilder::row(10), at(0, 0, 0), 1.0f);
    const auto merged = boxChildren(*proxy);
    // Stops the test here when the row did not merge into one box, since merged[0] is read below.
    ASSERT_EQ(merged.size(), 1u);
    // The builder's compound frame sits at the centre of the row's cells.
    EXPECT_NEAR(merged[0].centre.length(), 0.0f, 1e-5f);
    // The probes of a long covered run stay few: 1, then up to 4, then the rest.
    EXPECT_LE(proxy->m_probeTests, 6);
}

TEST(CylinderMerging, StackedEqualCylindersMergeOthersStayApart)
{
    BodyBuilder builder;
    auto wheel = cylinder(2, 1, 2);
    auto wide = cylinder(4, 1, 2);
    // Two equal cylinders along z, one on the other: one child twice as long.
    auto stacked = builder.build(1, {std::make_shared<TestChildShape>(wheel, Vec3i(0, 0, 0)), std::make_shared<TestChildShape>(wheel, Vec3i(0, 0, 1))},
                                 at(0, 0, 0), 1.0f);
    ASSERT_EQ(stacked->m_pSimulationCompound->getNumChildShapes(), 1);
    // The cast succeeds only for a cylinder whose axis is z, so it also proves that the merge kept
    // the axis.
    const auto* merged = dynamic_cast<const btCylinderShapeZ*>(stacked->m_pSimulationCompound->getChildShape(0));
    ASSERT_NE(merged, nullptr);
    // The record carries the merged extent: one cell in x and y, and the two cells z = 0 and z =
    // 1.
    EXPECT_EQ(stacked->m_shapeRecords.front().m_cellSize, Vec3i(1, 1, 2));

    // Different radius: two children.
    auto mixed = builder.build(2, {std::make_shared<TestChildShape>(wheel, Vec3i(0, 0, 0)), std::make_shared<TestChildShape>(wide, Vec3i(0, 0, 1))},
                               at(0, 0, 0), 1.0f);
    // The cylinders touch along z just as the first pair did, so the differing shape is what keeps
    // them apart.
    EXPECT_EQ(mixed->m_pSimulationCompound->getNumChildShapes(), 2);
}

TEST(HullShapes, HullIsAddedOnceUnmergedAndBlocksBesideItStayBoxes)
{
    BodyBuilder builder;
    auto hull = std::make_shared<HullShape>(uuidOf(3), 0, Vec3i(1, 1, 1), 0.02f,
                                            std::vector<glm::vec3>{{-1, -1, -1}, {1, -1, -1}, {0, 1, -1}, {0, 0, 1}}, 500.0f);
    // The turn is given to the child only; the body itself is built unrotated, so the compound
    // child must carry it.
    const btMatrix3x3 quarterTurn(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI));
    auto proxy = builder.build(1, {std::make_shared<TestChildShape>(hull, Vec3i(0, 0, 0), quarterTurn),
                                   std::make_shared<TestChildShape>(block(), Vec3i(1, 0, 0))},
                               at(0, 0, 0), 1.0f);
    int hulls = 0, boxes = 0;
    for (int i = 0; i < proxy->m_pSimulationCompound->getNumChildShapes(); ++i) {
        const btCollisionShape* child = proxy->m_pSimulationCompound->getChildShape(i);
        // Compared by address: the compound has to hold the hull's own collision shape. A copy
        // would leave the hull count at 0.
        if (child == hull->getCollisionShape()) {
            ++hulls;
            const btQuaternion q = proxy->m_pSimulationCompound->getChildTransform(i).getRotation();
            // A quaternion and its negative describe the same rotation, so the dot product may be
            // 1 or -1, and the absolute value accepts both.
            EXPECT_NEAR(std::fabs(q.dot(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI))), 1.0f, 1e-5f);
        } else if (dynamic_cast<const btBoxShape*>(child)) {
            ++boxes;
        }
    }
    EXPECT_EQ(hulls, 1);
    EXPECT_EQ(boxes, 1);
}

// A definition whose kind is none of the three.
class OddShape : public Shape {
public:
    // The kind is overwritten after the base constructor has run; 7 stands for a value that the
    // shape building does not recognise.
    OddShape() : Shape(uuidOf(9), 0) { m_collisionType = static_cast<CollisionShapeType>(7); }
    btCollisionShape* createCollisionShape() override { return nullptr; }
};

TEST(ShapeRecords, UnknownKindIsReportedAndLeftOut)
{
    // Created before the build so that it is already listening when the assertion fires.
    AssertRecorder asserts;
    BodyBuilder builder;
    auto proxy = builder.build(1, {std::make_shared<TestChildShape>(std::make_shared<OddShape>(), Vec3i(0, 0, 0)),
                                   std::make_shared<TestChildShape>(block(), Vec3i(1, 0, 0))},
                               at(0, 0, 0), 1.0f);
    EXPECT_TRUE(asserts.saw("0 && \"Unknown collision shape type\""));
    // The one record left is the block's: an unknown kind must not stop its neighbours from being
    // built.
    EXPECT_EQ(proxy->m_shapeRecords.size(), 1u);
    EXPECT_EQ(proxy->m_pSimulationCompound->getNumChildShapes(), 1);
}

TEST(ShapeRecords, ZeroSizedBoundsGroupNothing)
{
    BodyBuilder builder;
    // Made directly instead of through the builder, so that the test itself chooses the bounds
    // passed to updateChildShapes.
    auto proxy = std::make_shared<BodyPhysicsProxy>(1, 0, 0);
    auto shape = block();
    proxy->buildCollisionShape(std::make_shared<TestChildShape>(shape, Vec3i(0, 0, 0)), btTransform::getIdentity());
    // Both vectors have z = 0, so the range has no depth. The child registered above must then
    // yield no compound child at all.
    proxy->updateChildShapes(Vec3i(0, 0, 0), Vec3i(1, 1, 0));
    EXPECT_EQ(proxy->m_pSimulationCompound->getNumChildShapes(), 0);
}

TEST(BodyProxyLifetime, DestroyingAFullProxyFreesExactlyFiveCountedObjects)
{
    BodyBuilder builder;
    builder.build(1, BodyBuilder::row(3), at(0, 0, 0), 1.0f);
    // Counted after the build, so the difference below covers only what the destruction frees.
    const std::int32_t before = g_allocationsLive.load();
    // The pointer returned by build was not kept, so clearing the builder's list drops the test's
    // last hold on the proxy.
    builder.proxies.clear();
    EXPECT_EQ(before - g_allocationsLive.load(), 5);
}

TEST(BodyProxyLifetime, MergedBoxesGoBackToTheSharedCache)
{
    BodyBuilder builder;
    builder.build(1, BodyBuilder::row(7), at(0, 0, 0), 1.0f);
    // The cache is asked by size, so the count is 1 only while no other live body uses a box of 7
    // by 1 by 1 cells. The seven blocks together hold one reference, not seven.
    EXPECT_EQ(sharedBoxShapeRefCount(Vec3i(7, 1, 1)), 1);
    builder.proxies.clear();
    EXPECT_EQ(sharedBoxShapeRefCount(Vec3i(7, 1, 1)), 0);
}

TEST(BodyProxyFreeze, FreezingAndReleasingRestoresFactorsAndWakesTheBody)
{
    BodyBuilder builder;
    auto proxy = builder.build(1, BodyBuilder::row(1), at(0, 0, 0), 1.0f);
    proxy->setFrozen(true);
    EXPECT_EQ(proxy->getRigidBody()->getActivationState(), ISLAND_SLEEPING);
    // Bullet scales applied impulses by the linear factor, so a zero factor keeps the body from
    // being pushed even if something wakes it.
    EXPECT_EQ(proxy->getRigidBody()->getLinearFactor(), btVector3(0, 0, 0));
    proxy->setFrozen(false);
    EXPECT_FALSE(proxy->m_isFrozen);
    EXPECT_EQ(proxy->getRigidBody()->getLinearFactor(), btVector3(1, 1, 1));
    EXPECT_EQ(proxy->getRigidBody()->getAngularFactor(), btVector3(1, 1, 1));
    // Restoring the factors alone is not enough: a body left in ISLAND_SLEEPING would not be
    // simulated until something else activated it.
    EXPECT_TRUE(proxy->getRigidBody()->isActive());
}

}  // namespace
