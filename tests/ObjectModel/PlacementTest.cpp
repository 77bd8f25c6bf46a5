// Whether a shape fits where the player aims, and the nearest place where it does.
#include "BodyTestSupport.h"

using namespace bodytest;

namespace {

constexpr int kZ = 2;  // the aimed face is a top face

class Placement : public ::testing::Test {
protected:
    std::shared_ptr<ChildShape> support(const Vec3i& position)
    {
        auto shape = w.block(position);
        body->addShape(shape);
        return shape;
    }
    bool find(const Vec3i& wanted, const Vec3i& size, const Vec3i& aimed, const std::shared_ptr<ChildShape>& target,
              Vec3i& found, std::int32_t flags = 0, const RigidBody::JointPtr& joint = nullptr)
    {
        return RigidBody::findNearestPlacement(wanted, {0, 0, 1}, {1, 0, 0}, w.blockShape(size), target, body, joint, aimed,
                                               flags, kZ, found);
    }
    BodyWorld w;
    std::shared_ptr<StaticBody> body = w.registry.make<StaticBody>();
};

TEST_F(Placement, AFittingPositionIsKeptAsItIs)
{
    auto target = support({0, 0, 0});
    support({1, 0, 0});
    Vec3i found;
    ASSERT_TRUE(find({0, 0, 1}, {1, 1, 1}, {0, 0, 1}, target, found));
    EXPECT_EQ(found, Vec3i(0, 0, 1));
}

TEST_F(Placement, EqualMovesGoToTheFirstInScanOrder)
{
    // A 3-long shape floating at x -1..2 touches nothing; moved by -1 it rests on x = -2, by +1 on x = 2.
    auto target = support({-2, 0, 0});
    support({2, 0, 0});
    Vec3i found;
    ASSERT_TRUE(find({-1, 0, 1}, {3, 1, 1}, {0, 0, 1}, target, found));
    EXPECT_EQ(found, Vec3i(-2, 0, 1));
}

TEST_F(Placement, TheScanReachesThreeCellsOnBothAxesAndNoFurther)
{
    auto diagonal = support({6, 6, 0});
    Vec3i found;
    ASSERT_TRUE(find({0, 0, 1}, {4, 4, 1}, {3, 3, 1}, diagonal, found));
    EXPECT_EQ(found, Vec3i(3, 3, 1));

    auto far = support({8, 20, 0});
    EXPECT_FALSE(find({0, 20, 1}, {5, 1, 1}, {4, 20, 1}, far, found));  // needs a move of 4
}

TEST_F(Placement, OverlapsFloatingAndSideContactsNeverPass)
{
    auto target = support({0, 0, 0});
    const auto test = [&](const Vec3i& position, const Vec3i& aimed, const std::shared_ptr<ChildShape>& t) {
        auto shape = w.block(position);
        return RigidBody::canPlaceShape(body, *shape, aimed, 0, kZ, t, nullptr);
    };
    EXPECT_TRUE(test({0, 0, 1}, {0, 0, 1}, target));
    EXPECT_FALSE(test({0, 0, 0}, {0, 0, 0}, target));  // overlaps the support
    EXPECT_FALSE(test({1, 0, 0}, {1, 0, 0}, target));  // touches it through an x face
    EXPECT_FALSE(test({0, 0, 3}, {0, 0, 3}, target));  // floats
    EXPECT_FALSE(test({0, 0, 1}, {0, 0, 2}, target));  // does not cover the aimed cell
    EXPECT_TRUE(test({0, 0, 3}, {0, 0, 3}, nullptr));  // no target: covering the aimed cell is enough
}

TEST_F(Placement, AShapeMayRestOnTheFreeEndOfAJoint)
{
    auto target = support({0, 0, 0});
    auto joint = w.joint(target, nullptr, {0, 0, 1}, {0, 0, 1}, 2);  // free end at (0, 0, 3)
    auto onEnd = w.block({0, 0, 3});
    EXPECT_TRUE(RigidBody::canPlaceShape(body, *onEnd, {0, 0, 3}, 0, kZ, target, joint));
    EXPECT_FALSE(RigidBody::canPlaceShape(body, *onEnd, {0, 0, 3}, RigidBody::kPlaceNotOnJoints, kZ, target, joint));
    auto beside = w.block({0, 0, 4});
    EXPECT_FALSE(RigidBody::canPlaceShape(body, *beside, {0, 0, 4}, 0, kZ, target, joint));  // end not at the aimed cell
}

}  // namespace
