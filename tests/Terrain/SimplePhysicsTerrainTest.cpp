// The cells a world keeps around its characters: which are built, when they reach the world and
// the physics, and when they go.
#include "Physics/PhysicsTestSupport.h"
#include "Terrain/TerrainTestSupport.h"
#include "support/TestSupport.h"

#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Terrain/SimplePhysicsTerrain.h"
#include "VorlixCommon/Terrain/Visited.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using terrain::CellRect;
using terrain::SimplePhysicsTerrain;
using terrain::TerrainPhysicsSettings;
using terraintest::TestGenerator;

constexpr std::int32_t kSmallPool = 4096;

// Both axes share the one range, and both ends belong to it: with the default max of 16, cell 16
// is still kept. The resource and creation flags stay at their defaults, and a test that needs
// them sets them itself.
TerrainPhysicsSettings settings(std::int32_t min = -17, std::int32_t max = 16)
{
    TerrainPhysicsSettings s;
    s.surface = true;
    s.worldId = 0;
    s.minX = s.minY = min;
    s.maxX = s.maxY = max;
    return s;
}

// Compares by position alone, so a cell whose build is still running counts like a finished one.
std::set<std::pair<int, int>> cellsOf(const SimplePhysicsTerrain& terrain)
{
    std::set<std::pair<int, int>> out;
    for (const auto& [position, cell] : terrain.getCells()) out.insert({position.x, position.y});
    return out;
}

// Both corners are inclusive: rect(-1, -1, 1, 1) gives nine cells. An x1 below x0 or a y1 below y0
// gives an empty set.
std::set<std::pair<int, int>> rect(int x0, int y0, int x1, int y1)
{
    std::set<std::pair<int, int>> out;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.insert({x, y});
    return out;
}

// One frame of a world, in the order the session runs it.
void frame(SimplePhysicsTerrain& terrain, std::vector<Vec3f> observers)
{
    terrain.onGameTick();
    terrain.updatePhysics();
    terrain.setObserverPositions(std::move(observers));
    terrain.updateAroundObservers();
    terrain.synchronize();
}

// Frames with the observers until the builds they asked for have reached the world and physics.
void settle(SimplePhysicsTerrain& terrain, const std::vector<Vec3f>& observers)
{
    frame(terrain, observers);
    // Blocks until the builds requested by the first frame are done, so the next frame's
    // onGameTick has results to take in. Without it the outcome would depend on thread timing.
    terrain.waitForTasks();
    frame(terrain, observers);
    frame(terrain, observers);
}

// Terrains hold a pointer to the fixture's physics, so they have to go before TearDown destroys
// the world. Keeping them as locals of the test body ensures that, as the body ends first.
class SimplePhysicsTerrainTest : public ::testing::Test {
protected:
    void SetUp() override { physics.initWorld(); }
    void TearDown() override { physics.destroyWorld(); }

    // The generators are shared with the fixture, so a test can set them up after the terrain
    // exists and read their counters after it is gone. The list grows with each call: after two
    // calls with a count of 1, the second terrain's generator is generators[1].
    std::shared_ptr<SimplePhysicsTerrain> make(const TerrainPhysicsSettings& s, int generatorCount = 2)
    {
        std::vector<std::shared_ptr<terrain::ITerrainGenerator>> list;
        for (int i = 0; i < generatorCount; ++i) {
            generators.push_back(std::make_shared<TestGenerator>());
            list.push_back(generators.back());
        }
        return std::make_shared<SimplePhysicsTerrain>(s, list, &physics);
    }

    bool groundAt(float x, float y)
    {
        PhysicsHit hit;
        return physics.rayTestClosest(EPhysicsCastWorld::TickRaycastWorld, btVector3(x, y, 10), btVector3(0, 0, -20), hit);
    }

    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    PhysicsBase physics{kSmallPool};
    std::vector<std::shared_ptr<TestGenerator>> generators;
};

