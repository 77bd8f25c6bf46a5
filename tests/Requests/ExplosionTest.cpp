// Explosion volumes, the slab probe, cell merging and the requests an explosion leaves, in a real
// server world; and a script's explosion carried through the request manager's ticks.
#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>

#include "ObjectModel/RegistryTestSupport.h"
#include "ObjectModel/ShapeTestSupport.h"
#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Explosions/Explosion.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Requests/RequestManager.h"
#include "VorlixCommon/Requests/SessionRequestServices.h"
#include "VorlixCommon/Scripting/LuaExplosion.h"

namespace {

using registrytest::at;

// These ids repeat the uuids written as text in the JSON lists of the fixture's constructor, so an
// id and its list entry have to change together.
const Uuid kStrong = uuidFromString("4e000000-0000-4000-8000-000000000001");       // quality 3
const Uuid kWeak = uuidFromString("4e000000-0000-4000-8000-000000000002");         // quality 1
const Uuid kUnbreakable = uuidFromString("4e000000-0000-4000-8000-000000000003");  // quality 0
const Uuid kPart = uuidFromString("4e000000-0000-4000-8000-000000000009");         // quality 2

// Counts the explosions an interactable part hears of.
class ExplosionWitness : public ControllerBase {
public:
    ExplosionWitness() : ControllerBase(77) { m_controllerType = ControllerType_Logic; }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::LogicController; }
    bool loadDefinition(const Json::Value&) override { return true; }
    // Keeps the hits in the order they arrive, so a test can check how often the part was told as
    // well as the level and position it was given.
    void onExplosion(const ControllerHit& hit) override { hits.push_back(hit); }
    std::vector<ControllerHit> hits;
};

// Bodies sit at the explosion's centre, so body cell c is explosion cell c.
class ExplosionWorld : public ::testing::Test {
protected:
    ExplosionWorld()
    {
        // EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor cannot do. The streamed error text tells why a list was rejected.
        EXPECT_TRUE(shapes.parseBlockList(shapetest::json(R"({"blockList":[
            {"uuid":"4e000000-0000-4000-8000-000000000001","tiling":1},
            {"uuid":"4e000000-0000-4000-8000-000000000002","tiling":1,"qualityLevel":1},
            {"uuid":"4e000000-0000-4000-8000-000000000003","tiling":1,"qualityLevel":0}]})"),
                                          0))
            << shapes.getLastError();
        EXPECT_TRUE(shapes.parsePartList(shapetest::json(R"({"partList":[
            {"uuid":"4e000000-0000-4000-8000-000000000009","renderable":{},"box":{"x":1,"y":1,"z":1},
             "qualityLevel":2}]})"),
                                         0))
            << shapes.getLastError();
    }

    // Unit blocks attached one by one, so that equal neighbours merge as built ones do.
    std::shared_ptr<StaticBody> body(const Uuid& kind, std::initializer_list<Vec3i> cells)
    {
        // The body stands at (0, 0, 5), the same point as centre below. If one moves without the
        // other, the cell numbers in the tests no longer match the explosion's.
        auto made = s.registry->createStaticBody(at(0, 0, 5), 0);
        for (const Vec3i& cell : cells) {
            auto shape = std::make_shared<BoxShape>(kind, 0xFFFFFFFFu, Vec3i(1, 1, 1), 500.0f, true);
            s.registry->attachShapeToBody(s.registry->createChildShape(cell, {0, 0, 1}, {1, 0, 0}, shape), made, true);
        }
        return made;
    }
    // Returns the child shape and not its body, because the tests compare the shape's id with the
    // requests or give it a controller.
    std::shared_ptr<ChildShape> part(const Vec3i& cell)
    {
        auto holder = s.registry->createStaticBody(at(0, 0, 5), 0);
        auto shape = s.registry->createChildShape(
            cell, {0, 0, 1}, {1, 0, 0}, std::make_shared<BoxShape>(kPart, 0xFFFFFFFFu, Vec3i(1, 1, 1), 500.0f, false));
        s.registry->attachShapeToBody(shape, holder, true);
        return shape;
    }
    void settle()
    {
        // Tests call this after placing bodies and before generating an explosion, so that the new
        // shapes have been through a registry update and a frame by then.
        s.registry->synchronizedUpdate(kPhysicsTickSeconds);
        s.runFrames(1);
    }
    void explode(Explosion& explosion, std::int32_t level, float radius, std::int32_t owner = -1)
    {
        // A failed ASSERT here ends this helper but not the calling test. With the default owner
        // of -1 no shape is spared.
        ASSERT_TRUE(explosion.generateExplosion(centre, level, 0, owner, radius));
    }

    // Members are built in this order and destroyed in reverse, so the request manager and the
    // shape manager are gone before the session is torn down.
    registrytest::ServerSession s;
    ShapeManager shapes{shapetest::fixture("minimal")};
    // applyExplosion takes no manager as an argument, yet its requests turn up in this one, so it
    // has to exist before a test applies an explosion.
    RequestManager requests{std::make_shared<SessionRequestServices>()};
    const btVector3 centre{0, 0, 5};
};

