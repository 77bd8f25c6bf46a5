#include "VorlixCommon/Framework/FileNameUtils.h"

#include <algorithm>
#include <filesystem>

#include "VorlixCommon/Framework/DirectoryManager.h"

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

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::error_code removeFolderTree(const std::string& path)
{
    std::error_code error;
    fs::remove_all(fs::path(expanded(path)), error);
    return error;
}

std::vector<std::string> listFilesWithExtension(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> files;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(expanded(folder)), error), end; !error && it != end; it.increment(error)) {
        // Links are not followed: a link in a content folder may point anywhere.
        std::error_code typeError;
        if (it->symlink_status(typeError).type() != fs::file_type::regular) continue;
        const std::string name = it->path().filename().string();
        if (name.size() <= extension.size() || !endsWith(name, extension)) continue;
        files.push_back(collapsed(it->path().generic_string()));
    }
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
    const std::size_t end = dot == std::string::npos || dot < start ? text.size() : dot;
    return text.substr(start, end - start);
}

bool isValidContentFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 32) return false;
        if (std::string_view("<>:/\\|\"").find(char(c)) != std::string_view::npos) return false;
    }
    return name.front() != ' ' && name.back() != ' ' && name.back() != '.';
}
