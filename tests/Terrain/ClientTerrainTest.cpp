// The client terrain's surface and its background loads, without a device: the window of
// regions, the tile pool, the patches' registration, the streaming centre and the load rhythm.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ClientTerrainTestSupport.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Terrain/Client/Terrain3.h"
#include "VorlixCommon/Terrain/Client/Terrain3Surface.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace {

using clientterraintest::SampleGenerator;
using terrain::NodeRecord;
using terrain::Terrain3;
using terrain::Terrain3Surface;

// registered() counts the processor's list at this index, so it has to be the list the surface's
// patches are registered in.
constexpr std::uint32_t kSurfaceBit = 10;

NodeRecord node(std::int32_t x, std::int32_t y, std::int32_t level)
{
    NodeRecord r;
    r.x = x;
    r.y = y;
    r.level = level;
    return r;
}

// Each test builds its own surface or terrain on the fixture's processor and generator. The
// processor is a fixture member, so it outlives the surfaces and terrains local to a test body,
// which are built on its address. Engine asserts that fail during a test are collected as text in
// asserts.
class ClientTerrainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The timer belongs to no single Terrain3, so a value one test leaves in it would carry
        // over and shift when the next test's loads start.
        Terrain3::loadThrottleTimer() = 0.0f;
        m_savedHook = assertHook;
        // The lambda captures this, so TearDown has to put the saved hook back; a later assert
        // would otherwise write into a destroyed fixture.
        assertHook = [this](const char* expression, const char*, int) { asserts.push_back(expression); };
    }
    void TearDown() override { assertHook = m_savedHook; }

    std::size_t registered() const { return processor.list(kSurfaceBit).size(); }

    rend::RenderableProcessor processor{nullptr, 0};
    std::shared_ptr<SampleGenerator> generator = std::make_shared<SampleGenerator>();
    std::vector<std::string> asserts;

private:
    std::function<void(const char*, const char*, int)> m_savedHook;
};

TEST_F(ClientTerrainTest, TheWindowIsSevenBySevenRegionsAndItsPatchesAreRegisteredOnce)
{
    Terrain3Surface surface(&processor);
    surface.init();
    surface.update(generator, 11.0f, 11.0f);
    std::set<std::int32_t> xs, ys;
    for (const auto& [key, root] : surface.regionRootMap()) {
        xs.insert(key.x);
        ys.insert(key.y);
    }
    // Regions are 736 units wide. The viewer at 11 stands in region 0, and three regions on either
    // side give -3 * 736 = -2208 up to 2208.
    const std::set<std::int32_t> expected{-2208, -1472, -736, 0, 736, 1472, 2208};
    EXPECT_EQ(xs, expected);
    EXPECT_EQ(ys, expected);
    EXPECT_EQ(surface.regionRootMap().size(), 49u);
    ASSERT_FALSE(surface.added().empty());
    EXPECT_EQ(surface.added().size(), surface.tileMap().size());
    EXPECT_EQ(surface.added().front()->m_tile->slot(), 255) << "the first patch takes the last slot";
    EXPECT_EQ(registered(), 0u) << "nothing reaches the renderer before applyChanges";
    surface.applyChanges();
    surface.prepare();
    EXPECT_EQ(registered(), surface.tileMap().size());
    EXPECT_EQ(surface.freeSlots().size(), 256u - surface.tileMap().size());
}

TEST_F(ClientTerrainTest, CrossingARegionBorderSwapsAColumnOfRootsAndReturnsItsTiles)
{
    Terrain3Surface surface(&processor);
    surface.init();
    // 735 is still in the region that starts at 0, while 737 below is in the one that starts at
    // 736. That two-unit move shifts the window from -2208 ... 2208 to -1472 ... 2944.
    surface.update(generator, 735.0f, 11.0f);
    surface.applyChanges();
    surface.prepare();
    std::size_t column = 0;
    // The westmost root starts at -2208 and ends at -1472, so x below -1472 picks out that
    // column's patches at whatever level they were split to.
    for (const auto& [record, patch] : surface.tileMap()) column += record.x < -1472 ? 1 : 0;
    ASSERT_GT(column, 0u);

    surface.update(generator, 737.0f, 11.0f);
    EXPECT_EQ(surface.regionRootMap().count({-2208, 0}), 0u);
    EXPECT_EQ(surface.regionRootMap().count({2944, 0}), 1u);
    std::size_t dropped = 0;
    for (const auto& patch : surface.removed()) dropped += patch->record.x < -1472 ? 1 : 0;
    EXPECT_EQ(dropped, column);
    std::size_t gained = 0;
    for (const auto& patch : surface.added()) gained += patch->record.x >= 2944 ? 1 : 0;
    EXPECT_EQ(gained, 7u) << "the new column's seven roots, each one far patch";
    surface.applyChanges();
    surface.prepare();
    EXPECT_EQ(registered(), surface.tileMap().size());
    // Tiles of dropped patches must come back to the pool: the free and the used slots still add
    // up to 256 after the swap.
    EXPECT_EQ(surface.freeSlots().size() + surface.tileMap().size(), 256u);
}

