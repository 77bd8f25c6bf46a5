/*
 * Checks how a tagged value is written to and read from a bit stream: one tag byte, then a payload
 * whose size depends on the tag. The tests write bytes by hand or with writeTaggedValue, read them
 * back with readTaggedValue, and look at both the result and the read position. The position
 * matters because values follow each other without separators, so reading one bit too many or too
 * few would garble whatever comes next. Refused input covers bad text lengths and streams that end
 * early.
 */
#include <gtest/gtest.h>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/renderer/TaggedValue.h"

namespace {

struct TagCase {
    const char* name;
    std::uint8_t tag;
    // Counts the payload only; the 8 bits of the tag come on top.
    std::size_t payloadBits;
};

class TaggedValueSizes : public ::testing::TestWithParam<TagCase> {};

// Every tag's value round-trips and consumes exactly its own bits, so a marker written after it
// is read next.
TEST_P(TaggedValueSizes, ConsumesItsPayloadAndRoundTrips)
{
    const TagCase& c = GetParam();
    TaggedValue written;
    written.tag = c.tag;
    // Each byte gets a different value, so a swapped, shifted or dropped byte shows up in the
    // comparison.
    for (std::size_t i = 0; i < written.payload.size(); ++i)
        written.payload[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Text needs a valid length, and the pattern above does not provide one: 0xA0 read as a signed
    // byte is negative.
    if (c.tag == 8)
        ASSERT_TRUE(written.setText("lamp"));

    BitStream stream;
    writeTaggedValue(written, stream);
    stream.write(std::uint16_t{0xBEEF});
    // Tag, payload and marker: for U16 this is 8 + 16 + 16 = 40 bits.
    EXPECT_EQ(stream.getWriteOffset(), 8 + c.payloadBits + 16);

    TaggedValue read;
    ASSERT_TRUE(readTaggedValue(read, stream));
    EXPECT_EQ(stream.getReadOffset(), 8 + c.payloadBits);
    std::uint16_t marker = 0;
    ASSERT_TRUE(stream.read(marker));
    EXPECT_EQ(marker, 0xBEEF);

    EXPECT_EQ(read.tag, c.tag);
    // Text is compared over six bytes of the record although only five travel, the length and the
    // four letters of "lamp". The byte after the letters must match as well.
    const std::size_t payloadBytes = c.tag == 8 ? 6 : c.payloadBits / 8;
    for (std::size_t i = 0; i < payloadBytes; ++i)
        EXPECT_EQ(read.payload[i], written.payload[i]) << "byte " << i;
}

// Tags 0, 9 and 200 have no payload. Reading them still succeeds and keeps the tag, so an unknown
// tag takes 8 bits and no more.
INSTANTIATE_TEST_SUITE_P(Table, TaggedValueSizes,
                         ::testing::Values(TagCase{"U16", 1, 16}, TagCase{"U32", 2, 32}, TagCase{"Float", 3, 32},
                                           TagCase{"Two", 4, 64}, TagCase{"Three", 5, 96}, TagCase{"Four", 6, 128},
                                           TagCase{"Wide", 7, 128}, TagCase{"Text", 8, 8 + 32},
                                           TagCase{"UnknownZero", 0, 0}, TagCase{"UnknownNine", 9, 0},
                                           TagCase{"UnknownHigh", 200, 0}),
                         [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

TEST(TaggedValue, ValuesTravelBigEndian)
{
    BitStream stream;
    stream.write(std::uint8_t{2});
    stream.write(std::uint32_t{0x01020304});
    const std::uint8_t* bytes = stream.getData();
    // Byte 0 is the tag, so the number fills bytes 1 to 4 with its most significant byte first.
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[4], 0x04);
    TaggedValue value;
    ASSERT_TRUE(readTaggedValue(value, stream));
    EXPECT_EQ(value.u32(0), 0x01020304u);
}

TEST(TaggedValue, EmptyTextTakesSixteenBits)
{
    BitStream stream;
    stream.write(std::uint8_t{8});
    stream.write(std::int8_t{0});
    TaggedValue value;
    // Filled with a non-zero pattern, so that the zero expected in byte 1 can only come from the
    // read itself.
    value.payload.fill(0x55);
    ASSERT_TRUE(readTaggedValue(value, stream));
    EXPECT_EQ(stream.getReadOffset(), 16u);
    EXPECT_EQ(value.text(), "");
    EXPECT_EQ(value.payload[1], 0);
}

struct BadTextCase {
    const char* name;
    // Signed, as it is in the stream, so one byte can also announce a negative length.
    std::int8_t length;
    std::size_t bytesPresent;
};

class TaggedValueBadText : public ::testing::TestWithParam<BadTextCase> {};

// A text longer than the record, a negative length or a short stream is refused; the record's
// text stays within its field.
TEST_P(TaggedValueBadText, IsRefused)
{
    const BadTextCase& c = GetParam();
    BitStream stream;
    stream.write(std::uint8_t{8});
    stream.write(c.length);
    for (std::size_t i = 0; i < c.bytesPresent; ++i)
        stream.write(static_cast<std::uint8_t>('x'));
    TaggedValue value;
    EXPECT_FALSE(readTaggedValue(value, stream));
    // Even after a refusal, text() must not run beyond the field.
    EXPECT_LE(value.text().size(), TaggedValue::kMaxTextBytes);
}

// The first three cases supply at least as many bytes as they announce, so it is the length that
// is refused and not a lack of data. ShortStream is the reverse: 3 of 10 announced bytes are
// there.
INSTANTIATE_TEST_SUITE_P(Table, TaggedValueBadText,
                         ::testing::Values(BadTextCase{"Fifteen", 15, 15}, BadTextCase{"MaxPositive", 127, 127},
                                           BadTextCase{"Negative", -1, 4}, BadTextCase{"MostNegative", -128, 0},
                                           BadTextCase{"ShortStream", 10, 3}),
                         [](const ::testing::TestParamInfo<BadTextCase>& info) { return std::string(info.param.name); });

TEST(TaggedValue, OverlongTextIsReadPastSoTheNextValueFollows)
{
    BitStream stream;
    stream.write(std::uint8_t{8});
    stream.write(std::int8_t{20});
    for (int i = 0; i < 20; ++i)
        stream.write(static_cast<std::uint8_t>('y'));
    stream.write(std::uint8_t{1});
    stream.write(std::uint16_t{0x1234});
    TaggedValue value;
    // The read fails but still moves past all 22 bytes: tag, length and 20 letters. If it stopped
    // earlier, the next read would take a 'y' for a tag.
    EXPECT_FALSE(readTaggedValue(value, stream));
    TaggedValue next;
    ASSERT_TRUE(readTaggedValue(next, stream));
    EXPECT_EQ(next.tag, 1);
    EXPECT_EQ(next.u16(), 0x1234);
}

TEST(TaggedValue, EmptyStreamHasNoValue)
{
    BitStream stream;
    TaggedValue value;
    // Not even the tag can be read. This differs from an unknown tag, which counts as a value.
    EXPECT_FALSE(readTaggedValue(value, stream));
}

struct ShortCase {
    const char* name;
    std::uint8_t tag;
    std::size_t bytesPresent;
};

class TaggedValueShortStream : public ::testing::TestWithParam<ShortCase> {};

TEST_P(TaggedValueShortStream, ReportsTheMissingPayload)
{
    BitStream stream;
    stream.write(GetParam().tag);
    for (std::size_t i = 0; i < GetParam().bytesPresent; ++i)
        stream.write(std::uint8_t{0});
    TaggedValue value;
    EXPECT_FALSE(readTaggedValue(value, stream));
}

// The numeric cases are one byte short: 1 of 2, 11 of 12 and 15 of 16. A payload that is nearly
// complete must therefore be refused too. The text case ends before its length byte.
INSTANTIATE_TEST_SUITE_P(Table, TaggedValueShortStream,
                         ::testing::Values(ShortCase{"U16", 1, 1}, ShortCase{"Three", 5, 11},
                                           ShortCase{"Wide", 7, 15}, ShortCase{"TextWithoutLength", 8, 0}),
                         [](const ::testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

}  // namespace
