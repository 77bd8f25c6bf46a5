#pragma once
// Turns a terrain asset placement (kind, position, rotation, scale, ground normal) into Bullet
// objects: a static rigid body and one collision object for each query world, all sharing a
// shape baked from the kind's template. Shared by the static asset table of a world's terrain and
// the harvestable tables.
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <string>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Terrain/Cell.h"
#include "VorlixCommon/Terrain/TerrainAssetTypes.h"

namespace Json {
class Value;
}

namespace terrain {

// A placement's record (AssetInstance, with the cell) owns its objects and its baked shape; they
// must be out of every world before it is deleted.

class AssetPhysics {
public:
    AssetPhysics() = default;
    virtual ~AssetPhysics();
    AssetPhysics(const AssetPhysics&) = delete;
    AssetPhysics& operator=(const AssetPhysics&) = delete;

    // Null for an unknown kind, a kind without a template shape, a shape type that cannot be baked,
    // or a position or scale that is not finite. A zero rotation counts as no rotation. Reads the
    // table only, so cell tasks call it on several workers at once.
    virtual std::unique_ptr<AssetInstance> createCollisionObject(const Uuid& uuid, const btVector3& position,
                                                                 const btQuaternion& rotation, float scale,
                                                                 const btVector3& groundNormal) const;

    const TerrainAssetPhysicsDef* find(const Uuid& uuid) const;
    std::size_t size() const { return m_table.size(); }

protected:
    virtual std::unique_ptr<AssetInstance> createUserData() const = 0;

    // The template of a "col" value: a shape from the OBJ file, or null. Loader messages are
    // logged as one error line each (line feeds become blanks); a shape that comes with one is
    // used all the same. pathOwner: the content variable the path may use besides game data.
    static btCollisionShape* loadCollisionTemplate(const Json::Value& col, const std::string& pathOwner);

    std::map<Uuid, std::unique_ptr<TerrainAssetPhysicsDef>> m_table;
};

}  // namespace terrain
