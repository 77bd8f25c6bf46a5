// Character, Player and Harvestable values and vd.projectile in a host script manager over a real
// world; vd.terrainTile in a terrain generator's VM over the probe tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include "ObjectModel/NetObjTestSupport.h"
#include "ObjectModel/RegistryTestSupport.h"
#include "Scripting/ScriptManagerTestSupport.h"
#include "Terrain/TileTestSupport.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "VorlixCommon/Projectiles/ProjectileNetRecord.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Terrain/Harvestable.h"
#include "VorlixCommon/Terrain/ScriptTerrainGenerator.h"

namespace {

using registrytest::at;

// Stands in for the player list behind vd.player for as long as the object lives. Instances have
// to end in reverse order of creation, since the destructor puts back the pointer that was found
// at construction.
class FakePlayers : public LuaPlayerLinks {
public:
    FakePlayers() : m_previous(g_pLuaPlayerLinks) { g_pLuaPlayerLinks = this; }
    ~FakePlayers() override { g_pLuaPlayerLinks = m_previous; }

    // Linear search by player id; an id that is not in the list gives nullptr. The handle Nobody
    // with id 99 relies on that to get its error.
    PlayerBase* getPlayer(std::uint32_t id) override
    {
        for (const auto& player : players)
            if (player->getId() == id) return player.get();
        return nullptr;
    }
    PlayerBase* getPlayerByUserId(std::uint64_t userId) override
    {
        for (const auto& player : players)
            if (player->getUserId() == userId) return player.get();
        return nullptr;
    }
    // Returns a copy in insertion order. Lua counts from 1, so player 8, added second, is
    // getAllPlayers()[2].
    std::vector<std::shared_ptr<PlayerBase>> getAllPlayers() override { return players; }

    std::vector<std::shared_ptr<PlayerBase>> players;

private:
    LuaPlayerLinks* m_previous;
};

// Collects outgoing shots so that a test can read back what the manager published. Both outgoing
// routes append to one list, so the tests do not depend on which of them a shot takes.
class ProjectileChannelLog : public ProjectileChannel {
public:
    void setData(const ProjectileBlob& blob, std::uint8_t) override { published.push_back(blob); }
    void sendToServer(const ProjectileBlob& blob) override { published.push_back(blob); }
    int popReceivedData(std::uint16_t, ProjectileBlob&) override { return 1; }
    void clearReceivedData() override {}
    int popClientData(ProjectileBlob&) override { return 1; }
    void clearClientData() override {}

    // The record of the n-th shot.
    ProjectileNetRecord record(std::size_t n) const { return *ProjectileNetRecord::fromBytes(published.at(n).bytes); }
    std::vector<ProjectileBlob> published;
};

constexpr std::uint64_t kLocalUser = 4711;

// Builds one world with a character, two players, a harvestable and two kinds of projectile, and
// hands handles to Lua as globals. Beside the live handles stand some whose ids name nothing, for
// the error cases.
class WorldValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The local user id is a static that outlives the fixture, so the old value is kept for
        // TearDown.
        previousLocalUser = Character::s_localUserId;
        Character::s_localUserId = kLocalUser;
        manager = files.make(true);
        L = manager->getCurrentVM()->state();
        worldId = session.worlds->getSessionWorld()->getWorldId();
        walker = session.registry->createCharacter(worldId, kLocalUser, "", btVector3(1, 2, 3));
        ASSERT_TRUE(walker);
        auto player = std::make_shared<PlayerBase>(7, kLocalUser);
        player->setName("Ada");
        player->setCharacterId(walker->getId());
        players.players.push_back(player);
        players.players.push_back(std::make_shared<PlayerBase>(8, kLocalUser + 1));
        harvestable = session.registry->createHarvestable(worldId, Uuid(), Vec3f{0, 0, 1}, {0, 0, 0, 1});
        ASSERT_TRUE(harvestable);

