#pragma once
// The collision table of one world's harvestables, filled from the harvestable definitions.
#include "VorlixCommon/Terrain/AssetPhysics.h"

class HarvestablePhysicsProxy;

// A harvestable's placement: its proxy (set by the harvestable manager) adopts the three objects,
// and the record keeps the shape, which outlives them.
struct HarvestableAssetInstance : terrain::AssetInstance {
    std::shared_ptr<HarvestablePhysicsProxy> m_pProxy;
};

class HarvestableAssetPhysics : public terrain::AssetPhysics {
public:
    ~HarvestableAssetPhysics() override;

    // One definition: its "col" template under its uuid, replacing an earlier one silently. An
    // entry without a valid uuid is logged and skipped. False when nothing was added.
    bool loadCollision(const Json::Value& definition, const std::string& source);

protected:
    std::unique_ptr<terrain::AssetInstance> createUserData() const override;
};
