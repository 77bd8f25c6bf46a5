#pragma once
// What the world physics needs of a character's kinematic controller to register it: its ghost
// object in the dynamics world, its ray object in the tick-raycast world, and the action that
// steps it.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <cstdint>

class CharacterControllerBase : public btActionInterface {
public:
    ~CharacterControllerBase() override = default;
    virtual btPairCachingGhostObject* getGhostObject() = 0;
    virtual btCollisionObject* getRayObject() = 0;
    virtual btConvexShape* getConvexShape() = 0;
    virtual std::int32_t getCharacterId() const = 0;
    // Moves the ghost object's origin to the position (its rotation unchanged) and restarts the
    // step from there.
    virtual void teleport(const btVector3& position) = 0;
};