bool boxHolds(const ExplosionBox& box, const Vec3i& cell)
{
    // Both bounds belong to the box: one with m_min equal to m_max holds a single cell. The block
    // region requests further down differ, as their upper bound is exclusive.
    for (int axis = 0; axis < 3; ++axis)
        if (cell[axis] < box.m_min[axis] || cell[axis] > box.m_max[axis])
            return false;
    return true;
}

// ---- Volume in free space ----------------------------------------------------------------------

struct CellRadiusCase {
    float radius;
    std::int32_t cells;
};

TEST(ExplosionCells, RadiusRoundsHalfAwayFromZero)
{
    // A cell is 0.25 wide, so 0.1 is 0.4 cells and gives 0, while 0.125 is exactly half a cell and
    // gives 1, or -1 when negative. A radius too large for 32 bits stops at the highest integer.
    const CellRadiusCase cases[] = {{0.0f, 0}, {0.1f, 0}, {0.125f, 1}, {2.0f, 8}, {-0.125f, -1}, {1e30f, 2147483647}};
    for (const CellRadiusCase& c : cases)
        EXPECT_EQ(explosionCellRadius(c.radius), c.cells) << c.radius;
}

TEST(ExplosionCells, RequestLevelsSaturate)
{
    // A plain cast to eight bits would wrap, turning 300 into 44 and -5 into 251. The level is
    // held within 0 to 255 instead.
    const std::pair<std::int32_t, std::uint8_t> cases[] = {{0, 0}, {1, 1}, {255, 255}, {300, 255}, {-5, 0}};
    for (const auto& [level, expected] : cases)
        EXPECT_EQ(explosionRequestLevel(level), expected) << level;
}

TEST_F(ExplosionWorld, FreeSpaceLosesALevelAtHalfThreeQuartersAndSevenEighths)
{
    settle();
    Explosion explosion;
    explode(explosion, 5, 2.0f);  // n = 8
    const std::vector<ExplosionBox>& boxes = explosion.getBoxes();
    ASSERT_GE(boxes.size(), 9u);
    // The last nine boxes have a fixed order: the core first, then the eight side boxes. Tests
    // therefore find the core by counting back from the end, however many boxes come before it.
    const ExplosionBox& core = boxes[boxes.size() - 9];
    EXPECT_EQ(core.m_min, Vec3i(-4, -4, -4));
    EXPECT_EQ(core.m_max, Vec3i(4, 4, 4));
    EXPECT_EQ(core.m_iLevel, 5);
    struct Step {
        std::int32_t from, to, level;
    };
    // With n = 8 the limits are cells 4, 6 and 7. Cells up to 4 keep level 5, cells 5 and 6 have
    // 4, cell 7 has 3 and cell 8 has 2.
    const Step steps[] = {{5, 6, 4}, {7, 7, 3}, {8, 8, 2}};
    for (int axis = 0; axis < 3; ++axis) {
        for (const int sign : {1, -1}) {
            for (const Step& step : steps) {
                // The step box straight out from the core on this face.
                const ExplosionBox* found = nullptr;
                for (const ExplosionBox& box : boxes) {
                    // On a negative face the bounds are negated and swapped, so a box from -6 to
                    // -5 reads as 5 to 6 and the same steps serve both directions.
                    const std::int32_t lo = sign > 0 ? box.m_min[axis] : -box.m_max[axis];
                    const std::int32_t hi = sign > 0 ? box.m_max[axis] : -box.m_min[axis];
                    const int other = (axis + 1) % 3;
                    if (lo == step.from && hi == step.to && box.m_min[other] == -4 && box.m_max[other] == 4)
                        found = &box;
                }
                // A fatal check, because the next line dereferences found.
                ASSERT_NE(found, nullptr) << "axis " << axis << " sign " << sign << " from " << step.from;
                EXPECT_EQ(found->m_iLevel, step.level);
            }
        }
    }
    for (std::size_t i = boxes.size() - 8; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i].m_iLevel, 4) << "side box " << i;
    for (const ExplosionBox& box : boxes)
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(box.m_min[axis], -8);
            EXPECT_LE(box.m_max[axis], 8);
        }
}

