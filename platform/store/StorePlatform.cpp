/*
 * Keeps the local user, friends and presence in maps behind one mutex and turns outside changes
 * into queued events. The constructor settles who the local user is, and init() then claims the
 * single process-wide slot; until that succeeds, events are not queued and runCallbacks() does
 * nothing. Setters and postJoinRequest() may add to the queue, and runCallbacks() takes the whole
 * queue, judges each join with checkJoin() and calls the handlers with the mutex released.
 * shutdown() drops what is still queued and frees the slot.
 */
#include "platform/store/StorePlatform.h"

#include <atomic>
#include <cstdlib>
#include <sstream>

#include <pwd.h>
#include <unistd.h>

namespace platform::store {

namespace {

// Holds the one instance whose init() succeeded, without owning it. It is swapped by
// compare-and-exchange because m_mutex belongs to a single instance and cannot order two of them.
std::atomic<StorePlatform*> g_pActivePlatform{nullptr};

// Leaves id untouched on failure, which resolveLocalUser relies on: its id stays 0 and the next
// source is tried.
bool parseUserId(const std::string& text, UserId& id)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text is refused
    // outright. A 20-digit value can still be too large, such as 99999999999999999999; strtoull
    // then sets errno to ERANGE and the test below catches it.
    if (text.empty() || text.size() > 20)
        return false;
    // strtoull by itself would skip leading blanks and accept a sign, even turning "-1" into a
    // huge positive number.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value == 0)
        return false;
    id = static_cast<UserId>(value);
    return true;
}

std::string loginName(const EnvironmentLookup& environment)
{
    if (const char* user = environment("USER"); user && *user)
        return user;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name)
        return entry->pw_name;
    return {};
}

// FNV-1a, 64 bits: stable across runs and builds.
UserId hashLogin(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    // Bytes are read as unsigned so that those above 127 are not sign-extended, which would give
    // other ids on platforms where char is signed.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash != 0 ? hash : 1;
}

}  // namespace

const char* joinCheckText(JoinCheck check)
{
    switch (check) {
    case JoinCheck::Accepted: return "accepted";
    case JoinCheck::NotRequestedByUser: return "not requested by the local user";
    case JoinCheck::Malformed: return "malformed join text";
    case JoinCheck::SenderMismatch: return "the friend it names is not its sender";
    case JoinCheck::NotAFriend: return "the sender is not a friend";
    case JoinCheck::HostNotSenders: return "the host is not the sender's game";
    }
    // Reached only by a value outside the enumerators. With no default label, compilers can still
    // warn when a new enumerator lacks its text.
    return "refused";
}

// The outputs may be partly filled when this returns false, so callers use them only after true.
// "-connect_steam_id 9 -friend_steam_id 7" gives host 9 and friend 7.
bool parseJoinIds(const std::string& text, UserId& hostId, UserId& friendId)
{
    hostId = 0;
    friendId = 0;
    std::istringstream stream(text);
    std::string token;
    while (stream >> token) {
        UserId* target = nullptr;
        if (token == "-connect_steam_id")
            target = &hostId;
        else if (token == "-friend_steam_id")
            target = &friendId;
        else
            continue;
        // The token after an option is taken as its value whatever it looks like: in
        // "-connect_steam_id -friend_steam_id 7" the second option becomes the value, fails to
        // parse and ends the read.
        std::string value;
        if (!(stream >> value))
            return false;
        // Unlike a stream read, this refuses signs, blanks inside and values that overflow.
        UserId id = 0;
        if (!parseUserId(value, id)) {
            // A plain "0" is let through as "no id", so a later repeat of the option can still
            // replace it. If none does, the final test returns false.
            if (value != "0")
                return false;
            id = 0;
        }
        *target = id;
    }
    return hostId != 0 && friendId != 0;
}

LocalUser resolveLocalUser(const StoreSettings& settings, const EnvironmentLookup& environment,
                           std::vector<std::string>* warnings)
{
    LocalUser user;
    const char* envId = environment("VORLIX_USER_ID");
    // A variable that is set but empty counts as unset and gives no warning.
    if (envId && *envId) {
        if (!parseUserId(envId, user.id) && warnings)
            warnings->push_back("VORLIX_USER_ID is not a positive decimal number; ignored");
    }
    if (user.id == 0 && settings.userId && *settings.userId != 0)
        user.id = *settings.userId;

    const char* envName = environment("VORLIX_USER_NAME");
    if (envName && *envName)
        user.name = envName;
    else if (settings.userName && !settings.userName->empty())
        user.name = *settings.userName;

    // Id and name fall back separately: with only VORLIX_USER_ID=42 and USER=dev, the user is 42
    // named "dev"; without the variable, the id is the hash of "dev".
    const std::string login = loginName(environment);
    if (user.id == 0)
        user.id = hashLogin(login);
    if (user.name.empty())
        user.name = login.empty() ? "Player" : login;
    return user;
}

