// Every player's tools over any number of loads: the host and a friend play a new world and end
// it; each later process opening the save must give both players their own tools in their own
// quickbar slots, whichever player's row the file gives back first. The quickbar names tools by
// id, so the tools must come back under the ids the slots name.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Game/HostedSessionTest.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"
#include "game/Session/Managers/PlayerManager.h"
#include "support/FreshProcess.h"
#include "support/TestSupport.h"

namespace {

using namespace sessiontest;

constexpr std::uint64_t kFriend = 7001;
constexpr std::uint64_t kNewcomer = 7002;

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "tool <user> <kind> <id>" for every tool of a player, "slot <user> <slot> <kind> <id>" for every
// quickbar slot that holds a tool kind.
std::string describeTools(std::uint64_t userId)
{
    std::ostringstream out;
    const PlayerBase* player = getPlayerPtrByUserId(userId);
    if (player == nullptr) return "no player for user " + std::to_string(userId) + "\n";
    const auto playerId = static_cast<std::int32_t>(player->getId());
    for (const auto& tool : g_vorlixToolManagerBase->getPlayerTools(playerId))
        out << "tool " << userId << " " << tool->getToolTypeId().toString() << " " << tool->getId() << "\n";
    const auto hotbar = g_vorlixContainerManager->getContainer(player->getHotbarContainerId());
    if (!hotbar) return out.str() + "no hotbar for user " + std::to_string(userId) + "\n";
    for (std::uint32_t slot = 0; slot < hotbar->getSize(); ++slot) {
        const ItemData& item = hotbar->getItem(static_cast<std::int32_t>(slot));
        if (g_vorlixToolManagerBase->isToolUuid(item.uuid))
            out << "slot " << userId << " " << slot << " " << item.uuid.toString() << " " << item.instanceId << "\n";
    }
    return out.str();
}

// Each quickbar tool slot of the user's player names a tool of that player and of the slot's kind.
void expectOwnToolsInSlots(std::uint64_t userId)
{
    const PlayerBase* player = getPlayerPtrByUserId(userId);
    ASSERT_NE(player, nullptr) << "user " << userId;
    const auto hotbar = g_vorlixContainerManager->getContainer(player->getHotbarContainerId());
    ASSERT_NE(hotbar, nullptr) << "user " << userId;
    int toolSlots = 0;
    for (std::uint32_t slot = 0; slot < hotbar->getSize(); ++slot) {
        const ItemData& item = hotbar->getItem(static_cast<std::int32_t>(slot));
        if (!g_vorlixToolManagerBase->isToolUuid(item.uuid)) continue;
        ++toolSlots;
        const auto tool = item.instanceId >= 0 ? g_vorlixToolManagerBase->getTool(std::uint32_t(item.instanceId)) : nullptr;
        ASSERT_NE(tool, nullptr) << "user " << userId << " slot " << slot << " names no tool (" << item.instanceId << ")";
        EXPECT_EQ(tool->getPlayerId(), static_cast<std::int32_t>(player->getId()))
            << "user " << userId << " slot " << slot << " names another player's tool " << item.instanceId;
        EXPECT_EQ(tool->getToolTypeId(), item.uuid) << "user " << userId << " slot " << slot;
    }
    // The default quickbar's four tools: handbook, sledgehammer, lift, connect tool.
    EXPECT_EQ(toolSlots, 4) << "user " << userId;
}

// One hosted session on the save the environment names; a new world when there is no file yet.
// The host (the local user) joins as the session starts; the friend joins and leaves. Runs only
// as the child of the tests below.
class DISABLED_PlayerToolsSaveChild : public HostedSessionTest {
protected:
    void SetUp() override
    {
        m_path = environmentValue("VORLIX_PLAYER_TOOLS_SAVE");
        m_description = environmentValue("VORLIX_PLAYER_TOOLS_DESCRIPTION");
        ASSERT_FALSE(m_path.empty());
        ASSERT_FALSE(m_description.empty());
        GameInfo info = hostedGame();
        info.m_savePath = m_path;
        ASSERT_NO_FATAL_FAILURE(startSession(info, !std::filesystem::exists(m_path)));
        ASSERT_NE(g_vorlixToolManagerBase, nullptr);
        ASSERT_NE(g_vorlixContainerManager, nullptr);
        testsupport::ServerScope server;
        ASSERT_NE(m_session->playerManager()->giveCharacter(g_localUserId, ""), nullptr);
    }
    void friendJoinsAndLeaves()
    {
        {
            testsupport::ServerScope server;
            m_session->playerManager()->addPlayer(kFriend);
            ASSERT_NE(m_session->playerManager()->giveCharacter(kFriend, ""), nullptr);
        }
        runFrames(3);
        testsupport::ServerScope server;
        m_session->playerManager()->onPlayerLeft(kFriend);
    }
    void end()
    {
        runFrames(3);
        endSession();
        EXPECT_TRUE(m_console.asserts.empty()) << m_console.asserts.front();
    }

