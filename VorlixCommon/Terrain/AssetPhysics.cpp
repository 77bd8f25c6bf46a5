/*
 * Looks up a kind's collision template by uuid and builds the Bullet objects of one placement from
 * it. createCollisionObject() checks the numbers, fits the rotation to the slope, bakes a shape
 * and hands everything to a record that owns it. Derived classes supply the record through
 * createUserData(), and loadCollisionTemplate() gives them the shape of a "col" value.
 */
#include "VorlixCommon/Terrain/AssetPhysics.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/CollisionMeshLoader.h"
#include "VorlixCommon/Terrain/AssetDataPath.h"
#include "VorlixCommon/Terrain/TerrainPhysicsUtil.h"

namespace terrain {

AssetPhysics::~AssetPhysics() = default;

const TerrainAssetPhysicsDef* AssetPhysics::find(const Uuid& uuid) const
{
    const auto it = m_table.find(uuid);
    return it == m_table.end() ? nullptr : it->second.get();
}

std::unique_ptr<AssetInstance> AssetPhysics::createCollisionObject(const Uuid& uuid, const btVector3& position,
                                                                   const btQuaternion& rotation, float scale,
                                                                   const btVector3& groundNormal) const
{
    // An unknown kind and a kind without a template end the same way, with null and no log line.
    const TerrainAssetPhysicsDef* definition = find(uuid);
    if (!definition || !definition->m_pShape) return nullptr;
    // Placements come from tiles and scripts: a value that is not finite would reach Bullet's
    // broadphase as a NaN box.
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(position[axis]) || !std::isfinite(groundNormal[axis])) return nullptr;
    }
    if (!std::isfinite(scale)) return nullptr;
    // A rotation with a NaN or infinite component also falls back to identity. Other lengths pass
    // unnormalised, as btMatrix3x3 divides by the squared length itself.
    btQuaternion placed = rotation;
    const btScalar lengthSquared = placed.length2();
    // The all-zero rotation of a script entry without "rot" would divide by zero in the basis.
    if (!std::isfinite(lengthSquared) || lengthSquared <= btScalar(0)) placed = btQuaternion::getIdentity();

    const TerrainPhysicsUtil::SlopedPlacement sloped =
        TerrainPhysicsUtil::adaptToSlope(definition->m_uFlags, placed, groundNormal);
    const btMatrix3x3 basis(sloped.rotation);
    // Rotation and scale go into the shape, which is why the transform below carries only the
    // position. Setting the rotation there too would apply it twice.
    btCollisionShape* shape = TerrainPhysicsUtil::createInstanceShape(definition->m_pShape, basis, scale, sloped.shearNormal);
    if (!shape) return nullptr;

    std::unique_ptr<AssetInstance> record = createUserData();
    record->m_pShape = shape;
    // A compound's children are the placement's own too.
    record->m_releaseShape = &TerrainPhysicsUtil::releaseInstanceShape;
    btTransform transform = btTransform::getIdentity();
    transform.setOrigin(position);

    // Mass 0 makes the body static in Bullet, so it needs no inertia and no motion state.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape, btVector3(0, 0, 0));
    info.m_startWorldTransform = transform;
    info.m_friction = 1.0f;
    info.m_restitution = 0.0f;
    countAllocation();
    record->m_pRigidBody = new btRigidBody(info);
    record->m_pRigidBody->setCollisionFlags(record->m_pRigidBody->getCollisionFlags() |
                                            btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
    // A Bullet object holds a single broadphase handle and so can be in one world at a time; each
    // query world gets its own object on the shared shape.
    for (btCollisionObject** slot : {&record->m_pTickRaycastObject, &record->m_pInterpolatedRaycastObject}) {
        countAllocation();
        auto* object = new btCollisionObject();
        object->setCollisionShape(shape);
        object->setWorldTransform(transform);
        object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
        *slot = object;
    }
    return record;
}

btCollisionShape* AssetPhysics::loadCollisionTemplate(const Json::Value& col, const std::string& pathOwner)
{
    // A missing or non-string value is no error here: the kind simply has no shape.
    if (!col.isString()) return nullptr;
    const std::string path = resolveAssetDataPath(col.asString(), pathOwner, "Collision mesh");
    if (path.empty()) return nullptr;
    std::string message;
    btCollisionShape* shape = CollisionMeshLoader::loadCollisionShapeFromObj(path, message);
    if (!message.empty()) {
        std::replace(message.begin(), message.end(), '\n', ' ');
        LOG_ERROR(message);
    } else if (!shape) {
        // Reached only when the loader returned neither a shape nor a message, so the failure
        // still leaves a trace.
        LOG_ERROR("Collision mesh '", col.asString(), "' holds no shape");
    }
    return shape;
}

}  // namespace terrain
