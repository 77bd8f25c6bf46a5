/*
 * Turns a path written in an asset file into a real file path, or into an empty string when it may
 * not be used. The text is checked first, then expanded, and the result is compared with the
 * variable's folder.
 */
#include "VorlixCommon/Terrain/AssetDataPath.h"

#include <filesystem>
#include <vector>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"

namespace terrain {

std::string resolveAssetDataPath(const std::string& path, const std::string& ownerVariable, const char* what)
{
    const auto refuse = [&]() {
        LOG_ERROR_CH(LogFlag::Terrain, what, " '", printablePath(path), "' is outside the data folders");
        return std::string();
    };
    if (path.empty() || path[0] != '$' || hasControlCharacter(path) || path.find('\\') != std::string::npos)
        return refuse();
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos) return refuse();
    const std::string variable = path.substr(0, slash);
    if (variable != "$GAME_DATA" && variable != "$SURVIVAL_DATA" && (ownerVariable.empty() || variable != ownerVariable))
        return refuse();
    // Checks whole segments, the empty one after a trailing slash included: "$GAME_DATA/a/../b" is
    // refused at its second segment, while "$GAME_DATA/a..b" passes.
    std::size_t start = slash + 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return refuse();
        start = end + 1;
    }
    if (!g_vorlixDirectoryManager) return refuse();
    const std::string folder = g_vorlixDirectoryManager->getPathVariable(variable);
    if (folder.empty()) return refuse();
    const std::string expanded = g_vorlixDirectoryManager->expandPath(path);
    // Text checks cannot see where links lead, so the expanded path is tested as well.
    if (expanded.empty() || !isPathInsideFolder(expanded, folder)) return refuse();
    return expanded;
}

}  // namespace terrain
