// Cutting block regions out of bodies and separating what falls apart, in a server session with
// the real physics world and its flat ground (top face at z = 0). Static structures stand sunk
// 0.1 into the ground, as built ones do, so that they touch it.
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"

using namespace registrytest;

namespace {

const Uuid kStone = uuidOf(1);
const Uuid kWood = uuidOf(2);

std::int32_t countOf(const std::map<Uuid, std::int32_t>& counts, const Uuid& uuid)
{
    auto it = counts.find(uuid);
    return it == counts.end() ? 0 : it->second;
}

}  // namespace

TEST(RegistryBlockRegion, CountsRemovedCellsPerBlockKind)
{
    struct Case {
        const char* name;
        Vec3i blockSize;
        Vec3i regionMin, regionMax;
        bool hit;
        std::int32_t removed;
        std::int32_t shapesLeft;
    };
    const std::vector<Case> cases = {
        {"face contact only", {1, 1, 1}, {1, 0, 0}, {2, 1, 1}, false, 0, 1},
        {"whole unit block", {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, true, 1, 0},
        {"middle of a 3x1x1 block", {3, 1, 1}, {1, 0, 0}, {2, 1, 1}, true, 1, 2},
        {"region larger than the block", {2, 2, 2}, {-5, -5, -5}, {5, 5, 5}, true, 8, 0},
        {"corner of a 3x3x3 block", {3, 3, 3}, {2, 2, 2}, {4, 4, 4}, true, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSession s(false);
        auto body = s.registry->createStaticBody(at(0, 0, 0), 0);
        auto block = s.block({0, 0, 0}, c.blockSize);
        s.registry->attachShapeToBody(block, body, true);
        std::map<Uuid, std::int32_t> counts;

        EXPECT_EQ(s.registry->removeBlockRegion(c.regionMin, c.regionMax, counts, body), c.hit);
        EXPECT_EQ(countOf(counts, kStone), c.removed);
        EXPECT_EQ(body->getShapeCount(), c.shapesLeft);
        EXPECT_EQ(block->wantsDestruction(), c.hit);
        std::int32_t cellsLeft = 0;
        for (const auto& shape : body->getShapes()) {
            const Vec3i size = shape->getCellBox().size;
            cellsLeft += size.x * size.y * size.z;
        }
        EXPECT_EQ(cellsLeft + c.removed, c.blockSize.x * c.blockSize.y * c.blockSize.z);
    }
}

TEST(RegistryBlockRegion, CountsEachKindAndLeavesPartsAlone)
{
    ServerSession s(false);
    auto body = s.registry->createStaticBody(at(0, 0, 0), 0);
    s.registry->attachShapeToBody(s.block({0, 0, 0}, {4, 1, 1}, 1), body, true);
    s.registry->attachShapeToBody(s.block({0, 1, 0}, {4, 1, 1}, 2), body, true);
    auto part = s.part({0, 2, 0}, {4, 1, 1});
    s.registry->attachShapeToBody(part, body, true);
    std::map<Uuid, std::int32_t> counts{{kStone, 10}};

    ASSERT_TRUE(s.registry->removeBlockRegion({1, 0, 0}, {3, 3, 1}, counts, body));
    EXPECT_EQ(countOf(counts, kStone), 12);  // added to what the caller had
    EXPECT_EQ(countOf(counts, kWood), 2);
    EXPECT_FALSE(part->wantsDestruction());
    EXPECT_EQ(part->getParentBody(), body);
    EXPECT_EQ(body->getShapeCount(), 5);  // two pieces of each block, and the part
}

TEST(RegistrySeparation, RemovingTheMiddleOfAGroundedWallLeavesTwoStaticBodies)
{
    ServerSession s;
    auto wall = s.staticBody(at(0, 0, -0.1f), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0},
                                               {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}});
    s.runFrames(1);
    std::map<Uuid, std::int32_t> counts;
    ASSERT_TRUE(s.registry->removeBlockRegion({2, 0, 0}, {3, 1, 2}, counts, wall));
    EXPECT_EQ(countOf(counts, kStone), 2);

    EXPECT_EQ(s.registry->separateBody(wall), 1);
    s.runFrames(1);
    const auto bodies = s.liveBodies();
    ASSERT_EQ(bodies.size(), 2u);
    for (const auto& body : bodies) {
        EXPECT_TRUE(body->isStatic());
        EXPECT_NE(body->getBodyProxy(), nullptr);
    }
}

TEST(RegistrySeparation, AnUndercutStructureBecomesDynamicAndFalls)
{
    ServerSession s;
    // A column with an arm on top; only the column's lowest cell reaches into the ground.
    auto tower = s.staticBody(at(0, 0, -0.1f), {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 2}, {2, 0, 2}});
    s.runFrames(1);
    std::map<Uuid, std::int32_t> counts;
    ASSERT_TRUE(s.registry->removeBlockRegion({0, 0, 0}, {1, 1, 1}, counts, tower));

    EXPECT_EQ(s.registry->separateBody(tower), 0);
    EXPECT_TRUE(tower->wantsDestruction());
    s.runFrames(1);
    const auto bodies = s.liveBodies();
    ASSERT_EQ(bodies.size(), 1u);
    ASSERT_TRUE(bodies[0]->isDynamic());
    const float before = lowestZ(*bodies[0]);
    EXPECT_NEAR(before, 0.15f, 0.05f);

    s.runFrames(80);
    EXPECT_NEAR(lowestZ(*bodies[0]), 0.0f, 0.06f);
    EXPECT_FALSE(s.registry->getBodyMap().find(tower->getId()).found());
}

