#pragma once
// The store platform as this machine sees it: the local user, the logged-on state, the game's
// language, friends and rich presence kept in memory, join requests, and a callback pump the main
// loop runs once per frame.
//
// Nothing here talks to a network. What friends publish reaches this object through
// setFriendRichPresence and postJoinRequest: today from tests and the command line, later from the
// peer link between processes on this machine, which calls the same two entry points.
//
// Joining: a join request is acted on only when the local user asked for it (requestJoinFriend,
// or the command line), and only when the friend it names is its sender, is on the friends list,
// and hosts the game it points to (or publishes that game in its own "connect" presence).
// Requests that fail are refused with a line through the warning hook. Rich-presence values are
// never written to any log: "passphrase" lives there.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::store {

using UserId = std::uint64_t;

// Longest connect text a join request carries (without its terminating zero).
constexpr std::size_t kMaxConnectTextBytes = 255;

struct Friend {
    UserId id = 0;
    std::string name;
};

enum class JoinSource {
    CommandLine,  // the options the program was started with
    LocalUser,    // the local user chose to join a friend
    Remote,       // pushed by someone else; never acted on without the user
};

struct JoinRequest {
    UserId senderId = 0;
    std::string connectText;
    JoinSource source = JoinSource::Remote;
};

enum class JoinCheck {
    Accepted,
    NotRequestedByUser,
    Malformed,       // too long, an id that does not parse, or an id missing or 0
    SenderMismatch,  // the friend the text names is not the sender
    NotAFriend,
    HostNotSenders,  // the host is neither the sender nor the game the sender publishes
};
const char* joinCheckText(JoinCheck check);

// A join request that passed the checks; the ids are the ones its connect text gives.
struct AcceptedJoin {
    UserId senderId = 0;
    std::string connectText;
    UserId hostId = 0;
    UserId friendId = 0;
};

// Reads "-connect_steam_id <id>" and "-friend_steam_id <id>" from a join text (the last of each
// counts; other tokens are skipped). False when an id does not parse or either id is missing or 0.
bool parseJoinIds(const std::string& text, UserId& hostId, UserId& friendId);

struct StoreSettings {
    // Values from the game's settings; the environment (VORLIX_USER_ID, VORLIX_USER_NAME) wins.
    std::optional<UserId> userId;
    std::optional<std::string> userName;
    std::string gameLanguage = "english";
    // False stands for "no platform client running": init fails.
    bool clientRunning = true;
    bool loggedOn = true;
};

struct LocalUser {
    UserId id = 0;
    std::string name;
};

using EnvironmentLookup = std::function<const char*(const char* name)>;
// Environment first, then settings, then a default that is the same every run for the same
// login (a hash of the login name, never 0; the login name, or "Player"). Problems (an id that is
// not a positive decimal number) are appended to warnings.
LocalUser resolveLocalUser(const StoreSettings& settings, const EnvironmentLookup& environment,
                           std::vector<std::string>* warnings = nullptr);

class StorePlatform {
public:
    using WarningHook = std::function<void(int severity, const char* text)>;
    using JoinHandler = std::function<void(const AcceptedJoin& join)>;
    using PresenceHandler = std::function<void(UserId friendId)>;

    explicit StorePlatform(StoreSettings settings = {}, EnvironmentLookup environment = nullptr);
    ~StorePlatform();
    StorePlatform(const StorePlatform&) = delete;
    StorePlatform& operator=(const StorePlatform&) = delete;

    // False when no client is running. On success this becomes the process's platform, reachable
    // through StorePlatform::get() until shutdown.
    bool init();
    void shutdown();
    bool isInitialized() const;
    static StorePlatform* get();

    bool isLoggedOn() const;
    void setLoggedOn(bool loggedOn);
    UserId getLocalUserId() const;
    std::string getLocalUserName() const;
    std::string getCurrentGameLanguage() const;

    // Severity 0 is information, 1 and above a warning.
    void setWarningHook(WarningHook hook);
    void setJoinHandler(JoinHandler handler);
    void setFriendPresenceHandler(PresenceHandler handler);

    // The local user's rich presence; an empty value removes the key.
    void setRichPresence(const std::string& key, const std::string& value);
    void clearRichPresence();
    std::string getRichPresence(const std::string& key) const;
    std::map<std::string, std::string> getAllRichPresence() const;

    void addFriend(const Friend& entry);
    void removeFriend(UserId id);
    bool isFriend(UserId id) const;
    std::vector<Friend> getFriends() const;

    // What a friend publishes. Values from someone who is not a friend are dropped. Queues a
    // presence update for the next runCallbacks.
    void setFriendRichPresence(UserId friendId, const std::string& key, const std::string& value);
    // A friend's value (the local user's own for the local id); empty for none or a non-friend.
    std::string getFriendRichPresence(UserId friendId, const std::string& key) const;

    // Any thread. The request is checked and delivered (or refused) in runCallbacks.
    void postJoinRequest(JoinRequest request);
    // The local user chose to join the friend's game: a request from that friend with the text
    // the friend publishes under "connect".
    void requestJoinFriend(UserId friendId);
    // The checks a join request passes before it is acted on.
    JoinCheck checkJoin(const JoinRequest& request, AcceptedJoin* accepted = nullptr) const;

    // Main thread, once per frame: delivers queued presence updates and join requests.
    void runCallbacks();

private:
    struct Event {
        enum class Kind { Presence, Join } kind;
        UserId friendId = 0;
        JoinRequest request;
    };

    void warn(int severity, const std::string& text);

    StoreSettings m_settings;
    LocalUser m_localUser;
    mutable std::recursive_mutex m_mutex;
    bool m_bInitialized = false;
    bool m_bLoggedOn = true;
    std::map<std::string, std::string> m_richPresence;
    std::map<UserId, Friend> m_friends;
    std::map<UserId, std::map<std::string, std::string>> m_friendPresence;
    std::vector<Event> m_events;
    std::vector<std::string> m_startWarnings;
    WarningHook m_warningHook;
    JoinHandler m_joinHandler;
    PresenceHandler m_presenceHandler;
};

}  // namespace platform::store
