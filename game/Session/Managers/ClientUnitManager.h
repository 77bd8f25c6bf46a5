#pragma once
// The game's one unit manager: the host's units (UnitManager) and, in every game, the client
// units: a client script instance for each unit whose network record arrived, the unit's events
// passed to that script, and client_onDestroy once the record is withdrawn.
#include <cstdint>
#include <map>
#include <memory>

#include "VorlixCommon/Scripting/LuaClientUnitScript.h"
#include "game/Session/Managers/UnitManager.h"

class BitStream;

// A unit as a client knows it: its record and the reference of its client script instance.
struct ClientUnit {
    static constexpr std::int32_t kNoScript = -2;

    std::shared_ptr<ActorBase> actor;
    std::int32_t scriptId = kNoScript;
    // The unit's character has reached this game.
    bool characterShown = false;
};

class ClientUnitManager : public UnitManager, public LuaClientUnitLinks {
public:
    // Sets g_vorlixClientUnitManager and the client unit script type's links; the destructor
    // clears both while they name this manager.
    ClientUnitManager();
    ~ClientUnitManager() override;

    // The session's set-up: listens for unit events (receiver type 1) and takes the unit records
    // there are (on the host, the save's units).
    void initialize();
    // The units' records are saved, units set to go are destroyed, and every client script
    // instance gets client_onDestroy.
    void cleanUp() override;
    // The records of the tick, then at most one client unit whose network record was withdrawn:
    // its script gets client_onDestroy and the unit goes. The first tick a unit's character is
    // here is logged.
    void onGameTick(std::uint32_t ticks) override;

    // Null when no client unit has the id.
    ClientUnit* getUnit(std::uint32_t unitId);
    // False, changing nothing, when no client unit has the id.
    bool setScriptId(std::uint32_t unitId, std::int32_t scriptId);
    // -2 when no client unit has the id.
    std::int32_t getScriptId(std::uint32_t unitId) const;
    // Receiver type 1: {u32 unit id, u8 event}, heard by the unit's client script as
    // client_onEvent(event). Events of unknown units and cut records are dropped.
    void onUnitEvent(BitStream& payload);
    std::size_t clientUnitCount() const { return m_clientUnits.size(); }

    bool setScriptRef(std::uint32_t unitId, std::int32_t scriptRef) override { return setScriptId(unitId, scriptRef); }
    std::int32_t getScriptRef(std::uint32_t unitId) const override { return getScriptId(unitId); }

protected:
    void addClientUnit(ActorBase& unit) override;

private:
    std::map<std::int32_t, std::shared_ptr<ClientUnit>> m_clientUnits;
    bool m_bListening = false;
};

// Null while no session holds a unit manager; the same object as g_vorlixUnitManager.
extern ClientUnitManager* g_vorlixClientUnitManager;
