// The network object manager's lifetime is the server test; its users are keyed by user id with
// user 0 always present.
#include <algorithm>

#include <gtest/gtest.h>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "support/TestSupport.h"

namespace {

using testsupport::AssertMode;
using testsupport::RecordingConsole;

// Compares the whole text, so a caller must give the asserted expression with exactly the spacing
// of the source.
bool sawAssert(const RecordingConsole& log, const std::string& text)
{
    return std::find(log.asserts.begin(), log.asserts.end(), text) != log.asserts.end();
}

TEST(NetObjManagerTest, ItsLifetimeMakesTheProcessTheServer)
{
    // The role is process-wide state. If it were already set on entry, the checks inside the scope
    // would prove nothing.
    ASSERT_FALSE(SharedCore::isServer());
    {
        NetObjManager manager;
        EXPECT_EQ(g_vorlixNetObjManager, &manager);
        EXPECT_TRUE(SharedCore::isServer());
        // The save-game tracker is there from the start.
        EXPECT_NE(manager.getUser(0), nullptr);
        // User 0 is counted, so a new manager reports one client.
        EXPECT_EQ(manager.getClientCount(), 1u);
    }
    EXPECT_EQ(g_vorlixNetObjManager, nullptr);
    EXPECT_FALSE(SharedCore::isServer());
}

TEST(NetObjManagerTest, ASecondManagerAssertsTakesOverAndTheFirstLeavesItAlone)
{
    // Failed assertions are collected in the log and the test runs on past them.
    RecordingConsole log(AssertMode::Record);
    auto first = std::make_unique<NetObjManager>();
    {
        NetObjManager second;
        EXPECT_TRUE(sawAssert(log, "g_vorlixNetObjManager == nullptr"));
        EXPECT_EQ(g_vorlixNetObjManager, &second);
        // The older manager goes while the newer one is registered. Its destructor may clear the
        // global pointer only when that still points to itself.
        first.reset();
        EXPECT_EQ(g_vorlixNetObjManager, &second);
    }
    EXPECT_EQ(g_vorlixNetObjManager, nullptr);
}

TEST(NetObjManagerTest, ClientsAreRegisteredOnceAndRemovedByUserId)
{
    RecordingConsole log(AssertMode::Record);
    NetObjManager manager;
    manager.addClient(42);
    auto user = manager.getUser(42);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->getUserId(), 42u);

    // A repeated id asserts but keeps the user object already there; the count of 2 is user 0 and
    // user 42.
    manager.addClient(42);
    EXPECT_TRUE(sawAssert(log, "m_mapClients.find( userId ) == m_mapClients.end()"));
    EXPECT_EQ(manager.getUser(42), user);
    EXPECT_EQ(manager.getClientCount(), 2u);

    EXPECT_TRUE(manager.removeClient(42));
    EXPECT_FALSE(manager.removeClient(42));
    EXPECT_EQ(manager.getUser(42), nullptr);
    EXPECT_NE(manager.getUser(0), nullptr);
}

TEST(NetObjManagerTest, WritingForAnUnknownUserAssertsAndWritesNothing)
{
    RecordingConsole log(AssertMode::Record);
    NetObjManager manager;
    BitStream stream;
    EXPECT_FALSE(manager.writeUpdates(7, stream));
    EXPECT_FALSE(manager.writeTickStates(7, stream));
    // One assertion for each of the two calls. The total checked at the end shows that nothing
    // else asserted.
    EXPECT_EQ(std::count(log.asserts.begin(), log.asserts.end(), "it != m_mapClients.end()"), 2);
    EXPECT_EQ(stream.getNumberOfBitsUsed(), 0u);
    EXPECT_EQ(log.asserts.size(), 2u);
}

}  // namespace
