/*
 * Checks a mod's JSON list of asset sets down to each mesh and texture path, and later loads the
 * same files into memory with their paths rewritten to the mod's directory key. The key has to be
 * registered first, because the path of the list and the resolved asset paths are built from it.
 * Validation keeps no data: it stops at the first problem and shows it to the user. Loading into
 * the session reads the files afresh, so it does not rely on the earlier check and leaves out
 * entries it can no longer use.
 */
#include "game/Content/UserGeneratedContentAssetMod.h"

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "game/Content/ContentFiles.h"
#include "game/Content/UserGeneratedContentBlockMod.h"
#include "game/Services/PopUpManager.h"

namespace {

// An asset mod lists at most this many sets; a list that names more is refused.
constexpr Json::ArrayIndex kMaxAssetSets = 4096;

// Indexing a JSON array or text by key throws, so anything but an object yields null here. That
// lets lookups be chained on unchecked input.
const Json::Value& memberOf(const Json::Value& object, const char* key)
{
    return object.isObject() ? object[key] : Json::Value::nullSingleton();
}

// Numbers and other types are not converted but give an empty string, which callers treat like a
// missing entry.
std::string text(const Json::Value& value)
{
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

UserGeneratedContentAssetMod::UserGeneratedContentAssetMod(const std::string& folder) : UserGeneratedContentBase(folder)
{
    m_contentKind = EContentKind::AssetMod;
}

bool UserGeneratedContentAssetMod::addDirectoryKey()
{
    // The key must still be empty: content registers once.
    VORLIX_ASSERT(m_directoryKey == "");
    const Json::Value id = getDescriptionValue("localId");
    return registerDirectoryKey(m_directoryKey, "$MOD_" + text(id), m_folder);
}

// Needs the directory key, so addDirectoryKey has to run first. Whether the file exists is not
// tested here; load reports that.
bool UserGeneratedContentAssetMod::hasRequiredFiles()
{
    m_assetSetsPath = m_directoryKey + "/Database/assetsets.json";
    return true;
}

// Swaps the author's $MOD_DATA for this mod's own key, so that equal relative paths in two mods
// stay apart.
std::string UserGeneratedContentAssetMod::resolve(const std::string& path) const
{
    return replacePathVariable(path, "$MOD_DATA", m_directoryKey);
}

bool UserGeneratedContentAssetMod::load()
{
    const std::string prefix = "Asset mod: " + getName();
    std::string problem;
    // Shows the message and returns false, so each failing check can leave load in one statement.
    const auto refuse = [&](const std::string& message) {
        pushErrorPopUp(std::string(ErrorKind::ErrorMessage), prefix + message);
        return false;
    };
    if (modFileState(m_assetSetsPath) != ModFileState::Present) return refuse("\nMissing assetsets.json!");
    bool parsed = false;
    const Json::Value root = readModJson(m_assetSetsPath, &parsed);
    if (!parsed || !root.isObject()) return refuse("\nFailed to parse assetsets.json!");
    const Json::Value& list = root["assetSetList"];
    // A missing key reads as null in a const document, which tells an absent list from one of the
    // wrong type.
    if (list.isNull()) return refuse("\nassetsets.json missing assetSetList section!");
    if (!list.isArray() || list.size() > kMaxAssetSets) return refuse("\nFile: assetsets.json\nassetSetList is not a list of asset sets!");
    std::vector<std::string> files;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const std::string entry = "\nFile: assetsets.json\nassetSetList entry index " + std::to_string(i);
        if (!list[i].isObject() || !list[i].isMember("assetSet")) return refuse(entry + " is missing assetSet entry!");
        // The category is optional: null passes, and addToSession files such a set under
        // "Uncategorized".
        const Json::Value& category = list[i]["category"];
        if (!list[i]["assetSet"].isString() || (!category.isNull() && !category.isString())) {
            return refuse(entry + " is not a text!");
        }
        // Asset set files are the mod's own; the game's are not the mod's to list.
        const std::string file = resolveModPath(list[i]["assetSet"].asString(), m_directoryKey, ModPathRule::ModOnly);
        // An empty result means the path was refused, so it is reported together with paths that
        // lead outside.
        if (file.empty() || modFileState(file) == ModFileState::Outside) {
            return refuse(entry + " names a path outside the mod: " + list[i]["assetSet"].asString());
        }
        files.push_back(file);
    }
    // Runs only after the whole list has passed, so a bad path in the last entry is reported
    // before any set file is parsed.
    for (const std::string& file : files) {
        if (!validateAssetSet(file, problem)) return refuse(problem);
    }
    return true;
}

// problem is written only on failure; the caller adds the mod's name and shows it.
bool UserGeneratedContentAssetMod::validateAssetSet(const std::string& file, std::string& problem) const
{
    if (modFileState(file) != ModFileState::Present) {
        problem = "\n" + file + " does not exist!";
        return false;
    }
    bool parsed = false;
    const Json::Value root = readModJson(file, &parsed);
    if (!parsed || !root.isObject()) {
        problem = "\nFailed to parse " + file + "!";
        return false;
    }
    const std::string where = "\nFile: " + file;
    if (!root.isMember("assetListRenderable")) {
        problem = where + "\nMissing assetListRenderable entry!";
        return false;
    }
    const Json::Value& assets = root["assetListRenderable"];
    if (!assets.isArray()) {
        problem = where + "\nassetListRenderable is not a list!";
        return false;
    }
    for (Json::ArrayIndex j = 0; j < assets.size(); ++j) {
        // An entry that is not an object also ends up as a missing uuid. What goes on to
        // validateAsset is therefore an object with a non-empty text uuid.
        const std::string uuid = text(memberOf(assets[j], "uuid"));
        if (uuid.empty()) {
            problem = where + "\nassetListRenderable section " + std::to_string(j) + " missing uuid entry!";
            return false;
        }
        // The context grows with depth, so a message names the file, then the uuid, then for
        // example "Lod index 0: " and the path that failed.
        if (!validateAsset(assets[j], where + "\nUuid: " + uuid, problem)) return false;
    }
    return true;
}

// Expects an object whose uuid is text, as validateAssetSet ensures; the lookups by key below
// depend on it.
bool UserGeneratedContentAssetMod::validateAsset(const Json::Value& asset, const std::string& context, std::string& problem) const
{
    const auto fail = [&](const std::string& message) {
        problem = context + message;
        return false;
    };
    // A path is checked as written: unsafe first, then missing.
    const auto checkFile = [&](const Json::Value& value, const std::string& before) {
        if (!value.isString()) return fail(before + "A path is not a text!");
        // Unlike asset set files, meshes, textures and collision meshes may also come from the
        // game's own data.
        const std::string path = resolveModPath(value.asString(), m_directoryKey, ModPathRule::ModOrGameData);
        const ModFileState state = modFileState(path);
        if (state == ModFileState::Outside) return fail(before + "Path outside the mod: " + value.asString());
        if (state != ModFileState::Present) return fail(before + value.asString() + " does not exist!");
        return true;
    };
    // uuidFromString is called only for its exception; the value is not kept.
    try {
        uuidFromString(asset["uuid"].asString());
    } catch (const BadUuidCast&) {
        return fail("\nInvalid uuid!");
    }
    if (!asset.isMember("renderable")) return fail("\nMissing renderable entry!");
    const Json::Value& renderable = asset["renderable"];
    if (!renderable.isObject()) return fail("\nrenderable is not an object!");
    if (!renderable.isMember("lodList")) return fail("\nMissing lodList section!");
    const Json::Value& lods = renderable["lodList"];
    if (!lods.isArray()) return fail("\nlodList is not a list!");
    for (Json::ArrayIndex k = 0; k < lods.size(); ++k) {
        const std::string lodName = "Lod index " + std::to_string(k);
        const Json::Value& lod = lods[k];
        if (!lod.isObject()) return fail("\n" + lodName + " is not an object!");
        if (!lod.isMember("mesh")) return fail("\n" + lodName + " missing mesh entry!");
        if (!checkFile(lod["mesh"], "\n" + lodName + ": ")) return false;
        // Shared by the list and the map below: a lod may use either, but needs at least one
        // submesh between them. An empty subMeshList without a subMeshMap is refused.
        bool anySubMesh = false;
        const auto checkSubMesh = [&](const Json::Value& subMesh, const std::string& name) {
            anySubMesh = true;
            if (!subMesh.isObject() || !subMesh.isMember("textureList")) return fail("\n" + name + "\nMissing textureList section!");
            const Json::Value& textures = subMesh["textureList"];
            if (!textures.isArray()) return fail("\n" + name + "\ntextureList is not a list!");
            for (const Json::Value& texture : textures) {
                // An empty texture entry is accepted and has no file to check.
                if (texture.isString() && texture.asString().empty()) continue;
                if (!checkFile(texture, "\n" + name + "\n")) return false;
            }
            return true;
        };
        const Json::Value& list = lod["subMeshList"];
        // lod is const, so an absent key reads as null and is not inserted; null means that this
        // form is not used.
        if (!list.isNull() && !list.isArray()) return fail("\n" + lodName + "\nsubMeshList is not a list!");
        for (Json::ArrayIndex m = 0; list.isArray() && m < list.size(); ++m) {
            if (!checkSubMesh(list[m], lodName + ", submesh index " + std::to_string(m))) return false;
        }
        const Json::Value& map = lod["subMeshMap"];
        if (!map.isNull() && !map.isObject()) return fail("\n" + lodName + "\nsubMeshMap is not an object!");
        if (map.isObject()) {
            for (const std::string& name : map.getMemberNames()) {
                if (!checkSubMesh(map[name], lodName + " sub mesh: " + name)) return false;
            }
        }
        if (!anySubMesh) return fail("\n" + lodName + "\nNo texture containing subMesh entries found!");
    }
    // The collision mesh is optional, but once named it must pass the same file check.
    if (asset.isMember("col") && !checkFile(asset["col"], "\n")) return false;
    return true;
}

// Returns true even when entries are skipped, so one bad set does not cost the session the others.
bool UserGeneratedContentAssetMod::addToSession()
{
    // Loading again replaces the sets: the session and both editors load the same mod.
    m_assetUuids.clear();
    m_assetSets.clear();
    const Json::Value root = readModJson(m_assetSetsPath);
    const Json::Value& list = memberOf(root, "assetSetList");
    if (!list.isArray()) return true;
    // The size limit is applied again because the list is read anew and may have changed since
    // load.
    for (Json::ArrayIndex i = 0; i < list.size() && i < kMaxAssetSets; ++i) {
        const std::string file = resolveModPath(text(memberOf(list[i], "assetSet")), m_directoryKey, ModPathRule::ModOnly);
        if (file.empty()) {
            LOG_ERROR("Skipped asset set ", i, " of ", printablePath(getName()), ": its path is not the mod's");
            continue;
        }
        const Json::Value& category = memberOf(list[i], "category");
        // loadAssetSetFile also adds to m_assetUuids, which is why both members are cleared before
        // this loop.
        m_assetSets.emplace_back(category.isString() ? category.asString() : std::string("Uncategorized"), loadAssetSetFile(file));
    }
    return true;
}

// Returns the set's document with its paths resolved and unreadable assets removed. A document
// without an asset list is returned as it was read.
Json::Value UserGeneratedContentAssetMod::loadAssetSetFile(const std::string& path)
{
    Json::Value document = readModJson(path);
    if (!document.isObject() || !document["assetListRenderable"].isArray()) return document;
    const auto resolveTextures = [this](Json::Value& subMesh) {
        if (!subMesh.isObject() || !subMesh["textureList"].isArray()) return;
        for (Json::Value& texture : subMesh["textureList"]) {
            if (texture.isString()) texture = resolve(texture.asString());
        }
    };
    Json::Value kept(Json::arrayValue);
    // Each asset is a copy, so one that throws halfway leaves no partly resolved entry in the
    // result.
    for (Json::Value asset : document["assetListRenderable"]) {
        try {
            // Files may change between the check and the load; an asset that no longer reads
            // is left out rather than ending the session or the editor.
            const Uuid uuid = uuidFromString(asset["uuid"].asString());
            if (asset.isMember("col")) asset["col"] = resolve(asset["col"].asString());
            for (Json::Value& lod : asset["renderable"]["lodList"]) {
                lod["mesh"] = resolve(lod["mesh"].asString());
                if (lod.isMember("subMeshList")) {
                    for (Json::Value& subMesh : lod["subMeshList"]) resolveTextures(subMesh);
                } else if (lod["subMeshMap"].isObject()) {
                    for (const std::string& name : lod["subMeshMap"].getMemberNames()) resolveTextures(lod["subMeshMap"][name]);
                }
            }
            // Done last, after each conversion that can throw, so the uuid set names only assets
            // that are kept.
            m_assetUuids.insert(uuid);
            kept.append(asset);
        } catch (const std::exception& exception) {
            LOG_ERROR("Skipped an asset of ", printablePath(path), ": ", exception.what());
        }
    }
    // Replaces the original list, which still holds the skipped assets and unresolved paths.
    document["assetListRenderable"] = kept;
    return document;
}

// Drops only what addToSession filled; the directory key and the list's path remain, so the mod
// can be added again.
bool UserGeneratedContentAssetMod::removeFromSession()
{
    m_assetUuids.clear();
    m_assetSets.clear();
    return true;
}
