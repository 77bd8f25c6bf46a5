#pragma once
// A game object's handle inside the physics of one world: up to three Bullet objects (the rigid
// body of the dynamics world and one collision object in each query world), each carrying the
// proxy as its user pointer so that a query hit leads back to the game object.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Framework/Aligned16.h"

enum class PhysicsProxyType : std::uint8_t {
    Invalid = 1,  // the world's placeholder
    TerrainSurface = 2,
    TerrainAsset = 3,
    Body = 4,
    Lift = 5,
    Character = 6,
    Joint = 7,
    Harvestable = 8,
    Vision = 9,  // sensor volume
};

class PhysicsProxy : public Aligned16Base {
public:
    PhysicsProxy() = default;
    PhysicsProxy(const PhysicsProxy&) = delete;
    PhysicsProxy& operator=(const PhysicsProxy&) = delete;

    virtual PhysicsProxyType getProxyType() const = 0;
    // Deletes the tick-raycast object, the interpolated-raycast object and the rigid body, each
    // counted. A proxy never takes its objects out of the worlds itself: PhysicsBase does that
    // before the last owner lets go.
    virtual ~PhysicsProxy();

    // The proxy a collision object carries, or null.
    static PhysicsProxy* fromObject(const btCollisionObject* object)
    {
        return object ? static_cast<PhysicsProxy*>(object->getUserPointer()) : nullptr;
    }

    // The objects buildPhysicsObjects made, or null.
    btRigidBody* getRigidBody() const { return m_pDynamicsWorldRigidBody; }
    btCollisionObject* getTickQueryObject() const { return m_pTickRaycastCollisionObject; }
    btCollisionObject* getInterpolatedQueryObject() const { return m_pInterpolatedRaycastCollisionObject; }

    // Takes ownership of objects built elsewhere (a terrain asset placement bakes its own shape
    // and objects); whatever the proxy held before is deleted. The proxy must not be in a world.
    void adoptObjects(btRigidBody* rigidBody, btCollisionObject* tickObject, btCollisionObject* interpolatedObject);

private:
    friend void buildPhysicsObjects(PhysicsProxy& proxy, const struct PhysicsObjectDescription& description);

    btRigidBody* m_pDynamicsWorldRigidBody = nullptr;
    btCollisionObject* m_pTickRaycastCollisionObject = nullptr;
    btCollisionObject* m_pInterpolatedRaycastCollisionObject = nullptr;
};

// Deletes an owned Bullet object and lowers the live-allocation counter; null is skipped.
void deleteCountedObject(btCollisionObject* object);

class InvalidPhysicsProxy : public PhysicsProxy {
public:
    PhysicsProxyType getProxyType() const override { return PhysicsProxyType::Invalid; }
    ~InvalidPhysicsProxy() override;
    btCollisionObject* m_pObject = nullptr;
};

class TerrainSurfacePhysicsProxy : public PhysicsProxy {
public:
    PhysicsProxyType getProxyType() const override { return PhysicsProxyType::TerrainSurface; }
};

// What hits and tools read of a terrain asset kind: its physics material and mass.
struct TerrainAssetPhysicsProperties {
    std::string kind = "Asset";
    std::string material;
    float mass = 0.0f;
};

// One per terrain asset kind: the user pointer of every placement of the kind. Its own object
// slots stay empty. The properties are shared, so they live as long as any proxy that names them.
class TerrainAssetPhysicsProxy : public PhysicsProxy {
public:
    TerrainAssetPhysicsProxy(const Uuid& assetUuid, std::shared_ptr<const TerrainAssetPhysicsProperties> properties)
        : m_assetUuid(assetUuid), m_pProperties(std::move(properties))
    {
    }
    PhysicsProxyType getProxyType() const override { return PhysicsProxyType::TerrainAsset; }
    Uuid m_assetUuid;
    // Null for a kind without physics properties.
    std::shared_ptr<const TerrainAssetPhysicsProperties> m_pProperties;
};

class LiftPhysicsProxy : public PhysicsProxy {
public:
    LiftPhysicsProxy(std::uint16_t worldId, std::int32_t liftId, std::uint8_t liftPart)
        : m_worldId(worldId), m_liftId(liftId), m_liftPart(liftPart)
    {
    }
    PhysicsProxyType getProxyType() const override { return PhysicsProxyType::Lift; }
    ~LiftPhysicsProxy() override;
    btCollisionObject* m_pObject = nullptr;
    std::uint16_t m_worldId = 0;
    std::int32_t m_liftId = 0;
    std::uint8_t m_liftPart = 0;
};

class CharacterPhysicsProxy : public PhysicsProxy {
public:
    explicit CharacterPhysicsProxy(std::int32_t characterId) : m_characterId(characterId) {}
    PhysicsProxyType getProxyType() const override { return PhysicsProxyType::Character; }
    std::int32_t m_characterId = 0;
};

class HarvestablePhysicsProxy : public PhysicsProxy {
public:
    explicit HarvestablePhysicsProxy(std::int32_t harvestableId) : m_harvestableId(harvestableId) {}
    PhysicsProxyType getProxyType() const override { return PhysicsProxyType::Harvestable; }
    std::int32_t m_harvestableId = 0;
};

class VisionPhysicsProxy : public PhysicsProxy {
public:
    explicit VisionPhysicsProxy(std::int32_t controllerId) : m_controllerId(controllerId) {}
    PhysicsProxyType getProxyType() const override { return PhysicsProxyType::Vision; }
    ~VisionPhysicsProxy() override;
    std::int32_t m_controllerId = 0;
    btCollisionObject* m_pObject = nullptr;
};

// The physics object of one joint: its Bullet constraint, built at the joint's revision.
class JointPhysicsProxy : public PhysicsProxy {
public:
    explicit JointPhysicsProxy(std::int32_t jointId) : m_jointId(jointId) {}
    PhysicsProxyType getProxyType() const override { return PhysicsProxyType::Joint; }
    // Deletes the constraint (counted).
    ~JointPhysicsProxy() override;
    std::int32_t m_revision = 0;
    std::int32_t m_jointId = 0;
    btTypedConstraint* m_constraint = nullptr;
};