        channel = std::make_shared<ProjectileChannelLog>();
        projectiles = std::make_unique<ProjectileManager>(nullptr, channel);
        // The order of these two calls fixes the indices that the records carry, 0 for potato and
        // 1 for pebble. The 2.5 and 0.25 are what getProjectileMass answers.
        projectiles->addDefinition("potato", 0.1f, "", 1.0f, 0.0f, "", "", 2.5f, 0.5f);
        projectiles->addDefinition("pebble", 0.05f, "", 1.0f, 0.0f, "", "", 0.25f, 0.5f);
        projectiles->addWorld(worldId, &session.physics());
        projectiles->setCurrentWorld(worldId);

        luaPushCharacter(L, walker->getId());
        lua_setglobal(L, "C");
        // A handle can be pushed for an id that nothing has. The lookup comes when a member is
        // used, so the error appears in the script call and not here.
        luaPushCharacter(L, 9999);
        lua_setglobal(L, "Gone");
        luaPushPlayer(L, 7);
        lua_setglobal(L, "P");
        luaPushPlayer(L, 8);
        lua_setglobal(L, "Q");
        luaPushPlayer(L, 99);
        lua_setglobal(L, "Nobody");
        luaPushHarvestable(L, harvestable->getId());
        lua_setglobal(L, "H");
        luaPushHarvestable(L, 12345);
        lua_setglobal(L, "HGone");
        luaPushShape(L, 777);
        lua_setglobal(L, "NoShape");
    }
    void TearDown() override { Character::s_localUserId = previousLocalUser; }

    // Trusted code in a callback of the side; its text form or "error: <message>".
    std::string eval(const std::string& expression, bool serverCallback = true)
    {
        LuaCallContext& context = manager->context();
        context.sandboxPresent = true;
        // True lets server functions through and refuses client ones, false does the reverse:
        // shapeFire needs true and playerFire needs false.
        context.serverCallback = serverCallback;
        const std::string text = managertest::evalLuaText(L, expression);
        context.sandboxPresent = false;
        context.serverCallback = false;
        return text;
    }

    struct Call {
        const char* expression;
        std::string result;  // text form, or the end of the error message after "error: "
        bool serverCallback = true;
    };
    void expectCalls(const std::vector<Call>& calls)
    {
        for (const Call& call : calls) {
            const std::string got = eval(call.expression, call.serverCallback);
            if (call.result.rfind("error: ", 0) == 0) {
                // Drops the seven characters of "error: ". What remains is compared with the end
                // of the message, so text that Lua puts in front does not matter; this is why an
                // expected text such as "string expected, got number)" may begin in mid-sentence.
                // The size check comes first and keeps the subtraction from wrapping below zero.
                const std::string message = call.result.substr(7);
                EXPECT_TRUE(got.rfind("error: ", 0) == 0 && got.size() >= message.size() &&
                            got.compare(got.size() - message.size(), message.size(), message) == 0)
                    << call.expression << " gave " << got;
            } else {
                EXPECT_EQ(got, call.result) << call.expression;
            }
        }
    }

    // Members are destroyed from the bottom up. projectiles goes before session, whose physics it
    // was given by address, and manager goes before players, so the VM ends while the player links
    // are still installed.
    testsupport::ServerScope server;
    managertest::ManagerWorld files;
    registrytest::ServerSession session;
    FakePlayers players;
    std::unique_ptr<LuaManager> manager;
    lua_State* L = nullptr;
    std::uint16_t worldId = 0;
    std::shared_ptr<Character> walker;
    std::shared_ptr<Harvestable> harvestable;
    std::shared_ptr<ProjectileChannelLog> channel;
    std::unique_ptr<ProjectileManager> projectiles;
    std::uint64_t previousLocalUser = 0;
};

