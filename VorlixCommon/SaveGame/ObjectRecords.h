#pragma once
// The framing of object records: u16 length (the whole record, this field included), u8
// NetObjType, u8 type id, u8 operation, u32 id, then for store records the type's index fields,
// creation data and update state, padded to a byte.
#include <cstddef>
#include <cstdint>

class BitStream;

// The bytes of the index fields that follow the 9-byte head, by NetObjType; 0 for types without.
std::size_t objectRecordHeaderBytes(std::uint8_t type);

// Completes a record whose length field was written as 0 at start (in bits): pads to a byte,
// writes the length and returns it. A record longer than 65,535 bytes gets no length; the
// result is then above 0xFFFF and the caller must drop the record.
std::uint32_t finishRecord(BitStream& stream, std::size_t start);

// The head of one record as the readers walk it.
struct ObjectRecordHead {
    std::uint16_t length = 0;
    std::uint8_t type = 0;
    std::uint8_t typeId = 0;
    std::uint8_t operation = 0;
    std::uint32_t id = 0;
    std::size_t start = 0;  // bit offset of the byte after the length field
};

// Reads the head at the stream's read position. False at the end of the stream, and for a record
// whose length is shorter than its head or longer than what the stream holds (the walk must stop:
// nothing after such a record can be trusted).
bool readObjectRecordHead(BitStream& stream, ObjectRecordHead& head);
