/*
 * Checks how WorldManager picks a terrain description for a world, either from a game mode through
 * createWorld() or from blobs received on game ticks. ManagerSession supplies the path variables,
 * a recording console and a manager, and tears the worlds down in order. QueuedBlobs stands in for
 * the network source, feeding it bytes built by worldBlob(). The last test builds its managers by
 * hand to check who owns the global pointer.
 */
#include <gtest/gtest.h>

#include <deque>

#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"

namespace {

constexpr std::int32_t kSmallPool = 4096;

// Hands out queued blobs one at a time, as the blob manager does.
class QueuedBlobs : public WorldDataSource {
public:
    void add(std::uint16_t worldId, BitStream bytes) { m_blobs.push_back({worldId, std::move(bytes)}); }
    std::int32_t popReceivedData(std::uint8_t channel, std::uint16_t, BlobKey& key, const std::uint8_t*& data,
                                 std::size_t& size) override
    {
        // With nothing queued the output arguments stay untouched, so the caller must look at the
        // result before using them.
        if (m_blobs.empty()) return NothingWaiting;
        // The blob moves into a member because data points into its bytes: the pointer stays valid
        // until the next blob is taken.
        m_current = std::move(m_blobs.front());
        m_blobs.pop_front();
        key = BlobKey{1, m_current.worldId, channel};
        data = m_current.bytes.getData();
        size = m_current.bytes.getNumberOfBytesUsed();
        return Taken;
    }
    std::size_t waiting() const { return m_blobs.size(); }

private:
    struct Blob {
        std::uint16_t worldId = 0;
        BitStream bytes;
    };
    std::deque<Blob> m_blobs;
    Blob m_current;
};

// Writes the fields in the order the manager reads them. The default folder and file match no
// terrain type's script, so a test can tell whether the received text was used.
BitStream worldBlob(std::uint8_t terrainType, const std::string& folder = "/tmp/evil", const std::string& file = "x.lua")
{
    BitStream out;
    out.write(terrainType);
    out.write(std::uint32_t(3));
    out.writeString16(folder);
    out.writeString16(file);
    out.write(std::uint32_t(0));
    out.write(std::uint32_t(0));
    out.write(std::uint32_t(0));  // the two values that follow the description
    out.write(std::uint32_t(0));
    return out;
}

// Members are built in declaration order and destroyed in reverse, so the directories and the
// console exist before the manager and outlast it.
struct ManagerSession {
    ManagerSession() : manager(kSmallPool)
    {
        // The worlds' terrain scripts and tiles.
        (void)directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
        (void)directories.addPathVariable("$SURVIVAL_DATA", VORLIX_DATA_DIR "/Survival");
    }
    ~ManagerSession()
    {
        // Each world is cleaned up while the manager still holds it, and the worlds are deleted
        // afterwards; a test that makes its own manager has to follow the same order.
        for (auto& [id, world] : manager.getWorlds()) world->cleanUp();
        manager.deleteWorlds();
    }
    DirectoryManager directories;
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    WorldManager manager;
};

}  // namespace