TEST_F(WorldValues, CharactersAndPlayersAnswerFromTheLiveObjects)
{
    const std::string id = std::to_string(walker->getId());
    expectCalls({
        {"C:getId()", id},
        {"C.worldPosition == vd.vec3.new(1, 2, 3)", "true"},
        {"C:getVelocity() == vd.vec3.new(0, 0, 0)", "true"},
        {"C.mass", "75"},
        {"C:isSprinting()", "false"},
        {"C:isCrouching()", "false"},
        {"tostring(C)", "{<Character>, id = " + id + "}"},
        {"C == P:getCharacter()", "true"},
        {"C == Gone", "false"},
        {"P.name", "Ada"},
        {"P:getId()", "7"},
        {"P.character:getId()", id},
        // A player without a character answers nothing, which is no error.
        {"Q:getCharacter() == nil", "true"},
        {"#vd.player.getAllPlayers()", "2"},
        {"vd.player.getAllPlayers()[2] == Q", "true"},
        {"tostring(Q)", "{<Player>, id = 8}"},
    });
    // Changes the C++ object after C was pushed. The same handle then gives the new answer, so it
    // reads the character at the time of the call and holds no copy of its state.
    walker->setMovementState(MovementState{MovementFlag::Sprint | MovementFlag::Aim, 0, 0, 0});
    expectCalls({{"C:isSprinting()", "true"}, {"C:isAiming()", "true"}});
}

TEST_F(WorldValues, CharacterAndPlayerMisuseGetTheirErrors)
{
    // The counts in these messages include the object itself: C.getMass(C, 1) passes two arguments
    // where one is expected.
    expectCalls({
        {"Gone:getMass()", "error: Character does not exist"},
        {"Gone.worldPosition", "error: Character does not exist"},
        // The id needs no lookup.
        {"Gone:getId()", "9999"},
        {"Nobody:getName()", "error: Player does not exist"},
        {"Nobody:getCharacter()", "error: Player does not exist"},
        {"Nobody.id", "99"},
        {"C.mass = 5", "error: Cannot modify member 'mass' in userdata"},
        {"P.name = 'Bob'", "error: Cannot modify member 'name' in userdata"},
        {"vd.player.getAllPlayers(1)", "error: Expected 0 arguments (got 1)"},
        {"C.getMass(C, 1)", "error: Expected 1 arguments (got 2)"},
        {"C.getMass(P)", "error: (Character expected, got userdata)"},
    });
    // The player's character went away: no value, then the old handle fails.
    session.registry->removeCharacter(walker);
    expectCalls({{"P:getCharacter() == nil", "true"}, {"C:getVelocity()", "error: Character does not exist"}});
}

TEST_F(WorldValues, ProjectilesGoToTheManagerWithTheirSource)
{
    // Three arguments: both starts are the position, no tick offset.
    eval("vd.projectile.playerFire('potato', vd.vec3.new(1, 2, 3), vd.vec3.new(0, 0, 10))", false);
    ASSERT_EQ(channel->published.size(), 1u);
    ProjectileNetRecord record = channel->record(0);
    EXPECT_EQ(record.ownerKind, 1);
    EXPECT_EQ(record.ownerId, std::uint32_t(walker->getId()));
    EXPECT_EQ(record.position, btVector3(1, 2, 3));
    EXPECT_EQ(record.visualStart, btVector3(1, 2, 3));
    EXPECT_EQ(record.velocity, btVector3(0, 0, 10));
    EXPECT_EQ(record.definitionIndex, 0);
    // Base for the next shot. The test does not advance the manager between the two calls, so the
    // difference in tick comes from the offset alone.
    const std::uint32_t tick = record.tick;

    // A nil remote start keeps the position; the tick offset moves the record's tick.
    eval("vd.projectile.playerFire('pebble', vd.vec3.new(1, 2, 3), vd.vec3.new(0, 0, 10), nil, "
         "vd.vec3.new(5, 5, 5), 4)",
         false);
    ASSERT_EQ(channel->published.size(), 2u);
    record = channel->record(1);
    // The (5, 5, 5) in fifth place does not reach visualStart; the nil before it is what counts
    // here.
    EXPECT_EQ(record.visualStart, btVector3(1, 2, 3));
    EXPECT_EQ(record.definitionIndex, 1);
    EXPECT_EQ(record.tick, tick + 4);

    // An unknown name is the manager's warning, answered with the first kind.
    EXPECT_EQ(eval("vd.projectile.getProjectileMass('turnip')"), "2.5");
    EXPECT_EQ(eval("vd.projectile.getProjectileMass('pebble')"), "0.25");

    // Without a local player the shot is logged, not raised.
    Character::s_localUserId = 1;
    // No character belongs to user 1, so the call ends without a shot and gives nil. TearDown puts
    // the id back.
    EXPECT_EQ(eval("vd.projectile.playerFire('potato', vd.vec3.new(1, 2, 3), vd.vec3.new(0, 0, 10))", false), "nil");
    EXPECT_EQ(channel->published.size(), 2u);
    EXPECT_TRUE(session.log.contains("Could not find player!"));
}

