#include "VorlixCommon/SaveGame/ObjectRecords.h"

#include "VorlixCommon/Network/BitStream.h"

namespace {
constexpr std::size_t kHeadBytes = 9;
}

std::size_t objectRecordHeaderBytes(std::uint8_t type)
{
    switch (type) {
    case 0:
    case 5:
        return 18;
    case 1:
        return 4;
    case 2:
        return 8;
    case 3:
        return 5;
    default:
        return 0;
    }
}

std::uint32_t finishRecord(BitStream& stream, std::size_t start)
{
    stream.alignWriteToByteBoundary();
    const std::size_t end = stream.getWriteOffset();
    const std::uint32_t length = static_cast<std::uint32_t>((end - start) / 8);
    if (length > 0xFFFF) return length;
    stream.setWriteOffset(start);
    stream.write(static_cast<std::uint16_t>(length));
    stream.setWriteOffset(end);
    return length;
}

bool readObjectRecordHead(BitStream& stream, ObjectRecordHead& head)
{
    const std::size_t begin = stream.getReadOffset();
    if (begin % 8 != 0 && !stream.alignReadToByteBoundary()) return false;
    const std::size_t recordStart = stream.getReadOffset();
    if (!stream.read(head.length)) return false;
    head.start = stream.getReadOffset();
    if (head.length < kHeadBytes || stream.getNumberOfUnreadBits() < (head.length - 2u) * 8u ||
        !stream.read(head.type) || !stream.read(head.typeId) || !stream.read(head.operation) || !stream.read(head.id)) {
        stream.setReadOffset(recordStart);
        return false;
    }
    return true;
}