TEST_F(ExplosionWorld, RadiusZeroIsNineCentreCellsAndLowLevelsStayAtOne)
{
    settle();
    Explosion point;
    // With n = 0 the core and the eight side boxes all shrink to the centre cell, and there are no
    // step boxes besides them.
    explode(point, 3, 0.0f);
    ASSERT_EQ(point.getBoxes().size(), 9u);
    for (const ExplosionBox& box : point.getBoxes()) {
        EXPECT_EQ(box.m_min, Vec3i(0, 0, 0));
        EXPECT_EQ(box.m_max, Vec3i(0, 0, 0));
    }
    Explosion weak;
    explode(weak, 0, 2.0f);
    const std::vector<ExplosionBox>& boxes = weak.getBoxes();
    // A lowered level does not fall below 1. Starting from level 0, the core keeps its 0 while the
    // boxes around it have 1, which is more than the core.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i].m_iLevel, i == boxes.size() - 9 ? 0 : 1) << i;
}

TEST_F(ExplosionWorld, FailuresAreReportedAndLeaveNothingToApply)
{
    testsupport::RecordingConsole console;
    settle();
    Explosion twice;
    explode(twice, 3, 1.0f);
    const std::size_t boxes = twice.getBoxes().size();
    // The second call asks for radius 2 instead of 1, so a volume that was built again would show
    // in the box count compared below.
    EXPECT_FALSE(twice.generateExplosion(centre, 3, 0, -1, 2.0f));
    EXPECT_EQ(console.count("Explosion:35 Failed to generate an already existing explosion"), 1);
    EXPECT_EQ(twice.getBoxes().size(), boxes);

    // This part is within reach of an explosion of radius 1, so the empty queues below show that
    // the failed explosion applied nothing, and not merely that nothing stood near.
    part({2, 0, 0});
    settle();
    Explosion negative;
    EXPECT_FALSE(negative.generateExplosion(centre, 3, 0, -1, -1.0f));
    EXPECT_EQ(console.count("Explosion:49 Failed to use negative radius: -1"), 1);
    negative.applyExplosion();
    EXPECT_EQ(console.count("Explosion:241 Failed to apply an ungenerated explosion"), 1);
    EXPECT_EQ(requests.pendingShapeDestructions() + requests.pendingBlockRegions(), 0u);

    Explosion nowhere;
    // The failure comes from the third argument: the fixture's bodies and its other explosions use
    // 0 there, and 9 is not accepted.
    EXPECT_FALSE(nowhere.generateExplosion(centre, 3, 9, -1, 1.0f));
    EXPECT_FALSE(nowhere.isGenerated());
}

// ---- The slab probe ----------------------------------------------------------------------------

