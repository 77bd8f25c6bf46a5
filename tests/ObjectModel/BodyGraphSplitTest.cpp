// Creations through joints, and the split of a body into its connected groups.
#include "BodyTestSupport.h"

using namespace bodytest;

namespace {

struct Visit {
    std::vector<std::int32_t> bodies;
    std::vector<std::int32_t> joints;
};

Visit walk(const std::shared_ptr<RigidBody>& start)
{
    Visit visit;
    RigidBody::visitJointGraph(
        [](const std::shared_ptr<RigidBody>& body, const RigidBody::JointPtr& joint, void* context) {
            auto& v = *static_cast<Visit*>(context);
            v.bodies.push_back(body->getId());
            v.joints.push_back(joint ? joint->getId() : 0);
        },
        &visit, start);
    return visit;
}

class JointGraph : public ::testing::Test {
protected:
    std::shared_ptr<ChildShape> addBlock(const std::shared_ptr<RigidBody>& body, const Vec3i& position)
    {
        auto shape = w.block(position);
        body->addShape(shape);
        return shape;
    }
    BodyWorld w;
};

TEST_F(JointGraph, ChainIsWalkedDepthFirstInTheOrderOfTheJointsMet)
{
    auto a = w.registry.make<DynamicBody>(), b = w.registry.make<DynamicBody>(), c = w.registry.make<DynamicBody>();
    auto sa = addBlock(a, {0, 0, 0}), sb = addBlock(b, {0, 0, 0}), sc = addBlock(c, {0, 0, 0});
    // In b's map the joint to c sorts first (lower key), so c is reported before a.
    auto toC = w.joint(sb, sc, {0, 0, -1});
    auto toA = w.joint(sb, sa, {0, 0, 1});
    const Visit v = walk(b);
    EXPECT_EQ(v.bodies, (std::vector<std::int32_t>{b->getId(), c->getId(), a->getId()}));
    EXPECT_EQ(v.joints, (std::vector<std::int32_t>{0, toC->getId(), toA->getId()}));

    RigidBody::BodySet creation;
    a->getCreationBodies(creation);
    EXPECT_EQ(creation.size(), 3u);
}

TEST_F(JointGraph, RingsAndRepeatedJointsReportEachBodyOnce)
{
    auto a = w.registry.make<DynamicBody>(), b = w.registry.make<DynamicBody>(), c = w.registry.make<DynamicBody>();
    auto sa = addBlock(a, {0, 0, 0}), sb = addBlock(b, {0, 0, 0}), sc = addBlock(c, {0, 0, 0});
    auto first = w.joint(sa, sb, {0, 0, 1});
    w.joint(sa, sb, {0, 0, 2});
    w.joint(sb, sc, {0, 0, 3});
    w.joint(sc, sa, {0, 0, 4});
    const Visit v = walk(a);
    EXPECT_EQ(v.bodies, (std::vector<std::int32_t>{a->getId(), b->getId(), c->getId()}));
    EXPECT_EQ(v.joints[1], first->getId());
}

TEST_F(JointGraph, JointToAShapeWithoutBodyIsPassedOverAfterTheReport)
{
    auto a = w.registry.make<DynamicBody>();
    auto sa = addBlock(a, {0, 0, 0});
    auto detached = w.block({9, 9, 9});
    w.joint(sa, detached, {0, 0, 1});
    w.log.asserts.clear();
    EXPECT_EQ(walk(a).bodies, (std::vector<std::int32_t>{a->getId()}));
    EXPECT_EQ(w.log.asserts, (std::vector<std::string>{"otherBody"}));
}

TEST_F(JointGraph, TouchingJointsAreFoundOnTheirASideOnly)
{
    std::shared_ptr<RigidBody> a = w.registry.make<StaticBody>();
    std::shared_ptr<RigidBody> b = w.registry.make<DynamicBody>();
    auto sa = addBlock(a, {0, 0, 0}), sb = addBlock(b, {0, 0, 0});
    auto joint = w.joint(sa, sb, {0, 0, 1});  // one cell above sa, faces on z only
    auto above = w.block({0, 0, 2});
    auto beside = w.block({1, 0, 1});
    EXPECT_EQ(RigidBody::findTouchingJoints(above, a, false), (RigidBody::JointSet{joint}));
    EXPECT_TRUE(RigidBody::findTouchingJoints(beside, a, false).empty());  // the joint's x faces do not bond
    // From b the joint belongs to another body of the creation: only taken with allBodies.
    EXPECT_TRUE(RigidBody::findTouchingJoints(above, b, false).empty());
    EXPECT_EQ(RigidBody::findTouchingJoints(above, b, true).size(), 1u);
}

// Split: shapes at x = 0, 2, 4 ... are groups unless a shape between them links them.
struct SplitCase {
    const char* name;
    std::vector<Vec3i> positions;
    std::vector<std::vector<int>> groupsLeaving;  // per pass, the original shape numbers
    std::vector<int> kept;                        // original shape numbers left, in index order
};

TEST(BodySplit, GroupsLeaveHighestFirstAndTheBodyKeepsTheGroupOfItsFirstShape)
{
    const std::vector<SplitCase> cases = {
        {"connected", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {}, {0, 1, 2}},
        {"last alone", {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}}, {{2}}, {0, 1}},
        {"middle alone", {{0, 0, 0}, {5, 0, 0}, {1, 0, 0}}, {{1}}, {0, 2}},
        {"three groups", {{0, 0, 0}, {5, 0, 0}, {9, 0, 0}, {6, 0, 0}}, {{2}, {1, 3}}, {0}},
        {"edge only", {{0, 0, 0}, {1, 1, 0}}, {{1}}, {0}},
    };
    for (const SplitCase& c : cases) {
        BodyWorld w;
        auto body = w.registry.make<StaticBody>();
        std::vector<std::shared_ptr<ChildShape>> shapes;
        for (const Vec3i& p : c.positions) {
            shapes.push_back(w.block(p));
            body->addShape(shapes.back());
        }
        std::vector<std::vector<int>> leaving;
        std::list<std::shared_ptr<ChildShape>> removed;
        while (body->detachLastShapeGroup(removed)) {
            std::vector<int> pass;
            for (auto& s : removed) pass.push_back(int(std::find(shapes.begin(), shapes.end(), s) - shapes.begin()));
            std::sort(pass.begin(), pass.end());
            leaving.push_back(pass);
            removed.clear();
        }
        std::vector<int> kept;
        for (auto& s : body->getShapes()) kept.push_back(int(std::find(shapes.begin(), shapes.end(), s) - shapes.begin()));
        EXPECT_EQ(leaving, c.groupsLeaving) << c.name;
        EXPECT_EQ(kept, c.kept) << c.name;
        for (int i = 0; i < body->getShapeCount(); ++i) EXPECT_EQ(body->getShape(i)->getCurrentIdx(), i) << c.name;
        EXPECT_TRUE(w.log.asserts.empty()) << c.name;
    }
}

