#pragma once
// What the database task needs of the rest of the engine, as interfaces the session fills in:
// the replication tracker's save entry (user id 0), the object model's side of a row (the type
// header and the making of objects from rows) and the blob stores whose rows the file keeps.
#include <cstdint>
#include <memory>
#include <vector>

#include "VorlixCommon/ObjectModel/NetObj.h"

class BitStream;
class BlobData;
class BlobDataUuid;
struct Area;

// One recorded change of a persistent object: 2 created, 3 destroyed, 4 updated.
struct SaveChange {
    NetObjUpdateKind kind = NetObjUpdateKind::None;
    std::shared_ptr<NetObj> object;
};

// The replication tracker's entry for user id 0: it records every change as a client entry does
// and never sends anything.
class SaveChangeFeed {
public:
    virtual ~SaveChangeFeed() = default;
    // Moves out the changes of this type recorded since the last call, oldest first.
    virtual void takeChanges(NetObjType type, std::vector<SaveChange>& out) = 0;
    // The objects of this type that change every tick (their state is saved periodically).
    virtual void getTickStateObjects(NetObjType type, std::vector<std::shared_ptr<NetObj>>& out) = 0;
};

// The object model's side of a row.
class SaveObjectAccess {
public:
    virtual ~SaveObjectAccess() = default;
    // The index fields in front of the creation data: body and harvestable u16 world id and
    // bounds block; child shape u32 parent body id (0xFFFFFFFF none); joint u32 child shape A and
    // B; interactable u32 host id and u8 host type; nothing for containers and tools.
    virtual void writeTypeHeader(const NetObj& object, BitStream& stream) = 0;
    // Makes the object of a store record from its creation data (the stream stands at it) and
    // enters it into the game. Empty when it cannot be made; may throw the engine's exceptions
    // for a record it refuses.
    virtual std::shared_ptr<NetObj> createObject(NetObjType type, NetObjTypeId typeId, std::int32_t id,
                                                 BitStream& stream) = 0;
    // Reads the update state into an object made by createObject.
    virtual void readUpdateState(NetObj& object, BitStream& stream) = 0;
    // Once per object made from rows, after every object of the batch exists.
    virtual void postLoad(NetObj& object) = 0;
    // The ids of every body and every harvestable now in the game.
    virtual void getLoadedIds(std::vector<std::int32_t>& bodies, std::vector<std::int32_t>& harvestables) = 0;
};

// A keyed blob store (script data, generic data) as far as the save file is concerned.
class KeyedBlobStore {
public:
    virtual ~KeyedBlobStore() = default;
    virtual void storeBlob(bool fromDatabase, const std::shared_ptr<BlobData>& blob) = 0;
    // Swaps the queue of blobs waiting for the save file into out; returns how many.
    virtual std::size_t takeDatabaseUpdates(std::vector<std::shared_ptr<BlobData>>& out) = 0;
};

class UuidBlobStore {
public:
    virtual ~UuidBlobStore() = default;
    virtual void storeData(const std::shared_ptr<BlobDataUuid>& blob) = 0;
    virtual void takeDatabaseUpdates(std::vector<std::shared_ptr<BlobDataUuid>>& out) = 0;
};
