// Harvestables over a save on the overworld: a hosted session whose cells spawned their
// harvestables, with one more placed by hand, ends; a new process opening that save brings back
// the same harvestables with the same ids, kinds and places, and the cells it builds again were
// visited already, so none of them spawns anything a second time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "Game/HostedSessionTest.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Terrain/Harvestable.h"
#include "VorlixCommon/Terrain/SimplePhysicsTerrain.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "support/FreshProcess.h"
#include "support/TestSupport.h"

namespace {

using namespace sessiontest;

constexpr auto kOverworld = static_cast<EGameMode>(14);
constexpr const char* kBerryBush = "2c7a9e14-58b3-4d6f-a1e2-9b4c3d7f0a68";

struct Placed {
    std::string uuid;
    std::uint16_t world = 0;
    float x = 0, y = 0, z = 0;
};
using Harvestables = std::map<std::int32_t, Placed>;

Harvestables harvestablesOf(const GOMBase& registry)
{
    Harvestables out;
    const auto& map = registry.getHarvestableMap();
    for (std::uint32_t i = 0; i < map.count(); ++i) {
        const Harvestable& h = *map.valueAt(i);
        out[h.getId()] = Placed{h.getUuid().toString(), h.getWorldId(), h.getPosition().x, h.getPosition().y,
                                h.getPosition().z};
    }
    return out;
}

// "<id> <uuid> <world> <x> <y> <z>", one line each: the ids, kinds and places to compare.
std::string describe(const Harvestables& harvestables)
{
    std::ostringstream out;
    out.precision(3);
    out << std::fixed;
    for (const auto& [id, h] : harvestables) out << id << " " << h.uuid << " " << h.world << " " << h.x << " " << h.y << " " << h.z << "\n";
    return out.str();
}

Harvestables parse(const std::string& text)
{
    Harvestables out;
    std::istringstream in(text);
    std::int32_t id = 0;
    Placed h;
    while (in >> id >> h.uuid >> h.world >> h.x >> h.y >> h.z) out[id] = h;
    return out;
}

// One hosted overworld session on the save file the environment names: a new world when there is
// no file yet, the saved one otherwise. Runs only as the child of the test below.
class DISABLED_HarvestableSaveChild : public HostedSessionTest {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("VORLIX_HARVESTABLE_SAVE_PATH");
        const char* description = std::getenv("VORLIX_HARVESTABLE_SAVE_DESCRIPTION");
        ASSERT_NE(path, nullptr);
        ASSERT_NE(description, nullptr);
        m_description = description;
        GameInfo info = hostedGame();
        info.m_eGameMode = kOverworld;
        info.m_savePath = path;
        ASSERT_NO_FATAL_FAILURE(startSession(info, !std::filesystem::exists(path)));
        {
            // The host's join gives its player a character, where the player stood last time.
            testsupport::ServerScope server;
            ASSERT_NE(m_session->playerManager()->giveCharacter(g_localUserId, ""), nullptr);
        }
        // As the host's server does on the overworld: the saved area around the character comes in.
        StartAreaLoader loader;
        AreaRequests areas;
        LoadStepResult step;
        for (int i = 0; i < 100 && step.status == LoadStepResult::InProgress; ++i)
            step = loader.loadStartArea(*m_session->sessionSave(), m_registry, true, areas);
        ASSERT_EQ(step.status, LoadStepResult::Done);
        ASSERT_NE(g_vorlixWorldManager, nullptr);
        ASSERT_EQ(g_vorlixWorldManager->getWorldTerrainType(0), TerrainType_Overworld);
    }
    // Plays until the cells around the character are built and whatever they spawn is in place.
    void buildCells()
    {
        const World* world = g_vorlixWorldManager->getWorld(0);
        ASSERT_NE(world, nullptr);
        const terrain::SimplePhysicsTerrain* cells = world->getTerrainPhysics();
        ASSERT_NE(cells, nullptr);
        // A bound against a hang on a busy machine, not a speed limit.
        for (int frame = 0; frame < 3000; ++frame) {
            runFrames(1);
            if (cells->getCells().size() == 9 && cells->getProcessingCount() == 0 && cells->getTaskCount() == 0) {
                runFrames(3);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FAIL() << "the cells around the character were never built";
    }
    btVector3 characterPosition() const
    {
        const auto& characters = m_registry->getCharacterMap();
        return characters.count() > 0 ? characters.valueAt(0)->getPosition() : btVector3(0, 0, 0);
    }

    std::string m_description;
};

// The cells around the spawn point spawn their harvestables; a berry bush is placed 5 m ahead of
// the spawn point; what the session ends with goes to the description file.
TEST_F(DISABLED_HarvestableSaveChild, SpawnsPlacesAndEnds)
{
    ASSERT_EQ(m_registry->getHarvestableMap().count(), 0u) << "the save was not new";
    ASSERT_EQ(m_registry->getCharacterMap().count(), 1u);
    ASSERT_NO_FATAL_FAILURE(buildCells());
    const std::size_t spawned = m_registry->getHarvestableMap().count();
    ASSERT_GT(spawned, 0u) << "the cells around the spawn point spawned no harvestables";
    const btVector3 ahead = PlayerManager::spawnPoint() + btVector3(0, 5, -0.7f);
    auto bush = m_registry->createHarvestable(0, uuidFromString(kBerryBush), {ahead.x(), ahead.y(), ahead.z()}, {0, 0, 0, 1});
    ASSERT_NE(bush, nullptr);
    bush.reset();
    runFrames(5);
    std::ofstream(m_description) << describe(harvestablesOf(*m_registry));
    endSession();
    EXPECT_TRUE(m_console.asserts.empty()) << m_console.asserts.front();
}

// Opens the save the last process ended: the saved harvestables of the area brought in around
// the character are back as they were, and the cells built again add none.
TEST_F(DISABLED_HarvestableSaveChild, OpensAndCompares)
{
    std::ifstream in(m_description);
    const Harvestables saved = parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_GT(saved.size(), 1u);
    ASSERT_EQ(m_registry->getCharacterMap().count(), 1u);
    // Harvestables come in with the area around each character.
    const btVector3 centre = characterPosition();
    Harvestables expected;
    for (const auto& [id, h] : saved)
        if (std::fabs(h.x - centre.x()) <= AreaRequests::kHalfSize && std::fabs(h.y - centre.y()) <= AreaRequests::kHalfSize)
            expected[id] = h;
    const btVector3 ahead = PlayerManager::spawnPoint() + btVector3(0, 5, -0.7f);
    const auto bush = std::find_if(expected.begin(), expected.end(), [&](const auto& entry) {
        return entry.second.uuid == kBerryBush && std::fabs(entry.second.y - ahead.y()) < 0.01f &&
               std::fabs(entry.second.x - ahead.x()) < 0.01f;
    });
    ASSERT_NE(bush, expected.end()) << "the bush placed ahead is not in the loaded area:\n" << describe(saved);

    EXPECT_EQ(describe(harvestablesOf(*m_registry)), describe(expected)) << "right after the open";
    ASSERT_NO_FATAL_FAILURE(buildCells());
    EXPECT_EQ(describe(harvestablesOf(*m_registry)), describe(expected)) << "once the visited cells are built again";
    endSession();
    EXPECT_TRUE(m_console.asserts.empty()) << m_console.asserts.front();
}

TEST(HarvestableSave, SavedHarvestablesComeBackWithTheirIdsKindsAndPlacesAndVisitedCellsSpawnNothingTwice)
{
    testsupport::TempFolder temp;
    const auto child = [&](const char* test) {
        return testsupport::runInFreshProcess({std::string("DISABLED_HarvestableSaveChild.") + test,
                                               {{"VORLIX_HARVESTABLE_SAVE_PATH", temp / "world.db"},
                                                {"VORLIX_HARVESTABLE_SAVE_DESCRIPTION", temp / "harvestables.txt"},
                                                {"GTEST_ALSO_RUN_DISABLED_TESTS", "1"}}});
    };
    const auto first = child("SpawnsPlacesAndEnds");
    ASSERT_TRUE(first.passedExactly(1)) << first.output;
    const auto second = child("OpensAndCompares");
    EXPECT_TRUE(second.passedExactly(1)) << second.output;
}

}  // namespace
