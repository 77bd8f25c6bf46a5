/*
 * Loads shape definitions from JSON files below a game data folder and answers lookups by uuid and
 * tiling. Construction registers the object as the global instance and reads the part materials
 * and rotation sets. After that, loadShapeSets reads the block list and then the listed part sets,
 * both through loadShapeSetFile, which hands the parsed root to a member parser. Paths taken from
 * the list go through resolveDataPath first, and addShapeEntry stores an entry and keeps the uuid
 * list in sections. A file that fails to load is reported and loading goes on without it.
 */
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

#include <cctype>
#include <filesystem>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeDataReader.h"

// Not an owner: the constructor points it at the new object and the destructor clears it.
ShapeManager* g_vorlixShapeManager = nullptr;

namespace {

constexpr const char* kPartMaterialsPath = "/Objects/Materials/partmaterials.json";
constexpr const char* kRotationSetsPath = "Objects/Database/rotationsets.json";
constexpr const char* kBlockSetPath = "Objects/Database/basicmaterials.json";
constexpr const char* kShapeSetsPath = "Objects/Database/shapesets.json";
constexpr const char* kGameDataVariable = "$GAME_DATA";

std::string defaultGameDataFolder()
{
    std::string folder = expandEnginePath(kGameDataVariable);
    // A result that still starts with '$' was not expanded, so the global folder is used instead.
    if (folder.empty() || folder[0] == '$')
        folder = g_gameDataFolder;
    return folder;
}

// Compares whole components, split at either slash, so "a/../b" is caught at its second component
// while "a..b" and "..a" pass.
bool hasParentComponent(const std::string& path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

ShapeManager::ShapeManager(std::string gameDataFolder)
    : m_gameDataFolder(gameDataFolder.empty() ? defaultGameDataFolder() : std::move(gameDataFolder))
{
    VORLIX_ASSERT(g_vorlixShapeManager == nullptr);
    g_vorlixShapeManager = this;
    // Takes slot 0, so that a block index of 0 can mean "not a block" in getBlockIndex.
    m_blockInfos.push_back(BlockInfo{});

    const std::string materialsPath = m_gameDataFolder + kPartMaterialsPath;
    const std::string text = readTextFile(materialsPath);
    std::string errors;
    if (!parseJsonText(text, m_partMaterials, errors))
        recordError("Failed to parse '" + materialsPath + "'\n" + errors);

    loadRotationSets(m_gameDataFolder + "/" + kRotationSetsPath);
}

ShapeManager::~ShapeManager()
{
    if (g_vorlixShapeManager == this)
        g_vorlixShapeManager = nullptr;
}

void ShapeManager::recordError(const std::string& text, SourceLocation where)
{
    m_lastError = text;
    logErrorAt(kLogSource, static_cast<int>(where.line()), 0u, text);
}

std::string ShapeManager::resolveDataPath(const std::string& path) const
{
    if (hasControlCharacter(path)) {
        logErrorAt(kLogSource, __LINE__, 0u, "Path holds a control character: '" + printablePath(path) + "'");
        return {};
    }
    const std::string variable = kGameDataVariable;
    // The character after the variable must be '/' or the end of the text; a longer name such as
    // "$GAME_DATA_X" falls through to the general variable branch.
    if (path.compare(0, variable.size(), variable) == 0 &&
        (path.size() == variable.size() || path[variable.size()] == '/')) {
        const std::string rest = path.substr(variable.size());
        if (hasParentComponent(rest)) {
            logErrorAt(kLogSource, __LINE__, 0u, "Path leaves its content folder: '" + path + "'");
            return {};
        }
        // The rest is empty or starts with its own '/', so no separator is added, unlike for the
        // plain relative path at the end.
        return m_gameDataFolder + rest;
    }
    if (!path.empty() && path[0] == '$') {
        // Other variables belong to the directory manager, which refuses escapes itself.
        std::string expanded = expandEnginePath(path);
        if (expanded.empty())
            return {};
        if (expanded[0] == '$') {
            logErrorAt(kLogSource, __LINE__, 0u, "Unknown path variable in '" + path + "'");
            return {};
        }
        return expanded;
    }
    // A plain path must be relative: a leading slash of either kind, a ".." component or a drive
    // prefix such as "C:" is refused.
    if (path.empty() || path[0] == '/' || path[0] == '\\' || hasParentComponent(path) ||
        (path.size() > 1 && path[1] == ':')) {
        logErrorAt(kLogSource, __LINE__, 0u, "Path leaves its content folder: '" + path + "'");
        return {};
    }
    return m_gameDataFolder + "/" + path;
}

void ShapeManager::loadShapeSets()
{
    // Runs before the list is read, so a missing or malformed list still leaves the blocks loaded.
    loadBlockSetFile(m_gameDataFolder + "/" + kBlockSetPath);

    const std::string path = m_gameDataFolder + "/" + kShapeSetsPath;
    const std::string text = readTextFile(path);
    if (text.empty()) {
        recordError("Failed to open '" + path + "'\n");
        return;
    }
    Json::Value root;
    std::string errors;
    if (!parseJsonText(text, root, errors)) {
        recordError("Failed to parse '" + path + "'\n" + errors);
        return;
    }
    // A root object without the key yields null and ends quietly below; a root that is not an
    // object also yields null, but is reported as an invalid list.
    const Json::Value& list = root.isObject() ? root["shapeSetList"] : Json::Value::nullSingleton();
    if (root.isObject() && list.isNull())
        return;
    if (!list.isArray()) {
        recordError("Invalid shapeSetList in '" + path + "'");
        return;
    }
    for (const Json::Value& element : list) {
        if (!element.isString()) {
            recordError("Invalid entry in shapeSetList of '" + path + "': " + shapejson::compactJson(element));
            continue;
        }
        // An empty result means the path was refused; only that entry is skipped and the later
        // ones still load.
        const std::string resolved = resolveDataPath(element.asString());
        if (!resolved.empty())
            loadPartSetFile(resolved);
    }
}

bool ShapeManager::loadShapeSetFile(const std::string& path,
                                    bool (ShapeManager::*parseList)(const Json::Value&, std::int32_t))
{
    // A missing set file is skipped without a word; it is not a parse failure. A folder in its
    // place is a mistake in the list and is reported.
    const std::string text = readTextFile(path);
    if (text.empty()) {
        // The error code overload keeps a failed file system query from throwing; such a path then
        // counts as missing.
        std::error_code error;
        if (std::filesystem::is_directory(path, error))
            recordError("Failed to read set file '" + printablePath(path) + "': it is a folder");
        return true;
    }
    Json::Value root;
    std::string errors;
    if (!parseJsonText(text, root, errors)) {
        recordError("Failed to parse file '" + path + "':\n" + errors);
        return false;
    }
    return (this->*parseList)(root, ShapeSource_GameData);
}

bool ShapeManager::loadBlockSetFile(const std::string& path)
{
    return loadShapeSetFile(path, &ShapeManager::parseBlockList);
}

bool ShapeManager::loadPartSetFile(const std::string& path)
{
    return loadShapeSetFile(path, &ShapeManager::parsePartList);
}

// Unlike a set file, a rotation set file that is missing or empty is an error here.
bool ShapeManager::loadRotationSets(const std::string& path)
{
    const std::string text = readTextFile(path);
    if (text.empty()) {
        std::string message = "Failed to open file '";
        message += kRotationSetsPath;
        message += "':\n";
        message += path;
        recordError(message);
        return false;
    }
    Json::Value root;
    std::string errors;
    if (!parseJsonText(text, root, errors)) {
        recordError("Failed to parse file '" + path + "':\n" + errors);
        return false;
    }
    parseRotationSets(root);
    return true;
}

bool ShapeManager::addShapeEntry(const ShapeEntry& entry)
{
    // The first entry with a uuid wins; a later one changes neither the map nor the counters.
    if (m_shapeMap.count(entry.m_uuid)) {
        logErrorAt(kLogSource, __LINE__, 0u, "Conflicting shape ids encountered! : " + entry.m_uuid.toString());
        return false;
    }
    m_shapeMap.emplace(entry.m_uuid, entry);

    // The typed count includes the blocks, so a new block raises both counters. With [B1, P1, O1]
    // the counts are 1 and 2; adding block B2 inserts at 1 and gives [B1, B2, P1, O1] with 2 and
    // 3, and interactable P2 then goes in at 3, before O1. Positions can therefore shift while
    // entries are still being added.
    if (entry.m_flags & ShapeFlag_Block) {
        m_shapeUuids.insert(m_shapeUuids.begin() + m_blockCount, entry.m_uuid);
        ++m_blockCount;
        ++m_typedShapeCount;
    } else if (entry.m_flags & kInteractableFlagMask) {
        m_shapeUuids.insert(m_shapeUuids.begin() + m_typedShapeCount, entry.m_uuid);
        ++m_typedShapeCount;
    } else {
        m_shapeUuids.push_back(entry.m_uuid);
    }

    if (g_vorlixUuidNetworkMap)
        g_vorlixUuidNetworkMap->addUuid(UuidNetworkDomain_Shape, entry.m_uuid);
    return true;
}

// The pointer refers into the map, whose elements stay in place when others are added, so it
// remains valid as long as the entry is held.
const ShapeEntry* ShapeManager::findShapeEntry(const Uuid& uuid) const
{
    auto found = m_shapeMap.find(uuid);
    return found == m_shapeMap.end() ? nullptr : &found->second;
}

std::int32_t ShapeManager::getBlockIndex(const Uuid& uuid) const
{
    auto found = m_blockIndexMap.find(uuid);
    return found == m_blockIndexMap.end() ? 0 : found->second;
}

int ShapeManager::tilingClass(std::uint8_t tiling)
{
    // Tiling 4 has no case of its own and shares slot 2 with unsupported values.
    switch (tiling) {
    case 16: return 0;
    case 8: return 1;
    case 2: return 3;
    case 1: return 4;
    default: return 2;
    }
}

const std::vector<std::string>& ShapeManager::getBlockTexturePaths(std::uint8_t tiling, int kind) const
{
    static const std::vector<std::string> s_empty;
    if (kind < 0 || kind > 2)
        return s_empty;
    return m_blockTexturePaths[tilingClass(tiling)][kind];
}

std::uint32_t colorFromHexString(const std::string& text)
{
    if (text.size() < 6)
        return 0xFFFFFFFFu;
    std::string digits = text;
    // With a '#', at most six characters after it count. Without one the whole text is read and
    // the last six digits decide: "11223344" gives 0xFF443322.
    const std::size_t hash = text.find('#');
    if (hash != std::string::npos)
        digits = text.substr(hash + 1, 6);
    for (char& c : digits)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Reads the leading hexadecimal digits; text without any reads as 0 (black).
    std::uint64_t v = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        v = (v << 4) | static_cast<std::uint64_t>(digit);
        v &= 0xFFFFFFFFFFull;
    }
    // Swaps the first and third colour bytes and sets full alpha: "#ff8000" reads as 0xFF8000 and
    // becomes 0xFF0080FF.
    return static_cast<std::uint32_t>(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF) | 0xFF000000u);
}

glm::mat4 translationOnlyMatrix(const glm::mat4& matrix)
{
    glm::mat4 result(1.0f);
    result[3] = matrix[3];
    return result;
}

bool ShapeManager::isDestructibleAtLevel(const Uuid& uuid, std::int32_t level) const
{
    const ShapeEntry* entry = findShapeEntry(uuid);
    // Quality level 0 resists every hit; level 3 resists a hit of 2 and gives way to one of 3.
    return entry != nullptr && entry->m_qualityLevel != 0 && entry->m_qualityLevel <= level;
}