TEST_F(ClientTerrainTest, RefreshReplacesAPatchInTheSlotItFreedAndAFullPoolLeavesAHole)
{
    Terrain3Surface surface(&processor);
    surface.init();
    surface.refresh({node(0, 0, 2)}, generator);
    surface.applyChanges();
    surface.prepare();
    // Fetched before the second refresh, which puts another patch under the same key.
    const auto first = surface.tileMap().at(node(0, 0, 2));
    surface.refresh({node(0, 0, 2)}, generator);
    ASSERT_EQ(surface.removed().size(), 1u);
    EXPECT_EQ(surface.removed()[0], first);
    const auto second = surface.tileMap().at(node(0, 0, 2));
    EXPECT_NE(second, first);
    EXPECT_EQ(second->m_tile->slot(), first->m_tile->slot()) << "the slot freed last is taken first";
    surface.applyChanges();
    surface.prepare();
    EXPECT_EQ(registered(), 1u);

    terrain::NodeRecordList many;
    // 256 distinct level 0 nodes, in 32 columns and 8 rows, from (0, 1000) to (1426, 1322). The
    // level 2 patch already holds one slot, so 255 are free: one node gets no tile, raises the
    // single assert and stays out of the map, which ends at 1 + 255 = 256.
    for (int i = 0; i < 256; ++i) many.push_back(node(46 * (i % 32), 46 * (i / 32) + 1000, 0));
    surface.refresh(many, generator);
    EXPECT_EQ(surface.tileMap().size(), 256u);
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_EQ(asserts[0], "p->m_tile");
    surface.applyChanges();
    surface.prepare();
    EXPECT_EQ(registered(), 256u);
}

TEST_F(ClientTerrainTest, ADestroyedSurfaceLeavesNoPatchRegistered)
{
    {
        Terrain3Surface surface(&processor);
        surface.init();
        surface.update(generator, 11.0f, 11.0f);
        surface.applyChanges();
        ASSERT_GT(registered(), 0u);
        // Removed patches not yet applied go as well.
        surface.prepare();
        // At 5000 the window covers regions 3 to 9 instead of -3 to 3, so all but one old column
        // is dropped. With no applyChanges after it, the destructor has to deal with patches that
        // are removed from the map but still registered.
        surface.update(generator, 5000.0f, 11.0f);
    }
    EXPECT_EQ(registered(), 0u);
}

TEST_F(ClientTerrainTest, TheCentreRoundsToOddValuesAndMovesOnlyByFourOrMore)
{
    struct Rounding {
        std::int32_t in, out;
    };
    // An even value moves away from zero, and 0 goes down to -1; odd values stay.
    for (const Rounding& r : {Rounding{6, 7}, {7, 7}, {0, -1}, {-1, -1}, {-2, -3}, {10, 11}})
        EXPECT_EQ(Terrain3::roundToOdd(r.in), r.out) << r.in;

    Terrain3 terrain(&processor);
    terrain.init(true, false, false);
    terrain.setSharedSource(generator);
    terrain.loadNow(1, 2);
    // loadNow(1, 2) leaves the centre at the origin, so the first setCenter below is measured from
    // 0.
    EXPECT_EQ(terrain.centerX(), 0);
    EXPECT_EQ(terrain.centerY(), 0);
    struct Step {
        std::int32_t x, expected;
    };
    // From 7: 9 is too near, 11 and 10 (rounded to 11) move it.
    terrain.setCenter(7, 0);
    EXPECT_EQ(terrain.centerX(), 7);
    // Each step starts from the centre the one before it left: 14 rounds to 15, four from 11, so
    // it moves; 17 is only two from 15 and does not.
    for (const Step& s : {Step{9, 7}, {11, 11}, {14, 15}, {17, 15}, {-2, -3}}) {
        terrain.setCenter(s.x, 0);
        EXPECT_EQ(terrain.centerX(), s.expected) << "to " << s.x;
    }
    // The requested 0 rounds to -1, one away from the centre's 0 and so under the limit of four.
    EXPECT_EQ(terrain.centerY(), 0) << "each axis moves on its own";
    EXPECT_GT(registered(), 0u);
    terrain.release();
    EXPECT_EQ(registered(), 0u);
}

