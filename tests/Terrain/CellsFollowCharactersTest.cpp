// The overworld's ground streams with its characters: the host keeps the 3 x 3 cells around every
// character in the world, a joined machine only those around its own player's character; cells
// left behind leave the physics, new ones are built where a character goes, and the world's
// bounds clip the ring.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Physics/CharacterController.h"
#include "VorlixCommon/Terrain/SimplePhysicsTerrain.h"
#include "VorlixCommon/World/World.h"

using namespace registrytest;

namespace {

constexpr std::int32_t kOverworld = 14;
constexpr std::uint64_t kLocalUser = 0x1100001000000061ull;
constexpr std::uint64_t kOtherUser = 0x1100001000000062ull;

using Cells = std::set<std::pair<int, int>>;

// The cells around (cx, cy) that lie inside the overworld's bounds (x -256 ... 255, y -64 ... 63).
Cells ringAround(int cx, int cy)
{
    Cells out;
    for (int y = std::max(cy - 1, -64); y <= std::min(cy + 1, 63); ++y)
        for (int x = std::max(cx - 1, -256); x <= std::min(cx + 1, 255); ++x) out.insert({x, y});
    return out;
}

Cells operator+(Cells a, const Cells& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

Cells cellsOf(const World& world)
{
    Cells out;
    for (const auto& [position, cell] : world.getTerrainPhysics()->getCells()) out.insert({position.x, position.y});
    return out;
}

// Whether a ray straight down through the middle of a cell meets anything of the world.
bool groundIn(World& world, int cx, int cy)
{
    PhysicsHit hit;
    const btVector3 from(float(cx * 64 + 32), float(cy * 64 + 32), 300.0f);
    return world.getPhysicsBase()->rayTestClosest(EPhysicsCastWorld::DynamicsWorld, from, btVector3(0, 0, -600), hit);
}

// The game's data, with the survival folder the overworld's terrain script lives in; made before
// the session, which then uses it.
struct OverworldData {
    OverworldData()
    {
        (void)directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
        (void)directories.addPathVariable("$SURVIVAL_DATA", VORLIX_DATA_DIR "/Survival");
    }
    DirectoryManager directories;
};

class CellsFollowCharacters : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousLocalUser = Character::s_localUserId;
        Character::s_localUserId = kLocalUser;
        ASSERT_NE(host().getTerrainPhysics(), nullptr);
        ASSERT_FALSE(host().getTerrainPhysics()->isFrozen());
    }
    void TearDown() override
    {
        if (m_joined) asClient([&] { m_joined->cleanUp(); });
        Character::s_localUserId = m_previousLocalUser;
    }

    World& host() { return *s.worlds->getSessionWorld(); }

    std::shared_ptr<Character> stand(std::uint64_t owner, const btVector3& at)
    {
        auto character = s.registry->createCharacter(0, owner, "", at);
        EXPECT_NE(character, nullptr);
        return character;
    }

    // A second world of the host's description, as a joined machine makes it; it sees the same
    // characters (their positions come from the host's registry, as replication brings them).
    World& joined()
    {
        if (!m_joined) {
            m_joined = std::make_unique<World>(0, kSmallContactPool);
            asClient([&] { m_joined->loadTerrain(host().getWorldData()); });
        }
        return *m_joined;
    }

    static void asClient(const std::function<void()>& run)
    {
        NetObjManager* server = g_vorlixNetObjManager;
        g_vorlixNetObjManager = nullptr;
        run();
        g_vorlixNetObjManager = server;
    }

    // Frames with the characters held where the table puts them, until the cells they asked for
    // are built and in both worlds' physics.
    void settle(const std::vector<std::pair<std::shared_ptr<Character>, btVector3>>& places)
    {
        const auto frame = [&] {
            for (const auto& [character, at] : places) character->getController()->teleport(at);
            host().onGameTick();
            s.runFrames(1);
            host().update(kPhysicsTickSeconds);
            host().synchronize(kPhysicsTickSeconds);
            if (m_joined) asClient([&] {
                    m_joined->onGameTick();
                    m_joined->beginPhysicsStep(kPhysicsTickSeconds);
                    m_joined->update(kPhysicsTickSeconds);
                    m_joined->synchronize(kPhysicsTickSeconds);
                });
        };
        frame();
        host().getTerrainPhysics()->waitForTasks();
        if (m_joined) m_joined->getTerrainPhysics()->waitForTasks();
        frame();
        frame();
    }