StorePlatform::StorePlatform(StoreSettings settings, EnvironmentLookup environment)
    : m_settings(std::move(settings))
{
    // Calling an empty std::function throws, so a missing lookup becomes the real environment
    // before it is used.
    if (!environment)
        environment = [](const char* name) -> const char* { return std::getenv(name); };
    // Reads m_settings because the parameter has been moved from. m_localUser is not written after
    // this, which is why its getters take no lock.
    m_localUser = resolveLocalUser(m_settings, environment, &m_startWarnings);
    m_bLoggedOn = m_settings.loggedOn;
}

StorePlatform::~StorePlatform()
{
    shutdown();
}

bool StorePlatform::init()
{
    std::lock_guard lock(m_mutex);
    if (m_bInitialized)
        return true;
    if (!m_settings.clientRunning)
        return false;
    StorePlatform* expected = nullptr;
    // Fails while another instance holds the slot, so that one must shut down first. A repeated
    // init() on the holder has already returned true above.
    if (!g_pActivePlatform.compare_exchange_strong(expected, this))
        return false;
    m_bInitialized = true;
    return true;
}

void StorePlatform::shutdown()
{
    std::lock_guard lock(m_mutex);
    if (!m_bInitialized)
        return;
    m_bInitialized = false;
    // Only the queue is emptied; friends, presence and handlers stay for a later init().
    m_events.clear();
    StorePlatform* expected = this;
    g_pActivePlatform.compare_exchange_strong(expected, nullptr);
}

bool StorePlatform::isInitialized() const
{
    std::lock_guard lock(m_mutex);
    return m_bInitialized;
}

StorePlatform* StorePlatform::get() { return g_pActivePlatform.load(); }

bool StorePlatform::isLoggedOn() const
{
    std::lock_guard lock(m_mutex);
    return m_bLoggedOn;
}

void StorePlatform::setLoggedOn(bool loggedOn)
{
    std::lock_guard lock(m_mutex);
    m_bLoggedOn = loggedOn;
}

UserId StorePlatform::getLocalUserId() const { return m_localUser.id; }

std::string StorePlatform::getLocalUserName() const { return m_localUser.name; }

std::string StorePlatform::getCurrentGameLanguage() const { return m_settings.gameLanguage; }

void StorePlatform::setWarningHook(WarningHook hook)
{
    std::lock_guard lock(m_mutex);
    m_warningHook = std::move(hook);
}

void StorePlatform::setJoinHandler(JoinHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_joinHandler = std::move(handler);
}

void StorePlatform::setFriendPresenceHandler(PresenceHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_presenceHandler = std::move(handler);
}

void StorePlatform::setRichPresence(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    if (value.empty())
        m_richPresence.erase(key);
    else
        m_richPresence[key] = value;
}

void StorePlatform::clearRichPresence()
{
    std::lock_guard lock(m_mutex);
    m_richPresence.clear();
}

std::string StorePlatform::getRichPresence(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_richPresence.find(key);
    return found != m_richPresence.end() ? found->second : std::string();
}

std::map<std::string, std::string> StorePlatform::getAllRichPresence() const
{
    std::lock_guard lock(m_mutex);
    return m_richPresence;
}

void StorePlatform::addFriend(const Friend& entry)
{
    // The local user can never be their own friend, so a LocalUser join naming the local id as
    // sender is not accepted.
    if (entry.id == 0 || entry.id == m_localUser.id)
        return;
    std::lock_guard lock(m_mutex);
    m_friends[entry.id] = entry;
}

void StorePlatform::removeFriend(UserId id)
{
    std::lock_guard lock(m_mutex);
    m_friends.erase(id);
    // Presence goes with the friend, so someone added again starts blank. Events already queued
    // remain, but a join among them is refused, since friendship is checked at delivery.
    m_friendPresence.erase(id);
}

bool StorePlatform::isFriend(UserId id) const
{
    std::lock_guard lock(m_mutex);
    return m_friends.count(id) != 0;
}

std::vector<Friend> StorePlatform::getFriends() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Friend> result;
    result.reserve(m_friends.size());
    // The map's order makes the list ascend by id.
    for (const auto& [id, entry] : m_friends)
        result.push_back(entry);
    return result;
}

