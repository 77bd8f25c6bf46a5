/*
 * Pins down the exact bytes BitStream puts on the wire and checks that reading them gives the same
 * values back. Values are packed bit after bit with the most significant bit first, so a single
 * boolean shifts what follows it off the byte grid until something pads. The stream carries no
 * type information, which means reads have to follow the order of the writes. A read that runs out
 * of data returns false and leaves the read offset where it was, while a string over the reader's
 * limit is refused but skipped. The write offset doubles as the length of the stream, so moving it
 * back shortens the data.
 */
#include "VorlixCommon/Network/BitStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Prints the used bytes as two digits each, separated by spaces. A partly filled last byte is
// printed whole, with its unused low bits as zeros: nine set bits give "ff 80".
std::string hex(const BitStream& stream)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < stream.getNumberOfBytesUsed(); ++i) {
        if (i)
            text += ' ';
        // The upper four bits come first, to match the way the expected strings are written.
        text += digits[stream.getData()[i] >> 4];
        text += digits[stream.getData()[i] & 15];
    }
    return text;
}

}  // namespace

// Compares the bit count as well as the bytes, because the bytes alone cannot tell 9 bits of "ff
// 80" from 16.
TEST(BitStream, WireBytesOfEachForm)
{
    struct Case {
        const char* name;
        std::function<void(BitStream&)> write;
        std::size_t bits;
        const char* bytes;
    };
    // The padding of a string16 sits between its count and its text. After one boolean the 16-bit
    // count ends at bit 17, the text starts at bit 24, and two characters end at bit 40. With an
    // empty text there is nothing to align, so the stream stops at 17.
    const std::vector<Case> cases = {
        {"u32 most significant byte first", [](BitStream& s) { s.write(std::uint32_t(0x01020304)); }, 32,
            "01 02 03 04"},
        {"negative i16", [](BitStream& s) { s.write(std::int16_t(-2)); }, 16, "ff fe"},
        {"float", [](BitStream& s) { s.write(1.0f); }, 32, "3f 80 00 00"},
        {"u64", [](BitStream& s) { s.write(std::uint64_t(0x0102030405060708ull)); }, 64,
            "01 02 03 04 05 06 07 08"},
        {"bool is one bit, no realignment", [](BitStream& s) { s.write(true); s.write(std::uint8_t(0xFF)); },
            9, "ff 80"},
        {"uuid reversed as a block",
            [](BitStream& s) { s.write(uuidFromString("8c7efc37-cd7c-4262-976e-39585f8527bf")); }, 128,
            "bf 27 85 5f 58 39 6e 97 62 42 7c cd 37 fc 7e 8c"},
        {"string16 pads after its count", [](BitStream& s) { s.write(true); s.writeString16("ab"); }, 40,
            "80 01 00 61 62"},
        {"empty string16 has no padding", [](BitStream& s) { s.write(true); s.writeString16(""); }, 17,
            "80 00 00"},
        {"bytes32 is not aligned", [](BitStream& s) {
             // One bit, a 32-bit count and one byte make 41 bits. The last bit of the count is the
             // 1 that opens the fifth byte, seven bits of 0xFF fill it up to ff, and the eighth
             // spills over as 80.
             s.write(true);
             const std::uint8_t data[] = {0xFF};
             s.writeBytes32(data, 1);
         }, 41, "80 00 00 00 ff 80"},
        {"Vec3i as one value travels z, y, x", [](BitStream& s) {
             // The twelve bytes are reversed as one block, which turns the order of the elements
             // around and also puts each one's most significant byte first.
             const std::int32_t v[3] = {1, 2, 3};
             s.writeCompound(v, 3);
         }, 96, "00 00 00 03 00 00 00 02 00 00 00 01"},
        // Creation data of a static body at the identity rotation and origin (1, 2, 3): world id,
        // the quaternion x, y, z, w as one block (w first), then the origin.
        {"static body creation data", [](BitStream& s) {
             s.write(std::uint16_t(0));
             const float rotation[4] = {0, 0, 0, 1};
             s.writeCompound(rotation, 4);
             // Written as three separate floats, so the origin keeps its x, y, z order, unlike the
             // compound above. The sizes add up to 16 + 128 + 96 = 240 bits.
             s.write(1.0f);
             s.write(2.0f);
             s.write(3.0f);
         }, 240, "00 00 3f 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3f 80 00 00 40 00 00 00 40 40 00 00"},
        // A script blob: magic, version 1, then tag 2 with a one-bit boolean, then tag 8 with 100;
        // everything after the boolean is off the byte grid.
        {"script value blob", [](BitStream& s) {
             s.writeBytes("LUA", 3);
             s.write(std::uint32_t(1));
             s.write(std::uint8_t(2));
             // This bit moves the rest by one place. A set bit followed by tag 8 (00001000) reads
             // 10000100, or 84; the leftover 0 and 100 (01100100) give 32 and a last 0, which
             // makes 81 bits.
             s.write(true);
             s.write(std::uint8_t(8));
             s.write(std::int8_t(100));
         }, 81, "4c 55 41 00 00 00 01 02 84 32 00"},
    };
    for (const Case& c : cases) {
        BitStream stream;
        c.write(stream);
        EXPECT_EQ(stream.getNumberOfBitsUsed(), c.bits) << c.name;
        EXPECT_EQ(hex(stream), c.bytes) << c.name;
    }
}

