/*
 * Runs the units of a session on top of the record keeping in UnitBaseManager. On the host,
 * onUnitAdded gives each loaded actor a fresh character and a Unit; update then lets the units
 * think, and synchronize hands their movement to the characters and carries out destructions that
 * have waited long enough. Attacks come back through sendUnitEvent, as the manager passes itself
 * to the units as their event sender. A client takes in network records on each game tick and
 * makes no Unit in onUnitAdded.
 */
#include "game/Session/Managers/UnitManager.h"

#include <algorithm>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterCustomization.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/Scripting/LuaManager.h"

UnitManager* g_vorlixUnitManager = nullptr;

UnitManager::UnitManager()
{
    g_vorlixUnitManager = this;
    g_pLuaUnitLinks = this;
}

UnitManager::~UnitManager()
{
    // The pointers are cleared only if they still name this manager, so one constructed later
    // keeps its place.
    if (g_vorlixUnitManager == this) g_vorlixUnitManager = nullptr;
    if (g_pLuaUnitLinks == this) g_pLuaUnitLinks = nullptr;
}

// Unit::initialize only queues the script's creation, so the reference arrives separately; false
// tells the caller that no unit has this id.
bool UnitManager::setUnitScriptRef(std::uint32_t unitId, std::int32_t scriptRef)
{
    Unit* unit = findUnit(unitId);
    if (unit == nullptr) return false;
    unit->setScriptRef(scriptRef);
    return true;
}

std::int32_t UnitManager::getUnitScriptRef(std::uint32_t unitId) const
{
    const Unit* unit = findUnit(unitId);
    // -1 stands both for an unknown unit and for one that has no script reference.
    return unit != nullptr ? unit->getScriptRef() : -1;
}

Unit* UnitManager::findUnit(std::uint32_t unitId) const
{
    for (const auto& unit : m_units)
        if (unit->getId() == unitId) return unit.get();
    return nullptr;
}

void UnitManager::onUnitAdded(ActorBase& actor)
{
    if (SharedCore::isServer()) {
        auto found = m_mapUnit.find(std::int32_t(actor.getId()));
        auto unit = std::make_shared<Unit>(found.found() ? found.value() : nullptr);
        VORLIX_ASSERT(actor.getCharacterId() != -1);
        const std::shared_ptr<Character> existing =
            g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getCharacter(actor.getCharacterId()) : nullptr;
        // Characters are not saved: a unit's character is made anew each time the unit is loaded.
        VORLIX_ASSERT(existing == nullptr);
        if (g_vorlixGOMBase != nullptr && !existing) {
            std::string look = defaultCharacterCustomizationJson(false);
            // The default look is replaced only when loadCharacterJson succeeds.
            std::string own;
            if (loadCharacterJson(own)) look = own;
            const Vec3f& at = actor.getPosition();
            if (const std::shared_ptr<Character> character =
                    g_vorlixGOMBase->createCharacter(actor.getWorldId(), 0, look, btVector3(at.x, at.y, at.z))) {
                // The new id has to be set before the sync and before both records are written, so
                // that neither carries the id of the earlier character.
                actor.setCharacterId(character->getId());
                (void)actor.syncFromCharacter();
                saveUnit(actor);
                publishUnit(actor);
            }
        }
        // This comes after the character's creation because initialize copies the character's
        // movement state and the actor's position.
        unit->initialize();
        m_units.push_back(unit);
    }
    addClientUnit(actor);
}

void UnitManager::update(float dt)
{
    for (const auto& unit : m_units) (void)unit->update(dt, *this);
    for (auto& entry : m_destructionQueue) entry.first += dt;
}