TEST(BodySplit, DetachedShapesLeaveInDescendingIndexOrder)
{
    BodyWorld w;
    auto body = w.registry.make<StaticBody>();
    auto s0 = w.block({0, 0, 0}), s1 = w.block({5, 0, 0}), s2 = w.block({6, 0, 0});
    for (auto& s : {s0, s1, s2}) body->addShape(s);
    std::list<std::shared_ptr<ChildShape>> removed;
    ASSERT_TRUE(body->detachLastShapeGroup(removed));
    EXPECT_EQ(removed, (std::list<std::shared_ptr<ChildShape>>{s2, s1}));
}

// After a split has left one group, a later change of the body can make it fall apart again:
// the next split must see that.
struct ChangeAfterSplit {
    const char* name;
    void (*change)(BodyWorld& w, RigidBody& body, std::vector<std::shared_ptr<ChildShape>>& row);
    std::vector<Vec3i> leaving;
};

TEST(BodySplit, AChangeAfterASplitIsSeenByTheNextSplit)
{
    const std::vector<ChangeAfterSplit> cases = {
        {"shape added apart",
         [](BodyWorld& w, RigidBody& body, std::vector<std::shared_ptr<ChildShape>>&) { body.addShape(w.block({20, 0, 0})); },
         {{20, 0, 0}}},
        {"bridge removed",
         [](BodyWorld&, RigidBody& body, std::vector<std::shared_ptr<ChildShape>>& row) { body.removeShape(row[2]); },
         {{3, 0, 0}, {4, 0, 0}}},
    };
    for (const ChangeAfterSplit& c : cases) {
        BodyWorld w;
        auto body = w.registry.make<StaticBody>();
        std::vector<std::shared_ptr<ChildShape>> row;
        for (int x = 0; x < 5; ++x) {
            row.push_back(w.block({x, 0, 0}));
            body->addShape(row.back());
        }
        body->addShape(w.block({9, 0, 0}));
        std::list<std::shared_ptr<ChildShape>> removed;
        ASSERT_TRUE(body->detachLastShapeGroup(removed)) << c.name;
        removed.clear();
        ASSERT_FALSE(body->detachLastShapeGroup(removed)) << c.name;

        c.change(w, *body, row);
        ASSERT_TRUE(body->detachLastShapeGroup(removed)) << c.name;
        std::vector<Vec3i> leaving;
        for (const auto& shape : removed) leaving.push_back(shape->getPosition());
        std::sort(leaving.begin(), leaving.end());
        EXPECT_EQ(leaving, c.leaving) << c.name;
        removed.clear();
        EXPECT_FALSE(body->detachLastShapeGroup(removed)) << c.name;
        EXPECT_TRUE(w.log.asserts.empty()) << c.name;
    }
}