    std::string m_path;
    std::string m_description;
};

TEST_F(DISABLED_PlayerToolsSaveChild, BothPlayInANewWorld)
{
    ASSERT_NO_FATAL_FAILURE(friendJoinsAndLeaves());
    expectOwnToolsInSlots(g_localUserId);
    expectOwnToolsInSlots(kFriend);
    std::ofstream(m_description) << describeTools(g_localUserId) << describeTools(kFriend);
    end();
}

// Both players' tools and slots are what the first session left, ids included; then the friend
// joins and leaves again, which writes its player row anew, and a newcomer joins: its new tools
// take ids no saved tool has.
TEST_F(DISABLED_PlayerToolsSaveChild, OpensWithTheSameTools)
{
    std::ifstream in(m_description);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(describeTools(g_localUserId) + describeTools(kFriend), expected);
    expectOwnToolsInSlots(g_localUserId);
    expectOwnToolsInSlots(kFriend);
    ASSERT_NO_FATAL_FAILURE(friendJoinsAndLeaves());
    {
        testsupport::ServerScope server;
        m_session->playerManager()->addPlayer(kNewcomer);
        ASSERT_NE(m_session->playerManager()->giveCharacter(kNewcomer, ""), nullptr);
    }
    runFrames(3);
    expectOwnToolsInSlots(kNewcomer);
    EXPECT_EQ(describeTools(g_localUserId) + describeTools(kFriend), expected);
    end();
}

// A save whose tools are not in the file (one written before tools were kept): the tools are made
// again under new ids, and every slot gets its own player's.
TEST_F(DISABLED_PlayerToolsSaveChild, OpensWithToolsMadeAgain)
{
    expectOwnToolsInSlots(g_localUserId);
    expectOwnToolsInSlots(kFriend);
    end();
}

struct SaveFile {
    explicit SaveFile(const std::string& path) { EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK); }
    ~SaveFile() { sqlite3_close_v2(db); }
    void exec(const std::string& sql) { EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    std::set<std::int32_t> ids(const char* sql)
    {
        std::set<std::int32_t> out;
        sqlite3_stmt* query = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &query, nullptr), SQLITE_OK) << sql;
        while (query != nullptr && sqlite3_step(query) == SQLITE_ROW) out.insert(sqlite3_column_int(query, 0));
        sqlite3_finalize(query);
        return out;
    }
    sqlite3* db = nullptr;
};

// The player save rows (channel 4) in the order the file gives them back.
std::vector<std::int32_t> playerRowOrder(SaveFile& file)
{
    std::vector<std::int32_t> order;
    sqlite3_stmt* query = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(file.db, "SELECT id FROM GenericData WHERE channel = 4 ORDER BY rowid", -1, &query, nullptr),
              SQLITE_OK);
    while (query != nullptr && sqlite3_step(query) == SQLITE_ROW) order.push_back(sqlite3_column_int(query, 0));
    sqlite3_finalize(query);
    return order;
}

