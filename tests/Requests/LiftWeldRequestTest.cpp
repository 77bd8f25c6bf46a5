// Lift welds (157) join two bodies standing on the sender's lift only when they touch and do not
// overlap; a lift placement (151) carries only a free creation near the sender, and a refused one
// leaves every lift as it was.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"

using namespace requesttest;

namespace {

// Gives each test a world in which kAlice already asked for a lift of her own at the origin. The
// lift is null if that placement was refused, so tests assert it before they use the scene.
struct LiftWeldScene {
    RequestWorld w;
    std::shared_ptr<Lift> lift;
    // gtest's ASSERT macros need a function returning void and cannot stand in a constructor, so a
    // failed placement surfaces in the test body instead.
    LiftWeldScene()
    {
        PlaceLiftRecord r;
        r.position = {0, 0, 0};
        // With -1 the record names no creation, and the lift is asked for empty.
        r.bodyId = -1;
        lift = w.requests->handlePlaceLift(r, kAlice);
    }
    // Builds a static body directly in the world, without a request, and marks it as standing on
    // the lift. A null lift leaves the body without a lift id, which the refusal rows use.
    std::shared_ptr<StaticBody> bodyOnLift(float x, std::initializer_list<Vec3i> cells, const std::shared_ptr<Lift>& on)
    {
        auto body = w.s.staticBody(registrytest::at(x, 0, 1), cells);
        if (on) body->setLiftId(on->getId());
        return body;
    }
};

TEST(LiftWeldRequests, TwoTouchingBodiesOnTheSendersLiftBecomeOne)
{
    LiftWeldScene scene;
    ASSERT_TRUE(scene.lift);
    const auto first = scene.bodyOnLift(0.0f, {{0, 0, 0}}, scene.lift);
    // A cell is 0.25 wide here, so cell 0 of this body lies right beside cell 0 of the first and
    // they share one face.
    const auto second = scene.bodyOnLift(0.25f, {{0, 0, 0}}, scene.lift);
    scene.w.frame();
    ASSERT_TRUE(scene.w.requests->handleMergeBodies(static_cast<std::uint32_t>(first->getId()),
                                                    static_cast<std::uint32_t>(second->getId()), kAlice))
        << scene.w.s.log.dump();
    // The body named second is absorbed: it is marked for destruction and its one cell joins the
    // first body's, 1 + 1 = 2.
    EXPECT_TRUE(second->wantsDestruction());
    EXPECT_EQ(scene.w.cellsOf(*first), 2);
}

TEST(LiftWeldRequests, MergesTheClientMayNotAskForAreRefusedWithALogLineAndChangeNothing)
{
    struct Case {
        const char* what;
        bool firstOnLift;
        bool secondOnLift;
        // The list only refers to its elements. They live as long as the array below because its
        // rows are initialised in place; copying rows into a vector would leave the lists
        // dangling.
        std::initializer_list<Vec3i> firstCells;
        std::uint64_t sender;
        const char* logged;
        // Last and with a default, so that only the overlap row has to name it.
        bool overlap = false;
    };
    const Case cases[] = {
        {"not on a lift", false, false, {{0, 0, 0}}, kAlice, "stands on no lift"},
        {"only one on the lift", true, false, {{0, 0, 0}}, kAlice, "refused"},
        {"overlapping by a cell while touching elsewhere", true, true, {{1, 0, 0}}, kAlice, "overlap", true},
        {"on another player's lift", true, true, {{0, 0, 0}}, kBob, "another player's lift"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each row, because the log check would otherwise match a line left by an
        // earlier row.
        LiftWeldScene scene;
        ASSERT_TRUE(scene.lift);
        // In the overlap row, cell 1 of this body lies at 0 + 1 x 0.25 = 0.25, exactly where the
        // second body has its cell 0.
        const auto first = scene.bodyOnLift(0.0f, c.firstCells, c.firstOnLift ? scene.lift : nullptr);
        // A block of another kind beside the overlapped one stays a shape of its own and touches
        // the second body's block face to face.
        if (c.overlap) scene.w.s.build(first, {{1, 1, 0}}, 2);
        const auto second = scene.bodyOnLift(0.25f, {{0, 0, 0}}, c.secondOnLift ? scene.lift : nullptr);
        scene.w.frame();
        // Read before the request, because the overlap row's first body has an extra cell and no
        // fixed number would suit all rows.
        const std::int32_t firstCells = scene.w.cellsOf(*first);
        EXPECT_FALSE(scene.w.requests->handleMergeBodies(static_cast<std::uint32_t>(first->getId()),
                                                         static_cast<std::uint32_t>(second->getId()), c.sender));
        EXPECT_TRUE(scene.w.s.log.contains(c.logged)) << scene.w.s.log.dump();
        EXPECT_FALSE(first->wantsDestruction());
        EXPECT_FALSE(second->wantsDestruction());
        EXPECT_EQ(scene.w.cellsOf(*first), firstCells);
        EXPECT_EQ(scene.w.cellsOf(*second), 1);
    }
}

TEST(LiftPlacementRequests, TheSenderCarriesItsOwnFreeCreationOntoItsLift)
{
    RequestWorld w;
    const auto creation = w.s.dynamicBody(registrytest::at(0, 0, 1), {{0, 0, 0}});
    w.frame();
    PlaceLiftRecord r;
    r.position = {0, 0, 0};
    r.bodyId = creation->getId();
    const auto lift = w.requests->handlePlaceLift(r, kAlice);
    ASSERT_TRUE(lift) << w.s.log.dump();
    EXPECT_EQ(lift->getBodies().size(), 1u);
}

TEST(LiftPlacementRequests, ACarriedBodyTheSenderMayNotTakeLeavesEveryLiftAsItWas)
{
    RequestWorld w;
    // The sender gets a lift first, so that a refused placement has something it could wrongly
    // take away.
    PlaceLiftRecord own;
    own.position = {-8, -8, 0};
    own.bodyId = -1;
    const auto aliceLift = w.requests->handlePlaceLift(own, kAlice);
    ASSERT_TRUE(aliceLift);
    const auto bobsCreation = w.s.dynamicBody(registrytest::at(-1, 1, 1), {{0, 0, 0}});
    const auto farCreation = w.s.dynamicBody(registrytest::at(30, 0, 1), {{0, 0, 0}});
    w.frame();
    PlaceLiftRecord bobs;
    // Lift positions count cells while bodies are placed in world units: -4 x 0.25 = -1 and 4 x
    // 0.25 = 1, the spot where Bob's creation stands.
    bobs.position = {-4, 4, 0};
    bobs.bodyId = bobsCreation->getId();
    const auto bobLift = w.requests->handlePlaceLift(bobs, kBob);
    ASSERT_TRUE(bobLift);
    ASSERT_EQ(bobLift->getBodies().size(), 1u);
    // The id is read back from the lift, so the row below names the body that the lift really
    // holds.
    const std::int32_t bobsBody = (*bobLift->getBodies().begin())->getId();
    w.frame();

    struct Case {
        const char* what;
        std::int32_t bodyId;
        const char* logged;
    };
    // The rows share one world and an uncleared log. That works because each request must change
    // nothing and each row looks for a different text.
    for (const Case& c : {Case{"a body on another player's lift", bobsBody, "not free to carry"},
                          Case{"a creation out of reach", farCreation->getId(), "out of reach"},
                          Case{"a body that does not exist", 999999, "is gone"}}) {
        SCOPED_TRACE(c.what);
        PlaceLiftRecord r;
        r.position = {0, 0, 0};
        r.bodyId = c.bodyId;
        EXPECT_FALSE(w.requests->handlePlaceLift(r, kAlice));
        EXPECT_TRUE(w.s.log.contains(c.logged)) << w.s.log.dump();
        EXPECT_FALSE(aliceLift->wantsDestruction()) << "the sender's lift stays";
        EXPECT_EQ(w.s.registry->getLiftByOwner(kAlice), aliceLift);
        EXPECT_EQ(bobLift->getBodies().size(), 1u) << "the other lift keeps its load";
    }
}

}  // namespace