// Frames of 0.1 s whose loads finish and are applied within their frame.
int runFrame(Terrain3& terrain, SampleGenerator& generator)
{
    const std::uint32_t before = terrain.loadsStarted();
    terrain.update(0.1f);
    while (terrain.isLoading()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Called once no load is running, so the results of a load started in this frame are applied
    // in the same frame.
    terrain.applyResults(0.1f);
    EXPECT_FALSE(generator.overlapped);
    return static_cast<int>(terrain.loadsStarted() - before);
}

TEST_F(ClientTerrainTest, LoadsStartEveryThirdFrameOfATenthOfASecond)
{
    Terrain3 terrain(&processor);
    terrain.init(true, false, false);
    terrain.setSharedSource(generator);
    terrain.loadNow(0, 0);
    std::vector<int> starts;
    // runFrame waits for each load to end, so the gaps between starts come from the throttle timer
    // and not from a load still at work.
    for (int frame = 0; frame < 10; ++frame)
        if (runFrame(terrain, *generator) > 0) starts.push_back(frame);
    // The timer reads 0.1, 0.2, 0.3 after a start: only the third frame after it exceeds 0.25.
    EXPECT_EQ(starts, (std::vector<int>{3, 6, 9}));
    terrain.release();
}

TEST_F(ClientTerrainTest, WhileALoadRunsTheCentreAndTheFramesLeaveTheTerrainAlone)
{
    auto terrain = std::make_unique<Terrain3>(&processor);
    terrain->init(true, false, false);
    terrain->setSharedSource(generator);
    terrain->loadNow(0, 0);
    // Well past the 0.25 threshold, so the next update starts a load at once.
    Terrain3::loadThrottleTimer() = 1.0f;
    // Set before the update that starts the load, so that the load stops inside the generator's
    // lock.
    generator->holdLoads = true;
    terrain->setCenter(2001, 0);
    terrain->update(0.1f);
    generator->awaitHeldLoad();
    ASSERT_TRUE(terrain->isLoading());
    terrain->setCenter(5001, 5001);
    EXPECT_EQ(terrain->centerX(), 2001) << "a call during a load is lost";
    // The timer is past its threshold again, which leaves the running load as the only reason for
    // update not to start a second one.
    Terrain3::loadThrottleTimer() = 1.0f;
    terrain->update(0.1f);
    EXPECT_EQ(terrain->loadsStarted(), 1u);
    EXPECT_FALSE(terrain->applyResults(0.1f));

    // Dropped while the load still works: the destructor waits for it.
    std::thread releaser([&] {
        // reset() blocks the test's own thread, so another thread must open the gate. The pause
        // gives the destructor time to be waiting by then.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        generator->releaseLoads();
    });
    terrain.reset();
    EXPECT_FALSE(generator->isLocked()) << "the load had ended";
    releaser.join();
    EXPECT_FALSE(generator->overlapped);
}

TEST_F(ClientTerrainTest, ALoadThatThrowsIsLoggedAndTheTerrainGoesOn)
{
    Terrain3 terrain(&processor);
    terrain.init(true, false, false);
    terrain.setSharedSource(generator);
    terrain.loadNow(0, 0);
    const std::size_t drawn = registered();
    generator->throwing = true;
    terrain.setCenter(3001, 0);
    Terrain3::loadThrottleTimer() = 1.0f;
    // runFrame returns only when isLoading() turns false, so a load that throws must clear that
    // state too, or the test would hang here.
    runFrame(terrain, *generator);
    EXPECT_EQ(terrain.loadsStarted(), 1u);
    EXPECT_FALSE(generator->isLocked()) << "the lock is let go on the throw";
    EXPECT_FALSE(terrain.resultsReady());
    generator->throwing = false;
    Terrain3::loadThrottleTimer() = 1.0f;
    runFrame(terrain, *generator);
    EXPECT_EQ(terrain.loadsStarted(), 2u);
    EXPECT_GT(registered(), 0u);
    // The load after the failed one brings the renderer and the tile map back in step, with no
    // patch missing or left over.
    EXPECT_EQ(registered(), terrain.surface()->tileMap().size());
    (void)drawn;
    terrain.release();
}

}  // namespace
