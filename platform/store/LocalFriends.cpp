#include "platform/store/LocalFriends.h"

#include <charconv>
#include <sstream>

namespace platform::store {

namespace {

bool parseId(const std::string& text, UserId& id)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, id);
    return result.ec == std::errc() && result.ptr == end && id != 0;
}

// At most the bound; empty when the file is missing, larger, unreadable or not this login's own.
std::string readSmallFile(const OwnFolder& folder, const std::string& name)
{
    std::string text;
    return folder.readFile(name, LocalFriends::kMaxFileBytes, text) ? text : std::string();
}

// "<key>\t<value>" lines; the first is the user's name under "name". Keys and values hold no tab
// or line break.
std::map<std::string, std::string> parsePresence(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (values.size() < LocalFriends::kMaxKeys && std::getline(lines, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return values;
}

bool writable(const std::string& text) { return text.find_first_of("\t\n\r") == std::string::npos; }

}  // namespace

LocalFriends::LocalFriends(std::string folder) : m_folder(std::move(folder)) {}

LocalFriends::~LocalFriends()
{
    if (m_bPublishedOnce) m_dir.removeFile(presenceFileName(m_self));
}

void LocalFriends::exchange(StorePlatform& store)
{
    m_self = store.getLocalUserId();
    if (m_self == 0 || m_folder.empty()) return;
    // A folder another login owns is refused (the peer link says so): nothing is written or read.
    if (!m_dir.isOpen() && !m_dir.open(m_folder)) return;
    publish(store);
    readFriends(store);
    takeJoinChoice(store);
}

void LocalFriends::publish(const StorePlatform& store)
{
    std::string text = "name\t" + (writable(store.getLocalUserName()) ? store.getLocalUserName() : std::string("Player")) + "\n";
    for (const auto& [key, value] : store.getAllRichPresence())
        if (key != "name" && writable(key) && writable(value)) text += key + "\t" + value + "\n";
    if (m_bPublishedOnce && text == m_published) return;
    // The passphrase is among the values: the file is the user's own to read.
    if (!m_dir.writeFile(presenceFileName(m_self), text)) return;
    m_published = text;
    m_bPublishedOnce = true;
}

UserId LocalFriends::userOfFile(const std::string& name) const
{
    static const std::string kSuffix = ".presence";
    if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return 0;
    UserId id = 0;
    return parseId(name.substr(0, name.size() - kSuffix.size()), id) && id != m_self ? id : 0;
}

void LocalFriends::listFolder(StorePlatform& store)
{
    m_bList = false;
    m_toRead.clear();
    for (const std::string& file : m_dir.names())
        if (const UserId id = userOfFile(file); id != 0 && m_toRead.size() < kMaxWaitingReads)
            m_toRead.insert(id);
    // Friends whose files are gone go without a read.
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (m_toRead.count(it->first) != 0) {
            ++it;
            continue;
        }
        store.removeFriend(it->first);
        it = m_known.erase(it);
    }
}

void LocalFriends::readFriends(StorePlatform& store)
{
    if (m_bList && !m_dir.isWatched()) m_dir.watch();
    m_dir.readChanges([this](const char* name, OwnFolder::Change change) {
        if (change == OwnFolder::Change::Missed) {
            m_bList = true;
        } else if (const UserId id = userOfFile(name); id != 0) {
            if (m_toRead.size() < kMaxWaitingReads)
                m_toRead.insert(id);
            else
                m_bList = true;
        }
    });
    if (m_bList || (!m_dir.isWatched() && m_toRead.empty())) listFolder(store);
    for (std::size_t read = 0; read < kMaxReadsPerExchange && !m_toRead.empty(); ++read) {
        const UserId id = *m_toRead.begin();
        m_toRead.erase(m_toRead.begin());
        readFriend(store, id, presenceFileName(id));
    }
}

void LocalFriends::readFriend(StorePlatform& store, UserId id, const std::string& file)
{
    auto values = parsePresence(readSmallFile(m_dir, file));
    auto known = m_known.find(id);
    if (values.count("name") == 0) {
        if (known != m_known.end()) {
            store.removeFriend(id);
            m_known.erase(known);
        }
        return;
    }
    if (known == m_known.end()) {
        if (m_known.size() >= kMaxFriends) return;
        known = m_known.emplace(id, std::map<std::string, std::string>{}).first;
    }
    const std::string name = values["name"];
    values.erase("name");
    if (!store.isFriend(id)) store.addFriend({id, name});
    for (const auto& [key, value] : known->second)
        if (values.count(key) == 0) store.setFriendRichPresence(id, key, "");
    for (const auto& [key, value] : values) {
        const auto old = known->second.find(key);
        if (old == known->second.end() || old->second != value) store.setFriendRichPresence(id, key, value);
    }
    known->second = std::move(values);
}

void LocalFriends::takeJoinChoice(StorePlatform& store)
{
    std::string text;
    if (!m_dir.readFile(joinFileName(m_self), kMaxFileBytes, text)) return;
    m_dir.removeFile(joinFileName(m_self));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    UserId friendId = 0;
    // The platform refuses a choice of someone who is no friend or hosts nothing, with a line.
    if (parseId(text, friendId)) store.requestJoinFriend(friendId);
}

}  // namespace platform::store