// Rewriting a player's row moves it to the end of the table, as every save of that player does.
void putPlayerRowLast(SaveFile& file, std::int32_t playerId)
{
    file.exec("INSERT OR REPLACE INTO GenericData SELECT * FROM GenericData WHERE channel = 4 AND id = " +
              std::to_string(playerId));
}

class PlayerToolsSave : public ::testing::Test {
protected:
    testsupport::FreshProcessRun child(const char* test)
    {
        return testsupport::runInFreshProcess({std::string("DISABLED_PlayerToolsSaveChild.") + test,
                                               {{"VORLIX_PLAYER_TOOLS_SAVE", m_path},
                                                {"VORLIX_PLAYER_TOOLS_DESCRIPTION", m_description},
                                                {"GTEST_ALSO_RUN_DISABLED_TESTS", "1"}}});
    }
    // The tool ids of the first session's description, and the player row ids in the file.
    std::set<std::int32_t> describedToolIds() const
    {
        std::ifstream in(m_description);
        std::set<std::int32_t> ids;
        std::string kind, line, uuid;
        std::uint64_t user = 0;
        std::int32_t id = 0;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            if (fields >> kind >> user >> uuid >> id && kind == "tool") ids.insert(id);
        }
        return ids;
    }

    testsupport::TempFolder m_temp;
    std::string m_path = m_temp / "world.db";
    std::string m_description = m_temp / "tools.txt";
};

TEST_F(PlayerToolsSave, EveryPlayersToolsComeBackWithTheirIdsWhicheverPlayerRowComesFirst)
{
    const auto first = child("BothPlayInANewWorld");
    ASSERT_TRUE(first.passedExactly(1)) << first.output;
    const std::set<std::int32_t> tools = describedToolIds();
    ASSERT_GE(tools.size(), 8u) << "two players' tools";
    std::vector<std::int32_t> rows;
    {
        SaveFile file(m_path);
        EXPECT_EQ(file.ids("SELECT id FROM Tool"), tools) << "a Tool row for every player's tool";
        rows = playerRowOrder(file);
    }
    ASSERT_EQ(rows.size(), 2u);
    // Each player's row first in turn, each order opened twice: the second open reads what the
    // first one wrote.
    for (const std::int32_t last : {rows[0], rows[1]}) {
        {
            SaveFile file(m_path);
            putPlayerRowLast(file, last);
            ASSERT_EQ(playerRowOrder(file).back(), last);
        }
        for (int open = 0; open < 2; ++open) {
            const auto opened = child("OpensWithTheSameTools");
            EXPECT_TRUE(opened.passedExactly(1)) << "player " << last << " last, open " << open << "\n" << opened.output;
        }
    }
    // The two players' tools and the newcomer's, made once.
    SaveFile file(m_path);
    const std::set<std::int32_t> saved = file.ids("SELECT id FROM Tool");
    EXPECT_TRUE(std::includes(saved.begin(), saved.end(), tools.begin(), tools.end())) << "tools were lost";
    EXPECT_EQ(saved.size(), tools.size() + tools.size() / 2) << "tools were made again";
}

TEST_F(PlayerToolsSave, ASaveWithoutToolRowsGivesEveryPlayerSlotsOfItsOwnTools)
{
    const auto first = child("BothPlayInANewWorld");
    ASSERT_TRUE(first.passedExactly(1)) << first.output;
    std::vector<std::int32_t> rows;
    {
        SaveFile file(m_path);
        file.exec("DELETE FROM Tool");
        rows = playerRowOrder(file);
    }
    ASSERT_EQ(rows.size(), 2u);
    for (const std::int32_t last : {rows[0], rows[1]}) {
        {
            SaveFile file(m_path);
            file.exec("DELETE FROM Tool");
            putPlayerRowLast(file, last);
        }
        const auto opened = child("OpensWithToolsMadeAgain");
        EXPECT_TRUE(opened.passedExactly(1)) << "player " << last << " last\n" << opened.output;
    }
}

}  // namespace
