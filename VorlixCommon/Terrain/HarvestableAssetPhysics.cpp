/*
 * Builds a collision shape from a harvestable definition and files it under the definition's uuid.
 */
#include "VorlixCommon/Terrain/HarvestableAssetPhysics.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Terrain/AssetJson.h"

HarvestableAssetPhysics::~HarvestableAssetPhysics() = default;

bool HarvestableAssetPhysics::loadCollision(const Json::Value& definition, const std::string& source)
{
    logInfo("Loading collision for '", terrain::textOf(terrain::memberOf(definition, "debugName")), "'");
    Uuid uuid;
    // Checked first, so an entry without a usable uuid costs no shape and leaves the table as it
    // was.
    if (!terrain::readAssetUuid(definition, source, uuid, VORLIX_LOG_FILE, __LINE__)) return false;
    auto record = std::make_unique<TerrainAssetPhysicsDef>();
    record->m_pShape = loadCollisionTemplate(terrain::memberOf(definition, "col"), {});
    m_table[uuid] = std::move(record);
    return true;
}

// HarvestableManager::addHarvestable casts the record back to HarvestableAssetInstance, so this
// must create that type.
std::unique_ptr<terrain::AssetInstance> HarvestableAssetPhysics::createUserData() const
{
    return std::make_unique<HarvestableAssetInstance>();
}
