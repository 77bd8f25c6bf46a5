/*
 * Turns message payloads into BitStream fields and back, for messages with strings, optional parts
 * or varying length. Apart from the checksum list, each write function has a read function that
 * must keep the same field order and conditions, since the payload does not name its fields. Where
 * a layout varies, both sides derive it from the same value: the transaction type, the message id
 * or the refusal reason. Creation text goes through compressText and writeCompressedText, then
 * readCompressedText and decompressText on the receiver. Some readers fill the caller's struct as
 * they go, so after a false result its content must not be used.
 */
#include "VorlixCommon/Network/ProtocolMessages.h"

#include <algorithm>
#include <cmath>
#include <lz4.h>
#include <numbers>

#include "VorlixCommon/Network/NetworkIds.h"

bool sameSecret(const std::string& a, const std::string& b)
{
    // A length difference has to count by itself: the loop takes missing characters as 0, so "ab"
    // and "ab" followed by a zero byte would otherwise compare equal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    // Bits set in diff are never cleared, so one differing byte decides the result although the
    // loop still runs to the longer length.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        diff |= static_cast<unsigned char>((i < a.size() ? a[i] : 0) ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

void writeChatLine(BitStream& out, const ChatLine& line)
{
    out.writeString16(line.tag);
    out.writeString16(line.name);
    out.writeString16(line.text);
}

bool readChatLine(BitStream& in, ChatLine& line)
{
    // The chain stops at the first string that fails, so line can then hold a new tag beside an
    // old text.
    return in.readString16(line.tag, kMaxNameBytes) && in.readString16(line.name, kMaxNameBytes) &&
           in.readString16(line.text, kMaxTextBytes);
}

void writeCharacterData(BitStream& out, const CharacterData& data)
{
    out.writeString16(data.name);
    out.writeString16(data.characterJson);
}

bool readCharacterData(BitStream& in, CharacterData& data)
{
    return in.readString16(data.name, kMaxNameBytes) && in.readString16(data.characterJson, kMaxTextBytes);
}

void writeInputState(BitStream& out, const InputStateMessage& input)
{
    out.write(input.tick);
    out.write(input.movementFlags);
    out.write(input.angle1);
    out.write(input.angle2);
    out.write(input.angle3);
}

bool readInputState(BitStream& in, InputStateMessage& input)
{
    // Clearing first means that a payload ending after the tick yields the defaults, angle3 = 64
    // included, and not what the caller's struct held before. That case still returns true.
    input = InputStateMessage{};
    if (!in.read(input.tick))
        return false;
    // The packed input is read as a whole or not at all.
    if (in.getNumberOfUnreadBits() >= 32) {
        (void)in.read(input.movementFlags);
        (void)in.read(input.angle1);
        (void)in.read(input.angle2);
        (void)in.read(input.angle3);
    }
    return true;
}

std::uint8_t quantizeAngle(float radians)
{
    if (!std::isfinite(radians))
        return 0;
    // One step is 2 pi / 256. For example -pi/2 gives -64, which the next line turns into 192, and
    // a full turn gives 256, which becomes 0.
    const double steps = std::round(double(radians) * 256.0 / (2.0 * std::numbers::pi));
    // fmod reduces the value while it is still a double, so a huge angle cannot overflow long. The
    // remainder keeps its sign in C++, hence the added 256 and the second %.
    const long wrapped = (long(std::fmod(steps, 256.0)) % 256 + 256) % 256;
    return std::uint8_t(wrapped);
}

std::uint8_t quantizePitch(float radians)
{
    // NaN would pass through the clamp unchanged and has no defined conversion to a byte, so
    // non-finite input becomes level.
    if (!std::isfinite(radians))
        return 64;
    // Adding pi/2 moves the lowest pitch to 0: pi/4 becomes 3 pi/4, which is 96 steps. Values
    // beyond the range stay at 0 or 128, where wrapping would flip the view to the other end.
    const double steps = std::round((double(radians) + std::numbers::pi / 2.0) * 256.0 / (2.0 * std::numbers::pi));
    return std::uint8_t(std::clamp(steps, 0.0, 128.0));
}

void writeJoinRefusal(BitStream& out, const JoinRefusalMessage& refusal)
{
    if (!refusal.hasReason)
        return;
    out.write(refusal.reason);
    if (refusal.reason == JoinRefusal_ChecksumMismatch)
        out.write(refusal.index);
}

void readJoinRefusal(BitStream& in, JoinRefusalMessage& refusal)
{
    refusal = JoinRefusalMessage{};
    // An empty payload is a valid refusal: the failed read just leaves hasReason false.
    refusal.hasReason = in.read(refusal.reason);
    if (refusal.hasReason && refusal.reason == JoinRefusal_ChecksumMismatch && !in.read(refusal.index)) {
        // A mismatch without its index cannot name a folder: treat it as a plain refusal.
        refusal.reason = JoinRefusal_Refused;
    }
}

void writeChecksums(BitStream& out, const std::vector<std::uint32_t>& values)
{
    out.write(std::uint32_t(values.size()));
    for (std::uint32_t value : values)
        out.write(value);
}

void writeCompressedText(BitStream& out, const CompressedText& text)
{
    out.write(text.uncompressedSize);
    out.writeBytes32(text.compressed);
}

bool readCompressedText(BitStream& in, CompressedText& text)
{
    std::uint32_t size = 0;
    // The cap is tested before the block is read and before size is cast to int for LZ4.
    if (!in.read(size) || size > kMaxCreationTextBytes)
        return false;
    if (!in.readBytes32(text.compressed, kMaxMessageBytes))
        return false;
    // No text of that size compresses to more than this: a longer block is not one of ours.
    if (text.compressed.size() > std::size_t(LZ4_compressBound(int(size)))) {
        // For a size of 1000 the bound is 1000 + 1000 / 255 + 16 = 1019, so a block of 1020 bytes
        // ends here.
        text.compressed.clear();
        return false;
    }
    text.uncompressedSize = size;
    return true;
}

bool compressText(const std::string& text, CompressedText& out)
{
    if (text.size() > kMaxCreationTextBytes)
        return false;
    out.uncompressedSize = std::uint32_t(text.size());
    // Worst-case room, so LZ4 cannot fail for lack of space; the buffer is cut to the bytes really
    // written below.
    out.compressed.resize(std::size_t(LZ4_compressBound(int(text.size()))));
    const int written = LZ4_compress_default(text.data(), reinterpret_cast<char*>(out.compressed.data()),
                                             int(text.size()), int(out.compressed.size()));
    if (written <= 0 && !text.empty())
        return false;
    // out stays filled even when the size test below gives false, so the result must be checked
    // before sending it.
    out.compressed.resize(std::size_t(std::max(written, 0)));
    // The packed text travels in one message.
    return out.compressed.size() <= kMaxMessageBytes - 64;
}

bool decompressText(const CompressedText& in, std::string& text)
{
    // Repeats the limits of readCompressedText, because a CompressedText can also be filled by
    // other means and both sizes are cast to int below.
    if (in.uncompressedSize > kMaxCreationTextBytes ||
        in.compressed.size() > std::size_t(LZ4_compressBound(int(in.uncompressedSize))))
        return false;
    text.assign(in.uncompressedSize, '\0');
    if (in.uncompressedSize == 0)
        return true;
    const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(in.compressed.data()), text.data(),
                                        int(in.compressed.size()), int(text.size()));
    // A malformed block gives a negative result and a short one fewer bytes than announced; both
    // fail, so from here text ends up complete or empty.
    if (got != int(in.uncompressedSize)) {
        text.clear();
        return false;
    }
    return true;
}

