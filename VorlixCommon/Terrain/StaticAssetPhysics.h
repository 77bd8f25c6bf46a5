#pragma once
// The asset collision table of one world's terrain: every kind of the asset database (its asset
// set files, then the asset mods' documents), with the collision template, slope flags and
// physics properties of each. Filled before the first cell builds, then only read.
//
// A bad entry (no uuid, a uuid that is not one, a path outside the data folders) is logged with
// its file and skipped; the rest of the file and the other files still load.
#include <string>

#include "VorlixCommon/Terrain/AssetPhysics.h"

namespace terrain {

class StaticAssetPhysics : public AssetPhysics, public AssetCollisionSource {
public:
    static constexpr const char* kDatabasePath = "$GAME_DATA/Terrain/Database/assetsets.json";

    StaticAssetPhysics() = default;
    ~StaticAssetPhysics() override;

    void loadAssetDatabase(const std::string& path);
    void loadAssetSet(const std::string& path);
    // One asset set document of a content item whose files live under modVariable ("$MOD_...").
    void loadAssetMod(const Json::Value& assetSet, const std::string& modVariable);
    // source names the document in log lines; pathOwner is the content variable its paths may use.
    void parseAssetList(const Json::Value& assetSet, const std::string& source, const std::string& pathOwner = {});

    // Sets the user pointer of every object to the kind's registered proxy (none is put into a world).
    std::unique_ptr<AssetInstance> createCollisionObject(const Uuid& uuid, const btVector3& position,
                                                         const btQuaternion& rotation, float scale,
                                                         const btVector3& groundNormal) const override;
    // The same, as the terrain cells ask it: position in world units, the rotation as stored.
    std::unique_ptr<AssetInstance> createCollisionObject(const Uuid& uuid, const Vec3f& position, const Quat4f& rotation,
                                                         float scale, const Vec3f& slopeNormal) const override;

protected:
    std::unique_ptr<AssetInstance> createUserData() const override;
};

}  // namespace terrain