TEST_F(SimplePhysicsTerrainTest, ObserversKeepTheThreeByThreeCellsAroundTheirOwnWithinTheBounds)
{
    struct Case {
        const char* name;
        std::vector<Vec3f> observers;
        std::set<std::pair<int, int>> cells;
    };
    // The squares around cells 0 and 1 overlap in six cells, so the union holds 9 + 9 - 6 = 12.
    std::set<std::pair<int, int>> neighbours = rect(-1, -1, 1, 1);
    for (const auto& c : rect(0, -1, 2, 1)) neighbours.insert(c);
    // Cells are 64 units wide and indices round down: -0.5 lies in cell -1 and 63.9 in cell 0.
    // 1100 lies in cell 17, whose neighbours 16..18 are cut to 16 by the bounds; 1200 lies in cell
    // 18, and 17..19 are all outside.
    const std::vector<Case> cases = {
        {"inside cell 0", {{10, 10, 5}}, rect(-1, -1, 1, 1)},
        {"just below a cell border", {{-0.5f, 63.9f, 0}}, rect(-2, -1, 0, 1)},
        {"two in neighbouring cells", {{10, 10, 0}, {70, 10, 0}}, neighbours},
        {"next to the last cell", {{1100, 0, 0}}, rect(16, -1, 16, 1)},
        {"beyond the bounds", {{1200, 0, 0}}, {}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto terrain = make(settings());
        terrain->setObserverPositions(c.observers);
        terrain->updateAroundObservers();
        EXPECT_EQ(cellsOf(*terrain), c.cells);
        // No tick has run yet, so this counts what that single update requested. The two
        // neighbouring observers must give 12 tasks, not 18.
        EXPECT_EQ(terrain->getTaskCount(), c.cells.size()) << "each cell is built once";
        settle(*terrain, c.observers);
        EXPECT_EQ(cellsOf(*terrain), c.cells);
        EXPECT_EQ(terrain->getProcessingCount(), 0u);
        EXPECT_EQ(terrain->getTaskCount(), 0u);
        terrain.reset();
    }
    for (const auto& generator : generators) EXPECT_FALSE(generator->overlapped) << "a generator serves one build at a time";
}

TEST_F(SimplePhysicsTerrainTest, FinishedCellsReachThePhysicsAndLeaveItWhenTheObserverMovesOn)
{
    PhysicsMaterialManager materials;
    auto terrain = make(settings());
    const std::vector<Vec3f> here{{10, 10, 0}};
    settle(*terrain, here);
    EXPECT_TRUE(groundAt(10, 10));
    // Cells -1..1 cover -64 to 128 on each axis, so (-60, 120) is near a corner of the area while
    // x = 150 is already in cell 2.
    EXPECT_TRUE(groundAt(-60, 120));
    EXPECT_FALSE(groundAt(150, 10));
    const std::int32_t before = g_allocationsLive.load();

    const std::vector<Vec3f> there{{200, 10, 0}};  // cell 3: keeps cells 2..4
    settle(*terrain, there);
    EXPECT_EQ(cellsOf(*terrain), rect(2, -1, 4, 1));
    EXPECT_FALSE(groundAt(10, 10));
    EXPECT_TRUE(groundAt(150, 10));
    EXPECT_EQ(g_allocationsLive.load(), before) << "nine cells made, nine destroyed";
    // The old columns -1..1 and the new 2..4 share no cell, so all nine go. A shorter move would
    // keep some of them.
    EXPECT_EQ(console.count("Removed terrain cell ("), 9);
}

TEST_F(SimplePhysicsTerrainTest, ACellDroppedWhileBuildingIsDestroyedWhenItsBuildReportsBack)
{
    terraintest::Gate gate;
    // With a single generator, the held build is certain to run on the one that has the gate.
    auto terrain = make(settings(), 1);
    generators[0]->gate = &gate;
    generators[0]->holdCell(0, 0);
    terrain->updateAreas({CellRect{0, 0, 0, 0}});
    // Makes sure the build has started and is waiting at the gate; otherwise the drop below could
    // come before it began.
    gate.awaitWaiting(1);

    terrain->updateAreas({});
    EXPECT_TRUE(terrain->getCells().empty()) << "it leaves the wanted cells at once";
    // The observer comes back before the first build is done: a second cell is built.
    terrain->updateAreas({CellRect{0, 0, 0, 0}});
    // The held build and the new one both count, although they are for the same position.
    EXPECT_EQ(terrain->getTaskCount(), 2u);
    // Has to come before waitForTasks, which would otherwise wait for a build that cannot finish.
    gate.open();
    terrain->waitForTasks();
    // The steps are called singly because frame() would also recompute the areas from the
    // observers, and this test sets them by hand.
    terrain->onGameTick();
    terrain->updatePhysics();
    terrain->synchronize();
    EXPECT_EQ(cellsOf(*terrain), rect(0, 0, 0, 0));
    EXPECT_EQ(terrain->getProcessingCount(), 0u);
    EXPECT_EQ(console.count("Removed terrain cell (0, 0)"), 1) << "the orphan is destroyed, the second cell lives";
    EXPECT_TRUE(groundAt(10, 10));
}

TEST_F(SimplePhysicsTerrainTest, AFailedBuildIsLoggedDroppedAndRequestedAgain)
{
    // Atomic because builds read it on other threads while the test changes it. Declared before
    // the terrain, so it outlives any build that looks at it.
    std::atomic<bool> failing{true};
    auto terrain = make(settings(), 1);
    generators[0]->failing = &failing;
    generators[0]->holdCell(1, 1);
    const std::vector<Vec3f> here{{10, 10, 0}};
    terrain->setObserverPositions(here);
    terrain->updateAroundObservers();
    terrain->waitForTasks();
    // The build's failure comes out here, on the tick that collects results, and must end as a log
    // line rather than an exception.
    EXPECT_NO_THROW(terrain->onGameTick());
    EXPECT_TRUE(console.contains("Terrain cell (1, 1) failed to build: tile data unreadable"));
    EXPECT_EQ(terrain->getTaskCount(), 0u);
    EXPECT_EQ(terrain->getProcessingCount(), 0u);
    // Nine were requested and the failed one is dropped. Its absence is what lets the next update
    // request it again.
    EXPECT_EQ(terrain->getCells().size(), 8u);
    terrain->updatePhysics();
    terrain->synchronize();

    failing = false;
    settle(*terrain, here);
    EXPECT_EQ(cellsOf(*terrain), rect(-1, -1, 1, 1));
    // 100 / 64 rounds down to 1, so this point is in cell (1, 1), the one that failed before.
    EXPECT_TRUE(groundAt(100, 100));
}

TEST_F(SimplePhysicsTerrainTest, AFrozenAreaStaysTwentyTwoCellsSquareWhateverTheObserversDo)
{
    auto terrain = make(settings(), 4);
    terrain->loadAreaAndFreeze(CellRect{-11, -11, 10, 10});
    EXPECT_TRUE(terrain->isFrozen());
    EXPECT_EQ(cellsOf(*terrain), rect(-11, -11, 10, 10));
    // No frame has run since the load, so the call itself must bring the cells into the physics.
    // They cover -704 to 704: 700 is inside, 710 is not.
    EXPECT_TRUE(groundAt(-700, -700));
    EXPECT_TRUE(groundAt(700, 700));
    EXPECT_FALSE(groundAt(710, 0));

    settle(*terrain, {{5000, 5000, 0}});
    // An unfrozen terrain with no observers keeps no cells, so this would empty the area if the
    // freeze did not hold.
    settle(*terrain, {});
    EXPECT_EQ(cellsOf(*terrain).size(), 22u * 22u);
    EXPECT_EQ(terrain->getTaskCount(), 0u);
    EXPECT_TRUE(groundAt(0, 0));
    // Drops the sole reference, so the destructor runs here and the next line sees its effect.
    terrain.reset();
    EXPECT_FALSE(groundAt(0, 0)) << "the terrain takes its cells out of the physics when it goes";
}

TEST_F(SimplePhysicsTerrainTest, OneTimeContentsAreRequestedOnlyUntilTheCellIsVisited)
{
    // Holds a single blob and ignores the key, which is enough for the one record this test saves.
    // While it is empty it answers NotFound, so the first terrain starts with nothing visited.
    struct MemoryStore : terrain::VisitedBlobStore {
        BlobResult getBlob(const BlobDataKey&, std::vector<std::uint8_t>& out) override
        {
            if (bytes.empty()) return BlobResult::NotFound;
            out = bytes;
            return BlobResult::Success;
        }
        BlobResult setBlob(const BlobDataKey&, std::uint8_t, const void* data, std::uint32_t size) override
        {
            bytes.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
            return BlobResult::Success;
        }
        std::vector<std::uint8_t> bytes;
    } store;
    terrain::VisitedBlobStore* previous = terrain::g_visitedBlobStore;
    // Set before the first terrain is made and kept until the second is gone, since a record is
    // read and written through it.
    terrain::g_visitedBlobStore = &store;

    TerrainPhysicsSettings s = settings();
    s.resources = s.creations = true;
    auto terrain = make(s, 1);
    ASSERT_NE(terrain->getVisited(), nullptr);
    settle(*terrain, {{10, 10, 0}});
    EXPECT_EQ(generators[0]->resourceQueries, 9);
    EXPECT_EQ(generators[0]->creationQueries, 9);
    EXPECT_EQ(terrain->getVisited()->update(0, 0, 0), 0x3);

    // Away and back: the cells are built again without their one-time contents.
    settle(*terrain, {{1000, 1000, 0}});
    settle(*terrain, {{10, 10, 0}});
    // 1000 lies in cell 15, so 14..16 fits within the bounds and gives nine new cells. The running
    // total is 9, then 18, and the return adds none.
    EXPECT_EQ(generators[0]->resourceQueries, 18) << "only the nine cells around (1000, 1000) were new";
    EXPECT_EQ(generators[0]->creationQueries, 18);
    terrain.reset();

    // The record went to the store: a terrain made from it (a reloaded game) remembers.
    auto reloaded = make(s, 1);
    settle(*reloaded, {{10, 10, 0}});
    EXPECT_EQ(generators[1]->resourceQueries, 0);
    EXPECT_EQ(generators[1]->creationQueries, 0);
    reloaded.reset();
    // The store is a local of this test, so the global must not keep pointing at it.
    terrain::g_visitedBlobStore = previous;
}

TEST_F(SimplePhysicsTerrainTest, AClientKeepsNoVisitRecord)
{
    // The plain settings ask for neither resources nor creations, so there are no one-time
    // contents to remember.
    auto terrain = make(settings());
    EXPECT_EQ(terrain->getVisited(), nullptr);
}

TEST_F(SimplePhysicsTerrainTest, GroundMaterialsAreFoundOnlyWhileTheirCellLives)
{
    PhysicsMaterialManager materials;
    materials.loadText(R"({"materials": [{"name": "Grass", "hitSound": "grass"}, {"name": "Rock", "hitSound": "rock"}]})");
    auto terrain = make(settings(), 1);
    generators[0]->material = [](std::int32_t, std::int32_t) { return std::string("Rock"); };
    settle(*terrain, {{10, 10, 0}});
    EXPECT_EQ(materials.getTerrainMaterialAt({10, 10, 0}).hitSound, "rock");

    // One frame is spelled out with an extra tick and stopped before updatePhysics and
    // synchronize, to look at the moment when cell (0, 0) is no longer wanted but still exists.
    terrain->onGameTick();
    terrain->setObserverPositions({{1000, 1000, 0}});
    terrain->updateAroundObservers();
    terrain->onGameTick();
    // Not yet destroyed, but no longer found.
    EXPECT_EQ(materials.getTerrainMaterialAt({10, 10, 0}).hitSound, "");
    terrain->updatePhysics();
    terrain->synchronize();
    settle(*terrain, {{1000, 1000, 0}});
}

}  // namespace
