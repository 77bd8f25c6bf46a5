/*
 * Deletes a content folder only after its path has passed a chain of checks. The check returns the
 * reason for a refusal as text, with an empty string meaning yes, and hands back the resolved
 * path; removeContentFolder deletes that resolved path rather than the one it was given. The
 * permitted parents come in as `roots`, which currentUserContentFolders can supply.
 */
#include "game/Content/ContentFolderRemoval.h"

#include <filesystem>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"

namespace fs = std::filesystem;

// Folder globals that are still empty are left out, so they never become a root to compare with.
std::vector<std::string> currentUserContentFolders()
{
    std::vector<std::string> roots;
    for (const std::string* folder : {&g_blueprintsFolder, &g_modsFolder, &g_tilesFolder, &g_worldsFolder}) {
        if (!folder->empty()) roots.push_back(*folder);
    }
    return roots;
}

std::string checkRemovableContentFolder(const std::string& folder, const std::vector<std::string>& roots,
                                        std::string& canonical)
{
    canonical.clear();
    std::error_code error;
    fs::path path = fs::absolute(fs::path(expandEnginePath(folder)), error);
    if (error || folder.empty()) return "the path cannot be resolved";
    path = path.lexically_normal();
    // A trailing slash leaves an empty file name after normalising. It has to go, because the
    // system follows a link written as "link/" and the link test below would then miss it.
    if (!path.has_filename()) path = path.parent_path();
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) return "it does not exist";
    if (fs::is_symlink(status)) return "it is a link";
    if (!fs::is_directory(status)) return "it is not a folder";
    const fs::path resolved = fs::canonical(path, error);
    if (error) return "the path cannot be resolved";
    canonical = resolved.string();
    // A link anywhere above the folder makes the resolved path differ from the written one.
    if (resolved != path) return "its path passes through a link";
    const std::string name = resolved.filename().string();
    if (name.empty() || name == "." || name == ".." || resolved == resolved.root_path()) return "it is a root";
    for (const std::string& root : roots) {
        // A root that does not resolve is skipped, and the folder can still match one of the
        // others.
        const fs::path rootPath = fs::canonical(fs::path(root), error);
        if (error) continue;
        if (resolved == rootPath) return "it is a content folder itself";
        // path equality compares component by component.
        if (resolved.parent_path() == rootPath) return {};
    }
    return "it is not directly inside one of the current user's content folders";
}

bool removeContentFolder(const std::string& folder, const std::vector<std::string>& roots)
{
    std::string canonical;
    const std::string refusal = checkRemovableContentFolder(folder, roots, canonical);
    if (!refusal.empty()) {
        LOG_WARNING("Kept the folder ", printablePath(folder), " of removed content: ", refusal);
        return false;
    }
    std::error_code error;
    // Links inside the folder are removed as links; what they point to is not touched.
    fs::remove_all(canonical, error);
    if (error) {
        LOG_ERROR("Could not remove the folder ", printablePath(canonical), " of removed content: ", error.message());
        return false;
    }
    logInfo("Removed the folder ", printablePath(canonical), " of removed content");
    return true;
}
