/*
 * Turns a harvestable definition into a kind of the shared instancing table, using the base class
 * for both loading and registration.
 */
#include "VorlixCommon/Terrain/Client/HarvestableAssetRendering.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Terrain/AssetJson.h"

void HarvestableAssetRendering::addAsset(const Json::Value& definition, const Json::Value& materials, const std::string& source)
{
    Uuid uuid;
    if (!terrain::readAssetUuid(definition, source, uuid, VORLIX_LOG_FILE, __LINE__)) return;
    auto asset = std::make_unique<terrain::TerrainAsset>();
    loadKind(*asset, definition, materials, source);
    // Harvestables stand on flat ground: no slope adaptation.
    asset->m_uFlags = 0;
    // The qualified name is needed because this class's addAsset hides the base's overload.
    AssetRendering::addAsset(uuid, std::move(asset));
}
