/*
 * Fills the asset table from JSON and builds collision objects from it. A database file names
 * asset set files, and each of these, like a mod's document, ends in parseAssetList, which stores
 * one definition per uuid and registers the kind with the material manager and the network id map
 * where those exist. createCollisionObject later leaves the building to the base class and links
 * the result to the registered proxy, so loading has to come first.
 */
#include "VorlixCommon/Terrain/StaticAssetPhysics.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Terrain/AssetDataPath.h"
#include "VorlixCommon/Terrain/AssetJson.h"

namespace terrain {

StaticAssetPhysics::~StaticAssetPhysics() = default;

void StaticAssetPhysics::loadAssetDatabase(const std::string& path)
{
    Json::Value database;
    if (!parseAssetJson(readTextFile(path), "Failed to parse asset database", database, VORLIX_LOG_FILE, __LINE__))
        return;
    forEachAssetElement(memberOf(database, "assetSetList"), [&](const Json::Value& element) {
        loadAssetSet(textOf(memberOf(element, "assetSet")));
    });
}

void StaticAssetPhysics::loadAssetSet(const std::string& path)
{
    // The empty owner means that a set named by the database has no content variable of its own to
    // use in its path.
    const std::string resolved = resolveAssetDataPath(path, {}, "Asset set");
    if (resolved.empty()) return;
    Json::Value assetSet;
    if (!parseAssetJson(readTextFile(resolved), "Failed to parse terrain asset database", assetSet, VORLIX_LOG_FILE,
                        __LINE__))
        return;
    // Log lines name the set by its path as the database writes it, not by the resolved one.
    parseAssetList(assetSet, path);
}

void StaticAssetPhysics::loadAssetMod(const Json::Value& assetSet, const std::string& modVariable)
{
    // The variable serves twice: as the document's name in log lines and as the owner its paths
    // may refer to.
    parseAssetList(assetSet, modVariable, modVariable);
}

void StaticAssetPhysics::parseAssetList(const Json::Value& assetSet, const std::string& source, const std::string& pathOwner)
{
    forEachAssetElement(memberOf(assetSet, "assetListRenderable"), [&](const Json::Value& entry) {
        Uuid uuid;
        if (!readAssetUuid(entry, source, uuid, VORLIX_LOG_FILE, __LINE__)) return;
        auto definition = std::make_unique<TerrainAssetPhysicsDef>();
        definition->m_pShape = loadCollisionTemplate(memberOf(entry, "col"), pathOwner);
        const Json::Value& physics = memberOf(entry, "physics");
        // An entry without "physics" gets no properties object of its own, and its proxy is then
        // created from the definition's unset pointer.
        if (!physics.isNull()) {
            auto properties = std::make_shared<TerrainAssetPhysicsProperties>();
            properties->material = textOf(memberOf(physics, "material"));
            properties->mass = floatOf(memberOf(physics, "mass"), 0.0f);
            definition->m_pProperties = std::move(properties);
        }
        definition->m_uFlags = terrainAssetSlopeFlags(textOf(memberOf(entry, "slope")));
        // For a repeated uuid the last definition wins in the table, while the proxy and network
        // id already registered stay as they are.
        if (m_table.count(uuid) != 0)
            LOG_WARNING_CH(LogFlag::Terrain, "Conflicting uuid {", uuid, "}. Collision object overwritten.");
        // The registry keeps the first proxy of a kind for the process; a later table (another
        // world's terrain) finds it there and registers nothing, so it asserts nothing either.
        if (g_vorlixPhysicsMaterialManager && !g_vorlixPhysicsMaterialManager->getTerrainAssetPhysics(uuid)) {
            g_vorlixPhysicsMaterialManager->addTerrainAssetPhysics(
                std::make_shared<TerrainAssetPhysicsProxy>(uuid, definition->m_pProperties));
        }
        // One network id per kind: every participant loads the same files, and a duplicate never
        // takes a second id that could shift the others' ids apart.
        if (g_vorlixUuidNetworkMap && !g_vorlixUuidNetworkMap->contains(UuidNetworkDomain_Asset, uuid))
            g_vorlixUuidNetworkMap->addUuid(UuidNetworkDomain_Asset, uuid);
        // This has to be the last step: the move empties definition, and the proxy above still
        // reads its properties.
        m_table[uuid] = std::move(definition);
    });
}

std::unique_ptr<AssetInstance> StaticAssetPhysics::createCollisionObject(const Uuid& uuid, const btVector3& position,
                                                                         const btQuaternion& rotation, float scale,
                                                                         const btVector3& groundNormal) const
{
    std::unique_ptr<AssetInstance> record = AssetPhysics::createCollisionObject(uuid, position, rotation, scale, groundNormal);
    // No record from the base class means there is nothing to link, and the caller has to expect
    // null.
    if (!record) return nullptr;
    std::shared_ptr<TerrainAssetPhysicsProxy> proxy =
        g_vorlixPhysicsMaterialManager ? g_vorlixPhysicsMaterialManager->getTerrainAssetPhysics(uuid) : nullptr;
    // The base class must have set all three objects, as the loop writes to each of them. The cast
    // gives the list a single element type.
    for (btCollisionObject* object : {static_cast<btCollisionObject*>(record->m_pRigidBody), record->m_pTickRaycastObject,
                                      record->m_pInterpolatedRaycastObject})
        object->setUserPointer(proxy.get());
    return record;
}

std::unique_ptr<AssetInstance> StaticAssetPhysics::createCollisionObject(const Uuid& uuid, const Vec3f& position,
                                                                         const Quat4f& rotation, float scale,
                                                                         const Vec3f& slopeNormal) const
{
    // The Bullet argument types select the overload above, so cells get the proxy link too.
    // btQuaternion takes w last.
    return createCollisionObject(uuid, btVector3(position.x, position.y, position.z),
                                 btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), scale,
                                 btVector3(slopeNormal.x, slopeNormal.y, slopeNormal.z));
}

std::unique_ptr<AssetInstance> StaticAssetPhysics::createUserData() const
{
    // A derived table can override this to supply a record with further fields; the caller owns
    // what is returned.
    return std::make_unique<AssetInstance>();
}

}  // namespace terrain