TEST(BitStream, RecordTravelsAsOneReversedBlock)
{
    // Each byte holds its own index, so a byte that lands in the wrong place on the wire tells
    // where it came from.
    RecordImage<88> record;
    for (std::size_t i = 0; i < 88; ++i)
        record.put<std::uint8_t>(i, std::uint8_t(i));

    BitStream out;
    // The message id is written on its own and is not part of the reversed block, so the record
    // starts at wire byte 1.
    out.write(std::uint8_t(146));
    out.writeRecord(record);
    ASSERT_EQ(out.getNumberOfBytesUsed(), 89u);
    // Wire byte 1 holds record byte 87 and wire byte 88 holds record byte 0.
    for (std::size_t i = 0; i < 88; ++i)
        ASSERT_EQ(out.getData()[1 + i], 87 - i) << "wire byte " << 1 + i;

    BitStream in(out.getData(), out.getNumberOfBytesUsed());
    std::uint8_t id = 0;
    RecordImage<88> back;
    ASSERT_TRUE(in.read(id));
    ASSERT_TRUE(in.readRecord(back));
    EXPECT_EQ(id, 146);
    EXPECT_EQ(std::memcmp(back.data(), record.data(), 88), 0);

    // Fields keep their little-endian image, so an int32 at offset 0 travels last, byte-reversed.
    RecordImage<12> connect;
    // In the record this int32 lies as 44 33 22 11. Reversing all twelve bytes sends it last as 11
    // 22 33 44, while the -1 at offset 8 goes first.
    connect.put<std::int32_t>(0, 0x11223344);
    connect.put<float>(4, 1.0f);
    connect.put<std::int32_t>(8, -1);
    BitStream wire;
    wire.writeRecord(connect);
    EXPECT_EQ(hex(wire), "ff ff ff ff 3f 80 00 00 11 22 33 44");
    BitStream wireIn(wire.getData(), wire.getNumberOfBytesUsed());
    RecordImage<12> connectBack;
    ASSERT_TRUE(wireIn.readRecord(connectBack));
    EXPECT_EQ(connectBack.get<std::int32_t>(0), 0x11223344);
    EXPECT_EQ(connectBack.get<float>(4), 1.0f);
    EXPECT_EQ(connectBack.get<std::int32_t>(8), -1);
}

// Repeats the same sequence behind 0 to 7 leading bits, so values cross byte borders in each
// possible way. The first string16 pads to a byte boundary, and from there on the layout no longer
// depends on the lead.
TEST(BitStream, ValuesRoundTripAtEveryBitOffset)
{
    const Uuid id = uuidFromString("ed185725-ea12-43fc-9cd7-4295d0dbf88b");
    for (unsigned lead = 0; lead < 8; ++lead) {
        BitStream out;
        // Takes the low bits of the value: a lead of 3 writes 0x5A & 7 = 2, and a lead of 0 writes
        // nothing.
        out.writeBits(0x5A, lead);
        out.write(std::int8_t(-100));
        out.write(std::uint16_t(0xBEEF));
        out.write(std::int32_t(std::numeric_limits<std::int32_t>::min()));
        out.write(std::int64_t(-1234567890123456789ll));
        // Has an exact binary form, and the bits travel unchanged, so the comparison below needs
        // no tolerance.
        out.write(-0.15625f);
        out.write(3.141592653589793);
        out.write(false);
        out.write(id);
        // The conversion from a literal stops at the first zero byte, so just "text with " is
        // written. The next line passes an explicit length and keeps its zero.
        out.writeString16("text with \0 inside");
        out.writeString16(std::string("a\0b", 3));
        out.writeBytes32(std::vector<std::uint8_t>{1, 2, 3});
        out.writeBits(0x1FFFF, 17);

        // The reader is given whole bytes, so up to 7 padding bits follow the last value.
        BitStream in(out.getData(), out.getNumberOfBytesUsed());
        std::uint64_t leadBits = 0, tail = 0;
        std::int8_t i8 = 0;
        std::uint16_t u16 = 0;
        std::int32_t i32 = 0;
        std::int64_t i64 = 0;
        float f = 0;
        double d = 0;
        // Starts as the opposite of what was written, so a read that did nothing would be noticed.
        bool b = true;
        Uuid uuid;
        std::string s1, s2;
        std::vector<std::uint8_t> bytes;
        // && runs the reads from left to right in the order of the writes and stops at the first
        // that fails. Reading zero bits at lead 0 has to count as a success.
        ASSERT_TRUE(in.readBits(leadBits, lead) && in.read(i8) && in.read(u16) && in.read(i32) && in.read(i64) &&
                    in.read(f) && in.read(d) && in.read(b) && in.read(uuid) && in.readString16(s1) &&
                    in.readString16(s2) && in.readBytes32(bytes) && in.readBits(tail, 17))
            << "lead " << lead;
        EXPECT_EQ(leadBits, lead ? (0x5Au & ((1u << lead) - 1)) : 0u);
        EXPECT_EQ(i8, -100);
        EXPECT_EQ(u16, 0xBEEF);
        EXPECT_EQ(i32, std::numeric_limits<std::int32_t>::min());
        EXPECT_EQ(i64, -1234567890123456789ll);
        EXPECT_EQ(f, -0.15625f);
        EXPECT_EQ(d, 3.141592653589793);
        EXPECT_FALSE(b);
        EXPECT_EQ(uuid, id);
        EXPECT_EQ(s1, "text with ");
        EXPECT_EQ(s2, std::string("a\0b", 3));
        EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(tail, 0x1FFFFu);
        EXPECT_LT(in.getNumberOfUnreadBits(), 8u);  // a received packet ends in whole bytes
    }
}

