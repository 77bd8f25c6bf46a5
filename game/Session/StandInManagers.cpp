/*
 * Makes one world the current and visible one and hooks the object registry into its ticks; a null
 * world only undoes this.
 */
#include "game/Session/StandInManagers.h"

#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "game/ObjectModel/GameObjectManager.h"

void StandInClientWorld::init(World* world, const Vec3f&)
{
    // The previous world must lose its callbacks first, or it would keep stepping the registry
    // alongside the new one.
    if (m_pWorld != nullptr) m_pWorld->clearCallbacks();
    m_pWorld = world;
    if (g_vorlixWorldManager != nullptr) g_vorlixWorldManager->setCurrentWorld(world);
    if (g_vorlixGameObjectManager != nullptr) g_vorlixGameObjectManager->setVisibleWorld(world ? world->getWorldId() : -1);
    if (world == nullptr) return;
    // The registry's per-tick steps run on the world's physics task, around each fixed tick.
    WorldCallbacks callbacks;
    callbacks.preTick = [](std::uint32_t tick) {
        // The registry is looked up at every tick, so the callback does nothing while there is
        // none.
        if (g_vorlixGameObjectManager != nullptr) g_vorlixGameObjectManager->applyTick(static_cast<std::int32_t>(tick));
    };
    callbacks.postTick = [](std::uint32_t tick) {
        if (g_vorlixGameObjectManager != nullptr) g_vorlixGameObjectManager->updateJoints(tick);
    };
    world->setCallbacks(std::move(callbacks));
}

Vec3f StandInClientWorld::getWorldVector() const
{
    // Without a world the answer is the unit x vector.
    if (m_pWorld == nullptr) return Vec3f{1.0f, 0.0f, 0.0f};
    const btVector3& vector = m_pWorld->getWorldVector();
    return Vec3f{vector.x(), vector.y(), vector.z()};
}
