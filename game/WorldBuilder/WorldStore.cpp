#include "game/WorldBuilder/WorldStore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileNameUtils.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "game/Content/ContentFolderRemoval.h"
#include "game/Content/UserGeneratedContentManager.h"

namespace worldbuilder {
namespace {

namespace fs = std::filesystem;

std::string collapsed(const std::string& path)
{
    return g_vorlixDirectoryManager != nullptr ? g_vorlixDirectoryManager->collapsePath(path) : path;
}

// The old world file under a second name while the world is saved, so that a save whose
// description fails can put it back: a link (the file itself never leaves its place), or a copy
// on a file system without links. A world file that is itself a symbolic link keeps the link.
// `kept` stays empty when there is no old file (a folder in its place fails the write instead).
WriteResult keepOldWorldFile(const std::string& file, std::string& kept)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (!fs::exists(status) || fs::is_directory(status)) return WriteResult::success();
    const std::string second = file + ".replaced";
    fs::remove(second, error);
    if (::link(file.c_str(), second.c_str()) != 0) {
        const int linkError = errno;
        if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != EMLINK && linkError != EXDEV)
            return WriteResult::failure(file, "the old world file could not be kept while the new one was written: " + writeFailureReason(linkError));
        fs::copy_file(file, second, fs::copy_options::overwrite_existing, error);
        if (error)
            return WriteResult::failure(file, "the old world file could not be kept while the new one was written: " + writeFailureReason(error.value()));
    }
    kept = second;
    return WriteResult::success();
}

// The new world file goes and the old one (if there was one) comes back under its own name.
void putBackOldWorldFile(const std::string& file, const std::string& kept)
{
    std::error_code error;
    if (kept.empty())
        fs::remove(file, error);
    else
        fs::rename(kept, file, error);
    if (error)
        LOG_ERROR("Could not put the old world file ", printablePath(file), " back: ", writeFailureReason(error.value()),
                  kept.empty() ? std::string() : "; it is kept as " + printablePath(kept));
}

}  // namespace

WorldStore::WorldStore(UserGeneratedContentManager& registry, std::string worldsFolder)
    : m_registry(registry), m_worldsFolder(std::move(worldsFolder))
{
}

std::shared_ptr<UserGeneratedContentWorld> WorldStore::findWorld(const std::string& name) const
{
    return std::dynamic_pointer_cast<UserGeneratedContentWorld>(
        m_registry.findLocalContentByName(EContentKind::World, "name", name, true));
}

WorldStore::NameCheck WorldStore::checkName(const std::string& name) const
{
    if (!isValidContentFileName(name)) return NameCheck::Invalid;
    if (findWorld(name)) return NameCheck::Exists;
    for (const WorldEntry& entry : listWorlds()) {
        if (entry.name == name) return NameCheck::Exists;
    }
    return NameCheck::Free;
}

bool WorldStore::isDirectWorldFolder(const std::string& folder) const
{
    std::error_code error;
    const fs::path worlds = fs::canonical(fs::path(m_worldsFolder), error);
    if (error) return false;
    const fs::path path = fs::path(expandEnginePath(folder));
    if (fs::is_symlink(fs::symlink_status(path, error))) return false;
    const fs::path canonical = fs::canonical(path, error);
    return !error && canonical.parent_path() == worlds && fs::is_directory(canonical, error);
}

