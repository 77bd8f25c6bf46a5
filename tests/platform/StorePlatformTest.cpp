/*
 * Tests the store layer against a made-up environment and friend list: who the local user is, the
 * life of the single active platform, rich presence, and join requests. Setters and posted
 * requests only queue their effects; presence updates, accepted joins and warnings reach the
 * handlers when runCallbacks is called. Tests therefore act, check that nothing has arrived yet,
 * pump, and then look at what the handlers collected. The fixture supplies a host, a client
 * playing in that host's game, and a stranger who is never added as a friend.
 */
#include "platform/store/StorePlatform.h"

#include <gtest/gtest.h>

#include <map>

using namespace platform::store;

namespace {

// The lambda owns the map, and the pointer it returns points into that map, so it is good only
// while that copy of the lambda lives. A missing name gives null, which differs from a variable
// set to an empty string.
EnvironmentLookup fakeEnvironment(std::map<std::string, std::string> values)
{
    return [values = std::move(values)](const char* name) -> const char* {
        const auto found = values.find(name);
        return found != values.end() ? found->second.c_str() : nullptr;
    };
}

constexpr UserId kMe = 100;
constexpr UserId kHostFriend = 200;    // hosts its own game
constexpr UserId kClientFriend = 300;  // plays in kHostFriend's game
constexpr UserId kStranger = 400;
// Published as the host's passphrase; the join test checks that it does not turn up in warnings.
const std::string kSecret = "hunter2-secret";

// The host comes first, then the friend through whom the game is joined: 200 and 300 give
// "-connect_steam_id 200 -friend_steam_id 300".
std::string joinText(UserId host, UserId friendId)
{
    return "-connect_steam_id " + std::to_string(host) + " -friend_steam_id " + std::to_string(friendId);
}

class StorePlatformTest : public ::testing::Test {
protected:
    StorePlatformTest() : m_store(StoreSettings{}, fakeEnvironment({{"VORLIX_USER_ID", "100"}})) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_store.init());
        m_store.setWarningHook([this](int severity, const char* text) { m_warnings.push_back(text); });
        m_store.setJoinHandler([this](const AcceptedJoin& join) { m_joins.push_back(join); });
        // Friends must be added before their presence is set, since presence for anyone who is not
        // a friend is dropped.
        m_store.addFriend({kHostFriend, "host"});
        m_store.addFriend({kClientFriend, "client"});
        m_store.setFriendRichPresence(kHostFriend, "connect", joinText(kHostFriend, kHostFriend));
        m_store.setFriendRichPresence(kHostFriend, "passphrase", kSecret);
        // The client names the host's id as the game to connect to and its own as the friend. The
        // join check compares requests with this published text.
        m_store.setFriendRichPresence(kClientFriend, "connect", joinText(kHostFriend, kClientFriend));
        // Drains the updates queued by this setup, so that a handler installed by a test sees only
        // what the test itself causes.
        m_store.runCallbacks();
    }

    StorePlatform m_store;
    std::vector<std::string> m_warnings;
    std::vector<AcceptedJoin> m_joins;
};

}  // namespace

TEST(StoreLocalUser, EnvironmentThenSettingsThenAStableDefault)
{
    StoreSettings withSettings;
    withSettings.userId = 77;
    withSettings.userName = "FromSettings";
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        StoreSettings settings;
        UserId id;  // 0: the default
        std::string userName;
        std::size_t warnings;
    };
    // An unusable VORLIX_USER_ID costs one warning and falls through to the next source. That
    // covers a negative number, zero, and a twenty-digit number too large for 64 bits, which must
    // not wrap round to some other id. USER supplies the name only when neither VORLIX_USER_NAME
    // nor the settings do.
    const std::vector<Case> cases = {
        {"environment", {{"VORLIX_USER_ID", "12345"}, {"VORLIX_USER_NAME", "Ann"}}, withSettings, 12345, "Ann", 0},
        {"settings", {{"USER", "login"}}, withSettings, 77, "FromSettings", 0},
        {"bad id", {{"VORLIX_USER_ID", "-5"}, {"USER", "login"}}, withSettings, 77, "FromSettings", 1},
        {"zero id", {{"VORLIX_USER_ID", "0"}, {"USER", "login"}}, {}, 0, "login", 1},
        {"overflow", {{"VORLIX_USER_ID", "99999999999999999999"}, {"USER", "login"}}, {}, 0, "login", 1},
        {"default", {{"USER", "login"}}, {}, 0, "login", 0},
    };
    // The default id depends on the login name: the same USER must give the same id on each call,
    // and another USER a different one.
    const UserId defaultId = resolveLocalUser({}, fakeEnvironment({{"USER", "login"}})).id;
    EXPECT_NE(defaultId, 0u);
    EXPECT_NE(defaultId, resolveLocalUser({}, fakeEnvironment({{"USER", "other"}})).id);
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        const LocalUser user = resolveLocalUser(c.settings, fakeEnvironment(c.environment), &warnings);
        EXPECT_EQ(user.id, c.id ? c.id : defaultId) << c.name;
        EXPECT_EQ(user.name, c.userName) << c.name;
        EXPECT_EQ(warnings.size(), c.warnings) << c.name;
    }
}