TEST_F(ExplosionWorld, AnUnbreakableWallCastsAShadowTheVolumeGoesAround)
{
    // The wall is a plate of three by three cells at x = 3. The body at (5, 0, 0) is straight
    // behind it, while the one at (5, 3, 0) is just as far along x but two cells beyond the
    // plate's edge in y.
    const auto wall = body(kUnbreakable, {{3, -1, -1}, {3, -1, 0}, {3, -1, 1}, {3, 0, -1}, {3, 0, 0},
                                          {3, 0, 1}, {3, 1, -1}, {3, 1, 0}, {3, 1, 1}});
    const auto hidden = body(kWeak, {{5, 0, 0}});
    const auto exposed = body(kWeak, {{5, 3, 0}});
    settle();
    Explosion explosion;
    explode(explosion, 3, 2.0f);

    // Without this check the loop below would pass on an empty list. The weak blocks must not
    // appear in it, since quality 1 does not stop level 3.
    ASSERT_FALSE(explosion.getBlockingShapes().empty());
    for (const auto& shape : explosion.getBlockingShapes())
        EXPECT_EQ(shape->getParentBody(), wall);
    // The shadow starts at the wall's own cells and runs to the edge of the volume at cell 8, so
    // no box may contain a cell of the wall or one straight behind it.
    for (const ExplosionBox& box : explosion.getBoxes())
        for (std::int32_t x = 3; x <= 8; ++x)
            for (std::int32_t y = -1; y <= 1; ++y)
                for (std::int32_t z = -1; z <= 1; ++z)
                    EXPECT_FALSE(boxHolds(box, {x, y, z})) << "(" << x << "," << y << "," << z << ")";

    explosion.applyExplosion();
    const auto& regions = requests.blockRegionRequests();
    std::size_t exposedRequests = 0;
    for (const BlockRegionRequest& request : regions) {
        EXPECT_NE(request.bodyId, hidden->getId());
        EXPECT_NE(request.bodyId, wall->getId());
        if (request.bodyId != exposed->getId())
            continue;
        ++exposedRequests;
        // The step beyond half the radius: one level down.
        EXPECT_EQ(request.level, 2);
        EXPECT_EQ(request.source, DestructionSource_Explosion);
        EXPECT_EQ(request.position, centre);
        for (int axis = 0; axis < 3; ++axis) {
            // The region includes its lower bound and excludes its upper one, hence the strict
            // comparison on the next line: a region for just this cell would run from (5, 3, 0) to
            // (6, 4, 1).
            EXPECT_LE(request.regionMin[axis], Vec3i(5, 3, 0)[axis]);
            EXPECT_GT(request.regionMax[axis], Vec3i(5, 3, 0)[axis]);
        }
    }
    // Without this count the test would also pass if the exposed body had been given no request at
    // all.
    EXPECT_GE(exposedRequests, 1u);
}

TEST_F(ExplosionWorld, TheOwnerShapeIsInvisibleAndQualityZeroAlwaysBlocks)
{
    const auto owner = body(kUnbreakable, {{2, 0, 0}});
    settle();
    Explosion spared;
    // The block lies inside the core, which reaches cell 4. Passing its id as owner makes the
    // probe ignore it, so the core keeps its full size.
    explode(spared, 255, 2.0f, owner->getShape(0)->getId());
    EXPECT_TRUE(spared.getBlockingShapes().empty());
    EXPECT_EQ(spared.getBoxes()[spared.getBoxes().size() - 9].m_max, Vec3i(4, 4, 4));

    Explosion strongest;
    // The same world without an owner: even level 255 does not break quality 0, and the shape is
    // listed as blocking but in no box.
    explode(strongest, 255, 2.0f);
    EXPECT_EQ(strongest.getBlockingShapes().size(), 1u);
    for (const ExplosionBox& box : strongest.getBoxes())
        EXPECT_EQ(box.m_setShapes.count(owner->getShape(0)), 0u);
}

TEST_F(ExplosionWorld, APartRequestPointsAtTheBlastWithASaturatedLevel)
{
    const auto target = part({2, 0, 0});
    settle();
    Explosion explosion;
    explode(explosion, 300, 1.0f);
    explosion.applyExplosion();
    const auto& parts = requests.shapeDestructionRequests();
    ASSERT_FALSE(parts.empty());
    // The part fills cell (2, 0, 0), so its middle is 2.5, 0.5 and 0.5 cells from the centre,
    // which gives (0.625, 0.125, 5.125) in the world.
    const btVector3 partCentre = centre + btVector3(2.5f, 0.5f, 0.5f) * 0.25f;
    for (const ShapeDestructionRequest& request : parts) {
        EXPECT_EQ(request.childShapeId, target->getId());
        EXPECT_EQ(request.level, 255);
        EXPECT_EQ(request.force, 0);
        EXPECT_EQ(request.source, DestructionSource_Explosion);
        EXPECT_LT(request.position.distance(partCentre), 1e-4f);
        // The direction is a unit vector from the part back to the blast, not away from it.
        EXPECT_LT(request.direction.distance((centre - partCentre).normalized()), 1e-4f);
    }

    // A client's explosion queues nothing.
    const std::size_t before = parts.size();
    // applyExplosion takes a null manager pointer to mean a client. The pointer is put back right
    // after the call, with no check in between that could leave early and keep it null for later
    // tests.
    NetObjManager* server = g_vorlixNetObjManager;
    g_vorlixNetObjManager = nullptr;
    explosion.applyExplosion();
    g_vorlixNetObjManager = server;
    EXPECT_EQ(requests.shapeDestructionRequests().size(), before);
}

