/*
 * Stores effect parameters in a fixed 16-byte payload and moves them to and from a bit stream. The
 * tag decides how the payload is read, and wordCount gives reader and writer the same size for the
 * 32-bit tags. The accessors don't check the tag, so callers must match them to it.
 */
#include "VorlixCommon/renderer/TaggedValue.h"

#include <algorithm>
#include <cstring>

#include "VorlixCommon/Network/BitStream.h"

namespace {

// Number of 32-bit values of tags 2-6; 0 for the others.
int wordCount(std::uint8_t tag)
{
    switch (tag) {
    case 2:
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

std::uint16_t TaggedValue::u16() const
{
    // Copied byte by byte since the payload has no alignment guarantee for wider types; the value
    // is kept in the machine's own byte order.
    std::uint16_t value;
    std::memcpy(&value, payload.data(), sizeof(value));
    return value;
}

std::uint32_t TaggedValue::u32(int index) const
{
    std::uint32_t value;
    // index must be 0 to 3 to stay within the 16 bytes.
    std::memcpy(&value, payload.data() + 4 * index, sizeof(value));
    return value;
}

void TaggedValue::setU16(std::uint16_t value) { std::memcpy(payload.data(), &value, sizeof(value)); }

void TaggedValue::setU32(int index, std::uint32_t value) { std::memcpy(payload.data() + 4 * index, &value, sizeof(value)); }

std::string TaggedValue::text() const
{
    // Read as signed, so a stored 200 is -56 and yields an empty string, while a stored 100 is cut
    // to 14 bytes below.
    const auto length = static_cast<std::int8_t>(payload[0]);
    if (length <= 0)
        return {};
    return std::string(reinterpret_cast<const char*>(payload.data() + 2), std::min<int>(length, kMaxTextBytes));
}

bool TaggedValue::setText(const std::string& text)
{
    // Checked before anything is written, so a refused text leaves the old value whole.
    if (text.size() > kMaxTextBytes)
        return false;
    tag = 8;
    payload.fill(0);
    payload[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(payload.data() + 2, text.data(), text.size());
    return true;
}

bool readTaggedValue(TaggedValue& value, BitStream& stream)
{
    // The tag is overwritten before the payload arrives, so a failed read can leave a new tag over
    // old or partly read bytes.
    if (!stream.read(value.tag))
        return false;
    if (value.tag == 1) {
        std::uint16_t word = 0;
        if (!stream.read(word))
            return false;
        value.setU16(word);
        return true;
    }
    if (const int words = wordCount(value.tag); words > 0) {
        for (int i = 0; i < words; ++i) {
            std::uint32_t word = 0;
            if (!stream.read(word))
                return false;
            value.setU32(i, word);
        }
        return true;
    }
    if (value.tag == 7)
        return stream.readReversed(value.payload.data(), value.payload.size());
    if (value.tag == 8) {
        std::int8_t length = 0;
        // A negative length fails with nothing skipped, as it gives no usable byte count.
        if (!stream.read(length) || length < 0)
            return false;
        if (length > TaggedValue::kMaxTextBytes) {
            // Read past the text so the stream stays in step, but keep none of it.
            (void)stream.ignoreBytes(static_cast<std::size_t>(length));
            return false;
        }
        value.payload.fill(0);
        if (!stream.readBytes(value.payload.data() + 2, static_cast<std::size_t>(length)))
            return false;
        // Stored only after the text has arrived; if that read fails, the length stays 0 and
        // text() returns nothing.
        value.payload[0] = static_cast<std::uint8_t>(length);
        return true;
    }
    // Tags without a payload succeed and leave the payload bytes as they were.
    return true;
}

void writeTaggedValue(const TaggedValue& value, BitStream& stream)
{
    stream.write(value.tag);
    if (value.tag == 1) {
        stream.write(value.u16());
        return;
    }
    if (const int words = wordCount(value.tag); words > 0) {
        for (int i = 0; i < words; ++i)
            stream.write(value.u32(i));
        return;
    }
    if (value.tag == 7) {
        stream.writeReversed(value.payload.data(), value.payload.size());
        return;
    }
    if (value.tag == 8) {
        // A record holds at most 14 text bytes; a damaged length byte never makes the writer read
        // past the record.
        const auto stored = static_cast<std::int8_t>(value.payload[0]);
        // The clamped length is both sent and used as the byte count, so the reader stays in step:
        // 20 is sent as 14, -1 as 0.
        const auto length = static_cast<std::int8_t>(std::clamp<int>(stored, 0, TaggedValue::kMaxTextBytes));
        stream.write(length);
        stream.writeBytes(value.payload.data() + 2, static_cast<std::size_t>(length));
    }
}