// An offset past the window a peer's shot is relayed in would leave the shot unflown in the world
// for as long: it is brought to the window's edge.
TEST_F(WorldValues, AShotsTickOffsetStaysWithinTheRelayWindow)
{
    eval("vd.projectile.playerFire('potato', vd.vec3.new(1, 2, 3), vd.vec3.new(0, 0, 10))", false);
    ASSERT_EQ(channel->published.size(), 1u);
    const std::uint32_t tick = channel->record(0).tick;
    // Script text and the offset that should survive: 120 is the edge itself and passes unchanged,
    // while the two far values come back to 120 and -120.
    const std::pair<const char*, std::int32_t> offsets[] = {{"120", 120}, {"1000000", 120}, {"-2000000000", -120}};
    for (const auto& [offset, kept] : offsets) {
        eval(std::string("vd.projectile.playerFire('potato', vd.vec3.new(1, 2, 3), vd.vec3.new(0, 0, 10), nil, nil, ") +
                 offset + ")",
             false);
        // The cast turns -120 into 4294967176, and unsigned addition wraps, so the sum is tick -
        // 120. The shot just fired is the last entry in the list.
        EXPECT_EQ(channel->record(channel->published.size() - 1).tick, tick + std::uint32_t(kept)) << offset;
    }
}

TEST_F(WorldValues, ProjectileMisuseGetsItsErrorsAndFiresNothing)
{
    // The cases also pin the order of the checks. NoShape in a client callback gets the sandbox
    // error, so the side is checked before the shape is looked up, and the argument count comes
    // before that lookup too. The string '4' is refused as a tick offset although Lua could
    // convert it to a number.
    expectCalls({
        {"vd.projectile.shapeFire(NoShape, 'potato', vd.vec3.new(0, 0, 0), vd.vec3.new(0, 0, 1))",
         "error: Sandbox violation: calling server function from client callback.", false},
        {"vd.projectile.playerFire('potato', vd.vec3.new(0, 0, 0), vd.vec3.new(0, 0, 1))",
         "error: Sandbox violation: calling client function from server callback."},
        {"vd.projectile.shapeFire(NoShape, 'potato', vd.vec3.new(0, 0, 0), vd.vec3.new(0, 0, 1))",
         "error: Shape does not exist"},
        {"vd.projectile.shapeFire(NoShape, 'potato', vd.vec3.new(0, 0, 0))", "error: Expected at least 4 arguments (got 3)"},
        {"vd.projectile.playerFire(5, vd.vec3.new(0, 0, 0), vd.vec3.new(0, 0, 1))", "error: string expected, got number)", false},
        {"vd.projectile.playerFire('potato', vd.vec3.new(0, 0, 0))", "error: Expected at least 3 arguments (got 2)", false},
        {"vd.projectile.playerFire('potato', vd.vec3.new(0, 0, 0), vd.vec3.new(0, 0, 1), nil, nil, 0, 1)",
         "error: Expected at most 6 arguments (got 7)", false},
        {"vd.projectile.playerFire('potato', vd.vec3.new(0, 0, 0), vd.vec3.new(0, 0, 1), nil, nil, '4')",
         "error: integer expected, got string)", false},
        {"vd.projectile.playerFire('potato', vd.vec3.new(0, 0, 0), C)", "error: (Vec3 expected, got userdata)", false},
        {"vd.projectile.getProjectileMass()", "error: Expected 1 arguments (got 0)"},
    });
    // The case with '4' fails on its sixth argument, so an empty list also shows that no shot
    // leaves before that argument is read.
    EXPECT_TRUE(channel->published.empty());
}

