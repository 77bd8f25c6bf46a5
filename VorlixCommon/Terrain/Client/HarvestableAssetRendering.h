#pragma once
// The harvestable manager's table of one world's harvestables as the renderer draws them: one
// instanced kind per harvestable definition. Made hidden; the manager shows the table of the
// world the client world shows.
#include <string>

#include <json/value.h>

#include "VorlixCommon/Terrain/Client/AssetRendering.h"

class HarvestableAssetRendering : public terrain::AssetRendering {
public:
    using AssetRendering::AssetRendering;

    // One kind from a harvestable definition ("uuid", "renderable", "defaultColors") and the
    // terrain material document. A definition without a valid uuid is logged with its source and
    // adds nothing; one whose renderable does not load is a kind that draws nothing.
    void addAsset(const Json::Value& definition, const Json::Value& materials, const std::string& source);
};
