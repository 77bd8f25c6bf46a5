#pragma once
// The tile editor's list of terrain assets: the asset sets the game data names, grouped in
// categories, each asset with its name, default colours, icon folder and whether the library
// shows it. The first definition of a uuid wins, across sets. The library lists the assets in
// the order they were first met.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "VorlixCommon/Framework/Uuid.h"

namespace tilebuilder {

using ColorMap = std::map<std::string, std::uint32_t>;
// The content item an asset came with, as (local id text, published file id); empty for the
// game's own assets.
using AssetContent = std::pair<std::string, std::uint64_t>;

struct AssetCategory {
    std::string name;
    std::uint32_t count = 0;
};

struct AssetDefinition {
    static constexpr std::uint32_t kHidden = 0x10000;
    std::uint32_t flags = 0;
    std::string name;
    ColorMap defaultColors;
    std::string category;
    std::string iconFolder;
    AssetContent content;
};

class AssetManager {
public:
    void loadAssetSetList(const std::string& listPath, const std::string& iconFolder);
    void loadAssetSet(const std::string& setPath, const std::string& iconFolder, const std::string& category);
    void addAssetSet(const Json::Value& set, const std::string& iconFolder, const std::string& category,
                     const AssetContent& content = {});
    // The (category, asset set document) pairs of one asset mod; their icons are the workshop
    // icon folder's, found by name.
    void addModAssetSets(const std::vector<std::pair<std::string, Json::Value>>& sets, const AssetContent& content);

    // Categories with at least one set loaded, in the order first met.
    std::vector<std::string> getCategories() const;
    // The shown assets of a category (every category for ""), in listing order.
    void getAssetsInCategory(std::vector<Uuid>& out, const std::string& category) const;
    // Nil, with an error, when no asset has that exact name.
    const Uuid& findAssetByName(const std::string& name) const;
    // Empty, with an error, for an unknown asset.
    const ColorMap& getDefaultColors(const Uuid& asset) const;
    const AssetDefinition* definition(const Uuid& asset) const;

private:
    void countCategory(const std::string& category);

    std::map<Uuid, AssetDefinition> m_assets;
    std::vector<AssetCategory> m_categories;
    std::vector<Uuid> m_listing;
};

}  // namespace tilebuilder
