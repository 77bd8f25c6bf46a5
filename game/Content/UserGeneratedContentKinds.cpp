#include "game/Content/UserGeneratedContentKinds.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <json/reader.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"

namespace fs = std::filesystem;

namespace {

// A block mod names at most this many items; the rest of a larger list is ignored with a line.
constexpr std::size_t kMaxModItems = 65536;
constexpr const char* kPlaceholderLocalId = "cdcdcdcd-cdcd-cdcd-cdcd-cdcdcdcdcdcd";

bool registerKey(std::string& key, const std::string& name, const std::string& folder)
{
    if (!key.empty() || g_vorlixDirectoryManager == nullptr) return false;
    key = name;
    return g_vorlixDirectoryManager->addPathVariable(key, expandEnginePath(folder));
}

bool isDirectory(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(expandEnginePath(path), error);
}

std::string localIdText(const UserGeneratedContentBase& content)
{
    const Json::Value value = content.getDescriptionValue("localId");
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

const char* contentKindTypeName(std::int32_t kind)
{
    switch (kind) {
    case EContentKind::Blueprint: return UserGeneratedContentBlueprint::getTypeName();
    case EContentKind::BlockMod: return UserGeneratedContentBlockMod::getTypeName();
    case EContentKind::Tile: return UserGeneratedContentTile::getTypeName();
    case EContentKind::World: return UserGeneratedContentWorld::getTypeName();
    case EContentKind::AssetMod: return UserGeneratedContentAssetMod::getTypeName();
    default: return "Unknown";
    }
}

UserGeneratedContentBlueprint::UserGeneratedContentBlueprint(const std::string& folder) : UserGeneratedContentBase(folder)
{
    m_contentKind = EContentKind::Blueprint;
    m_blueprintPath = folder + "/blueprint.json";
    m_iconPath = folder + "/icon.png";
}

UserGeneratedContentBlueprint::UserGeneratedContentBlueprint(const std::string& folder, const Uuid& localId)
    : UserGeneratedContentBlueprint(folder)
{
    createDescription(getTypeName(), 0, localId);
}

bool UserGeneratedContentBlueprint::addDirectoryKey()
{
    const bool added = registerKey(m_directoryKey, "$BLUEPRINT_" + fs::path(m_folder).filename().string(), m_folder);
    if (!m_directoryKey.empty()) {
        m_blueprintPath = m_directoryKey + "/blueprint.json";
        m_cachedIconPath = g_workshopIconsFolder + "/" + fs::path(m_directoryKey).filename().string() + ".png";
    }
    return added;
}

bool UserGeneratedContentBlueprint::hasRequiredFiles() { return pathExists(m_blueprintPath); }

bool UserGeneratedContentBlueprint::load() { return hasRequiredFiles(); }

void UserGeneratedContentBlueprint::prepare()
{
    if (g_workshopIconsFolder.empty() || m_cachedIconPath.empty()) return;
    std::error_code error;
    const fs::path icon = expandEnginePath(m_iconPath);
    if (fs::is_regular_file(fs::symlink_status(icon, error))) {
        fs::copy_file(icon, m_cachedIconPath, fs::copy_options::overwrite_existing, error);
    }
}

UserGeneratedContentBlockMod::UserGeneratedContentBlockMod(const std::string& folder) : UserGeneratedContentBase(folder)
{
    m_contentKind = EContentKind::BlockMod;
}

bool UserGeneratedContentBlockMod::addDirectoryKey()
{
    if (localIdText(*this) == kPlaceholderLocalId) setDescriptionString("localId", Uuid::generateRandom().toString());
    return registerKey(m_directoryKey, "$MOD_" + localIdText(*this), m_folder);
}

bool UserGeneratedContentBlockMod::hasRequiredFiles()
{
    const std::string language = m_folder + "/Gui/Language";
    m_languageFolder = isDirectory(language) ? language : std::string();
    return true;
}

bool UserGeneratedContentBlockMod::load()
{
    collectItemUuids();
    return true;
}

void UserGeneratedContentBlockMod::prepare() {}

// The items a mod defines are the "uuid" members of the "blockList" and "partList" entries of its
// shape set files.
void UserGeneratedContentBlockMod::collectItemUuids()
{
    m_itemUuids.clear();
    const fs::path sets = fs::path(expandEnginePath(m_folder)) / "Objects" / "Database" / "ShapeSets";
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(sets, error))) return;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(sets, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".json" && fs::is_regular_file(it->symlink_status(error))) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (const fs::path& file : files) {
        const std::string text = readTextFile(file.string());
        Json::Value root;
        std::string errors;
        if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
            LOG_WARNING("Skipped shape set ", printablePath(file.string()), ": not a JSON object");
            continue;
        }
        for (const char* list : {"blockList", "partList"}) {
            const Json::Value& entries = root[list];
            if (!entries.isArray()) continue;
            for (const Json::Value& entry : entries) {
                if (!entry.isObject() || !entry["uuid"].isString()) continue;
                if (m_itemUuids.size() >= kMaxModItems) {
                    LOG_WARNING("Mod ", printablePath(m_folder), " names more than ", kMaxModItems, " items; the rest are ignored");
                    return;
                }
                m_itemUuids.insert(entry["uuid"].asString());
            }
        }
    }
}