TEST(StoreLifecycle, InitNeedsAClientAndOnePlatformAtATime)
{
    StoreSettings noClient;
    noClient.clientRunning = false;
    StorePlatform absent(noClient, fakeEnvironment({}));
    EXPECT_FALSE(absent.init());
    EXPECT_EQ(StorePlatform::get(), nullptr);

    StoreSettings loggedOff;
    loggedOff.loggedOn = false;
    loggedOff.gameLanguage = "german";
    StorePlatform first(loggedOff, fakeEnvironment({}));
    StorePlatform second(StoreSettings{}, fakeEnvironment({}));
    // Being logged off does not stop init; only a client that is not running or another active
    // platform does here.
    EXPECT_TRUE(first.init());
    EXPECT_FALSE(second.init());
    EXPECT_EQ(StorePlatform::get(), &first);
    EXPECT_FALSE(first.isLoggedOn());
    first.setLoggedOn(true);
    EXPECT_TRUE(first.isLoggedOn());
    EXPECT_EQ(first.getCurrentGameLanguage(), "german");
    first.shutdown();
    EXPECT_EQ(StorePlatform::get(), nullptr);
    // Nothing here shuts this one down, so a later test in the same process can init only if the
    // destructor gives up the slot.
    EXPECT_TRUE(second.init());
}

TEST(StoreLifecycle, ResolveWarningsWaitForTheFirstPump)
{
    // The bad id is found before any hook is installed, so its warning has to be kept until
    // runCallbacks can deliver it.
    StorePlatform store(StoreSettings{}, fakeEnvironment({{"VORLIX_USER_ID", "abc"}}));
    ASSERT_TRUE(store.init());
    std::vector<std::string> warnings;
    store.setWarningHook([&](int severity, const char* text) { warnings.push_back(text); });
    store.runCallbacks();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("VORLIX_USER_ID"), std::string::npos);
}

TEST_F(StorePlatformTest, RichPresenceIsKeptPerUserAndOnlyForFriends)
{
    m_store.setRichPresence("status", "Playing");
    EXPECT_EQ(m_store.getRichPresence("status"), "Playing");
    EXPECT_EQ(m_store.getFriendRichPresence(kMe, "status"), "Playing");
    // Setting an empty value clears the key; reading it then looks the same as a key that was
    // never set.
    m_store.setRichPresence("status", "");
    EXPECT_EQ(m_store.getRichPresence("status"), "");

    EXPECT_EQ(m_store.getFriendRichPresence(kHostFriend, "passphrase"), kSecret);
    EXPECT_EQ(m_store.getFriendRichPresence(kClientFriend, "passphrase"), "");
    m_store.setFriendRichPresence(kStranger, "passphrase", "x");
    EXPECT_EQ(m_store.getFriendRichPresence(kStranger, "passphrase"), "");
    // Removing a friend must also drop the stored presence, or the passphrase would stay readable.
    m_store.removeFriend(kHostFriend);
    EXPECT_EQ(m_store.getFriendRichPresence(kHostFriend, "passphrase"), "");
    EXPECT_EQ(m_store.getFriends().size(), 1u);
}

TEST_F(StorePlatformTest, PresenceUpdatesArriveOnlyThroughThePump)
{
    std::vector<UserId> updated;
    m_store.setFriendPresenceHandler([&](UserId id) { updated.push_back(id); });
    m_store.setFriendRichPresence(kClientFriend, "status", "Building");
    m_store.setFriendRichPresence(kStranger, "status", "ignored");
    EXPECT_TRUE(updated.empty());
    m_store.runCallbacks();
    // The braces make a list of one element, the id 300, not 300 elements. The stranger's change
    // causes no update even after the pump.
    EXPECT_EQ(updated, std::vector<UserId>{kClientFriend});
}