TEST(BitStream, ReadingPastTheEndFailsAndKeepsPosition)
{
    BitStream out;
    out.write(true);
    out.write(std::uint16_t(0xABCD));  // 17 bits in all

    struct Case {
        const char* name;
        // Returns true if the read succeeded or, where the lambda checks it, if the target was
        // changed. The loop therefore expects false.
        std::function<bool(BitStream&)> read;
    };
    const std::vector<Case> cases = {
        {"u32", [](BitStream& s) { std::uint32_t v = 7; return s.read(v) || v != 7; }},
        {"double", [](BitStream& s) { double v = 7; return s.read(v) || v != 7; }},
        {"uuid", [](BitStream& s) { Uuid v; return s.read(v); }},
        {"bits", [](BitStream& s) { std::uint64_t v = 0; return s.readBits(v, 18); }},
        {"record", [](BitStream& s) { RecordImage<4> r; return s.readRecord(r); }},
        {"compound", [](BitStream& s) { float v[2]; return s.readCompound(v, 2); }},
        {"ignore", [](BitStream& s) { return s.ignoreBits(18); }},
    };
    for (const Case& c : cases) {
        BitStream in(out.getData(), out.getNumberOfBytesUsed());
        // The buffer has 24 bits because the length was rounded up to bytes. Without this cut, the
        // 18-bit reads would succeed on padding.
        in.setWriteOffset(17);  // the received length in bits
        EXPECT_FALSE(c.read(in)) << c.name;
        EXPECT_EQ(in.getReadOffset(), 0u) << c.name;
    }

    BitStream in(out.getData(), out.getNumberOfBytesUsed());
    bool flag = false;
    std::uint16_t value = 0;
    EXPECT_TRUE(in.read(flag) && in.read(value));
    EXPECT_EQ(value, 0xABCD);
    std::uint8_t more = 0;
    EXPECT_FALSE(in.read(more));  // only the 7 padding bits of the last byte are left

    // A null buffer of length zero is a valid empty stream: the read fails and the target keeps
    // its value.
    BitStream empty(nullptr, 0);
    std::uint8_t byte = 1;
    EXPECT_FALSE(empty.read(byte));
    EXPECT_EQ(byte, 1);
}