std::string UserGeneratedContentBlockMod::findItemConflict(const UserGeneratedContentBlockMod& other) const
{
    for (const std::string& uuid : m_itemUuids) {
        if (other.hasItem(uuid)) return uuid;
    }
    return {};
}

// The game's shape database does not list its items by uuid text yet, so nothing is found in it.
std::string UserGeneratedContentBlockMod::findCoreItemConflict() const { return {}; }

UserGeneratedContentTile::UserGeneratedContentTile(const std::string& folder) : UserGeneratedContentBase(folder)
{
    m_contentKind = EContentKind::Tile;
}

UserGeneratedContentTile::UserGeneratedContentTile(const std::string& folder, const Uuid& localId) : UserGeneratedContentTile(folder)
{
    createDescription(getTypeName(), 0, localId);
}

bool UserGeneratedContentTile::addDirectoryKey() { return registerKey(m_directoryKey, "$TILE_" + localIdText(*this), m_folder); }
bool UserGeneratedContentTile::hasRequiredFiles() { return true; }
bool UserGeneratedContentTile::load() { return true; }

UserGeneratedContentWorld::UserGeneratedContentWorld(const std::string& folder) : UserGeneratedContentBase(folder)
{
    m_contentKind = EContentKind::World;
}

UserGeneratedContentWorld::UserGeneratedContentWorld(const std::string& folder, const Uuid& localId)
    : UserGeneratedContentWorld(folder)
{
    createDescription(getTypeName(), 0, localId);
}

bool UserGeneratedContentWorld::addDirectoryKey() { return registerKey(m_directoryKey, "$WORLD_" + localIdText(*this), m_folder); }

bool UserGeneratedContentWorld::hasRequiredFiles()
{
    m_worldPath.clear();
    std::error_code error;
    const fs::path folder = expandEnginePath(m_folder);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() == ".json" && path.filename() != "description.json" && fs::is_regular_file(it->symlink_status(error))) {
            m_worldPath = m_folder + "/" + path.filename().string();
            return true;
        }
    }
    return false;
}

bool UserGeneratedContentWorld::load() { return hasRequiredFiles(); }

UserGeneratedContentAssetMod::UserGeneratedContentAssetMod(const std::string& folder) : UserGeneratedContentBase(folder)
{
    m_contentKind = EContentKind::AssetMod;
}

bool UserGeneratedContentAssetMod::addDirectoryKey() { return registerKey(m_directoryKey, "$MOD_" + localIdText(*this), m_folder); }
bool UserGeneratedContentAssetMod::hasRequiredFiles() { return true; }
bool UserGeneratedContentAssetMod::load() { return true; }