// A plate of unit blocks with whole columns taken out falls apart into the runs of columns
// between the gaps; each run leaves as one body, as the registry separates a body.
struct PlateCut {
    const char* name;
    int width;
    int height;
    std::vector<int> cutColumns;
};

TEST(BodySplit, EveryPieceOfACutPlateEndsInItsOwnBodyWithItsShapesFiled)
{
    const std::vector<PlateCut> cases = {
        {"two halves", 12, 4, {5}},
        {"three runs", 15, 3, {4, 9}},
        {"uneven", 22, 2, {17}},
    };
    for (const PlateCut& c : cases) {
        BodyWorld w;
        auto body = w.registry.make<StaticBody>();
        std::vector<std::shared_ptr<ChildShape>> shapes;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                shapes.push_back(w.block({x, y, 0}));
                body->addShape(shapes.back());
            }
        }
        for (const auto& shape : shapes) {
            const int x = shape->getPosition().x;
            if (std::find(c.cutColumns.begin(), c.cutColumns.end(), x) != c.cutColumns.end()) body->removeShape(shape);
        }
        std::vector<std::shared_ptr<RigidBody>> bodies{body};
        std::list<std::shared_ptr<ChildShape>> removed;
        while (body->detachLastShapeGroup(removed)) {
            auto piece = w.registry.make<StaticBody>();
            for (const auto& shape : removed) attachShapeThroughRegistry(shape, piece, true);
            bodies.push_back(piece);
            removed.clear();
        }

        // The run a column belongs to: the number of cut columns before it.
        const auto runOf = [&](int x) { return int(std::count_if(c.cutColumns.begin(), c.cutColumns.end(), [&](int cut) { return cut < x; })); };
        ASSERT_EQ(bodies.size(), c.cutColumns.size() + 1) << c.name;
        std::set<int> runsSeen;
        for (const auto& b : bodies) {
            ASSERT_GT(b->getShapeCount(), 6) << c.name;  // large enough that neighbours come from the cell index
            const int run = runOf(b->getShape(0)->getPosition().x);
            EXPECT_TRUE(runsSeen.insert(run).second) << c.name << ": run " << run << " in two bodies";
            int expectedCount = 0;
            for (int x = 0; x < c.width; ++x) {
                if (runOf(x) == run && std::find(c.cutColumns.begin(), c.cutColumns.end(), x) == c.cutColumns.end())
                    expectedCount += c.height;
            }
            EXPECT_EQ(b->getShapeCount(), expectedCount) << c.name << ": run " << run;
            for (int i = 0; i < b->getShapeCount(); ++i) {
                const auto& shape = b->getShape(i);
                EXPECT_EQ(runOf(shape->getPosition().x), run) << c.name << ": shape at " << shape->getPosition();
                EXPECT_EQ(shape->getCurrentIdx(), i) << c.name;
                EXPECT_EQ(shape->getParentBody(), b) << c.name;

                // A block laid on top touches exactly this shape: the body finds it through its
                // cell index, so every shape must be filed under its own cell in its new body.
                auto probe = w.block(shape->getPosition() + Vec3i(0, 0, 1));
                b->collectNeighboursOf(*probe);
                EXPECT_EQ(std::vector<std::uint32_t>(probe->m_neighbourSet.begin(), probe->m_neighbourSet.end()),
                          std::vector<std::uint32_t>{std::uint32_t(i)})
                    << c.name << ": shape at " << shape->getPosition();
                probe->m_neighbourSet.clear();
            }
            expectNeighboursOfEveryPair(*b);
        }
        // The body keeps the run of its first shape, the one at (0, 0, 0).
        EXPECT_EQ(runOf(body->getShape(0)->getPosition().x), 0) << c.name;
        EXPECT_TRUE(w.log.asserts.empty()) << c.name;
    }
}

}  // namespace
