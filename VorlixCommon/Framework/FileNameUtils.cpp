/*
 * Lists, checks and removes files in content folders and takes file names apart. Folder paths are
 * expanded just before the file system sees them, and listed paths are collapsed again on the way
 * out; without a directory manager both steps leave the text unchanged. The directory calls use
 * the error_code overloads, so a failure ends a listing or is returned to the caller.
 */
#include "VorlixCommon/Framework/FileNameUtils.h"

#include <algorithm>
#include <filesystem>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"

namespace fs = std::filesystem;

namespace {

std::string expanded(const std::string& path)
{
    return g_vorlixDirectoryManager != nullptr ? g_vorlixDirectoryManager->expandPath(path) : path;
}

std::string collapsed(const std::string& path)
{
    return g_vorlixDirectoryManager != nullptr ? g_vorlixDirectoryManager->collapsePath(path) : path;
}

bool nameMatches(const std::string& name, const std::string& extension)
{
    // The name must be longer than the extension, so a file called just ".json" does not match
    // ".json".
    if (name.size() <= extension.size()) return false;
    if (!extension.empty() && extension.back() == '.') return name.rfind(extension, 0) == 0;
    return name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

}  // namespace

std::error_code removeFolderTree(const std::string& path)
{
    std::error_code error;
    fs::remove_all(fs::path(expanded(path)), error);
    return error;
}

std::vector<std::string> listFileNamesWithExtension(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(expanded(folder)), error), end; !error && it != end; it.increment(error)) {
        // Links are not followed: a link in a content folder may point anywhere.
        std::error_code typeError;
        if (it->symlink_status(typeError).type() != fs::file_type::regular) continue;
        const std::string name = it->path().filename().string();
        if (!hasControlCharacter(name) && nameMatches(name, extension)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> listFilesWithExtension(const std::string& folder, const std::string& extension)
{
    const fs::path base(expanded(folder));
    std::vector<std::string> files;
    for (const std::string& name : listFileNamesWithExtension(folder, extension))
        files.push_back(collapsed((base / name).generic_string()));
    return files;
}

std::string getFileNameWithoutExtension(const std::string& path)
{
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    const std::size_t slash = text.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = text.rfind('.');
    if (start >= text.size()) return {};
    // A dot before start belongs to a folder: "a.b/file" gives "file". Only the last dot counts,
    // so "x/data.tar.gz" gives "data.tar" and "x/.json" gives "".
    const std::size_t end = dot == std::string::npos || dot < start ? text.size() : dot;
    return text.substr(start, end - start);
}

bool isValidContentFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    // As unsigned char, the UTF-8 bytes from 128 up stay positive; as negative chars they would
    // fail the test against 32.
    for (unsigned char c : name) {
        if (c < 32) return false;
        if (std::string_view("<>:/\\|\"").find(char(c)) != std::string_view::npos) return false;
    }
    // front and back need a non-empty name, which the first check ensures.
    return name.front() != ' ' && name.back() != ' ' && name.back() != '.';
}
