#include "game/Session/StandInManagers.h"

#include "VorlixCommon/Framework/Console.h"
#include "game/Session/TickGlobals.h"

void StandInPhysics::execute(float dt)
{
    for (std::uint32_t tick = 0; tick < g_uTicksThisFrame; ++tick) {
        m_world.onPreTick(tick);
        ++m_world.m_uTicksStepped;
        m_world.onTick(tick);
    }
}

void StandInWorld::onTick(std::uint32_t tick)
{
    if (tick == 0 && g_uTicksThisFrame > 1) {
        g_tickDoneBarrier.wait();
        g_tickResumeBarrier.wait();
    }
}

StandInWorldManager::~StandInWorldManager() = default;

void StandInWorldManager::createFirstWorld(bool newWorld, const GameInfo& gameInfo)
{
    logInfo(newWorld ? "Creating new" : "Loading", " world");
    m_pCurrentWorld = addWorld(0);
}

StandInWorld* StandInWorldManager::addWorld(std::uint16_t id)
{
    auto& slot = m_worlds[id];
    if (!slot) slot = std::make_unique<StandInWorld>(id);
    return slot.get();
}

StandInWorld* StandInWorldManager::getWorld(std::uint16_t id) const
{
    auto it = m_worlds.find(id);
    return it == m_worlds.end() ? nullptr : it->second.get();
}
