#pragma once
// The two record forms replication speaks. Both start on a byte boundary with their own size in
// bytes (u16, big-endian) and end padded to one:
//   update record (165):     u16 size, u8 NetObjType, u8 NetObjTypeId, u8 kind, u32 id, payload
//   tick-state record (166): u16 size, u8 NetObjType, u8 NetObjTypeId, u32 id, tick state
// A record that would not fit its 16-bit size is refused at the writer: nothing of it stays in
// the stream, and an error names the object.
#include <cstdint>

#include "VorlixCommon/ObjectModel/NetObj.h"

class BitStream;

namespace ReplicationRecords {

constexpr std::uint32_t kUpdateHeaderBytes = 9;
constexpr std::uint32_t kTickStateHeaderBytes = 8;
constexpr std::uint32_t kMaxRecordBytes = 0xFFFF;

// Create: creation data; Update: update state (withCreate for the update that follows a create);
// Destroy: destroy data; PreUpdate: nothing. Returns the record's size, 0 when refused.
std::uint32_t writeUpdateRecord(BitStream& stream, const NetObj& object, NetObjUpdateKind kind, bool withCreate);
// Returns the record's size, 0 when refused.
std::uint32_t writeTickStateRecord(BitStream& stream, const NetObj& object);

}  // namespace ReplicationRecords
