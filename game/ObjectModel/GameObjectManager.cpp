#include "game/ObjectModel/GameObjectManager.h"

#include <algorithm>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/Session/GameInstance.h"

GameObjectManager* g_vorlixGameObjectManager = nullptr;

namespace {
void assertText(bool condition, const char* text, int line)
{
    if (!condition) assertFailed(text, "GameObjectManager", line);
}
}  // namespace

GameObjectManager::GameObjectManager()
{
    assertText(g_vorlixGameObjectManager == nullptr, "g_vorlixGameObjectManager == nullptr", __LINE__);
    g_vorlixGameObjectManager = this;
    m_bodyUpdateCount.exchange(0);
}

GameObjectManager::~GameObjectManager()
{
    if (g_vorlixGameObjectManager == this) g_vorlixGameObjectManager = nullptr;
}

void GameObjectManager::queueBodyUpdate(std::int32_t bodyId)
{
    const std::uint32_t index = m_bodyUpdateCount.fetch_add(1);
    if (index < kBodyUpdateCapacity) m_bodyUpdateIds[index] = bodyId;
}

void GameObjectManager::onGameTick(std::uint32_t uTickCount)
{
    GOMBase::onGameTick(uTickCount);
    for (std::uint32_t i = 0; i < m_worldControllerMap.count(); ++i) {
        const auto& controller = m_worldControllerMap.valueAt(i);
        if (controller->isClientStateDirty()) m_dirtyControllerIds.push_back(controller->getId());
    }
    if (auto lift = getLiftByOwner(g_localUserId); lift && lift->isActionPending()) m_dirtyLiftIds.push_back(lift->getId());
}

bool GameObjectManager::writeControllerAction(BitStream& stream)
{
    if (m_dirtyControllerIds.empty()) return false;
    const std::shared_ptr<ControllerBase> controller = getController(m_dirtyControllerIds.front());
    if (!controller) return false;
    stream.write(controller->getId());
    controller->writeClientState(stream);
    controller->clearClientStateDirty();
    return true;
}

bool GameObjectManager::writeLiftAction(BitStream& stream)
{
    if (m_dirtyLiftIds.empty()) return false;
    const std::shared_ptr<Lift> lift = getLift(m_dirtyLiftIds.front());
    if (!lift) return false;
    stream.write(lift->getId());
    lift->writeAction(stream);
    lift->clearActionPending();
    return true;
}

void GameObjectManager::cleanUp()
{
    m_creationReporter.clear(g_vorlixCreationManager);
    GOMBase::cleanUp();
}

void GameObjectManager::synchronizedUpdate(float dt)
{
    GOMBase::synchronizedUpdate(dt);
    if (g_vorlixCreationManager != nullptr)
        m_creationReporter.update(*this, *g_vorlixCreationManager, g_vorlixTransformManager);
}

void GameObjectManager::applyTick(std::int32_t tickIndex) { GOMBase::applyTick(tickIndex); }

void GameObjectManager::synchronize(float dt, std::uint32_t tickCount)
{
    GOMBase::synchronize(dt, tickCount);
    const std::uint32_t queued = std::min(m_bodyUpdateCount.load(), kBodyUpdateCapacity);
    for (std::uint32_t i = 0; i < queued; ++i) {
        if (getBodyProxy(m_bodyUpdateIds[i])) continue;
        assertText(false, "p", __LINE__);
        LOG_ERROR("Could not find body id ", m_bodyUpdateIds[i]);
    }
    m_bodyUpdateCount.store(0);
}

void GameObjectManager::reportObject(const std::shared_ptr<NetObj>& object)
{
    if (g_vorlixNetObjManager != nullptr) g_vorlixNetObjManager->onNetObjChanged(object);
}

void GameObjectManager::evaluateControllers()
{
    for (std::uint32_t i = 0; i < m_worldControllerMap.count(); ++i) m_worldControllerMap.valueAt(i)->evaluate();
}

void GameObjectManager::commitControllers()
{
    for (std::uint32_t i = 0; i < m_worldControllerMap.count(); ++i) m_worldControllerMap.valueAt(i)->commit();
}

void GameObjectManager::preRender(float) {}

void GameObjectManager::rebuildNameTags() {}