TEST_F(ExplosionWorld, OnlyAnInteractablePartThatWithstandsItHearsOfIt)
{
    const auto sturdy = part({2, 0, 0});
    auto witness = std::make_shared<ExplosionWitness>();
    sturdy->setController(witness);
    settle();
    Explosion weak;
    // Radius 1 is four cells and the core covers half of that, so the part at cell 2 meets the
    // full level. Its quality is 2: level 1 leaves it standing and its controller is told.
    explode(weak, 1, 1.0f);
    weak.applyExplosion();
    ASSERT_EQ(witness->hits.size(), 1u);
    EXPECT_EQ(witness->hits[0].level, 1);
    EXPECT_EQ(witness->hits[0].position, (Vec3f{0, 0, 5}));
    EXPECT_EQ(requests.pendingShapeDestructions(), 0u);

    Explosion strong;
    // Level 2 equals the part's quality, which is enough to destroy it. A request is queued and
    // the controller hears nothing more, so the count stays at one.
    explode(strong, 2, 1.0f);
    strong.applyExplosion();
    EXPECT_EQ(witness->hits.size(), 1u);
    EXPECT_GT(requests.pendingShapeDestructions(), 0u);
}

// ---- Merging free cells ------------------------------------------------------------------------

TEST(ExplosionMerge, GreedyBoxesMayOverlapOnASeedCell)
{
    ExplosionCellSet free = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The cells form an L. The first box grows along x and takes (1, 0, 0). The second starts from
    // (0, 0, 0) again and grows along y, so the corner cell lies in both.
    const std::vector<ExplosionMergeBox> boxes = mergePoints({0, 0, 0}, {1, 1, 0}, free);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].m_min, Vec3i(0, 0, 0));
    EXPECT_EQ(boxes[0].m_max, Vec3i(1, 0, 0));
    EXPECT_EQ(boxes[1].m_min, Vec3i(0, 0, 0));
    EXPECT_EQ(boxes[1].m_max, Vec3i(0, 1, 0));
    for (const ExplosionMergeBox& box : boxes)
        EXPECT_TRUE(box.m_setOpenPositive.empty() && box.m_setOpenNegative.empty());
}

TEST(ExplosionMerge, BoxesCoverEveryFreeCellAndNoBlockedOne)
{
    struct Case {
        const char* name;
        std::vector<Vec3i> blocked;
        std::size_t boxes;
    };
    // All cells are in one 3 by 3 layer. Taking out the middle leaves a ring that needs four
    // boxes, while a blocked column at x = 1 leaves two separate strips.
    const Case cases[] = {{"Open", {}, 1}, {"Hole", {{1, 1, 0}}, 4}, {"Column", {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}}, 2}};
    for (const Case& c : cases) {
        ExplosionCellSet free;
        for (std::int32_t x = 0; x <= 2; ++x)
            for (std::int32_t y = 0; y <= 2; ++y)
                if (std::find(c.blocked.begin(), c.blocked.end(), Vec3i(x, y, 0)) == c.blocked.end())
                    free.insert({x, y, 0});
        // Copied before the merge, because merging takes cells out of the set it is given.
        const ExplosionCellSet all = free;
        const std::vector<ExplosionMergeBox> boxes = mergePoints({0, 0, 0}, {2, 2, 0}, free);
        EXPECT_EQ(boxes.size(), c.boxes) << c.name;
        for (std::int32_t x = 0; x <= 2; ++x)
            for (std::int32_t y = 0; y <= 2; ++y) {
                bool covered = false;
                for (const ExplosionMergeBox& box : boxes)
                    covered = covered || (x >= box.m_min.x && x <= box.m_max.x && y >= box.m_min.y && y <= box.m_max.y);
                // Comparing for equality tests both directions: a free cell outside the boxes
                // fails, and so does a blocked cell inside one.
                EXPECT_EQ(covered, all.count({x, y, 0}) == 1) << c.name << " (" << x << "," << y << ")";
            }
    }
}

TEST(ExplosionMerge, ALayerWithOneMissingCellTakesNothing)
{
    ExplosionCellSet free = {{1, 0, 0}, {1, 2, 0}};
    ExplosionMergeBox box{{0, 0, 0}, {0, 2, 0}, {}, {}};
    // Growing towards positive x needs the whole layer at x = 1, with y from 0 to 2. Since (1, 1,
    // 0) is missing, neither the set nor the box may change, or the other two cells would be lost
    // to later boxes.
    EXPECT_FALSE(tryMergeAxis(box, 0, true, free));
    EXPECT_EQ(free.size(), 2u);
    EXPECT_EQ(box.m_max, Vec3i(0, 2, 0));
    free.insert({1, 1, 0});
    // With the layer complete, its three cells leave the set together and the box's upper x goes
    // from 0 to 1.
    EXPECT_TRUE(tryMergeAxis(box, 0, true, free));
    EXPECT_TRUE(free.empty());
    EXPECT_EQ(box.m_max, Vec3i(1, 2, 0));
}

