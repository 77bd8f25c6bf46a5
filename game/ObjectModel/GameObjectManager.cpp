/*
 * Adds the client's steps to the base registry's tick, frame and tear-down, calling the GOMBase
 * operation first except in cleanUp. onGameTick collects the ids of controllers and lifts with
 * unsent state, and the write functions later serialise the front entry of each queue. Body ids
 * queued through an atomic counter are checked and cleared in synchronize, while
 * synchronizedUpdate passes the updated registry to the creation reporter. Character events arrive
 * through a receiver that the constructor registers and the destructor removes.
 */
#include "game/ObjectModel/GameObjectManager.h"

#include <algorithm>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Resources/SkeletonResource.h"
#include "game/ObjectModel/CharacterGraphics.h"
#include "game/ObjectModel/LiftGraphics.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/Session/GameInstance.h"

// Does not own the instance: the constructor sets it and the destructor clears it.
GameObjectManager* g_vorlixGameObjectManager = nullptr;

namespace {
// The line is passed in by the caller, since __LINE__ used here would give the same number for
// every failure.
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
    // The shape manager is looked up at each call, not when the lambda is made, so it may be
    // created or replaced after this object.
    m_partSkeletonSource = [](const Uuid& uuid) -> const SkeletonResource* {
        return g_vorlixShapeManager != nullptr ? g_vorlixShapeManager->getPartSkeleton(uuid) : nullptr;
    };
    if (g_vorlixMessageManager != nullptr) {
        // The callback captures this, so the destructor has to unregister it before the object
        // goes.
        g_vorlixMessageManager->registerReceiver(MessageManager::Receiver_GameObjectManager,
                                                 [this](BitStream& stream) { onCharacterEvent(stream); });
        m_receiverRegistered = true;
    }
}

GameObjectManager::~GameObjectManager()
{
    // Clears the pointer only if it still names this instance, so that another one that has taken
    // its place stays registered.
    if (g_vorlixGameObjectManager == this) g_vorlixGameObjectManager = nullptr;
    // Records of joints the tear-down kept must not stay behind in the collision world.
    while (!m_jointCollisionMap.empty()) dropJointCollision(m_jointCollisionMap.begin());
    if (m_receiverRegistered && g_vorlixMessageManager != nullptr)
        g_vorlixMessageManager->unregisterReceiver(MessageManager::Receiver_GameObjectManager);
}

// fetch_add returns the count before the addition, so no two callers share an index. The 1025th
// call gets index 1024, which is outside the array: its id is dropped, but the count still becomes
// 1025.
void GameObjectManager::queueBodyUpdate(std::int32_t bodyId)
{
    const std::uint32_t index = m_bodyUpdateCount.fetch_add(1);
    if (index < kBodyUpdateCapacity) m_bodyUpdateIds[index] = bodyId;
}

void GameObjectManager::onGameTick(std::uint32_t uTickCount)
{
    GOMBase::onGameTick(uTickCount);
    updateCharacterFlags();
    for (std::uint32_t i = 0; i < m_worldControllerMap.count(); ++i) {
        const auto& controller = m_worldControllerMap.valueAt(i);
        // An object that stays dirty is queued again each tick: three ticks without a send leave
        // three entries with the same id. Each entry carries the state at the time of writing, not
        // at the time of queuing.
        if (controller->isClientStateDirty()) m_dirtyControllerIds.push_back(controller->getId());
    }
    if (auto lift = getLiftByOwner(g_localUserId); lift && lift->isActionPending()) m_dirtyLiftIds.push_back(lift->getId());
}

// Handles only the front entry and leaves it in the queue. The caller must pop it even after
// false, or the id of a vanished controller would hold up those behind it.
bool GameObjectManager::writeControllerAction(BitStream& stream)
{
    if (m_dirtyControllerIds.empty()) return false;
    const std::shared_ptr<ControllerBase> controller = getController(m_dirtyControllerIds.front());
    if (!controller) return false;
    stream.write(controller->getId());
    controller->writeClientState(stream);
    // Cleared only after the state is written, so that onGameTick stops queuing this controller
    // until it changes again.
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
    for (const auto& [id, graphics] : m_characterGraphicsMap)
        if (isRemote(*graphics)) graphics->synchronizedUpdate(dt);
    // The base step has already run, so the reporter sees the registry as this frame leaves it.
    // Without a creation manager neither reports nor transform slots are written.
    if (g_vorlixCreationManager != nullptr)
        m_creationReporter.update(*this, *g_vorlixCreationManager, g_vorlixTransformManager);
}