TEST_F(WorldValues, HarvestablesAnswerFixedValuesAndOnlyTheHostDestroysThem)
{
    expectCalls({
        {"H.name", "harvestable"},
        {"H:getAmount()", "0"},
        {"H.material == nil", "true"},
        {"H == HGone", "false"},
        {"tostring(HGone)", "{<Harvestable>, id = 12345}"},
        {"HGone:getName()", "error: Harvestable does not exist"},
        {"HGone.amount", "error: Harvestable does not exist"},
        {"HGone:getId()", "12345"},
        {"H.amount = 3", "error: Cannot modify member 'amount' in userdata"},
        // The side comes first, even for an id that names nothing.
        {"HGone:destroy()", "error: Sandbox violation: calling server function from client callback.", false},
        {"H:destroy(1)", "error: Expected 1 arguments (got 2)"},
    });
    // Checked before the valid call, because H:destroy(1) must be turned down before it marks
    // anything.
    EXPECT_FALSE(harvestable->wantsDestruction());
    EXPECT_EQ(eval("H:destroy()"), "nil");
    // The call shows up as a mark on the object, which the fixture's own shared_ptr keeps
    // readable.
    EXPECT_TRUE(harvestable->wantsDestruction());
}

// ---- vd.terrainTile ---------------------------------------------------------------------------------

constexpr const char* kTileScript = R"lua(
function getTilePath(id) return "$GAME_DATA/Terrain/Tiles/probe.tile" end
function getHeightAt(x, y, level) return vd.terrainTile.getHeightAt(1, 0, 0, level, x, y) end
)lua";

// A generator over the probe tile whose script environment the test can run code in.
class TileScripts : public terrain::ScriptTerrainGenerator {
public:
    using terrain::ScriptTerrainGenerator::ScriptTerrainGenerator;

    // Evaluates in the environment of the generator's script rather than in the global one. The
    // state and the VM are reached through the base class, which is why this lives in a subclass.
    std::string eval(const std::string& expression)
    {
        return managertest::evalLuaText(state(), expression, m_pLuaVM->getEnvironment(kScriptEnvironment));
    }
};

// Writes the script and then builds a generator on it. folder and log are declared first, so both
// exist before the script is loaded and outlast the generator.
struct TileWorld {
    TileWorld()
    {
        // The stream is a temporary that closes at the end of this statement, so the whole script
        // is written before the generator opens it.
        std::ofstream(folder.root() + "/Terrain/probe.lua") << kTileScript;
        generator = std::make_unique<TileScripts>("$GAME_DATA/Terrain", "probe.lua", "");
    }
    tiletest::TileFolder folder;
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    std::unique_ptr<TileScripts> generator;
};

// Formats with 14 significant digits, the form Lua's own tostring uses for fractions, so results
// can be compared as text. 3.0 / 255.0 becomes 0.011764705882353.
std::string numberText(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.14g", value);
    return text;
}

TEST(TerrainTileTable, ReadsTheAuthoredTileThroughTheGeneratorsReader)
{
    TileWorld world;
    TileScripts& g = *world.generator;
    ASSERT_TRUE(g.isScriptLoaded());
    // The script's own query reads the tile.
    EXPECT_EQ(g.getHeightAt(2, 0, 0), tiletest::probeHeight(0, 0, 1, 0));
    // Tile 1, cell (1, 1), level 1. At this level samples lie 4 units apart, so position (4, 8) is
    // sample (1, 2); at level 0 they lie 2 apart, so position 2 above is sample 1.
    EXPECT_EQ(g.eval("vd.terrainTile.getHeightAt(1, 1, 0, 1, 4, 8)"), numberText(tiletest::probeHeight(1, 1, 1, 2)));
    // Position (6, 4) at level 0 is sample (3, 2). select(2, ...) drops the first component, so
    // the second lowest byte of the colour is compared, scaled from 0-255 to 0-1.
    const std::uint32_t color = tiletest::probeColor(0, 0, 3, 2);
    EXPECT_EQ(g.eval("select(2, vd.terrainTile.getColorAt(1, 0, 0, 0, 6, 4))"),
              numberText(double((color >> 8) & 0xFF) / 255.0));
    // Material words 0x11000301 and 0x22000000: bytes low to high.
    EXPECT_EQ(g.eval("select(2, vd.terrainTile.getMaterialAt(1, 0, 0, 0, 1, 3))"), numberText(3.0 / 255.0));
    // Low to high the first word holds 0x01, 0x03, 0x00 and 0x11, so the second value is 3 / 255
    // and the fourth 17 / 255.
    EXPECT_EQ(g.eval("select(4, vd.terrainTile.getMaterialAt(1, 0, 0, 0, 1, 3))"), numberText(0x11 / 255.0));
    EXPECT_EQ(g.eval("vd.terrainTile.getSize('$GAME_DATA/Terrain/Tiles/probe.tile')"), "2");
    EXPECT_EQ(g.eval("tostring(vd.terrainTile.getTileUuid('$GAME_DATA/Terrain/Tiles/probe.tile'))"),
              "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0");
    // All 64 bits, as digits.
    EXPECT_EQ(g.eval("vd.terrainTile.getCreatorId('$GAME_DATA/Terrain/Tiles/probe.tile')"),
              std::to_string(0x0123456789ABCDEFull));
    EXPECT_EQ(g.eval("type(vd.terrainTile.getAssetsForCell(1, 0, 0, 0))"), "table");
    EXPECT_EQ(g.eval("type(vd.terrainTile.getCreationsForCell(1, 0, 0))"), "table");
}

