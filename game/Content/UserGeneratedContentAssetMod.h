#pragma once
// A terrain asset mod: asset sets named by "Database/assetsets.json", each a list of renderables
// with their meshes, textures and collision meshes. The play session's terrain and both editors
// read what it loaded; it builds no renderables itself.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "game/Content/UserGeneratedContentBase.h"

class UserGeneratedContentAssetMod : public UserGeneratedContentBase {
public:
    using AssetSet = std::pair<std::string, Json::Value>;

    explicit UserGeneratedContentAssetMod(const std::string& folder);
    static const char* getTypeName() { return "Terrain Assets"; }

    bool hasRequiredFiles() override;
    bool addDirectoryKey() override;
    // Checks the list, every asset set and every file they name; the first problem in a pop-up.
    bool load() override;
    // Replaces what an earlier call loaded: the session and the editors each call it.
    bool addToSession() override;
    bool removeFromSession() override;

    const std::string& getAssetSetsPath() const { return m_assetSetsPath; }
    const std::set<Uuid>& getAssetUuids() const { return m_assetUuids; }
    // (category, asset set document) in list order, every mod path under the directory key.
    const std::vector<AssetSet>& getAssetSets() const { return m_assetSets; }

private:
    bool validateAssetSet(const std::string& path, std::string& problem) const;
    bool validateAsset(const Json::Value& asset, const std::string& context, std::string& problem) const;
    Json::Value loadAssetSetFile(const std::string& path);
    std::string resolve(const std::string& text) const;

    std::string m_assetSetsPath;
    std::set<Uuid> m_assetUuids;
    std::vector<AssetSet> m_assetSets;
};