TEST(WorldManager, GameModesMapToTerrainTypesScriptsAndLogLines)
{
    struct Case {
        std::int32_t mode;
        bool newGame;
        std::uint8_t type;
        const char* folder;
        const char* file;
        const char* line;
    };
    // Mode and terrain type are separate numberings: mode 14 gives type 15 and mode 4 gives type
    // 3. Modes 3, 15 and 17 have no terrain of their own and fall back to type 28 with empty
    // script paths. The newGame flag picks between the creating and loading wording.
    const std::vector<Case> cases = {
        {0, true, 0, "", "", "Creating new alpha terrain..."},
        {1, true, 1, "$GAME_DATA/Scripts/game/terrain", "terrain_flat.lua", "Creating new flat terrain..."},
        {2, true, 2, "$GAME_DATA/Scripts/game/terrain", "terrain_creative.lua", "Creating new creative terrain..."},
        {4, false, 3, "$GAME_DATA/Scripts/game/terrain", "terrain_custom.lua", "Loading created terrain..."},
        {14, true, 15, "$SURVIVAL_DATA/Scripts/game/terrain", "terrain_overworld.lua", "Creating new overworld terrain..."},
        {16, false, 14, "$SURVIVAL_DATA/Scripts/game/terrain_creative_test", "terrain_creative.lua", "Loading dev terrain..."},
        {3, true, 28, "", "", "Creating new terrain..."},
        {15, false, 28, "", "", "Loading terrain..."},
        {17, true, 28, "", "", "Creating new terrain..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ManagerSession s;
        // Read after the session is built, so the manager's own allocations are in the baseline
        // and the growth below comes from createWorld().
        const std::int32_t live = g_allocationsLive.load();
        // The result is false for type 28, yet the world is still made: the checks below find its
        // data, its allocations and a session world in those cases too.
        EXPECT_EQ(s.manager.createWorld(c.newGame, c.mode, 99, "argument"), c.type != 28);
        EXPECT_EQ(g_allocationsLive.load() > live, true);

        WorldData data;
        ASSERT_TRUE(s.manager.getWorldData(0, data));
        EXPECT_EQ(data.terrainType, c.type);
        EXPECT_EQ(data.scriptFolder, c.folder);
        EXPECT_EQ(data.scriptFile, c.file);
        EXPECT_EQ(data.seed, 99u);
        EXPECT_EQ(data.scriptArgument, "argument");
        EXPECT_EQ(s.manager.getWorldTerrainType(0), c.type);
        ASSERT_NE(s.manager.getSessionWorld(), nullptr);
        EXPECT_EQ(s.manager.getWorld(0), s.manager.getSessionWorld());

        std::vector<std::pair<std::string, int>> lines;
        for (const auto& line : s.log.lines()) {
            // Each cell of the ground logs its build time on the terrain channel.
            if (line.text.find("Unimplemented") == std::string::npos && (line.flags & LogFlag::Terrain) == 0)
                lines.emplace_back(line.text, line.colour);
        }
        // Exact text, colour and order are compared. The closing line depends on newGame alone, so
        // mode 3 still ends with "Terrain created" although its terrain is not implemented.
        const std::vector<std::pair<std::string, int>> expected = {
            {c.line, LogColour::Plain},
            {"Initializing world 0", LogColour::Plain},
            {c.newGame ? "Terrain created" : "Terrain loaded", LogColour::Highlight},
        };
        EXPECT_EQ(lines, expected);
        int unimplemented = 0;
        for (const auto& line : s.log.lines()) {
            if (line.text.find("Unimplemented game mode") != std::string::npos) ++unimplemented;
            if (line.text.find("Unimplemented terrain type") != std::string::npos) ++unimplemented;
        }
        EXPECT_EQ(unimplemented, c.type == 28 ? 3 : 0);  // the mode once, the type here and in the world
    }
}

TEST(WorldManager, PhysicsAndDataLookupsForUnknownWorlds)
{
    ManagerSession s;
    // An unknown world id answers with 28, the same value an unimplemented mode gets, so the type
    // alone cannot tell the two apart.
    EXPECT_EQ(s.manager.getWorldTerrainType(5), 28);
    EXPECT_EQ(s.manager.getWorldPhysics(0), nullptr);
    // The free function is checked next to the member: both give null while world 0 is absent, and
    // the same object once it exists.
    EXPECT_EQ(getWorldPhysics(0), nullptr);
    s.manager.createWorld(true, 1, 1, "");
    EXPECT_EQ(s.manager.getWorldPhysics(0), s.manager.getSessionWorld()->getPhysicsBase().get());
    EXPECT_EQ(getWorldPhysics(0).get(), s.manager.getWorldPhysics(0));
    EXPECT_EQ(s.manager.getWorldPhysics(1), nullptr);
    // Making the session world does not make it current; the current physics stays null until
    // setCurrentWorld() is called.
    EXPECT_EQ(s.manager.getCurrentWorldPhysics(), nullptr);
    s.manager.setCurrentWorld(s.manager.getSessionWorld());
    EXPECT_EQ(s.manager.getCurrentWorldPhysics(), s.manager.getWorldPhysics(0));
}

TEST(WorldManager, ReceivedDescriptionsArePendingOnePerTickFirstOneWins)
{
    ManagerSession s;
    QueuedBlobs blobs;
    s.manager.setWorldDataSource(&blobs);
    // Two descriptions for world 4 differ in type, 2 and then 1, so the type found later shows
    // which one was kept.
    blobs.add(4, worldBlob(2));
    blobs.add(4, worldBlob(1));
    blobs.add(6, worldBlob(15, std::string(300, 'x')));  // refused: longer than the form allows

    s.manager.onGameTick(1);
    // Three blobs were queued and one tick took one, which leaves two; the two further ticks below
    // drain the rest.
    EXPECT_EQ(blobs.waiting(), 2u);
    s.manager.onGameTick(1);
    s.manager.onGameTick(1);
    // Type 2 arrived first and stays, and the later type 1 does not replace it. World 6 stays
    // unknown because its 300-character folder was refused.
    EXPECT_EQ(s.manager.getWorldTerrainType(4), 2);
    EXPECT_EQ(s.manager.getWorldTerrainType(6), 28);
    EXPECT_TRUE(s.log.contains("Trying to create world: 4"));
    EXPECT_TRUE(s.log.asserts.empty());
    // A received description is only held as pending: it can be looked up by id, but no world has
    // been made from it.
    EXPECT_EQ(s.manager.getWorlds().size(), 0u);

    // Script paths follow the terrain type, never the received text.
    WorldData data;
    ASSERT_TRUE(s.manager.getWorldData(4, data));
    EXPECT_EQ(data.scriptFolder, "$GAME_DATA/Scripts/game/terrain");
    EXPECT_EQ(data.scriptFile, "terrain_creative.lua");
}

TEST(WorldManager, AMadeWorldsDescriptionWinsOverAPendingOne)
{
    ManagerSession s;
    QueuedBlobs blobs;
    s.manager.setWorldDataSource(&blobs);
    blobs.add(0, worldBlob(15));
    s.manager.onGameTick(1);
    // Before a world 0 exists, the lookup falls back to the pending description, type 15.
    EXPECT_EQ(s.manager.getWorldTerrainType(0), 15);
    s.manager.createWorld(true, 1, 1, "");
    // Mode 1 makes a flat world of type 1, and from then on its own description answers for id 0
    // in place of the pending 15.
    EXPECT_EQ(s.manager.getWorldTerrainType(0), 1);
}

TEST(WorldManager, AnOlderManagerLeavesTheGlobalOfANewerOne)
{
    // Recording is needed because building the second manager while the first still lives raises
    // an assert.
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    auto older = std::make_unique<WorldManager>(kSmallPool);
    auto newer = std::make_unique<WorldManager>(kSmallPool);
    // The assert is raised once, by the second constructor, and the newer manager still takes over
    // the global.
    EXPECT_EQ(log.asserts, std::vector<std::string>{"g_vorlixWorldManager == nullptr"});
    older.reset();
    // Destroying the older manager must not clear a global that now points to the newer one,
    // otherwise the free getWorldPhysics() below would lose its world.
    EXPECT_EQ(g_vorlixWorldManager, newer.get());
    newer->createWorld(true, 1, 1, "");
    EXPECT_NE(getWorldPhysics(0), nullptr);
    // The world is cleaned up before it is deleted, and both happen before the manager goes, since
    // no ManagerSession does it here.
    newer->getSessionWorld()->cleanUp();
    newer->deleteWorlds();
    newer.reset();
    // The manager that the global does point to clears it on destruction, so no dangling pointer
    // is left for the next test.
    EXPECT_EQ(g_vorlixWorldManager, nullptr);
}
