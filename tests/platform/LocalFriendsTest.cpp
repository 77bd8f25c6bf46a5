// Two store users of this machine through the shared folder: each sees the other as a friend
// with its presence, a join choice left for the user becomes a checked join request once, and
// files that are not a user's presence make no friend.
#include "platform/store/LocalFriends.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "support/TestSupport.h"

using namespace platform::store;

namespace {

constexpr UserId kHost = 1001;
constexpr UserId kJoiner = 1002;
const char* const kConnect = "-connect_steam_id 1001 -friend_steam_id 1001";

StoreSettings userSettings(UserId id, const char* name)
{
    StoreSettings settings;
    settings.userId = id;
    settings.userName = name;
    return settings;
}

class LocalFriendsTest : public ::testing::Test {
protected:
    LocalFriendsTest()
        : m_host(userSettings(kHost, "Ann"), [](const char*) -> const char* { return nullptr; }),
          m_joiner(userSettings(kJoiner, "Bob"), [](const char*) -> const char* { return nullptr; })
    {
    }
    void SetUp() override
    {
        // Only the joiner runs the platform's callbacks in this process.
        ASSERT_TRUE(m_joiner.init());
        m_joiner.setJoinHandler([this](const AcceptedJoin& join) { m_joins.push_back(join); });
        m_joiner.setWarningHook([this](int, const char* text) { m_warnings.push_back(text); });
        m_host.setRichPresence("connect", kConnect);
        m_host.setRichPresence("passphrase", "k3y");
    }
    void exchange()
    {
        if (m_hostSide) m_hostSide->exchange(m_host);
        m_joinerSide.exchange(m_joiner);
        m_joiner.runCallbacks();
    }
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(std::filesystem::path(m_folder.path()) / name, std::ios::binary) << text;
    }

    testsupport::TempFolder m_folder;
    StorePlatform m_host;
    StorePlatform m_joiner;
    std::unique_ptr<LocalFriends> m_hostSide = std::make_unique<LocalFriends>(m_folder.path());
    LocalFriends m_joinerSide{m_folder.path()};
    std::vector<AcceptedJoin> m_joins;
    std::vector<std::string> m_warnings;
};

TEST_F(LocalFriendsTest, UsersOfThisMachineSeeEachOthersPresenceUntilTheyLeave)
{
    exchange();
    ASSERT_TRUE(m_joiner.isFriend(kHost));
    EXPECT_EQ(m_joiner.getFriends().front().name, "Ann");
    EXPECT_EQ(m_joiner.getFriendRichPresence(kHost, "connect"), kConnect);
    EXPECT_EQ(m_joiner.getFriendRichPresence(kHost, "passphrase"), "k3y");
    // The file holds the passphrase: this login's alone.
    const auto perms = std::filesystem::status(std::filesystem::path(m_folder.path()) / LocalFriends::presenceFileName(kHost)).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);

    m_host.setRichPresence("passphrase", "");
    exchange();
    EXPECT_EQ(m_joiner.getFriendRichPresence(kHost, "passphrase"), "");
    EXPECT_EQ(m_joiner.getFriendRichPresence(kHost, "connect"), kConnect);

    m_hostSide.reset();
    exchange();
    EXPECT_FALSE(m_joiner.isFriend(kHost));
}

TEST_F(LocalFriendsTest, AJoinChoiceIsHandedOnOnceAndChecked)
{
    exchange();
    write(LocalFriends::joinFileName(kJoiner), "1001\n");
    exchange();
    ASSERT_EQ(m_joins.size(), 1u);
    EXPECT_EQ(m_joins[0].hostId, kHost);
    EXPECT_EQ(m_joins[0].friendId, kHost);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_folder.path()) / LocalFriends::joinFileName(kJoiner)));
    exchange();
    EXPECT_EQ(m_joins.size(), 1u) << "a choice is taken once";

    // Someone who is no user here, and text that names nobody, start nothing.
    const std::size_t warnings = m_warnings.size();
    write(LocalFriends::joinFileName(kJoiner), "4242");
    exchange();
    write(LocalFriends::joinFileName(kJoiner), "1001; rm -rf /");
    exchange();
    EXPECT_EQ(m_joins.size(), 1u);
    EXPECT_GT(m_warnings.size(), warnings) << "the refused choice is reported";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_folder.path()) / LocalFriends::joinFileName(kJoiner)));
}

TEST_F(LocalFriendsTest, FilesThatAreNoUsersPresenceMakeNoFriend)
{
    write("abc.presence", "name\tMallory\n");
    write("0.presence", "name\tZero\n");
    write("3003.presence", "connect\t-connect_steam_id 3003 -friend_steam_id 3003\n");
    write("3004.presence", "name\tHuge\n" + std::string(LocalFriends::kMaxFileBytes, 'x'));
    std::filesystem::create_directory(std::filesystem::path(m_folder.path()) / "3005.presence");
    std::string many = "name\tMany\n";
    for (int i = 0; i < 100; ++i) many += "key" + std::to_string(i) + "\tv\n";
    write("3006.presence", many);
    exchange();
    for (UserId id : {UserId(0), UserId(3003), UserId(3004), UserId(3005)}) EXPECT_FALSE(m_joiner.isFriend(id)) << id;
    EXPECT_TRUE(m_joiner.isFriend(kHost));
    ASSERT_TRUE(m_joiner.isFriend(3006));
    EXPECT_EQ(m_joiner.getFriendRichPresence(3006, "key0"), "v");
    EXPECT_EQ(m_joiner.getFriendRichPresence(3006, "key99"), "") << "only the first keys are read";
}

// A folder filled with presence files costs an exchange a share of reads and no more friends
// than the bound; the files changed since are read again, and one removed takes its friend away.
TEST_F(LocalFriendsTest, AFolderFullOfPresenceFilesCostsAnExchangeItsShare)
{
    m_hostSide.reset();
    const std::size_t files = LocalFriends::kMaxFriends + 100;
    for (std::size_t i = 0; i < files; ++i) write(std::to_string(5000 + i) + ".presence", "name\tP\n");
    exchange();
    EXPECT_EQ(m_joiner.getFriends().size(), LocalFriends::kMaxReadsPerExchange);
    for (std::size_t i = 0; i * LocalFriends::kMaxReadsPerExchange < files; ++i) exchange();
    EXPECT_EQ(m_joiner.getFriends().size(), LocalFriends::kMaxFriends);
    write("5000.presence", "name\tRenamed\nstatus\tplaying\n");
    std::filesystem::remove(std::filesystem::path(m_folder.path()) / "5001.presence");
    exchange();
    EXPECT_EQ(m_joiner.getFriendRichPresence(5000, "status"), "playing");
    EXPECT_FALSE(m_joiner.isFriend(5001));
    EXPECT_EQ(m_joiner.getFriends().size(), LocalFriends::kMaxFriends - 1);
}

}  // namespace