    OverworldData data;
    ServerSession s{true, kOverworld, 7};
    std::unique_ptr<World> m_joined;
    std::uint64_t m_previousLocalUser = 0;
};

TEST_F(CellsFollowCharacters, TheHostKeepsTheRingAroundEveryCharacterAndTheJoinedMachineAroundItsOwn)
{
    const auto own = stand(kLocalUser, {-4048, 16, 50});
    const auto other = stand(kOtherUser, {-4048, 16, 50});
    ASSERT_TRUE(own && other);
    (void)joined();
    struct Case {
        const char* name;
        btVector3 own, other;
        Cells host, joined;
    };
    const std::vector<Case> cases = {
        {"both at the spawn point", {-4048, 16, 50}, {-4048, 16, 50}, ringAround(-64, 0), ringAround(-64, 0)},
        {"a step within the same cell", {-4040, 40, 50}, {-4048, 16, 50}, ringAround(-64, 0), ringAround(-64, 0)},
        {"into the next cell east", {-4030, 40, 50}, {-4048, 16, 50}, ringAround(-64, 0) + ringAround(-63, 0),
         ringAround(-63, 0)},
        {"two cells on, the other left behind", {-3900, 40, 50}, {-4048, 16, 50},
         ringAround(-61, 0) + ringAround(-64, 0), ringAround(-61, 0)},
        {"the other follows", {-3900, 40, 50}, {-3890, 100, 50}, ringAround(-61, 0) + ringAround(-61, 1),
         ringAround(-61, 0)},
        {"just below a cell border", {-0.5f, 63.9f, 50}, {-3890, 100, 50}, ringAround(-1, 0) + ringAround(-61, 1),
         ringAround(-1, 0)},
        {"at the north edge of the world", {100, 4090, 50}, {-3890, 100, 50}, ringAround(1, 63) + ringAround(-61, 1),
         ringAround(1, 63)},
        {"at the west edge of the world", {-16380, -100, 50}, {-16380, -100, 50}, ringAround(-256, -2),
         ringAround(-256, -2)},
    };
    Cells hostBefore, joinedBefore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle({{own, c.own}, {other, c.other}});
        EXPECT_EQ(cellsOf(host()), c.host);
        EXPECT_EQ(cellsOf(joined()), c.joined);
        EXPECT_EQ(host().getTerrainPhysics()->getProcessingCount(), 0u);
        // What is kept stands in the physics; what was left behind is gone from it.
        for (const auto& [x, y] : c.host) EXPECT_TRUE(groundIn(host(), x, y)) << "host cell " << x << ", " << y;
        for (const auto& [x, y] : c.joined) EXPECT_TRUE(groundIn(joined(), x, y)) << "joined cell " << x << ", " << y;
        for (const auto& [x, y] : hostBefore)
            if (!c.host.count({x, y})) EXPECT_FALSE(groundIn(host(), x, y)) << "host cell " << x << ", " << y << " stayed";
        for (const auto& [x, y] : joinedBefore)
            if (!c.joined.count({x, y})) EXPECT_FALSE(groundIn(joined(), x, y)) << "joined cell " << x << ", " << y << " stayed";
        hostBefore = c.host;
        joinedBefore = c.joined;
    }
    EXPECT_TRUE(s.log.asserts.empty()) << s.log.dump();
}

TEST_F(CellsFollowCharacters, WithoutCharactersTheHostDropsEveryCell)
{
    const auto own = stand(kLocalUser, {-4048, 16, 50});
    ASSERT_TRUE(own);
    settle({{own, {-4048, 16, 50}}});
    EXPECT_EQ(cellsOf(host()), ringAround(-64, 0));
    own->destroy();
    settle({});
    EXPECT_TRUE(cellsOf(host()).empty());
    for (int y = -1; y <= 1; ++y)
        for (int x = -65; x <= -63; ++x) EXPECT_FALSE(groundIn(host(), x, y)) << x << ", " << y;
}

}  // namespace