TEST(RegistrySeparation, AConnectedGroundedBodyStaysAsItIs)
{
    ServerSession s;
    auto wall = s.staticBody(at(0, 0, -0.1f), {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});
    s.runFrames(1);
    EXPECT_EQ(s.registry->separateBody(wall), 0);
    EXPECT_FALSE(wall->wantsDestruction());
    EXPECT_EQ(s.liveBodies().size(), 1u);
}

// A structure resting on the ground (its bottom at z = 0 or on the ground's surface just above,
// within a small tolerance) is supported,
// wherever it stands; one floating clear of the ground is not.
TEST(RegistrySeparation, RestingOnTheGroundIsSupportAndFloatingIsNot)
{
    struct Case {
        const char* name;
        btVector3 origin;
        Vec3i cell;
        bool staysStatic;
    };
    const std::vector<Case> cases = {
        {"resting at the origin", {0, 0, 0}, {0, 0, 0}, true},
        {"resting far out", {37.25f, -12.5f, 0}, {3, 5, 0}, true},
        {"resting, the body's origin a cell up", {-3.75f, 9.5f, 0.25f}, {-7, 2, -1}, true},
        {"resting, the body's origin far down", {5.5f, 2.75f, -20.0f}, {1, 1, 80}, true},
        {"a hair above", {1.25f, 1.5f, 0.004f}, {0, 0, 0}, true},
        {"a hair into", {1.25f, 1.5f, -0.004f}, {0, 0, 0}, true},
        // Where a body set down on the ground comes to rest: on the cells' collision margin.
        {"on the ground's surface", {1.25f, 1.5f, kGroundSurface}, {0, 0, 0}, true},
        {"a hair above the surface", {-9.5f, 3.25f, kGroundSurface + 0.004f}, {0, 0, 0}, true},
        {"floating 0.1 above", {1.25f, 1.5f, 0.1f}, {0, 0, 0}, false},
        {"floating a cell above", {-2.0f, 4.25f, 0}, {0, 0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSession s;
        const btVector3& o = c.origin;
        auto block = s.staticBody(at(o.x(), o.y(), o.z()), {c.cell, c.cell + Vec3i(1, 0, 0), c.cell + Vec3i(0, 1, 0)});
        s.runFrames(1);
        EXPECT_EQ(s.registry->separateBody(block), 0);
        EXPECT_EQ(block->wantsDestruction(), !c.staysStatic);
        s.runFrames(1);
        const auto bodies = s.liveBodies();
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0]->isStatic(), c.staysStatic);
    }
}

// A wall resting on the ground loses blocks one by one: every piece left keeps standing.
TEST(RegistrySeparation, AWallRestingOnTheGroundStaysStaticAsItsBlocksAreRemoved)
{
    ServerSession s;
    auto wall = s.staticBody(at(12.75f, -6.25f, 0), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0},
                                                      {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}});
    s.runFrames(1);
    // The middle column, then the outer columns: the neighbours of what is left are gone.
    const std::vector<std::pair<Vec3i, Vec3i>> removals = {{{2, 0, 0}, {3, 1, 2}}, {{0, 0, 0}, {1, 1, 2}},
                                                           {{5, 0, 0}, {6, 1, 2}}, {{1, 0, 1}, {2, 1, 2}}};
    for (const auto& [low, high] : removals) {
        SCOPED_TRACE(::testing::Message() << "removing " << low << " to " << high);
        for (const auto& body : s.liveBodies()) {
            std::map<Uuid, std::int32_t> counts;
            if (s.registry->removeBlockRegion(low, high, counts, body)) s.registry->separateBody(body);
        }
        s.runFrames(1);
        for (const auto& body : s.liveBodies()) {
            EXPECT_TRUE(body->isStatic()) << "body " << body->getId();
            EXPECT_FALSE(body->wantsDestruction());
        }
    }
    EXPECT_EQ(s.liveBodies().size(), 2u);  // the lower block of column 1, and columns 3 and 4
}

TEST(RegistrySeparation, ADynamicBodyCutInThreeGivesTwoPiecesAtItsSimulatedPlace)
{
    ServerSession s;
    auto bar = s.dynamicBody(at(0, 0, 20), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    s.runFrames(10);  // falling: the simulated transform is below the stored start
    const btTransform simulated = bar->getBodyProxy()->getWorldTransform();
    ASSERT_LT(simulated.getOrigin().z(), 19.9f);

    std::map<Uuid, std::int32_t> counts;
    ASSERT_TRUE(s.registry->removeBlockRegion({1, 0, 0}, {2, 1, 1}, counts, bar));
    ASSERT_TRUE(s.registry->removeBlockRegion({3, 0, 0}, {4, 1, 1}, counts, bar));
    EXPECT_EQ(s.registry->separateBody(bar), 2);

    for (const auto& body : s.liveBodies()) {
        EXPECT_TRUE(body->isDynamic());
        if (body != bar) EXPECT_NEAR(body->getStoredTransform().getOrigin().z(), simulated.getOrigin().z(), 1e-4f);
    }
    EXPECT_EQ(s.liveBodies().size(), 3u);
}
