#pragma once
// The server's replication bookkeeping: one NetObjUser per remote client and one for user id 0,
// the save-game tracker. Its existence makes the process the server (SharedCore::isServer), so
// the listen server creates it and nothing else does.
//
// Every game tick every networked object is offered to every user; where the user's known
// revision differs from the object's, a create, update or destroy record is queued. Once per
// frame the queued records leave in one reliable message (165) in a fixed order of kinds, and a
// budgeted, priority-ordered choice of tick states in one unreliable message (166).
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/ObjectModel/NetObj.h"

class BitStream;

class NetObjUser {
public:
    static constexpr int kTypeSlots = 11;
    // Bytes per 166 message: joint groups, controls, characters.
    static constexpr float kBudgetFractions[3] = {0.7890625f, 0.140625f, 0.0703125f};
    static constexpr std::int32_t kTickStateMessageBytes = 2048;

    struct QueuedRecord {
        std::shared_ptr<NetObj> object;
        NetObjUpdateKind kind;
    };
    struct TickStateEntry {
        std::shared_ptr<NetObj> object;
        std::int32_t priority;
    };

    explicit NetObjUser(std::uint64_t userId) : m_userId(userId) {}

    void onNetObjChanged(const std::shared_ptr<NetObj>& object);
    // Appends every queued record in the fixed pass order and empties the queues; true when at
    // least one record was written.
    bool writeUpdates(BitStream& stream);
    // Appends a budgeted choice of tick-state records; true when at least one was written.
    bool writeTickStates(BitStream& stream);

    std::uint64_t getUserId() const { return m_userId; }
    // The save database reads these for user 0.
    const std::vector<QueuedRecord>& getQueue(NetObjType type) const { return m_queues[slot(type)]; }
    const std::vector<TickStateEntry>& getTickStateList(NetObjType type) const { return m_tickStates[slot(type)]; }
    std::int32_t getBudget(int index) const { return m_budgets[index]; }

private:
    static std::size_t slot(NetObjType type) { return static_cast<std::size_t>(type); }
    // Writes against a budget; false (nothing written) when it does not fit and is not forced.
    bool writeTickState(BitStream& stream, const NetObj& object, std::int32_t& budget, bool forced);

    std::uint64_t m_userId;
    std::array<std::unordered_map<std::int32_t, std::int32_t>, kTypeSlots> m_knownRevisions;
    std::array<std::vector<QueuedRecord>, kTypeSlots> m_queues;
    std::array<std::vector<TickStateEntry>, kTypeSlots> m_tickStates;
    std::array<std::int32_t, 3> m_budgets{};
};

class NetObjManager {
public:
    // Sets g_vorlixNetObjManager (a second manager asserts and takes over) and registers user 0.
    NetObjManager();
    // Removes user 0 and clears the singleton while it still names this manager.
    virtual ~NetObjManager();
    NetObjManager(const NetObjManager&) = delete;
    NetObjManager& operator=(const NetObjManager&) = delete;

    // A user already registered asserts and keeps the first one.
    void addClient(std::uint64_t userId);
    bool removeClient(std::uint64_t userId);
    // Hands the object to every user, user 0 included, in map order.
    void onNetObjChanged(const std::shared_ptr<NetObj>& object);
    // An unknown user asserts, writes nothing and answers false.
    bool writeUpdates(std::uint64_t userId, BitStream& stream);
    bool writeTickStates(std::uint64_t userId, BitStream& stream);
    // Empty for an unknown user.
    std::shared_ptr<NetObjUser> getUser(std::uint64_t userId) const;

    std::uint32_t getClientCount() const { return m_mapClients.count(); }

private:
    Map<std::uint64_t, std::shared_ptr<NetObjUser>> m_mapClients{1};
};
