#pragma once
// The unit records of a session: one ActorBase per script-driven unit, kept in the generic data
// like the players' (save records on channel 6, network records on channel 7). The host restores
// its units from the save records; clients build theirs from the network records.
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/Network/PlayerBase.h"

class UnitBaseManager {
public:
    // Periodic save of the units on the host: 30 s of game ticks.
    static constexpr std::uint32_t kSaveIntervalTicks = 1200;

    UnitBaseManager() = default;
    virtual ~UnitBaseManager() = default;
    UnitBaseManager(const UnitBaseManager&) = delete;
    UnitBaseManager& operator=(const UnitBaseManager&) = delete;

    // Applies the unit records the generic data delivered: save records on the host, network
    // records on a client. A unit seen for the first time goes to onUnitAdded.
    virtual void receiveUnits();
    void saveUnit(const ActorBase& unit);
    void publishUnit(const ActorBase& unit);
    bool hasPublishedUnit(std::uint32_t unitId) const;
    // Host: every unit with a live character takes its place and is saved.
    void saveAllUnits();
    // Host: the unit's records and its entry go.
    void destroyUnit(std::uint32_t unitId);

    // Null when no unit has the id.
    ActorBase* getActor(std::uint32_t unitId) const;
    std::uint32_t unitCount() const { return m_mapUnit.count(); }

protected:
    virtual void onUnitAdded(ActorBase& unit) = 0;

    Map<std::int32_t, std::shared_ptr<ActorBase>> m_mapUnit{1};
    std::uint32_t m_uTickCounter = 0;
};
