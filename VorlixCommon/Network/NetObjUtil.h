#pragma once
// Turns one replication record into an effect on this side's objects: create an object from its
// creation data, prepare it for an update, read an update state, remove it, or read a tick state.
// The client's receiver calls these for every record the server sends; the save loader calls
// create and update with the database flag. Every failure is an assertion and an empty result.
#include <cstdint>
#include <memory>

#include "VorlixCommon/ObjectModel/NetObj.h"

class BitStream;

namespace NetObjUtil {

std::shared_ptr<NetObj> create(NetObjType type, NetObjTypeId typeId, std::uint32_t id, BitStream& stream, bool fromDatabase);
std::shared_ptr<NetObj> preUpdate(NetObjType type, std::uint32_t id);
std::shared_ptr<NetObj> update(NetObjType type, std::uint32_t id, BitStream& stream, bool fromDatabase);
std::shared_ptr<NetObj> remove(NetObjType type, std::uint32_t id, BitStream& stream);
// True when the object was found and read.
bool readTickState(NetObjType type, std::uint32_t id, std::uint32_t serverTick, BitStream& stream);

}  // namespace NetObjUtil
