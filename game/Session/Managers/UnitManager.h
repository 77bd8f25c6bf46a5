#pragma once
// The host's side of the units: a Unit (brain and steering) for every unit record of the save,
// each with a character of its own made when the unit is loaded; the behaviour steps run in the
// simulation step and reach the characters after the frame. A unit set to go is destroyed five
// seconds later. Every game holds the one unit manager as a ClientUnitManager, which adds the
// clients' side.
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "VorlixCommon/Scripting/LuaUnitScript.h"
#include "game/Session/Managers/Unit.h"
#include "game/Session/Managers/UnitBaseManager.h"
#include "game/Session/Managers/UnitBehaviour.h"

class UnitManager : public UnitBaseManager, public UnitEventSender, public LuaUnitLinks {
public:
    // Seconds a unit set to go stays in the world.
    static constexpr float kDestructionDelay = 5.0f;

    // Sets g_vorlixUnitManager and the unit script type's links; the destructor clears them while
    // they name this manager.
    UnitManager();
    ~UnitManager() override;

    virtual void cleanUp();
    virtual void onGameTick(std::uint32_t ticks);
    // Simulation step: each unit thinks and steers once per tick's worth of frame time.
    void update(float dt);
    // Main thread, after the frame: the units that stepped move their characters; units set to
    // go five seconds ago are destroyed.
    void synchronize();

    // Host: {u32 unit id, u8 event} to every client's unit manager.
    void sendUnitEvent(std::uint8_t event, std::uint32_t unitId) override;
    // Host: the unit's character, records and behaviour go at once.
    void destroyUnit(Unit& unit);
    using UnitBaseManager::destroyUnit;
    // Host: the unit goes at the first synchronize at least five seconds from now. False when no
    // unit has the id or it is set to go already.
    bool queueUnitDestruction(std::uint32_t unitId);
    // Host: every unit is set to go; how many were.
    std::uint32_t queueAllUnitsForDestruction();

    const std::vector<std::shared_ptr<Unit>>& getUnits() const { return m_units; }
    Unit* findUnit(std::uint32_t unitId) const;

    bool setUnitScriptRef(std::uint32_t unitId, std::int32_t scriptRef) override;
    std::int32_t getUnitScriptRef(std::uint32_t unitId) const override;

protected:
    void onUnitAdded(ActorBase& unit) override;
    // Both sides, after the host's part: the clients' view of the new unit.
    virtual void addClientUnit(ActorBase&) {}

private:
    std::vector<std::shared_ptr<Unit>> m_units;
    // {seconds waited, unit}; oldest first.
    std::deque<std::pair<float, std::shared_ptr<Unit>>> m_destructionQueue;
};

// Null while no session holds a unit manager.
extern UnitManager* g_vorlixUnitManager;
