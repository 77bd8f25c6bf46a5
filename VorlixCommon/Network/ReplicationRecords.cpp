/*
 * Writes one object's replication record into a stream that may already hold others. Both writers
 * align, remember the start, put down a zero size and the header, and let the object append its
 * payload. They then pass the start to finish, which fills in the real size or rewinds the stream,
 * so the start must be taken after aligning.
 */
#include "VorlixCommon/Network/ReplicationRecords.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"

namespace ReplicationRecords {
namespace {

// Aligns, fills in the size at start, or takes the whole record back when it is too long.
std::uint32_t finish(BitStream& stream, std::size_t start, const NetObj& object)
{
    // Padding comes first so that the division is exact: a 9-byte header with 3 payload bits is 75
    // bits, padded to 80, and counts as 10 bytes.
    stream.alignWriteToByteBoundary();
    const std::size_t bytes = (stream.getWriteOffset() - start) / 8;
    // A larger size would be cut to 16 bits: 65536 would be stored as 0.
    if (bytes > kMaxRecordBytes) {
        stream.setWriteOffset(start);
        LOG_ERROR_CH(LogFlag::Network, "Replication record of ", bytes, " bytes for ", object.getNetObjType(), " ",
                     object.getId(), " exceeds ", kMaxRecordBytes, " bytes, not sent");
        return 0;
    }
    const std::size_t end = stream.getWriteOffset();
    stream.setWriteOffset(start);
    stream.write(static_cast<std::uint16_t>(bytes));
    // Without going back to the end, the next write would land on this record's header.
    stream.setWriteOffset(end);
    return static_cast<std::uint32_t>(bytes);
}

}  // namespace

std::uint32_t writeUpdateRecord(BitStream& stream, const NetObj& object, NetObjUpdateKind kind, bool withCreate)
{
    stream.alignWriteToByteBoundary();
    const std::size_t start = stream.getWriteOffset();
    stream.write(std::uint16_t(0));
    stream.write(object.getNetObjType());
    stream.write(object.getTypeId());
    stream.write(kind);
    stream.write(static_cast<std::uint32_t>(object.getId()));
    switch (kind) {
    case NetObjUpdateKind::Create:
        object.writeCreationData(stream, false);
        break;
    case NetObjUpdateKind::Update:
        object.writeUpdateState(stream, false, withCreate);
        break;
    case NetObjUpdateKind::Destroy:
        object.writeDestroyData(stream, false);
        break;
    // Other kinds add no payload, so the record is the 9 header bytes alone.
    default:
        break;
    }
    return finish(stream, start, object);
}

std::uint32_t writeTickStateRecord(BitStream& stream, const NetObj& object)
{
    stream.alignWriteToByteBoundary();
    const std::size_t start = stream.getWriteOffset();
    stream.write(std::uint16_t(0));
    stream.write(object.getNetObjType());
    stream.write(object.getTypeId());
    stream.write(static_cast<std::uint32_t>(object.getId()));
    object.writeTickState(stream);
    return finish(stream, start, object);
}

}  // namespace ReplicationRecords
