#pragma once
// The server's replication bookkeeping: one NetObjUser per remote client and one for user id 0,
// the save-game tracker. Its existence makes the process the server (SharedCore::isServer), so
// the listen server creates it and nothing else does.
//
// Offering objects and registering users work; the users do not yet keep revisions or queue
// records, so writeUpdates and writeTickStates write nothing and answer false.
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/ObjectModel/NetObj.h"

class BitStream;

class NetObjUser {
public:
    explicit NetObjUser(std::uint64_t userId) : m_userId(userId) {}

    void onNetObjChanged(const std::shared_ptr<NetObj>& object);
    // True when at least one record was written.
    bool writeUpdates(BitStream& stream);
    bool writeTickStates(BitStream& stream);

    std::uint64_t getUserId() const { return m_userId; }

private:
    std::uint64_t m_userId;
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
