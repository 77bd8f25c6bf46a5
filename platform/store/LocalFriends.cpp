#include "platform/store/LocalFriends.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace platform::store {

namespace {

namespace fs = std::filesystem;

bool parseId(const std::string& text, UserId& id)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, id);
    return result.ec == std::errc() && result.ptr == end && id != 0;
}

// At most the bound; empty when the file is missing, larger or unreadable.
std::string readSmallFile(const fs::path& path)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size > LocalFriends::kMaxFileBytes) return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
    if (!m_bPublishedOnce) return;
    std::error_code error;
    fs::remove(fs::path(m_folder) / presenceFileName(m_self), error);
}

void LocalFriends::exchange(StorePlatform& store)
{
    m_self = store.getLocalUserId();
    if (m_self == 0 || m_folder.empty()) return;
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
    std::error_code error;
    fs::create_directories(m_folder, error);
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace, error);
    const fs::path target = fs::path(m_folder) / presenceFileName(m_self);
    const fs::path temporary = target.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return;
    }
    // The passphrase is among the values: the file is the user's own to read.
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
    fs::rename(temporary, target, error);
    if (error) return;
    m_published = text;
    m_bPublishedOnce = true;
}

void LocalFriends::readFriends(StorePlatform& store)
{
    std::set<UserId> present;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_folder, error)) {
        const fs::path& path = entry.path();
        if (path.extension() != ".presence") continue;
        UserId id = 0;
        if (!parseId(path.stem().string(), id) || id == m_self) continue;
        std::error_code statusError;
        if (!entry.is_regular_file(statusError)) continue;
        auto values = parsePresence(readSmallFile(path));
        if (values.count("name") == 0) continue;
        present.insert(id);
        const std::string name = values["name"];
        values.erase("name");
        auto& known = m_known[id];
        if (!store.isFriend(id)) store.addFriend({id, name});
        for (const auto& [key, value] : known)
            if (values.count(key) == 0) store.setFriendRichPresence(id, key, "");
        for (const auto& [key, value] : values) {
            const auto old = known.find(key);
            if (old == known.end() || old->second != value) store.setFriendRichPresence(id, key, value);
        }
        known = std::move(values);
    }
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (present.count(it->first) != 0) {
            ++it;
            continue;
        }
        store.removeFriend(it->first);
        it = m_known.erase(it);
    }
}

void LocalFriends::takeJoinChoice(StorePlatform& store)
{
    const fs::path path = fs::path(m_folder) / joinFileName(m_self);
    std::error_code error;
    if (!fs::exists(path, error)) return;
    std::string text = readSmallFile(path);
    fs::remove(path, error);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    UserId friendId = 0;
    // The platform refuses a choice of someone who is no friend or hosts nothing, with a line.
    if (parseId(text, friendId)) store.requestJoinFriend(friendId);
}

}  // namespace platform::store