void GameObjectManager::applyTick(std::int32_t tickIndex) { GOMBase::applyTick(tickIndex); }

void GameObjectManager::synchronize(float dt, std::uint32_t tickCount)
{
    GOMBase::synchronize(dt, tickCount);
    moveLiftHeights(dt);
    // The counter can exceed the array, so a count of 1030 is cut to the 1024 ids actually stored.
    const std::uint32_t queued = std::min(m_bodyUpdateCount.load(), kBodyUpdateCapacity);
    for (std::uint32_t i = 0; i < queued; ++i) {
        if (getBodyProxy(m_bodyUpdateIds[i])) continue;
        assertText(false, "p", __LINE__);
        LOG_ERROR("Could not find body id ", m_bodyUpdateIds[i]);
    }
    // Ids queued between the load above and this store would be lost unseen, so the callers of
    // queueBodyUpdate must have finished before the drain starts.
    m_bodyUpdateCount.store(0);
    for (const auto& [id, graphics] : m_characterGraphicsMap)
        if (isRemote(*graphics)) graphics->onTicks(tickCount);
}

bool GameObjectManager::addController(const std::shared_ptr<ControllerBase>& controller)
{
    if (!controller) return false;
    assertText(controller->getHostBody() != nullptr, "controller->getHostBody()", __LINE__);
    if (!GOMBase::addController(controller)) return false;
    if (controller->getControllerType() != ControllerType_Steering) return true;
    const std::shared_ptr<ChildShape> host = controller->getHostChildShape();
    // readSteeringTurn follows the host shape to its uuid without testing for null, so this check
    // must come before that call.
    if (!host || !host->getShape()) {
        LOG_ERROR("GameObjectManager::addController: WARNING: controller->getHostChildShape()->getShape() == null");
        return false;
    }
    readSteeringTurn(*controller);
    return true;
}

// Takes the turn pivot and axis from two bones of the seat's skeleton. If the controller is of
// another class, or the skeleton or either bone is missing, both values stay as they were.
void GameObjectManager::readSteeringTurn(ControllerBase& controller)
{
    auto* steering = dynamic_cast<SteeringController*>(&controller);
    const SkeletonResource* skeleton =
        m_partSkeletonSource ? m_partSkeletonSource(controller.getHostChildShape()->getShape()->getUuid()) : nullptr;
    if (steering == nullptr || skeleton == nullptr) return;
    const SkeletonResource::Node* root = skeleton->findNode("j_root");
    const SkeletonResource::Node* ratt = skeleton->findNode("j_ratt");
    if (root == nullptr || ratt == nullptr) return;
    // Mesh units are a quarter of a world unit.
    const glm::vec3 pivot = root->bindPosition * 0.25f;
    // A root bone at (4, 0, 2) gives the pivot (1, 0, 0.5). It is set before the length test
    // below, so a missing direction does not hold it back.
    steering->setTurnPivot({pivot.x, pivot.y, pivot.z});
    const float length = glm::length(ratt->bindPosition);
    // A bone at the origin gives no direction: the axis stays as it was.
    if (length <= 0.0f) return;
    // Dividing by the length leaves a unit vector: a bone at (0, 0, 3) gives the axis (0, 0, 1).
    // The mesh scale would cancel out, so it is not applied.
    const glm::vec3 axis = ratt->bindPosition / length;
    steering->setTurnAxis({axis.x, axis.y, axis.z});
}

void GameObjectManager::onCharacterEvent(BitStream& stream)
{
    std::int32_t characterId = 0;
    std::uint8_t kind = 0;
    // A message too short for both values is dropped before anything is changed.
    if (!stream.read(characterId) || !stream.read(kind)) return;
    const auto found = m_characterGraphicsMap.find(characterId);
    if (found == m_characterGraphicsMap.end()) return;
    found->second->onEvent(kind);
    const std::shared_ptr<Character>& character = found->second->getCharacter();
    // User id 0 stands for no local user, so a character whose owner id is 0 does not reach the
    // hands.
    if (character && g_localUserId != 0 && character->getOwnerId() == g_localUserId && m_handsEventSink)
        m_handsEventSink(kind);
}

void GameObjectManager::reportObject(const std::shared_ptr<NetObj>& object)
{
    if (g_vorlixNetObjManager != nullptr) g_vorlixNetObjManager->onNetObjChanged(object);
}

void GameObjectManager::evaluateControllers()
{
    for (std::uint32_t i = 0; i < m_worldControllerMap.count(); ++i) m_worldControllerMap.valueAt(i)->evaluate();
}