TEST_F(StorePlatformTest, JoinRequestsAreCheckedBeforeTheyAreActedOn)
{
    struct Case {
        const char* name;
        JoinRequest request;
        JoinCheck expected;
    };
    // Each refused row breaks one rule. A Remote request is refused although its ids are right.
    // Sender 300 with text naming friend 200 is a mismatch, and sender 300 naming host 400 fails
    // because that friend publishes host 200. The command line has no sender, so its ids need not
    // belong to friends, but it must still parse. The overlong text holds valid ids before its 300
    // spaces, so its length alone makes it malformed.
    const std::vector<Case> cases = {
        {"friend's own game", {kHostFriend, joinText(kHostFriend, kHostFriend), JoinSource::LocalUser}, JoinCheck::Accepted},
        {"game the friend plays in", {kClientFriend, joinText(kHostFriend, kClientFriend), JoinSource::LocalUser}, JoinCheck::Accepted},
        {"command line", {0, joinText(kStranger, kStranger), JoinSource::CommandLine}, JoinCheck::Accepted},
        {"pushed by someone", {kHostFriend, joinText(kHostFriend, kHostFriend), JoinSource::Remote}, JoinCheck::NotRequestedByUser},
        {"names another friend", {kClientFriend, joinText(kHostFriend, kHostFriend), JoinSource::LocalUser}, JoinCheck::SenderMismatch},
        {"stranger", {kStranger, joinText(kStranger, kStranger), JoinSource::LocalUser}, JoinCheck::NotAFriend},
        {"host the friend is not in", {kClientFriend, joinText(kStranger, kClientFriend), JoinSource::LocalUser}, JoinCheck::HostNotSenders},
        {"bad id", {kHostFriend, "-connect_steam_id 2x -friend_steam_id 200", JoinSource::LocalUser}, JoinCheck::Malformed},
        {"missing friend", {kHostFriend, "-connect_steam_id 200", JoinSource::CommandLine}, JoinCheck::Malformed},
        {"too long", {kHostFriend, joinText(kHostFriend, kHostFriend) + std::string(300, ' '), JoinSource::LocalUser}, JoinCheck::Malformed},
    };
    for (const Case& c : cases) {
        m_joins.clear();
        m_warnings.clear();
        // Asking for the verdict must have no side effects: the single warning expected below
        // comes from the posted request.
        EXPECT_EQ(m_store.checkJoin(c.request), c.expected) << c.name;
        m_store.postJoinRequest(c.request);
        EXPECT_TRUE(m_joins.empty()) << c.name;
        m_store.runCallbacks();
        if (c.expected == JoinCheck::Accepted) {
            ASSERT_EQ(m_joins.size(), 1u) << c.name;
            EXPECT_TRUE(m_warnings.empty()) << c.name;
        } else {
            EXPECT_TRUE(m_joins.empty()) << c.name;
            ASSERT_EQ(m_warnings.size(), 1u) << c.name;
            EXPECT_NE(m_warnings[0].find(joinCheckText(c.expected)), std::string::npos);
            EXPECT_EQ(m_warnings[0].find(kSecret), std::string::npos);
        }
    }
}

TEST_F(StorePlatformTest, JoiningAFriendUsesWhatTheFriendPublishes)
{
    m_store.requestJoinFriend(kClientFriend);
    m_store.runCallbacks();
    ASSERT_EQ(m_joins.size(), 1u);
    EXPECT_EQ(m_joins[0].senderId, kClientFriend);
    EXPECT_EQ(m_joins[0].hostId, kHostFriend);
    EXPECT_EQ(m_joins[0].friendId, kClientFriend);
    // A friend who publishes no game gives nothing to join.
    m_store.setFriendRichPresence(kClientFriend, "connect", "");
    // With the connect text cleared there is nothing to build a request from, so the count stays
    // at the one join from before.
    m_store.requestJoinFriend(kClientFriend);
    m_store.runCallbacks();
    EXPECT_EQ(m_joins.size(), 1u);
}

TEST(StoreJoinText, ParsesTheTwoOptions)
{
    struct Case {
        const char* text;
        bool ok;
        UserId host;
        UserId friendId;
    };
    // Unknown words are skipped, the options may come in either order, and the last of a repeated
    // option wins, so 5 followed by 6 gives 6. Option names are case-sensitive, and both ids must
    // be present and nonzero.
    const std::vector<Case> cases = {
        {"-connect_steam_id 11 -friend_steam_id 22", true, 11, 22},
        {"-dev -friend_steam_id 22 x -connect_steam_id 11 -w", true, 11, 22},
        {"-connect_steam_id 5 -connect_steam_id 6 -friend_steam_id 7", true, 6, 7},
        {"-connect_steam_id 5", false, 5, 0},
        {"-connect_steam_id 0 -friend_steam_id 7", false, 0, 7},
        {"-connect_steam_id abc -friend_steam_id 7", false, 0, 0},
        {"-connect_steam_id -1 -friend_steam_id 7", false, 0, 0},
        {"-Connect_steam_id 5 -friend_steam_id 7", false, 0, 7},
        {"-friend_steam_id", false, 0, 0},
    };
    for (const Case& c : cases) {
        UserId host = 99;
        UserId friendId = 99;
        EXPECT_EQ(parseJoinIds(c.text, host, friendId), c.ok) << c.text;
        // Ids are compared only on success; callers should not rely on the outputs after a failed
        // parse.
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(friendId, c.friendId) << c.text;
        }
    }
}
