/*
 * Runs a box-shaped Bullet ghost object that senses overlaps without pushing anything back. The
 * trigger owns shape and sensor, while the collision world merely points to the sensor, so the
 * sensor must leave the world before it is deleted. A trigger without a sensor falls back on its
 * stored position or does nothing.
 */
#include "VorlixCommon/Triggers/AreaTrigger.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

namespace {

// Sensors sit in their own collision group; the filter is the groups they see.
constexpr int kSensorGroup = 16;

}  // namespace

AreaTrigger::AreaTrigger() = default;

AreaTrigger::AreaTrigger(std::uint32_t id, const btVector3& halfExtents, const btVector3& position,
                         std::uint16_t filter)
    : m_uId(id),
      m_uFilter(filter),
      m_shape(std::make_unique<btBoxShape>(halfExtents)),
      m_sensor(std::make_unique<btPairCachingGhostObject>()),
      m_position(position)
{
    // The sensor keeps a raw pointer to the shape, so the shape has to live as long as it does.
    m_sensor->setCollisionShape(m_shape.get());
    m_sensor->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Never simulated: the dispatcher leaves a pair with no awake side alone.
    m_sensor->setActivationState(DISABLE_SIMULATION);
    m_sensor->setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
}

// Calls into the world if the trigger is still in it, so that world must still exist.
AreaTrigger::~AreaTrigger() { removeFromWorld(); }

AreaTrigger::AreaTrigger(AreaTrigger&& other) noexcept { *this = std::move(other); }

AreaTrigger& AreaTrigger::operator=(AreaTrigger&& other) noexcept
{
    if (this == &other)
        return *this;
    // Comes before the members are replaced, as assigning m_sensor deletes the old sensor.
    removeFromWorld();
    m_uId = other.m_uId;
    m_iScriptRef = other.m_iScriptRef;
    m_uFilter = other.m_uFilter;
    m_shape = std::move(other.m_shape);
    m_sensor = std::move(other.m_sensor);
    // The sensor keeps its address when its owner moves, so the world's entry stays good and needs
    // no new registration.
    m_pPhysicsWorld = other.m_pPhysicsWorld;
    other.m_pPhysicsWorld = nullptr;
    m_contents = std::move(other.m_contents);
    for (std::size_t i = 0; i < 3; ++i)
        m_callbacks[i] = std::move(other.m_callbacks[i]);
    m_position = other.m_position;
    other.m_iScriptRef = kNoScriptReference;
    return *this;
}

btVector3 AreaTrigger::getSensorPosition() const
{
    // The sensor's own place, which lags behind m_position until applyPosition runs.
    return m_sensor ? m_sensor->getWorldTransform().getOrigin() : m_position;
}

void AreaTrigger::getSensorAabb(btVector3& min, btVector3& max) const
{
    if (!m_sensor) {
        min = max = m_position;
        return;
    }
    m_shape->getAabb(m_sensor->getWorldTransform(), min, max);
}

void AreaTrigger::addToWorld(btCollisionWorld* world)
{
    // A trigger already in a world stays there, even if another world is passed; it must be
    // removed first.
    if (!m_sensor || world == nullptr || m_pPhysicsWorld != nullptr)
        return;
    // The cast keeps the bits: 0xFFFF becomes -1, which matches every group. By Bullet's default
    // rule the other object's mask must also include the sensor's group.
    world->addCollisionObject(m_sensor.get(), kSensorGroup, static_cast<std::int16_t>(m_uFilter));
    m_pPhysicsWorld = world;
}

void AreaTrigger::removeFromWorld()
{
    if (m_pPhysicsWorld != nullptr && m_sensor)
        m_pPhysicsWorld->removeCollisionObject(m_sensor.get());
    m_pPhysicsWorld = nullptr;
}

void AreaTrigger::applyPosition()
{
    if (!m_sensor)
        return;
    m_sensor->setWorldTransform(btTransform(btQuaternion::getIdentity(), m_position));
    // The broadphase keeps its own box for the sensor, which would otherwise still lie at the old
    // place until its next refresh.
    if (m_pPhysicsWorld != nullptr)
        m_pPhysicsWorld->updateSingleAabb(m_sensor.get());
}
