// Ray-test objects for joints in the client physics' collision world: a joint has no body of its
// own, so the aiming ray would pass through it otherwise.
#include <btBulletCollisionCommon.h>

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/Physics.h"
#include "game/ObjectModel/GameObjectManager.h"

namespace {
btCollisionWorld* clientCollisionWorld() { return g_vorlixPhysics != nullptr ? g_vorlixPhysics->getCollisionWorld() : nullptr; }
}  // namespace

// The world keeps only a raw pointer to the object, so the object leaves the world before the
// erase lets go of the record that owns it. The iterator is invalid afterwards.
void GameObjectManager::dropJointCollision(std::map<std::int32_t, JointCollisionRecord>::iterator record)
{
    if (btCollisionWorld* world = clientCollisionWorld(); world != nullptr && record->second.collisionObject)
        world->removeCollisionObject(record->second.collisionObject.get());
    m_jointCollisionMap.erase(record);
}

void GameObjectManager::removeJointPhysics(const std::shared_ptr<Joint>& joint)
{
    if (joint) {
        const auto record = m_jointCollisionMap.find(joint->getId());
        if (record != m_jointCollisionMap.end()) {
            // The record survives a removal while it still fits the joint, so the next
            // addJointPhysics only has to move it. With the record at revision 3, a joint at 3
            // keeps it and one at 4 drops it; revision -1 or a state-dependent shape forces a
            // rebuild.
            const bool keep = joint->hasClientCollision() && record->second.revision >= joint->getRevision() &&
                              joint->getRevision() != -1 && !joint->isShapeStateDependent();
            if (!keep) dropJointCollision(record);
        }
    }
    GOMBase::removeJointPhysics(joint);
}

void GameObjectManager::addJointPhysics(const std::shared_ptr<Joint>& joint)
{
    GOMBase::addJointPhysics(joint);
    if (!joint || !joint->hasClientCollision()) return;
    btCollisionWorld* world = clientCollisionWorld();
    const std::shared_ptr<RigidBody> bodyA = joint->getBodyA();
    const std::shared_ptr<BodyPhysicsProxy> proxyA = bodyA ? getBodyProxy(bodyA->getId()) : nullptr;
    if (world == nullptr || !proxyA) return;
    const btTransform placeA = proxyA->getWorldTransform();

    const auto existing = m_jointCollisionMap.find(joint->getId());
    // A present record is moved and not rebuilt: a changed shape gets in only if
    // removeJointPhysics dropped the old record first.
    if (existing != m_jointCollisionMap.end()) {
        // Bullet counts the move itself (the object's update revision).
        existing->second.collisionObject->setWorldTransform(placeA);
        // Ray tests find objects through their bounding boxes, and setting the transform alone
        // leaves the box at the old place.
        world->updateSingleAabb(existing->second.collisionObject.get());
        return;
    }
    JointCollisionRecord record;
    btTransform local;
    record.jointShape = joint->createCollisionShape(local);
    if (!record.jointShape) return;
    record.proxy = std::make_shared<JointPhysicsProxy>(joint->getId());
    record.proxy->m_revision = joint->getRevision();
    // The compound carries the joint shape's offset from body A, so the object itself can take
    // body A's transform unchanged.
    record.compoundShape = std::make_shared<btCompoundShape>(false, 1);
    record.compoundShape->addChildShape(local, record.jointShape.get());
    record.collisionObject = std::make_shared<btCollisionObject>();
    record.collisionObject->setCollisionShape(record.compoundShape.get());
    record.collisionObject->setWorldTransform(placeA);
    // A raw pointer; the record's shared pointers keep the proxy and shapes alive, and moving the
    // record into the map leaves their addresses as they are.
    record.collisionObject->setUserPointer(record.proxy.get());
    record.revision = joint->getRevision();
    world->addCollisionObject(record.collisionObject.get(), 1, -1);
    m_jointCollisionMap.emplace(joint->getId(), std::move(record));
}
