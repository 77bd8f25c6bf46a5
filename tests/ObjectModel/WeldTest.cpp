// Welding one creation onto another through a grid transform.
#include "BodyTestSupport.h"

using namespace bodytest;

namespace {

// Gives each test its own world w. Tests that run a table of cases build a BodyWorld per case
// instead, because a weld changes parents, positions and destruction flags that the next case
// would otherwise inherit.
class Weld : public ::testing::Test {
protected:
    // The position is in the grid of the body that receives the block.
    std::shared_ptr<ChildShape> addBlock(const std::shared_ptr<RigidBody>& body, const Vec3i& position)
    {
        auto shape = w.block(position);
        body->addShape(shape);
        return shape;
    }
    BodyWorld w;
};

TEST_F(Weld, FaceContactMovesBodyAIntoBodyBAndOtherOutcomesChangeNothing)
{
    // Both blocks start in cell (0, 0, 0) of their own body, so the offset alone decides how they
    // meet: (1, 0, 0) makes them share a face, (1, 1, 0) just an edge.
    struct Case {
        const char* name;
        Vec3i offset;
        bool welds;
    };
    const std::vector<Case> cases = {
        {"overlap", {0, 0, 0}, false},
        {"face contact", {1, 0, 0}, true},
        {"edge only", {1, 1, 0}, false},
        {"apart", {5, 0, 0}, false},
    };
    for (const Case& c : cases) {
        BodyWorld world;
        auto bodyB = world.registry.make<StaticBody>(1, btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 2)));
        auto bodyA = world.registry.make<DynamicBody>(1);
        auto b = world.block({0, 0, 0});
        bodyB->addShape(b);
        auto a = world.block({0, 0, 0});
        bodyA->addShape(a);

        EXPECT_EQ(RigidBody::weldCreation(a, mat4iTranslation(c.offset), b, nullptr), c.welds) << c.name;
        if (c.welds) {
            // The shape object itself changes parent and is not copied, and its position is now
            // counted in body B's grid: (0, 0, 0) moved by (1, 0, 0).
            EXPECT_EQ(a->getParentBody(), bodyB) << c.name;
            EXPECT_EQ(a->getPosition(), c.offset) << c.name;
            // The emptied body is marked for destruction; the object is still there to be asked.
            EXPECT_TRUE(bodyA->wantsDestruction()) << c.name;
        } else {
            EXPECT_EQ(a->getParentBody(), bodyA) << c.name;
            EXPECT_EQ(a->getPosition(), Vec3i(0, 0, 0)) << c.name;
            EXPECT_FALSE(bodyA->wantsDestruction()) << c.name;
        }
    }
}

TEST_F(Weld, ContactRecordsListTheTouchingPairs)
{
    auto bodyB = w.registry.make<StaticBody>();
    auto bodyA = w.registry.make<DynamicBody>();
    addBlock(bodyB, {0, 0, 0});
    addBlock(bodyA, {0, 0, 0});
    std::vector<RigidBody::WeldContact> contacts;
    contacts.push_back({});  // the vector is appended to, not cleared
    // The target's bodies come first, then those being welded on, and the transform applies to the
    // second group. That is why the record's second position is (0, 1, 0), although the block sits
    // at (0, 0, 0) in body A.
    ASSERT_TRUE(RigidBody::canWeld(mat4iTranslation({0, 1, 0}), {bodyB}, {bodyA}, nullptr, contacts));
    ASSERT_EQ(contacts.size(), 2u);
    const auto& c = contacts[1];
    EXPECT_EQ(c.firstPosition, Vec3i(0, 0, 0));
    EXPECT_EQ(c.secondPosition, Vec3i(0, 1, 0));
    EXPECT_FALSE(c.jointContact);
    EXPECT_EQ(c.body, bodyA);
}