void StorePlatform::setFriendRichPresence(UserId friendId, const std::string& key,
                                          const std::string& value)
{
    std::lock_guard lock(m_mutex);
    if (m_friends.count(friendId) == 0)
        return;
    auto& presence = m_friendPresence[friendId];
    if (value.empty())
        presence.erase(key);
    else
        presence[key] = value;
    // The event carries only the id, and each call queues one even if the value is unchanged. Two
    // changes before a pump give two handler calls, both reading the latest values.
    if (m_bInitialized)
        m_events.push_back({Event::Kind::Presence, friendId, {}});
}

std::string StorePlatform::getFriendRichPresence(UserId friendId, const std::string& key) const
{
    if (friendId == m_localUser.id)
        return getRichPresence(key);
    std::lock_guard lock(m_mutex);
    if (m_friends.count(friendId) == 0)
        return {};
    const auto presence = m_friendPresence.find(friendId);
    if (presence == m_friendPresence.end())
        return {};
    const auto found = presence->second.find(key);
    return found != presence->second.end() ? found->second : std::string();
}

void StorePlatform::postJoinRequest(JoinRequest request)
{
    std::lock_guard lock(m_mutex);
    if (m_bInitialized)
        m_events.push_back({Event::Kind::Join, request.senderId, std::move(request)});
}

void StorePlatform::requestJoinFriend(UserId friendId)
{
    // The text is captured now but checked at the next pump. For a non-friend it is empty, so the
    // refusal reads as malformed text rather than as not a friend.
    postJoinRequest({friendId, getFriendRichPresence(friendId, "connect"), JoinSource::LocalUser});
}

// Leaves accepted untouched on refusal. The lock is taken separately by each lookup, not held
// across the whole check.
JoinCheck StorePlatform::checkJoin(const JoinRequest& request, AcceptedJoin* accepted) const
{
    if (request.source == JoinSource::Remote)
        return JoinCheck::NotRequestedByUser;
    UserId hostId = 0;
    UserId friendId = 0;
    if (request.connectText.size() > kMaxConnectTextBytes ||
        !parseJoinIds(request.connectText, hostId, friendId))
        return JoinCheck::Malformed;
    // The command line is the user's own: what it names is what the user asked for.
    if (request.source == JoinSource::LocalUser) {
        if (friendId != request.senderId)
            return JoinCheck::SenderMismatch;
        if (!isFriend(request.senderId))
            return JoinCheck::NotAFriend;
        // A friend may be a guest in someone else's game. If friend 7 publishes host 9, a request
        // from 7 naming host 9 passes; if 7 publishes host 12 before the pump, the same request is
        // refused.
        if (hostId != request.senderId) {
            UserId publishedHost = 0;
            UserId publishedFriend = 0;
            const bool published = parseJoinIds(getFriendRichPresence(request.senderId, "connect"),
                                                publishedHost, publishedFriend);
            if (!published || publishedHost != hostId)
                return JoinCheck::HostNotSenders;
        }
    }
    if (accepted)
        *accepted = {request.senderId, request.connectText, hostId, friendId};
    return JoinCheck::Accepted;
}

void StorePlatform::runCallbacks()
{
    std::vector<Event> events;
    std::vector<std::string> startWarnings;
    PresenceHandler presenceHandler;
    JoinHandler joinHandler;
    {
        std::lock_guard lock(m_mutex);
        if (!m_bInitialized)
            return;
        // Swapping the queue out bounds this pump: events posted by handlers wait for the next
        // one. The handlers are copied too, so one replaced during the pump takes effect next
        // time, and other threads are not blocked while handlers run.
        events.swap(m_events);
        // Problems found while the local user was resolved wait for the first pump, by when the
        // application has installed its warning hook.
        startWarnings.swap(m_startWarnings);
        presenceHandler = m_presenceHandler;
        joinHandler = m_joinHandler;
    }
    for (const std::string& text : startWarnings)
        warn(1, text);
    for (const Event& event : events) {
        if (event.kind == Event::Kind::Presence) {
            if (presenceHandler)
                presenceHandler(event.friendId);
            continue;
        }
        AcceptedJoin accepted;
        const JoinCheck check = checkJoin(event.request, &accepted);
        if (check != JoinCheck::Accepted) {
            // Ids only: the connect text is the sender's and the passphrase never appears here.
            warn(0, "Join request from " + std::to_string(event.request.senderId) +
                        " refused: " + joinCheckText(check));
            continue;
        }
        if (joinHandler)
            joinHandler(accepted);
    }
}

void StorePlatform::warn(int severity, const std::string& text)
{
    // The hook is copied so that it runs without the lock held by this function. Its text pointer
    // is valid only during the call.
    WarningHook hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_warningHook;
    }
    if (hook)
        hook(severity, text.c_str());
}

}  // namespace platform::store