TEST(TerrainTileTable, OutOfRangeReadsAreNeutralAndBadArgumentsAreErrors)
{
    TileWorld world;
    TileScripts& g = *world.generator;
    // Neutral is 0 for a height, -1 for clutter, 1 for the colour component and 0 for the material
    // weight. -4000000000 does not fit in 32 bits, so it shows that a position is not wrapped back
    // into the tile. Clutter runs from 0 to 127 in a cell, so -1 and 128 are the first values
    // outside.
    const std::vector<std::pair<const char*, std::string>> calls = {
        {"vd.terrainTile.getHeightAt(0, 0, 0, 0, 2, 0)", "0"},
        {"vd.terrainTile.getHeightAt(1, 0, 0, 0, -2, 0)", "0"},
        {"vd.terrainTile.getHeightAt(1, 0, 0, 0, 2, -4000000000)", "0"},
        {"vd.terrainTile.getClutterIdxAt(1, 0, 0, -1, 0)", "-1"},
        {"vd.terrainTile.getClutterIdxAt(1, 0, 0, 128, 0)", "-1"},
        {"vd.terrainTile.getClutterIdxAt(-5, 0, 0, 3, 3)", "-1"},
        {"select(3, vd.terrainTile.getColorAt(1, 0, 0, 0, 0, -64))", "1"},
        {"select(8, vd.terrainTile.getMaterialAt(1, 0, 0, 0, -1, -1))", "0"},
        {"vd.terrainTile.getHeightAt(1, 0, 0, 6, 0, 0)", "bad argument #4 to '?' (level must be 0 to 5)"},
        {"vd.terrainTile.getAssetsForCell(1, 0, 0, -1)", "(level must be 0 to 5)"},
        {"vd.terrainTile.getHeightAt(1, 0, 0, 0, 0)", "Expected 6 arguments (got 5)"},
        {"vd.terrainTile.getHeightAt(1, 0, 0, 0, '2', 0)", "integer expected, got string)"},
        {"vd.terrainTile.getSize('$GAME_DATA/Terrain/Tiles/../../probe.lua')",
         "Refused tile path '$GAME_DATA/Terrain/Tiles/../../probe.lua'"},
        {"vd.terrainTile.getTileUuid('/etc/passwd')", "Refused tile path '/etc/passwd'"},
        {"vd.terrainTile.getCreatorId(5)", "string expected, got number)"},
    };
    for (const auto& [expression, expected] : calls) {
        const std::string got = g.eval(expression);
        // Compares the end of the result. Subtracting the smaller of the two sizes keeps the start
        // at 0 when the result is shorter than expected; the comparison then fails instead of
        // throwing.
        EXPECT_EQ(got.compare(got.size() - std::min(got.size(), expected.size()), expected.size(), expected), 0)
            << expression << " gave " << got;
    }
    // The generator carries on after every refusal.
    EXPECT_EQ(g.getHeightAt(2, 0, 0), tiletest::probeHeight(0, 0, 1, 0));
}

}  // namespace