TEST_F(Weld, OtherBodiesOfCreationABecomeNewBodiesOfTheKindOfTheTarget)
{
    struct Case {
        const char* name;
        bool targetOnLift;
        NetObjTypeId newKind;
    };
    for (const Case& c : {Case{"static off lift", false, NetObjTypeId::DynamicBody},
                          Case{"static on lift", true, NetObjTypeId::StaticBody}}) {
        BodyWorld world;
        world.registry.lifts[4];
        const btTransform where(btQuaternion::getIdentity(), btVector3(3, 0, 0));
        auto bodyB = world.registry.make<StaticBody>(1, where);
        if (c.targetOnLift) bodyB->setLiftId(4);
        auto b = world.block({0, 0, 0});
        bodyB->addShape(b);
        auto bodyA = world.registry.make<DynamicBody>(1);
        auto a = world.block({0, 0, 0});
        bodyA->addShape(a);
        // The weld call names just shape a, so this body can be reached through the joint between
        // a and the wheel alone.
        auto second = world.registry.make<DynamicBody>(2);  // joined, in a world of its own
        auto wheel = world.block({0, 0, 9});
        second->addShape(wheel);
        world.joint(a, wheel, {0, 0, 8});

        ASSERT_TRUE(RigidBody::weldCreation(a, mat4iTranslation({1, 0, 0}), b, nullptr)) << c.name;
        EXPECT_EQ(a->getParentBody(), bodyB) << c.name;
        auto created = std::dynamic_pointer_cast<RigidBody>(wheel->getParentBody());
        ASSERT_TRUE(created) << c.name;
        EXPECT_NE(created, second) << c.name;
        EXPECT_EQ(created->getTypeId(), c.newKind) << c.name;
        // The new body keeps the world id of the body it replaces, 2, and not the target's 1.
        EXPECT_EQ(created->getWorldId(), 2) << c.name;
        // Taking over the target's transform puts the new body's grid in line with the target's,
        // so the weld offset can be applied to grid positions directly: the wheel goes from (0, 0,
        // 9) to (1, 0, 9).
        EXPECT_EQ(created->getStoredTransform(), where) << c.name;
        EXPECT_EQ(wheel->getPosition(), Vec3i(1, 0, 9)) << c.name;
        EXPECT_TRUE(second->wantsDestruction()) << c.name;
        EXPECT_TRUE(bodyA->wantsDestruction()) << c.name;
        EXPECT_EQ(world.registry.lifts[4].size(), c.targetOnLift ? 1u : 0u) << c.name;
    }
}

TEST_F(Weld, AJointOfTheTargetWhoseFreeEndMeetsCreationATakesItsShape)
{
    auto bodyB = w.registry.make<StaticBody>();
    auto b = addBlock(bodyB, {0, 0, 0});
    auto joint = w.joint(b, nullptr, {0, 0, 1});  // a bearing on top, nothing on it yet
    auto bodyA = w.registry.make<DynamicBody>();
    auto a = addBlock(bodyA, {0, 0, 0});

    // The offset puts a at z 2 and b stays at z 0, so the blocks share no face; the joint at z 1
    // between them is the one thing that connects them.
    ASSERT_TRUE(RigidBody::weldCreation(a, mat4iTranslation({0, 0, 2}), b, nullptr));
    // The joint's own b is its second shape, which was null until now; it is not the local b.
    EXPECT_EQ(joint->b, a);
    EXPECT_EQ(a->getJointsAt({0, 0, 1}).size(), 1u);
    // With a joint involved, body A is re-created rather than merged into the target.
    auto holder = std::dynamic_pointer_cast<RigidBody>(a->getParentBody());
    ASSERT_TRUE(holder);
    EXPECT_NE(holder, bodyB);
    EXPECT_TRUE(holder->isDynamic());
    EXPECT_TRUE(bodyA->wantsDestruction());
}

TEST_F(Weld, ACreationIsNotWeldedOntoItself)
{
    auto bodyB = w.registry.make<StaticBody>();
    auto b = addBlock(bodyB, {0, 0, 0});
    auto bodyA = w.registry.make<DynamicBody>();
    auto a = addBlock(bodyA, {0, 0, 5});
    w.joint(b, a, {0, 0, 4});
    // The offset takes a from (0, 0, 5) to (0, 1, 0), face to face with b, so position alone would
    // allow the weld. It is refused because the joint already makes both bodies one creation.
    EXPECT_FALSE(RigidBody::weldCreation(a, mat4iTranslation({0, 1, -5}), b, nullptr));
    EXPECT_FALSE(bodyA->wantsDestruction());
    EXPECT_FALSE(bodyB->wantsDestruction());
    EXPECT_EQ(bodyB->getShapeCount(), 1);
    EXPECT_EQ(bodyA->getShapeCount(), 1);
}

TEST_F(Weld, EmptyShapesAreReported)
{
    auto bodyB = w.registry.make<StaticBody>();
    auto b = addBlock(bodyB, {0, 0, 0});
    // A null shape gives false and a single recorded assert, and the call returns normally.
    EXPECT_FALSE(RigidBody::weldCreation(nullptr, mat4iIdentity(), b, nullptr));
    EXPECT_EQ(w.log.asserts, (std::vector<std::string>{"false"}));
}

}  // namespace
