#pragma once
// A game object's handle inside the physics of one world: up to three Bullet objects (the rigid
// body of the dynamics world and one collision object in each query world), each carrying the
// proxy as its user pointer so that a query hit leads back to the game object.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>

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

class TerrainAssetPhysicsProxy : public PhysicsProxy {
public:
    // The asset type's uuid and the terrain's value for it (a pointer-sized handle to the asset
    // definition is kept by the terrain, not here).
    TerrainAssetPhysicsProxy(const Uuid& assetUuid, std::uint32_t value) : m_assetUuid(assetUuid), m_value(value) {}
    PhysicsProxyType getProxyType() const override { return PhysicsProxyType::TerrainAsset; }
    Uuid m_assetUuid;
    std::uint32_t m_value = 0;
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