void UnitManager::synchronize()
{
    for (const auto& unit : m_units) {
        // The flag lasts only until the unit's next update, so this has to run after each update;
        // a step missed here reaches the character only with a later one.
        if (!unit->hasStepped()) continue;
        if (const std::shared_ptr<Character> character = unit->getCharacter())
            character->setMovementState(unit->getMovementState());
        if (!unit->hasWalkChanged()) continue;
        if (unit->isWalking())
            logInfo("Unit ", unit->getId(), " walks toward player ", unit->getBrain().target);
        else
            logInfo("Unit ", unit->getId(), " stands ", unit->distanceToTarget(), " from its target");
    }
    // Entries join at the back with age 0 and all age together, so the front is the oldest and
    // checking it alone is enough. The local pointer keeps the unit alive while destroyUnit drops
    // it from m_units.
    while (!m_destructionQueue.empty() && m_destructionQueue.front().first >= kDestructionDelay) {
        const std::shared_ptr<Unit> unit = m_destructionQueue.front().second;
        m_destructionQueue.pop_front();
        destroyUnit(*unit);
    }
}

void UnitManager::sendUnitEvent(std::uint8_t event, std::uint32_t unitId)
{
    VORLIX_ASSERT(SharedCore::isServer());
    if (g_vorlixMessageManager == nullptr) return;
    BitStream payload;
    // The receiver has to read in the same order: the unit id, then the event byte.
    payload.write(unitId);
    payload.write(event);
    g_vorlixMessageManager->queueMessage(MessageManager::Receiver_ClientUnitManager, payload);
}

void UnitManager::destroyUnit(Unit& unit)
{
    // The id is copied first because the erase below may release the last reference to the unit,
    // and the log line still needs it.
    const std::uint32_t id = unit.getId();
    unit.destroy();
    if (unit.getScriptRef() >= 0 && g_vorlixLuaManager != nullptr)
        g_vorlixLuaManager->queueCallback(scriptDestroyCallback, unit.getScriptRef());
    // Clearing the reference keeps the destroy callback from being queued twice for one script.
    unit.setScriptRef(-1);
    // The base version asserts that the id is known, hence the check.
    if (m_mapUnit.find(std::int32_t(id)).found()) UnitBaseManager::destroyUnit(id);
    std::erase_if(m_units, [&](const std::shared_ptr<Unit>& held) { return held.get() == &unit; });
    logInfo("Destroyed unit ", id);
}

// True only when the unit is newly queued: a client, an unknown id and a unit already waiting all
// give false, so a repeated request does not restart the delay.
bool UnitManager::queueUnitDestruction(std::uint32_t unitId)
{
    if (!SharedCore::isServer()) return false;
    for (const auto& unit : m_units) {
        if (unit->getId() != unitId) continue;
        for (const auto& entry : m_destructionQueue)
            if (entry.second == unit) return false;
        m_destructionQueue.emplace_back(0.0f, unit);
        return true;
    }
    return false;
}

std::uint32_t UnitManager::queueAllUnitsForDestruction()
{
    std::uint32_t queued = 0;
    for (const auto& unit : std::vector<std::shared_ptr<Unit>>(m_units))
        if (queueUnitDestruction(unit->getId())) ++queued;
    return queued;
}

void UnitManager::onGameTick(std::uint32_t ticks)
{
    if (!SharedCore::isServer()) {
        receiveUnits();
    } else if (m_uTickCounter > kSaveIntervalTicks) {
        saveAllUnits();
        m_uTickCounter = 0;
    }
    m_uTickCounter += ticks;
}

void UnitManager::cleanUp()
{
    // Positions are saved while the characters still exist. Units that are not queued keep these
    // records; queued ones lose theirs in the loop below.
    if (SharedCore::isServer()) saveAllUnits();
    for (const auto& unit : m_units) {
        unit->brain().target = UnitBehaviour::kNoTarget;
        unit->brain().attackCoolDown = 0.0f;
    }
    m_units.clear();
    // Pending destructions are carried out without waiting for the delay. The queue holds its own
    // references, so these units outlive the clearing of m_units.
    while (!m_destructionQueue.empty()) {
        const std::shared_ptr<Unit> unit = m_destructionQueue.front().second;
        m_destructionQueue.pop_front();
        destroyUnit(*unit);
    }
}