WriteResult WorldStore::save(const std::string& name, const std::function<WriteResult(const std::string&)>& writeWorld,
                             const std::vector<TileCandidate>& candidates)
{
    if (!isValidContentFileName(name)) return WriteResult::failure(name, "the name cannot be a file name");
    std::shared_ptr<UserGeneratedContentWorld> world = findWorld(name);
    const bool isNew = !world;
    if (isNew) {
        // A folder world of that name gives way to the content world; anything else of that name
        // (a content folder, a stray file) is left alone.
        const std::string folder = m_worldsFolder + "/" + name;
        if (isDirectWorldFolder(folder) && listFilesWithExtension(folder, ".json").size() == 1)
            removeContentFolder(folder, currentUserContentFolders());
        world = m_registry.createLocalWorld();
        if (!world || world->getDirectoryKey().empty()) {
            LOG_ERROR("Could not create a world content for '", name, "'");
            return WriteResult::failure(m_worldsFolder, "no folder for the world could be made in the Worlds folder");
        }
        if (const WriteResult described = world->setDescriptionString("name", name); !described) {
            LOG_ERROR("Could not write the new world's description '", printablePath(described.path()), "': ", described.reason());
            forgetNewWorld(world);
            return described;
        }
        m_registry.addContent(world);
    }
    const std::string worldFile = world->getDirectoryKey() + "/" + name + ".json";
    // The world file and the description listing its tiles change together: until both are
    // written the old world file keeps a second name.
    const std::string expandedFile = expandEnginePath(worldFile);
    std::string kept;
    if (const WriteResult keptOld = keepOldWorldFile(expandedFile, kept); !keptOld) {
        LOG_ERROR("Could not save the world '", name, "': ", keptOld.reason());
        if (isNew) forgetNewWorld(world);
        return keptOld;
    }
    if (const WriteResult written = writeWorld(worldFile); !written) {
        if (isNew) forgetNewWorld(world);
        // Also a file put in place whose folder's sync failed goes.
        if (!kept.empty()) putBackOldWorldFile(expandedFile, kept);
        return written;
    }
    const DependencySet dependencies = worldDependencies(readWorldTilePaths(worldFile), candidates);
    if (isNew) world->hasRequiredFiles();
    // The description lists the tiles the world needs: without it the world does not load them.
    const Json::Value oldDescription = world->getDescription();
    if (const WriteResult described = world->setDependencies(dependencies); !described) {
        LOG_ERROR("Could not write the world '", name, "''s description: ", described.reason());
        if (isNew) {
            forgetNewWorld(world);
            return described;
        }
        putBackOldWorldFile(expandedFile, kept);
        // A description that was put in place but not confirmed goes back to the old one too.
        const std::string descriptionPath = expandEnginePath(world->getDescriptionPath());
        world->adoptDescription(world->getDescriptionPath(), Json::Value(oldDescription));
        if (readTextFile(descriptionPath) != writeDescriptionText(oldDescription)) {
            if (const WriteResult restored = world->saveDescription(); !restored)
                LOG_ERROR("Could not put the world '", name, "''s old description back: ", restored.reason());
        }
        return described;
    }
    std::error_code ignored;
    if (!kept.empty()) fs::remove(kept, ignored);
    world->prepare();
    logInfo("Saved the world '", name, "' with ", dependencies.size(), " dependencies");
    return WriteResult::success();
}

void WorldStore::forgetNewWorld(const std::shared_ptr<UserGeneratedContentWorld>& world)
{
    // A world that never had its file would be listed as an empty world the user did not make.
    const std::string folder = expandEnginePath(world->getFolder());
    m_registry.removeContent(world);
    world->removeDirectoryKey();
    removeContentFolder(folder, currentUserContentFolders());
}

std::vector<WorldEntry> WorldStore::listFolderWorlds() const
{
    std::vector<WorldEntry> worlds;
    std::vector<fs::path> folders;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(m_worldsFolder), error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->symlink_status(typeError).type() == fs::file_type::directory) folders.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        const std::vector<std::string> files = listFilesWithExtension(folder.generic_string(), ".json");
        if (files.size() != 1) continue;
        worlds.push_back({getFileNameWithoutExtension(files.front()), files.front(), {}});
    }
    return worlds;
}

std::vector<WorldEntry> WorldStore::listWorlds() const
{
    std::vector<WorldEntry> worlds;
    for (const auto& world : m_registry.getWorlds()) {
        if (world->getWorldPath().empty()) world->hasRequiredFiles();
        if (world->getWorldPath().empty()) continue;
        worlds.push_back({world->getName(), collapsed(expandEnginePath(world->getWorldPath())), world->getDependencies()});
    }
    for (WorldEntry& entry : listFolderWorlds()) worlds.push_back(std::move(entry));
    return worlds;
}

bool WorldStore::remove(const WorldEntry& entry)
{
    const std::string file = expandEnginePath(entry.path);
    if (const auto content = m_registry.getContentOfPath(file)) {
        if (content->getContentKind() != EContentKind::World || !isDirectWorldFolder(content->getFolder())) {
            LOG_WARNING("Kept the world ", printablePath(entry.path), ": it is not one of the user's worlds");
            return false;
        }
        m_registry.removeContent(content);
        content->removeDirectoryKey();
        return removeContentFolder(expandEnginePath(content->getFolder()), currentUserContentFolders());
    }
    // A folder world: its file, directly inside one of the Worlds folder's sub-folders.
    const fs::path path = fs::path(file);
    std::error_code error;
    if (!isDirectWorldFolder(path.parent_path().generic_string()) ||
        fs::symlink_status(path, error).type() != fs::file_type::regular) {
        LOG_WARNING("Kept the world ", printablePath(entry.path), ": it is not one of the user's worlds");
        return false;
    }
    const std::error_code removed = removeFolderTree(file);
    if (removed) LOG_ERROR("Could not remove the world ", printablePath(entry.path), ": ", removed.message());
    return !removed;
}

}  // namespace worldbuilder
