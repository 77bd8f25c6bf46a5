/*
 * Reads asset set lists and asset sets from JSON into one table of definitions keyed by uuid,
 * which the lookups then search. The list loader and the mod loader both count a category for each
 * set and end in addAssetSet, so game and mod assets follow the same rules. The map holds the
 * definitions, while the listing holds the same uuids in arrival order, which the map's sorted
 * keys would lose.
 */
#include "TileEditorCommon/AssetManager.h"

#include <algorithm>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Terrain/AssetJson.h"

namespace tilebuilder {

void AssetManager::loadAssetSetList(const std::string& listPath, const std::string& iconFolder)
{
    Json::Value root;
    if (!terrain::parseAssetJson(readTextFile(listPath), "Failed to parse asset database", root, VORLIX_LOG_FILE, __LINE__))
        return;
    terrain::forEachAssetElement(terrain::memberOf(root, "assetSetList"), [&](const Json::Value& entry) {
        const Json::Value& named = terrain::memberOf(entry, "category");
        const std::string category = named.isNull() ? "Uncategorized" : terrain::textOf(named);
        countCategory(category);
        loadAssetSet(terrain::textOf(terrain::memberOf(entry, "assetSet")), iconFolder, category);
    });
}

// Counts sets, not assets: two sets under "Rocks" give one entry with count 2. New names go to the
// back, which keeps the first-met order.
void AssetManager::countCategory(const std::string& category)
{
    const auto found =
        std::find_if(m_categories.begin(), m_categories.end(), [&](const AssetCategory& c) { return c.name == category; });
    if (found != m_categories.end()) {
        ++found->count;
    } else {
        m_categories.push_back({category, 1});
    }
}

void AssetManager::addModAssetSets(const std::vector<std::pair<std::string, Json::Value>>& sets, const AssetContent& content)
{
    for (const auto& [category, set] : sets) {
        countCategory(category);
        addAssetSet(set, "", category, content);
    }
}

// The category is not counted here. A direct caller's category is missing from getCategories until
// a list or mod load counts it.
void AssetManager::loadAssetSet(const std::string& setPath, const std::string& iconFolder, const std::string& category)
{
    Json::Value set;
    terrain::parseAssetJson(readTextFile(setPath), "Failed to parse terrain asset database", set, VORLIX_LOG_FILE, __LINE__);
    addAssetSet(set, iconFolder, category);
}

void AssetManager::addAssetSet(const Json::Value& set, const std::string& iconFolder, const std::string& category,
                               const AssetContent& content)
{
    terrain::forEachAssetElement(terrain::memberOf(set, "assetListRenderable"), [&](const Json::Value& entry) {
        Uuid uuid;
        // A malformed uuid is logged and that entry skipped; the others still load.
        if (!terrain::readAssetUuid(entry, category, uuid, VORLIX_LOG_FILE, __LINE__)) return;
        if (std::find(m_listing.begin(), m_listing.end(), uuid) == m_listing.end()) m_listing.push_back(uuid);
        // This check must come before operator[], which would create an empty definition. A uuid
        // met under "Rocks" and again in a mod set keeps its first name, colours, category and
        // content.
        if (m_assets.count(uuid) != 0) return;
        AssetDefinition& d = m_assets[uuid];
        d.name = terrain::textOf(terrain::memberOf(entry, "name"));
        const Json::Value& colors = terrain::memberOf(entry, "defaultColors");
        if (colors.isObject())
            for (const std::string& name : colors.getMemberNames())
                d.defaultColors[name] = colorFromHexString(terrain::textOf(colors[name]));
        const Json::Value& hidden = terrain::memberOf(entry, "hidden");
        // A hidden asset still enters the map and the listing, so it can be found by uuid or name;
        // getAssetsInCategory is what leaves it out.
        if (!hidden.isNull() && hidden.asBool()) d.flags |= AssetDefinition::kHidden;
        d.category = category;
        d.iconFolder = iconFolder;
        d.content = content;
    });
}

std::vector<std::string> AssetManager::getCategories() const
{
    std::vector<std::string> names;
    for (const AssetCategory& c : m_categories)
        if (c.count != 0) names.push_back(c.name);
    return names;
}

// Appends to out without clearing it, so a caller can gather several categories in one vector.
void AssetManager::getAssetsInCategory(std::vector<Uuid>& out, const std::string& category) const
{
    for (const Uuid& uuid : m_listing) {
        const AssetDefinition* d = definition(uuid);
        if (d == nullptr || (d->flags & AssetDefinition::kHidden) != 0) continue;
        if (category.empty() || d->category == category) out.push_back(uuid);
    }
}

// The map is walked in uuid order, so when several assets share a name the lowest uuid wins,
// hidden assets included.
const Uuid& AssetManager::findAssetByName(const std::string& name) const
{
    static const Uuid nil;
    for (const auto& [uuid, d] : m_assets)
        if (d.name == name) return uuid;
    LOG_ERROR("Failed to find asset by name '", name, "'");
    return nil;
}

const ColorMap& AssetManager::getDefaultColors(const Uuid& asset) const
{
    static const ColorMap empty;
    if (const AssetDefinition* d = definition(asset)) return d->defaultColors;
    LOG_ERROR("Failed to find default color map for asset {", asset.toString(), "}");
    return empty;
}

// Later sets only insert into the map, and std::map does not move its nodes, so the pointer stays
// valid as more assets load.
const AssetDefinition* AssetManager::definition(const Uuid& asset) const
{
    const auto found = m_assets.find(asset);
    return found == m_assets.end() ? nullptr : &found->second;
}

}  // namespace tilebuilder