// ---- A script's explosion through the request manager ------------------------------------------

TEST(ScriptExplosion, BlowsAHolePushesWhatIsNearAndSendsDebrisOnlyWithinReach)
{
    using namespace requesttest;
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {10, 1, 1}, kWeakBlock), kAlice));
    w.frame();
    ASSERT_EQ(w.bodies().size(), 1u);
    const auto bar = w.bodies().at(0);
    // The corner of bar cell (4, 0, 4), nudged inside it.
    const btVector3 blast = bar->getWorldTransform() * (btVector3(4, 0, 4) * 0.25f) + btVector3(0.01f, 0.01f, 0.01f);
    const std::uint64_t kNear = 0x4EA2, kAway = 0xFA2;
    // The character stands 1.5 from the blast along y, well within the impulse radius of 6. The
    // positions given by playersHook below are separate and serve to choose who is sent debris.
    w.join(kNear, blast + btVector3(0, 1.5f, 0));
    w.s.worlds->setCurrentWorld(w.s.worlds->getSessionWorld());
    w.frame();
    const std::int32_t nearCharacter = w.senders[kNear].character->getId();

    auto services = std::make_shared<SessionRequestServices>();
    services->playersHook = [&] {
        return std::vector<RequestPlayer>{{kNear, blast + btVector3(3, 0, 0)}, {kAway, blast + btVector3(60, 0, 0)}};
    };
    std::vector<std::uint64_t> debrisTo;
    services->queueEffectMessageHook = [&](std::uint64_t user, const BitStream&) { debrisTo.push_back(user); };
    std::map<std::int32_t, btVector3> characterPushes;
    services->characterImpulseHook = [&](std::int32_t id, const btVector3& impulse) { characterPushes[id] = impulse; };
    int shapePushes = 0;
    services->shapeImpulseHook = [&](std::int32_t, std::int32_t, const btVector3&) { ++shapePushes; };
    // Declared after the locals its hooks capture by reference, so it is destroyed before them.
    // The script handler used below must reach this manager, although the world has a request
    // manager of its own.
    RequestManager manager(services);

    LuaExplosionRequest request;
    request.position[0] = blast.x();
    request.position[1] = blast.y();
    request.position[2] = blast.z();
    // Level 1 is not lowered in the outer steps, so the cells at the edge of the radius break like
    // those in the middle.
    request.level = 1;
    request.destructionRadius = 0.5f;  // two cells each way
    request.impulseRadius = 6.0f;
    request.impulseStrength = 2.0f;
    ASSERT_TRUE(g_luaExplosionHandler);
    ASSERT_TRUE(g_luaExplosionHandler(request));
    EXPECT_GT(manager.pendingBlockRegions(), 0u);

    // The first tick carries out the queued destruction. The frame after it lets the world split
    // the bar before its bodies are counted.
    manager.onGameTick(1);
    w.frame();
    // Cells 2 to 6 of the bar are gone: cells 0-1 and 7-9 remain as two bodies.
    const auto pieces = w.bodies();
    ASSERT_EQ(pieces.size(), 2u);
    std::int32_t cells = 0;
    for (const auto& piece : pieces)
        cells += w.cellsOf(*piece);
    EXPECT_EQ(cells, 5);
    EXPECT_FALSE(debrisTo.empty());
    EXPECT_EQ(std::count(debrisTo.begin(), debrisTo.end(), kAway), 0);

    // Pushes wait for the second tick, after the bar has been broken, so none may have arrived
    // yet.
    EXPECT_TRUE(characterPushes.empty());
    manager.onGameTick(2);
    // A fatal check, because operator[] on the next line would otherwise insert an entry for a
    // missing id.
    ASSERT_EQ(characterPushes.count(nearCharacter), 1u);
    EXPECT_GT(characterPushes[nearCharacter].y(), 0.0f);  // away from the blast
    EXPECT_GT(shapePushes, 0);
}

}  // namespace