namespace {

// containerId directly follows the optional slot index, so a reader passing a different withSlot
// would take it from the wrong bytes.
void writeOperand(BitStream& out, const TransactionOperand& op, bool withSlot)
{
    out.write(op.item);
    out.write(op.quantity);
    out.write(op.firstIndex);
    if (withSlot)
        out.write(op.slotIndex);
    out.write(op.containerId);
}

bool readOperand(BitStream& in, TransactionOperand& op, bool withSlot)
{
    return in.read(op.item) && in.read(op.quantity) && in.read(op.firstIndex) && (!withSlot || in.read(op.slotIndex)) &&
           in.read(op.containerId);
}

// Which parts a transaction type carries: operand B, the slot index of A, the flag.
struct TransactionShape {
    bool b;
    bool slotA;
    bool flag;
};
TransactionShape shapeOf(std::uint8_t type)
{
    // Writer and reader both ask here, so changing a row changes the wire format. Type 1 carries A
    // and B with slots and no flag; type 2 carries A without a slot, then the flag. Types above 5
    // carry every part.
    switch (type) {
    case 0: return {false, true, false};
    case 1: return {true, true, false};
    case 2:
    case 3: return {false, false, true};
    case 4:
    case 5: return {false, true, true};
    default: return {true, true, true};
    }
}

}  // namespace

