/*
 * Keeps an entry with a client script beside each unit whose record has arrived, and tells that
 * script of events and of the unit's end. Adding a unit queues the creation of its script; the
 * script's reference is filled in later through setScriptId, and until then events for the unit
 * are dropped. Each tick compares the entries with the published records and retires one that has
 * lost its record. Callbacks go through the script manager's queue rather than being run here.
 */
#include "game/Session/Managers/ClientUnitManager.h"

#include <string_view>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "game/Session/Managers/GenericDataManager.h"

ClientUnitManager* g_vorlixClientUnitManager = nullptr;

namespace {

constexpr const char* kClientUnitScriptClass = "SimpleClientUnit";
// Beside the host's unit script: a bare file name names no folder outside a running script.
constexpr const char* kClientUnitScriptFile = "$SURVIVAL_DATA/Scripts/game/SimpleClientUnit.lua";

// The reference is cleared once the callback is queued, so calling this again for the same unit,
// as a repeated cleanUp would, queues nothing more.
void queueClientUnitDestroy(ClientUnit& unit)
{
    if (unit.scriptId != ClientUnit::kNoScript && g_vorlixLuaManager != nullptr)
        g_vorlixLuaManager->queueCallback(scriptDestroyCallback, unit.scriptId);
    unit.scriptId = ClientUnit::kNoScript;
}

}  // namespace

ClientUnitManager::ClientUnitManager()
{
    g_vorlixClientUnitManager = this;
    g_pLuaClientUnitLinks = this;
}

ClientUnitManager::~ClientUnitManager()
{
    // The registered handler holds this manager's address, so it has to be withdrawn before the
    // object goes.
    if (m_bListening && g_vorlixMessageManager != nullptr)
        g_vorlixMessageManager->unregisterReceiver(MessageManager::Receiver_ClientUnitManager);
    if (g_vorlixClientUnitManager == this) g_vorlixClientUnitManager = nullptr;
    if (g_pLuaClientUnitLinks == this) g_pLuaClientUnitLinks = nullptr;
}

void ClientUnitManager::initialize()
{
    // The flag keeps a second call from registering twice. Units are received on every call, even
    // without a message manager.
    if (g_vorlixMessageManager != nullptr && !m_bListening) {
        g_vorlixMessageManager->registerReceiver(MessageManager::Receiver_ClientUnitManager,
                                                 [this](BitStream& payload) { onUnitEvent(payload); });
        m_bListening = true;
    }
    receiveUnits();
}

void ClientUnitManager::addClientUnit(ActorBase& actor)
{
    auto unit = std::make_shared<ClientUnit>();
    // The parameter is a plain reference, so shared ownership is taken from the unit map. If the
    // map lacks the id, actor stays null and the tick skips the character test for this entry.
    auto found = m_mapUnit.find(std::int32_t(actor.getId()));
    if (found.found()) unit->actor = found.value();
    // The entry must be in the map before the script reports its reference, since setScriptId
    // refuses unknown ids.
    m_clientUnits[std::int32_t(actor.getId())] = unit;
    if (g_vorlixLuaManager != nullptr)
        g_vorlixLuaManager->queueCreateScript(static_cast<std::uint8_t>(ScriptTypeId::ClientUnit), actor.getId(),
                                              kClientUnitScriptFile, kClientUnitScriptClass);
}

ClientUnit* ClientUnitManager::getUnit(std::uint32_t unitId)
{
    auto it = m_clientUnits.find(std::int32_t(unitId));
    return it == m_clientUnits.end() ? nullptr : it->second.get();
}

bool ClientUnitManager::setScriptId(std::uint32_t unitId, std::int32_t scriptId)
{
    ClientUnit* unit = getUnit(unitId);
    if (unit == nullptr) return false;
    unit->scriptId = scriptId;
    return true;
}

std::int32_t ClientUnitManager::getScriptId(std::uint32_t unitId) const
{
    auto it = m_clientUnits.find(std::int32_t(unitId));
    return it == m_clientUnits.end() ? ClientUnit::kNoScript : it->second->scriptId;
}

void ClientUnitManager::onUnitEvent(BitStream& payload)
{
    std::uint32_t unitId = 0;
    std::uint8_t event = 0;
    if (!payload.read(unitId) || !payload.read(event)) return;
    ClientUnit* unit = getUnit(unitId);
    if (unit == nullptr || unit->scriptId == ClientUnit::kNoScript || g_vorlixLuaManager == nullptr) return;
    // The callback takes its argument as raw bytes with a size, so the one-byte event is widened
    // first: event 5 goes out as a four-byte 5.
    const std::int32_t argument = event;
    g_vorlixLuaManager->queueCallback(clientUnitOnEvent, unit->scriptId, &argument, sizeof(argument));
}

void ClientUnitManager::onGameTick(std::uint32_t ticks)
{
    UnitManager::onGameTick(ticks);
    if (ticks == 0) return;
    for (auto& [id, unit] : m_clientUnits) {
        if (unit->characterShown || !unit->actor || !unit->actor->getCharacter()) continue;
        unit->characterShown = true;
        logInfo("Unit ", id, " shows as character ", unit->actor->getCharacterId());
    }
    // The host's own records stay in its store until the unit is destroyed, so the same test
    // serves both sides.
    for (auto it = m_clientUnits.begin(); it != m_clientUnits.end(); ++it) {
        if (hasPublishedUnit(std::uint32_t(it->first))) continue;
        queueClientUnitDestroy(*it->second);
        logInfo("Unit ", it->first, " is gone");
        // A client's record goes with its unit; the host's went when the unit was destroyed.
        if (!SharedCore::isServer()) m_mapUnit.remove(it->first);
        // Erasing comes last because the id is still read from the iterator above, and the loop
        // must then stop because the iterator is no longer valid. Three records withdrawn together
        // therefore take three ticks to clear, lowest id first.
        m_clientUnits.erase(it);
        break;
    }
}

void ClientUnitManager::cleanUp()
{
    UnitManager::cleanUp();
    // The entries themselves stay in the map; only their script references are cleared.
    for (auto& [id, unit] : m_clientUnits) queueClientUnitDestroy(*unit);
}
