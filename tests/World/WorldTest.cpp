/*
 * Builds worlds from a terrain type and a fixed seed and checks what the type decides: bounds,
 * borders, ground, generators and preloaded physics cells. A test describes the terrain, passes it
 * to createTerrain or loadTerrain, asks the world or casts rays at its ground, and in many cases
 * calls cleanUp and asks again. Two tests step the physics by hand to see the callbacks and the
 * meeting between two ticks; they write the global tick state, which keeps its value until it is
 * written again. The last tests feed WorldData::read with streams written field by field.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Terrain/AlphaTerrainGenerator.h"
#include "VorlixCommon/Terrain/ScriptTerrainGenerator.h"
#include "VorlixCommon/Terrain/SimplePhysicsTerrain.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "platform/tasks/TaskLayer.h"
#include "support/TestSupport.h"

namespace {

constexpr std::int32_t kSmallPool = 4096;

// The seed is fixed because tests look for its value, as in "created 1234 -17 16". The answer of
// setTerrainScript is dropped, so a description comes back for each type whatever that answer is.
WorldData describe(std::uint8_t terrainType)
{
    WorldData data;
    data.terrainType = terrainType;
    data.seed = 1234;
    (void)setTerrainScript(data);
    return data;
}

// The game's data folders, where the worlds' terrain scripts and tiles are.
struct GameData {
    // A test that brings its own scripts passes its folder for $GAME_DATA; $SURVIVAL_DATA stays on
    // the shipped data either way.
    GameData(const std::string& gameData = VORLIX_DATA_DIR "/Data")
    {
        (void)directories.addPathVariable("$GAME_DATA", gameData);
        (void)directories.addPathVariable("$SURVIVAL_DATA", VORLIX_DATA_DIR "/Survival");
    }
    DirectoryManager directories;
};

// Where a ray straight down at (x, y) meets the ground; NAN when it meets no terrain.
float groundUnder(World& world, float x, float y)
{
    // The ray runs from z 200 down to z -200, so ground outside that range would count as missing.
    PhysicsHit hit;
    if (!world.getPhysicsBase()->rayTestClosest(EPhysicsCastWorld::DynamicsWorld, btVector3(x, y, 200), btVector3(0, 0, -400), hit))
        return NAN;
    if (hit.proxy == nullptr) return NAN;  // the sensor below the world
    // A body or anything else standing over the point also gives NAN, so a height that is returned
    // belongs to terrain.
    if (hit.proxyType != PhysicsProxyType::TerrainSurface && hit.proxyType != PhysicsProxyType::TerrainAsset) return NAN;
    return hit.point.z();
}

}  // namespace

TEST(World, TerrainTypesDecideBoundsBordersAndGround)
{
    struct Case {
        std::uint8_t type;
        terrain::CellBounds bounds;
        std::size_t borders;
        bool ground;
    };
    const std::vector<Case> cases = {
        {TerrainType_Flat, {-17, 16, -17, 16}, 5, true},
        {TerrainType_Creative, {-17, 16, -17, 16}, 5, true},
        {TerrainType_Overworld, {-256, 255, -64, 63}, 0, true},
        {TerrainType_CreationsOnly, {-17, 16, -17, 16}, 0, false},
        {TerrainType_None, {-17, 16, -17, 16}, 0, false},
    };
    GameData gameData;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // The console is set up before the world so that it also catches what the constructor and
        // the terrain setup log. In Record mode asserts are collected in log.asserts, which the
        // test then expects to be empty.
        testsupport::RecordingConsole log{testsupport::AssertMode::Record};
        World world(0, kSmallPool);
        world.createTerrain(describe(c.type));
        EXPECT_EQ(world.getCellBounds().minX, c.bounds.minX);
        EXPECT_EQ(world.getCellBounds().maxX, c.bounds.maxX);
        EXPECT_EQ(world.getCellBounds().minY, c.bounds.minY);
        EXPECT_EQ(world.getCellBounds().maxY, c.bounds.maxY);
        EXPECT_EQ(world.getBorderCount(), c.borders);
        // The tunneling ghost comes and goes with the borders: the two types with five borders
        // have one, the types without borders have none.
        EXPECT_EQ(world.getPhysicsBase()->getTunnelingGhost() != nullptr, c.borders > 0);
        EXPECT_EQ(world.hasGround(), c.ground);
        // TerrainType_None still gets bounds and raises no assert; the log line is the one sign
        // that the type was not handled.
        EXPECT_EQ(log.contains("Unimplemented terrain type"), c.type == TerrainType_None);
        EXPECT_TRUE(log.contains("Initializing world 0"));
        EXPECT_TRUE(log.asserts.empty()) << log.dump();

        world.cleanUp();
        EXPECT_EQ(world.getBorderCount(), 0u);
        EXPECT_FALSE(world.hasGround());
    }
}

TEST(World, SettingUpTheTerrainRegistersTheWorldWithTheCreationRendererOnce)
{
    GameData gameData;
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    {
        // Before the renderer exists there is nobody to tell, and nothing fails.
        World early(2, kSmallPool);
        early.createTerrain(describe(TerrainType_Flat));
    }
    // Created between the two worlds: world 2 is already gone by now, and world 3 finds the
    // manager when its terrain is set up.
    CreationManager creations({}, nullptr);
    World world(3, kSmallPool);
    EXPECT_EQ(creations.findWorld(3), nullptr) << "the constructor alone registers nothing";
    world.createTerrain(describe(TerrainType_Flat));
    EXPECT_NE(creations.findWorld(3), nullptr);
    // A rebuilt terrain keeps the instance it had.
    world.cleanUp();
    // If cleanUp or the second setup registered the world again, the log would hold the "Added"
    // line twice and the count below would be 2.
    world.createTerrain(describe(TerrainType_Flat));
    EXPECT_NE(creations.findWorld(3), nullptr);
    EXPECT_EQ(log.count("Added world 3 to CreationManager"), 1) << log.dump();
    // Counted without a world number, so a late registration of world 2 would show here as well.
    EXPECT_EQ(log.count("to CreationManager"), 1);
    EXPECT_TRUE(log.asserts.empty());
    world.cleanUp();
}

TEST(World, FeatureTable)
{
    TerrainFeatures f;
    ASSERT_TRUE(getTerrainFeatures(TerrainType_Flat, f));
    EXPECT_TRUE(f.surface && f.worldBorders && f.preloadCenter);
    EXPECT_FALSE(f.assets || f.clutter || f.resources || f.creations);
    ASSERT_TRUE(getTerrainFeatures(TerrainType_Overworld, f));
    EXPECT_TRUE(f.resources && f.creations && f.clutter);
    EXPECT_FALSE(f.worldBorders || f.preloadCenter);
    // Type 7 has no entry. f still holds the Overworld's answer from above, so the check after
    // this one shows that a refused type does not leave an old surface flag standing.
    EXPECT_FALSE(getTerrainFeatures(7, f));
    EXPECT_FALSE(f.surface);
}

TEST(World, OneGeneratorPerProcessorCreatingOnceInANewScriptedWorld)
{
    // A script that tells whether it was created or loaded through its effect material.
    testsupport::TempFolder data;
    // This script takes the place of the creative terrain's script under the folder given to
    // GameData. Its create puts the seed, minX and maxY into the state string, so the text also
    // proves that the arguments arrive in the right order.
    std::filesystem::create_directories(data / "Scripts/game/terrain");
    std::ofstream(data / "Scripts/game/terrain/terrain_creative.lua") << R"(
local state = "new"
function init(folder) state = "initialized" end
function create(minX, maxX, minY, maxY, seed, text) state = "created " .. seed .. " " .. minX .. " " .. maxY end
function load() state = "loaded" end
function getHeightAt(x, y, lod) return 0 end
function getEffectMaterialAt(x, y) return state end
)";
    GameData gameData(data.path());
    const std::size_t n = platform::tasks::processorCount();
    struct Case {
        std::uint8_t type;
        bool newGame;
        std::size_t creates;
    };
    // With 8 processors a new world must give one generator that says "created 1234 -17 16" and
    // seven that say "loaded"; a loaded world gives eight times "loaded".
    for (const Case& c : std::vector<Case>{{TerrainType_Creative, true, 1}, {TerrainType_Creative, false, 0}}) {
        SCOPED_TRACE(c.newGame ? "new" : "loaded");
        testsupport::RecordingConsole log{testsupport::AssertMode::Record};
        World world(0, kSmallPool);
        if (c.newGame)
            world.createTerrain(describe(c.type));
        else
            world.loadTerrain(describe(c.type));
        const auto& generators = world.getTerrainGenerators();
        ASSERT_EQ(generators.size(), n);
        std::vector<std::string> states;
        for (const auto& generator : generators) {
            ASSERT_NE(dynamic_cast<terrain::ScriptTerrainGenerator*>(generator.get()), nullptr);
            states.push_back(generator->getEffectMaterialAt(0, 0));
        }
        EXPECT_EQ(std::size_t(std::count(states.begin(), states.end(), "created 1234 -17 16")), c.creates);
        EXPECT_EQ(std::size_t(std::count(states.begin(), states.end(), "loaded")), n - c.creates);
        // The generator that creates is the first one. In a loaded world there is no such
        // generator, hence the condition.
        if (c.creates > 0) EXPECT_EQ(states.front(), "created 1234 -17 16");
        world.cleanUp();
    }
}

TEST(World, TileWorldsMakeTileGeneratorsFromTheSeed)
{
    GameData gameData;
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    World world(0, kSmallPool);
    // The load path is taken here, not createTerrain: tile generators are laid out from the seed
    // on this path too, unlike scripted ones, which call the script's load.
    world.loadTerrain(describe(TerrainType_Alpha));
    const auto& generators = world.getTerrainGenerators();
    ASSERT_EQ(generators.size(), platform::tasks::processorCount());
    for (const auto& generator : generators) {
        const auto* tiles = dynamic_cast<terrain::AlphaTerrainGenerator*>(generator.get());
        ASSERT_NE(tiles, nullptr);
        // Every generator was created from the seed, so each lays out the same tiles.
        EXPECT_EQ(tiles->patchKindOf(0, 0), "normal");
        EXPECT_EQ(generator->getHeightAt(130, -70, 0), generators.front()->getHeightAt(130, -70, 0));
    }
    world.cleanUp();
}

TEST(World, FixedSizeWorldsStandOnTheirPreloadedCellsWhereverTheGeneratorPutsTheGround)
{
    GameData gameData;
    struct Case {
        std::uint8_t type;
        bool assets;
    };
    // Flat terrain has no assets, so each sample has to match there. The other two may miss some
    // samples where something stands on the ground.
    for (const Case& c : std::vector<Case>{{TerrainType_Flat, false}, {TerrainType_Creative, true}, {TerrainType_Alpha, true}}) {
        SCOPED_TRACE(int(c.type));
        testsupport::RecordingConsole log{testsupport::AssertMode::Record};
        World world(0, kSmallPool);
        world.createTerrain(describe(c.type));
        terrain::SimplePhysicsTerrain* cells = world.getTerrainPhysics();
        ASSERT_NE(cells, nullptr);
        EXPECT_TRUE(cells->isFrozen());
        // Cells run from -11 to 10 on both axes, 22 a side. At 64 units a cell that covers -704 to
        // 704, which is why the ray at x = 710 further down must miss.
        EXPECT_EQ(cells->getCells().size(), 22u * 22u);
        // The cells are kept in sorted order, so the first and last entries are the opposite
        // corners of the square.
        EXPECT_EQ(cells->getCells().begin()->first, (IntPos{-11, -11}));
        EXPECT_EQ(cells->getCells().rbegin()->first, (IntPos{10, 10}));
        EXPECT_EQ(cells->getSettings().assets, c.assets);
        terrain::ITerrainGenerator& generator = *world.getTerrainGenerators().front();
        // The mesh lies 0.02 below the samples, so that with its margin bodies rest 0.02 above.
        // A rock or tree may stand on a sample; the bare ground must be met almost everywhere.
        int samples = 0, bare = 0;
        // Eleven steps a side make 121 samples. The offset of 2 added below moves them to -698 up
        // to 702, still inside the cells that end at 704.
        for (int y = -700; y <= 700; y += 140) {
            for (int x = -700; x <= 700; x += 140) {
                // The lock is held just for the direct question to the generator and is given back
                // before the ray is cast.
                generator.lock();
                const float expected = generator.getHeightAt(x + 2, y + 2, 0) - 0.02f;
                generator.unlock();
                const float hit = groundUnder(world, float(x + 2), float(y + 2));
                ++samples;
                // A ray that found no terrain gives NAN, and a comparison with NAN is false, so a
                // miss is not counted as bare ground and fails a world without assets.
                if (std::fabs(hit - expected) < 0.001f) ++bare;
                else if (!c.assets) ADD_FAILURE() << x << ", " << y << ": " << hit << " where " << expected;
            }
        }
        // Integer arithmetic: 121 * 9 / 10 is 108, so up to 13 samples may be covered.
        EXPECT_GE(bare, samples * 9 / 10);
        EXPECT_TRUE(std::isnan(groundUnder(world, 710.0f, 0.0f))) << "no cell beyond the preloaded centre";
        EXPECT_TRUE(log.asserts.empty()) << log.dump();
        world.cleanUp();
        EXPECT_TRUE(std::isnan(groundUnder(world, 2.0f, 2.0f)));
    }
}

TEST(World, CallbacksRunAroundEveryStepAndEmptyOnesAreSkipped)
{
    World world(0, kSmallPool);
    world.createTerrain(describe(TerrainType_Flat));
    std::vector<std::string> calls;
    // The slots are, in order: before the update, before each tick, after each tick, after the
    // update. The third is left empty, and the step has to pass over it without a call.
    world.setCallbacks({[&](float) { calls.push_back("update"); }, [&](std::uint32_t t) { calls.push_back("pre" + std::to_string(t)); },
                        nullptr, [&](float, std::uint32_t n) { calls.push_back("post-update " + std::to_string(n)); }});
    // The tick count is read from this global, not from the time passed to execute: one tick gives
    // "pre0" and a final count of 1.
    g_physicsTickState.ticksThisFrame = 1;
    world.getPhysicsBase()->execute(0.025f);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "pre0", "post-update 1"}));

    world.clearCallbacks();
    calls.clear();
    world.getPhysicsBase()->execute(0.025f);
    EXPECT_TRUE(calls.empty());
}

TEST(World, ATwoTickFrameMeetsTheSessionBetweenTheTicksOnThreadsOfTheirOwn)
{
    // The two chores below block until the other one arrives at the barrier. Sharing a single
    // worker they would wait forever, so the policy of one core is the hard case.
    platform::tasks::SchedulerPolicy oneCore{1, 1};
    platform::tasks::setSchedulerPolicy(oneCore);
    World world(0, kSmallPool);
    world.createTerrain(describe(TerrainType_Flat));
    std::mutex mutex;
    std::vector<std::string> order;
    // Called from both chores' threads, so the list is only touched under the mutex.
    const auto note = [&](std::string what) {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(std::move(what));
    };
    world.setCallbacks({nullptr, nullptr, [&](std::uint32_t t) { note("world tick " + std::to_string(t)); }, nullptr});

    g_physicsTickState.ticksThisFrame = 2;
    // The world runs tick 0 and arrives at the done barrier, where the session meets it. The
    // session then writes its note while the world waits at the resume barrier, and tick 1 starts
    // when the session arrives there too.
    g_tickDoneBarrier.setThreshold(2);  // one world and the session
    g_tickResumeBarrier.setThreshold(2);
    platform::tasks::ChoreGroup frame;
    frame.run([&] { world.getPhysicsBase()->execute(0.05f); });
    frame.run([&] {
        g_tickDoneBarrier.wait();
        note("session between ticks");
        g_tickResumeBarrier.wait();
    });
    frame.wait();
    // Policy, thresholds and tick count are global, so they are put back once both chores have
    // ended. A threshold of 1 lets a lone caller pass without waiting.
    platform::tasks::resetSchedulerPolicy();
    g_tickDoneBarrier.setThreshold(1);
    g_tickResumeBarrier.setThreshold(1);
    g_physicsTickState.ticksThisFrame = 0;

    EXPECT_EQ(order, (std::vector<std::string>{"world tick 0", "session between ticks", "world tick 1"}));
}

TEST(WorldDataRead, ReadsTheNetworkFormAndKeepsIdAndArgument)
{
    // The order of the fields on the wire: type, seed, script folder, script file, the first
    // list's count and its entries of value and kind, then the second list's count, here 0.
    BitStream out;
    out.write(std::uint8_t(2));
    out.write(std::uint32_t(0xA1B2C3D4));
    out.writeString16("$GAME_DATA/Scripts/game/terrain");
    out.writeString16("terrain_creative.lua");
    out.write(std::uint32_t(1));
    out.write(std::uint32_t(77));
    out.write(std::uint8_t(3));
    out.write(std::uint32_t(0));

    WorldData data;
    // Neither of these two is in the stream. They are set beforehand to show that read leaves them
    // alone.
    data.worldId = 9;
    data.scriptArgument = "kept";
    BitStream in(out.getData(), out.getNumberOfBytesUsed());
    ASSERT_TRUE(data.read(in));
    EXPECT_EQ(data.terrainType, 2);
    EXPECT_EQ(data.seed, 0xA1B2C3D4u);
    EXPECT_EQ(data.scriptFile, "terrain_creative.lua");
    ASSERT_EQ(data.firstList.size(), 1u);
    EXPECT_EQ(data.firstList[0].value, 77u);
    EXPECT_EQ(data.firstList[0].kind, 3);
    EXPECT_TRUE(data.secondList.empty());
    EXPECT_EQ(data.worldId, 9);
    EXPECT_EQ(data.scriptArgument, "kept");
}

TEST(WorldDataRead, RefusesOverlongStringsShortStreamsAndImpossibleCounts)
{
    // Without complete the stream ends right after the first list's count, where the count of the
    // second list is due.
    const auto stream = [](const std::string& folder, std::uint32_t count, bool complete) {
        BitStream out;
        out.write(std::uint8_t(1));
        out.write(std::uint32_t(5));
        out.writeString16(folder);
        out.writeString16("terrain_flat.lua");
        out.write(count);
        if (complete) out.write(std::uint32_t(0));
        return out;
    };
    struct Case {
        const char* name;
        BitStream bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"256-byte string", stream(std::string(256, 'a'), 0, true)});
    // The count announces 268,435,456 entries of five bytes each, while only the four bytes of the
    // second list's count follow.
    cases.push_back({"list count beyond the stream", stream("f", 0x10000000u, true)});
    cases.push_back({"second list missing", stream("f", 0, false)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldData data;
        // The stream carries type 1. Finding 15 afterwards shows that a refused read changes
        // nothing, even though the type comes first and could be read without trouble.
        data.terrainType = 15;
        BitStream in(c.bytes.getData(), c.bytes.getNumberOfBytesUsed());
        EXPECT_FALSE(data.read(in));
        EXPECT_EQ(data.terrainType, 15);
        EXPECT_TRUE(data.scriptFolder.empty());
    }
}
