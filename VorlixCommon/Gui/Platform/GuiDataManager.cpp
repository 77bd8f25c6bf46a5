/*
 * Finds files by name in the registered folders and opens them as MyGUI streams. Folders are
 * scanned on first use; getDataPath looks in the m_resolved cache, then has resolve search the
 * sorted file lists, and getData and isDataExist both go through it. The lookup methods are const
 * but fill mutable members, so even a query can change the file lists and caches. References into
 * those caches stay valid only until the entries are cleared or rebuilt.
 */
#include "VorlixCommon/Gui/Platform/GuiDataManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <MyGUI_DataStream.h>

#include "VorlixCommon/Framework/Console.h"

namespace fs = std::filesystem;

namespace {
// The stream owns its file; the file is a base listed first so it exists before DataStream
// takes its pointer.
struct OwnedFile {
    std::ifstream file;
    explicit OwnedFile(const std::string& path) : file(path, std::ios::binary) {}
};

class GuiFileStream : private OwnedFile, public MyGUI::DataStream {
public:
    explicit GuiFileStream(const std::string& path) : OwnedFile(path), MyGUI::DataStream(&file) {}
    bool isOpen() const { return file.is_open(); }
};

bool wildcardMatch(const char* pattern, const char* text)
{
    // Iterative '*' / '?' matching with one back-track point.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text != '\0') {
        if (*pattern == '?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (star != nullptr) {
            // A mismatch lets the last star take one more character and retries. With "*.png" and
            // "a.x.png" the first dot matches, "p" fails against "x", and the search resumes at
            // "x" until ".png" fits.
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

std::string fileNameOf(const std::string& relative)
{
    std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// "./English\\x.txt" -> "English/x.txt"; empty when the name is absolute or climbs with "..".
std::string normaliseName(const std::string& name)
{
    std::string text = name;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty() || text.front() == '/') return {};
    std::string result;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        // One ".." anywhere rejects the whole name, even where the path would stay inside, as in
        // "a/../b".
        if (part == "..") return {};
        if (!part.empty() && part != ".") {
            if (!result.empty()) result += '/';
            result += part;
        }
        start = end + 1;
    }
    return result;
}
}  // namespace

GuiDataManager::GuiDataManager() = default;
GuiDataManager::~GuiDataManager() = default;

void GuiDataManager::initialise() {}

void GuiDataManager::shutdown()
{
    m_locations.clear();
    m_resolved.clear();
}

void GuiDataManager::addResourceLocation(const std::string& path, bool recursive)
{
    // A mod adds its icon folder on every load; once is enough.
    for (const Location& known : m_locations) {
        // Paths are compared as text, and the same folder with another recursive flag is a
        // separate location.
        if (known.folder == path && known.recursive == recursive) return;
    }
    Location location;
    location.folder = path;
    location.recursive = recursive;
    m_locations.push_back(std::move(location));
    // Drops the found paths, which ends the life of references that getDataPath has returned.
    m_resolved.clear();
}

void GuiDataManager::scan(Location& location) const
{
    // Set before the folder is checked, so a missing folder is not tried again on each lookup,
    // only after the flag is reset.
    location.scanned = true;
    location.files.clear();
    // The error_code overloads keep the walk from throwing on file system errors; an error ends
    // it, and files found so far are kept.
    std::error_code error;
    fs::path root(location.folder);
    if (!fs::is_directory(root, error)) return;
    auto add = [&](const fs::directory_entry& entry) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) location.files.push_back(entry.path().lexically_relative(root).generic_string());
    };
    // Links to folders are not followed, so a link cycle cannot make the scan endless.
    if (location.recursive) {
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            add(*it);
        }
    } else {
        for (fs::directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            add(*it);
        }
    }
    // resolve takes the first match, so this order decides which file wins: "b.png" comes before
    // "a/b.png".
    std::sort(location.files.begin(), location.files.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
}

std::string GuiDataManager::resolve(const std::string& name) const
{
    std::string wanted = normaliseName(name);
    if (wanted.empty()) return {};
    bool bare = wanted.find('/') == std::string::npos;
    for (Location& location : m_locations) {
        if (!location.scanned) scan(location);
        for (const std::string& relative : location.files) {
            bool match = false;
            if (bare) {
                match = fileNameOf(relative) == wanted;
            } else if (relative == wanted) {
                match = true;
            } else if (relative.size() > wanted.size()) {
                // The slash test makes the tail start at a folder boundary: "English/x.txt"
                // matches "Data/English/x.txt" but not "OldEnglish/x.txt".
                match = relative.compare(relative.size() - wanted.size(), wanted.size(), wanted) == 0 &&
                        relative[relative.size() - wanted.size() - 1] == '/';
            }
            if (match) return (fs::path(location.folder) / relative).generic_string();
        }
    }
    return {};
}

MyGUI::IDataStream* GuiDataManager::getData(const std::string& name) const
{
    const std::string& path = getDataPath(name);
    if (path.empty()) return nullptr;
    auto* stream = new GuiFileStream(path);
    // A cached path may name a file that has since been removed or cannot be read, so finding it
    // does not prove that it opens.
    if (!stream->isOpen()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

// Counterpart of getData, whose streams are allocated with new and belong to the caller until they
// are handed back here.
void GuiDataManager::freeData(MyGUI::IDataStream* data) { delete data; }

bool GuiDataManager::isDataExist(const std::string& name) const { return !getDataPath(name).empty(); }

const MyGUI::VectorString& GuiDataManager::getDataListNames(const std::string& pattern) const
{
    // The result is a shared member, so the returned list is overwritten by the next call; copy it
    // to keep it longer.
    m_listNames.clear();
    std::set<std::string> seen;
    for (Location& location : m_locations) {
        if (!location.scanned) scan(location);
        for (const std::string& relative : location.files) {
            std::string name = fileNameOf(relative);
            if (wildcardMatch(pattern.c_str(), name.c_str()) && seen.insert(name).second) m_listNames.push_back(name);
        }
    }
    return m_listNames;
}

const std::string& GuiDataManager::getDataPath(const std::string& name) const
{
    static const std::string kNotFound;
    // The key is the name as given, so "./a.png" and "a.png" get separate entries.
    auto found = m_resolved.find(name);
    if (found != m_resolved.end()) return found->second;
    std::string path = resolve(name);
    if (path.empty()) {
        // Files may have been written since the last scan (the font cache is): look again once.
        for (Location& location : m_locations) location.scanned = false;
        path = resolve(name);
    }
    // Misses are not cached, so each request for an absent name scans the locations again.
    if (path.empty()) return kNotFound;
    return m_resolved.emplace(name, std::move(path)).first->second;
}
