#include "game/Session/StandInManagers.h"

#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"

void StandInClientWorld::init(World* world, const Vec3f& spawn)
{
    m_pWorld = world;
    if (g_vorlixWorldManager != nullptr) g_vorlixWorldManager->setCurrentWorld(world);
}

Vec3f StandInClientWorld::getWorldVector() const
{
    if (m_pWorld == nullptr) return Vec3f{1.0f, 0.0f, 0.0f};
    const btVector3& vector = m_pWorld->getWorldVector();
    return Vec3f{vector.x(), vector.y(), vector.z()};
}