bool writeTransactionBatch(BitStream& out, const std::vector<TransactionRecord>& batch)
{
    // The count is one byte on the wire. An empty batch is valid and sends just a count of 0.
    if (batch.size() > kMaxTransactionCount)
        return false;
    out.write(std::uint8_t(batch.size()));
    for (const TransactionRecord& record : batch) {
        const TransactionShape shape = shapeOf(record.type);
        out.write(record.type);
        writeOperand(out, record.a, shape.slotA);
        if (shape.b)
            writeOperand(out, record.b, true);
        if (shape.flag)
            out.write(record.flag);
    }
    return true;
}

bool readTransactionBatch(BitStream& in, std::vector<TransactionRecord>& batch)
{
    std::uint8_t count = 0;
    if (!in.read(count))
        return false;
    // Records collect in a local vector, so a batch cut short at its last record leaves the
    // caller's vector as it was.
    std::vector<TransactionRecord> read;
    for (std::uint8_t i = 0; i < count; ++i) {
        TransactionRecord record;
        if (!in.read(record.type))
            return false;
        const TransactionShape shape = shapeOf(record.type);
        if (!readOperand(in, record.a, shape.slotA) || (shape.b && !readOperand(in, record.b, true)) ||
            (shape.flag && !in.read(record.flag)))
            return false;
        read.push_back(record);
    }
    batch = std::move(read);
    return true;
}

void writeWeld(BitStream& out, std::uint8_t id, const WeldRequest& weld)
{
    out.write(weld.idA);
    out.write(weld.idB);
    if (id == ID_C_WELD_JOINT)
        out.write(weld.jointId);
    // Merging sends the two ids alone; the other ids add the matrix, element i at byte i * 4, so
    // the last one fills bytes 60 to 63.
    if (id != ID_C_MERGE_BODIES) {
        RecordImage<64> image;
        for (std::size_t i = 0; i < 16; ++i)
            image.put<float>(i * 4, weld.matrix[i]);
        out.writeRecord(image);
    }
}

bool readWeld(BitStream& in, std::uint8_t id, WeldRequest& weld)
{
    // Fields the id does not carry keep their defaults, jointId 0 and a zero matrix, and weld
    // changes only once everything has been read.
    WeldRequest read;
    if (!in.read(read.idA) || !in.read(read.idB) || (id == ID_C_WELD_JOINT && !in.read(read.jointId)))
        return false;
    if (id != ID_C_MERGE_BODIES) {
        RecordImage<64> image;
        if (!in.readRecord(image))
            return false;
        for (std::size_t i = 0; i < 16; ++i)
            read.matrix[i] = image.get<float>(i * 4);
    }
    weld = read;
    return true;
}

void writeHeldItem(BitStream& out, const HeldItemRequest& item)
{
    out.write(item.characterId);
    out.write(item.item);
    out.write(item.instanceId);
}

bool readHeldItem(BitStream& in, HeldItemRequest& item)
{
    HeldItemRequest read;
    if (!in.read(read.characterId) || !in.read(read.item) || !in.read(read.instanceId))
        return false;
    item = read;
    return true;
}

void writeImportCreation(BitStream& out, const ImportCreationRequest& request)
{
    out.write(request.liftId);
    writeCompressedText(out, request.creation);
}

bool readImportCreation(BitStream& in, ImportCreationRequest& request)
{
    return in.read(request.liftId) && readCompressedText(in, request.creation);
}