TEST(BitStream, HostileCountsAreRefusedBeforeAllocating)
{
    // A bytes32 count far beyond the packet.
    BitStream huge;
    // Claims 4294967295 bytes while one follows. The count must be held against what is left in
    // the stream before the vector is resized.
    huge.write(std::uint32_t(0xFFFFFFFF));
    huge.write(std::uint8_t(1));
    std::vector<std::uint8_t> bytes{9};
    EXPECT_FALSE(huge.readBytes32(bytes));
    EXPECT_EQ(huge.getReadOffset(), 0u);

    // A count above the receiver's limit.
    BitStream limited;
    // The refusal at a limit of 9 must not consume anything, since the next call reads the same
    // ten bytes from the start.
    limited.writeBytes32(std::vector<std::uint8_t>(10, 0xAA));
    EXPECT_FALSE(limited.readBytes32(bytes, 9));
    EXPECT_TRUE(limited.readBytes32(bytes, 10));
    EXPECT_EQ(bytes.size(), 10u);

    // A string16 whose count runs past the end.
    BitStream shortString;
    // Laid out by hand as writeString16 would do it from an aligned position, but with three of
    // the five bytes promised.
    shortString.write(std::uint16_t(5));
    shortString.writeBytes("abc", 3);
    // Unlike a failed read of a number, a failed string read clears its target.
    std::string text = "old";
    EXPECT_FALSE(shortString.readString16(text));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(shortString.getReadOffset(), 0u);

    // A name longer than the receiver's 127-byte buffer is read past, not taken; the rest of the
    // message still reads.
    BitStream longName;
    // Unlike the cut string above, this one is all there, so the reader can step over its 256
    // bytes and stand at the number behind it.
    longName.writeString16(std::string(256, 'x'));
    longName.write(std::uint32_t(42));
    EXPECT_FALSE(longName.readString16(text, 127));
    EXPECT_TRUE(text.empty());
    std::uint32_t after = 0;
    EXPECT_TRUE(longName.read(after));
    EXPECT_EQ(after, 42u);
}

TEST(BitStream, OffsetsAlignmentAndPatching)
{
    BitStream s;
    s.write(true);
    s.alignWriteToByteBoundary();
    EXPECT_EQ(s.getWriteOffset(), 8u);
    s.alignWriteToByteBoundary();  // already aligned
    EXPECT_EQ(s.getWriteOffset(), 8u);

    // Reserve a count, write the items, then go back and patch it.
    const std::size_t countAt = s.getWriteOffset();
    // Holds the place of the count at bits 8 to 23. The end at bit 40 is saved first and restored
    // after the patch; otherwise the stream would end right behind the count and lose both items.
    s.write(std::uint16_t(0));
    s.write(std::uint8_t(0x11));
    s.write(std::uint8_t(0x22));
    const std::size_t end = s.getWriteOffset();
    s.setWriteOffset(countAt);
    s.write(std::uint16_t(2));
    s.setWriteOffset(end);
    EXPECT_EQ(hex(s), "80 00 02 11 22");

    // Moving the write offset back drops the tail from the count of bits used.
    s.setWriteOffset(3);
    EXPECT_EQ(s.getNumberOfBytesUsed(), 1u);
    // Overwrites bits 3 to 10, leaving the set bit 0 in place. The stream is now 11 bits long and
    // takes two bytes.
    s.write(std::uint8_t(0));
    EXPECT_EQ(hex(s), "80 00");

    BitStream r(s.getData(), s.getNumberOfBytesUsed());
    bool first = false;
    ASSERT_TRUE(r.read(first));
    EXPECT_TRUE(r.alignReadToByteBoundary());
    EXPECT_EQ(r.getReadOffset(), 8u);
    // An offset past the end is held at the end, here 16 bits.
    r.setReadOffset(100);
    EXPECT_EQ(r.getReadOffset(), 16u);
    // At the end the alignment may report either result, as long as it does not succeed with bits
    // still left to read.
    EXPECT_FALSE(r.alignReadToByteBoundary() && r.getNumberOfUnreadBits() > 0);
    r.resetReadPointer();
    // Two bytes are exactly the whole stream, so even one more bit has to be refused.
    EXPECT_TRUE(r.ignoreBytes(2));
    EXPECT_FALSE(r.ignoreBits(1));
}

TEST(BitStream, UnreadBitsMoveToAnotherStream)
{
    BitStream message;
    message.write(std::uint8_t(166));
    message.write(true);
    message.write(std::uint32_t(0xCAFEF00D));
    std::uint8_t id = 0;
    // Taking the id off leaves 33 bits, the flag and the number, which is what gets moved.
    ASSERT_TRUE(message.read(id));

    BitStream kept;
    kept.write(false);  // the copy lands at an odd offset
    // Asking for one bit too many must neither write nor consume anything: the copy below still
    // finds all 33 bits, and the reads afterwards find them right behind the pad.
    EXPECT_FALSE(kept.writeFrom(message, message.getNumberOfUnreadBits() + 1));
    ASSERT_TRUE(kept.writeFrom(message, message.getNumberOfUnreadBits()));
    EXPECT_EQ(message.getNumberOfUnreadBits(), 0u);

    bool pad = true, flag = false;
    std::uint32_t value = 0;
    ASSERT_TRUE(kept.read(pad) && kept.read(flag) && kept.read(value));
    EXPECT_FALSE(pad);
    EXPECT_TRUE(flag);
    EXPECT_EQ(value, 0xCAFEF00Du);
}
