#pragma once
// The save file's entry in change tracking (user id 0): it remembers, per object, the revision
// last handed to the save task and turns the registry's current revisions into create, update and
// remove records, as a client's entry does for what it was last sent. It never sends anything.
//
// Objects made from save rows are already in the file: absorbLoaded takes each in at its current
// revision so it is not written straight back. Everything else the session makes, also while it
// loads (a player's hotbar and carry slot), is new to the file and is written.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "VorlixCommon/SaveGame/SaveObjectAccess.h"

class GOMBase;

class RegistryChangeFeed : public SaveChangeFeed {
public:
    explicit RegistryChangeFeed(GOMBase& registry) : m_registry(registry) {}

    void takeChanges(NetObjType type, std::vector<SaveChange>& out) override;
    // Objects whose state moves every tick without a revision change: those with a tick state
    // (a tick-state priority above 0) that the file already holds.
    void getTickStateObjects(NetObjType type, std::vector<std::shared_ptr<NetObj>>& out) override;

    // The object was made from its save row: it counts as saved at its current revision.
    void absorbLoaded(const NetObj& object);

private:
    struct Entry {
        std::shared_ptr<NetObj> object;
        std::int32_t revision = 0;
    };
    using Tracked = std::map<std::int32_t, Entry>;

    // The registry's objects of the type; empty for kinds the registry does not hold.
    std::vector<std::shared_ptr<NetObj>> registryObjects(NetObjType type) const;

    GOMBase& m_registry;
    std::map<NetObjType, Tracked> m_tracked;
};
