/*
 * Packs values into a growing byte buffer at any bit position and unpacks them again. The typed
 * and block writers end in writeRawBits, which appends at m_bitsUsed, and their readers end in
 * readRawBits, which takes from m_readOffset. The read offset never passes m_bitsUsed, which keeps
 * the unsigned count of unread bits from wrapping. The buffer may be longer than the bits in use,
 * so its size says nothing about the length of the content.
 */
#include "VorlixCommon/Network/BitStream.h"

#include <algorithm>

namespace {

constexpr std::size_t kString16MaxBytes = 0xFFFF;

}  // namespace

BitStream::BitStream() = default;

BitStream::BitStream(const void* data, std::size_t byteCount)
{
    if (data && byteCount > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_data.assign(bytes, bytes + byteCount);
        // Input is counted in whole bytes, so padding bits in a sender's last byte count as unread
        // data here.
        m_bitsUsed = byteCount * 8;
    }
}

void BitStream::write(const Uuid& uuid)
{
    writeReversed(uuid.data(), Uuid::kSize);
}

bool BitStream::read(Uuid& uuid)
{
    // The temporary keeps the caller's uuid unchanged when the stream is too short.
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    if (!readReversed(bytes.data(), bytes.size()))
        return false;
    uuid = Uuid(bytes);
    return true;
}

void BitStream::writeReversed(const void* data, std::size_t byteCount)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> reversed(bytes, bytes + byteCount);
    std::reverse(reversed.begin(), reversed.end());
    writeRawBits(reversed.data(), byteCount * 8);
}

bool BitStream::readReversed(void* out, std::size_t byteCount)
{
    std::vector<std::uint8_t> bytes(byteCount);
    if (!readRawBits(bytes.data(), byteCount * 8))
        return false;
    std::reverse_copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(out));
    return true;
}

void BitStream::writeBytes(const void* data, std::size_t byteCount)
{
    writeRawBits(static_cast<const std::uint8_t*>(data), byteCount * 8);
}

bool BitStream::readBytes(void* out, std::size_t byteCount)
{
    return readRawBits(static_cast<std::uint8_t*>(out), byteCount * 8);
}

void BitStream::writeString16(std::string_view text)
{
    const std::size_t count = std::min(text.size(), kString16MaxBytes);
    write(std::uint16_t(count));
    // Padding only before bytes: the reader skips to the boundary only when the count is above 0,
    // so an empty string written mid-byte would otherwise leave the two ends out of step.
    if (count > 0) {
        // A count written at bit 3 ends at bit 19, so five zero bits follow and the text starts at
        // bit 24.
        alignWriteToByteBoundary();
        writeBytes(text.data(), count);
    }
}

bool BitStream::readString16(std::string& text, std::size_t maxBytes)
{
    text.clear();
    // Saved before the count is read, so a truncated string rewinds to its count and not just to
    // its text.
    const std::size_t start = m_readOffset;
    std::uint16_t count = 0;
    if (!read(count))
        return false;
    if (count == 0)
        return true;
    // Alignment goes first because the padding it skips must not be counted as room for the text.
    if (!alignReadToByteBoundary() || getNumberOfUnreadBits() < std::size_t(count) * 8) {
        m_readOffset = start;
        return false;
    }
    if (count > maxBytes) {
        // An oversized but complete string is stepped over, so the next field can still be read.
        // The result is false as for a truncated string, but there the position returns to the
        // count.
        m_readOffset += std::size_t(count) * 8;
        return false;
    }
    text.resize(count);
    (void)readBytes(text.data(), count);
    return true;
}

void BitStream::writeBytes32(const void* data, std::uint32_t byteCount)
{
    // Unlike string16, no padding follows the count, so the bytes may start in the middle of a
    // byte.
    write(byteCount);
    writeBytes(data, byteCount);
}

void BitStream::writeBytes32(const std::vector<std::uint8_t>& bytes)
{
    // A byte array past 4 GiB cannot be described by its count; nothing in the game gets near it.
    const auto count = std::uint32_t(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFu));
    writeBytes32(bytes.data(), count);
}

bool BitStream::readBytes32(std::vector<std::uint8_t>& bytes, std::uint32_t maxBytes)
{
    const std::size_t start = m_readOffset;
    std::uint32_t count = 0;
    if (!read(count))
        return false;
    // The count is widened before it is multiplied: in 32 bits, 0x20000000 * 8 would wrap to 0 and
    // pass the check. Both tests come before the resize, so a corrupt count cannot cause a huge
    // allocation.
    if (count > maxBytes || getNumberOfUnreadBits() < std::size_t(count) * 8) {
        m_readOffset = start;
        return false;
    }
    bytes.resize(count);
    (void)readBytes(bytes.data(), count);
    return true;
}

void BitStream::writeBits(std::uint64_t value, unsigned bitCount)
{
    // Without this return the shift below would be by 64, which is undefined for a 64-bit value.
    if (bitCount == 0)
        return;
    bitCount = std::min(bitCount, 64u);
    // Left-align the low bitCount bits so they become a bit array starting at the top bit.
    const std::uint64_t aligned = value << (64 - bitCount);
    // For value 5 and bitCount 3 the aligned value starts with the bits 101, so bytes[0] is 0xA0
    // and the rest are 0.
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = std::uint8_t(aligned >> (56 - 8 * i));
    writeRawBits(bytes, bitCount);
}

bool BitStream::readBits(std::uint64_t& value, unsigned bitCount)
{
    // More than 64 bits would overrun the 8-byte buffer. The writer cuts such a count to 64, but
    // the reader refuses it.
    if (bitCount > 64)
        return false;
    if (bitCount == 0) {
        value = 0;
        return true;
    }
    std::uint8_t bytes[8] = {};
    if (!readRawBits(bytes, bitCount))
        return false;
    std::uint64_t aligned = 0;
    for (int i = 0; i < 8; ++i)
        aligned = (aligned << 8) | bytes[i];
    // Undoes the left alignment: 0xA0 in the first byte with bitCount 3 gives 5 again.
    value = aligned >> (64 - bitCount);
    return true;
}

void BitStream::writeRawBits(const std::uint8_t* data, std::size_t bitCount)
{
    if (bitCount == 0)
        return;
    const std::size_t needed = (m_bitsUsed + bitCount + 7) / 8;
    // Growing to at least double the size keeps many small writes from reallocating each time.
    if (m_data.size() < needed)
        m_data.resize(std::max(needed, m_data.size() * 2), 0);

    // The number of bits already taken in the current byte, counted from its top.
    const unsigned shift = m_bitsUsed & 7;
    std::size_t out = m_bitsUsed >> 3;
    const std::size_t fullBytes = bitCount / 8;
    if (shift == 0) {
        std::memcpy(m_data.data() + out, data, fullBytes);
        out += fullBytes;
    } else {
        // Each source byte straddles two stream bytes; the bits it covers are replaced, so a
        // write after moving the write offset back patches what was there.
        const std::uint8_t keepHigh = std::uint8_t(0xFF << (8 - shift));
        // With shift 3, keepHigh is 0xE0: the top five bits of a source byte fill the low five of
        // m_data[out], and its last three go to the top of the next byte.
        for (std::size_t i = 0; i < fullBytes; ++i, ++out) {
            m_data[out] = std::uint8_t((m_data[out] & keepHigh) | (data[i] >> shift));
            m_data[out + 1] = std::uint8_t((m_data[out + 1] & ~keepHigh) | std::uint8_t(data[i] << (8 - shift)));
        }
    }
    const unsigned rest = bitCount & 7;
    if (rest != 0) {
        // The last rest bits of the source sit at the top of its final byte.
        for (unsigned bit = 0; bit < rest; ++bit) {
            // The position may run into the next byte: with shift 6 and five bits left, two land
            // in this byte and three in the following one. Bits are cleared as well as set, so
            // patching replaces old content.
            const std::size_t position = (out << 3) + shift + bit;
            const std::uint8_t mask = std::uint8_t(0x80 >> (position & 7));
            if (data[fullBytes] & (0x80 >> bit))
                m_data[position >> 3] |= mask;
            else
                m_data[position >> 3] &= std::uint8_t(~mask);
        }
    }
    m_bitsUsed += bitCount;
}

bool BitStream::readRawBits(std::uint8_t* out, std::size_t bitCount)
{
    // Tested before anything is touched, so a failed read changes neither out nor the offset. The
    // loops below rely on it to stay inside the buffer.
    if (bitCount > getNumberOfUnreadBits())
        return false;
    if (bitCount == 0)
        return true;
    const unsigned shift = m_readOffset & 7;
    std::size_t in = m_readOffset >> 3;
    const std::size_t fullBytes = bitCount / 8;
    if (shift == 0) {
        std::memcpy(out, m_data.data() + in, fullBytes);
        in += fullBytes;
    } else {
        for (std::size_t i = 0; i < fullBytes; ++i, ++in)
            out[i] = std::uint8_t((m_data[in] << shift) | (m_data[in + 1] >> (8 - shift)));
    }
    const unsigned rest = bitCount & 7;
    if (rest != 0) {
        std::uint8_t byte = std::uint8_t(m_data[in] << shift);
        // The next byte is touched only when the bits really cross into it; at the end of the data
        // it may not exist.
        if (shift + rest > 8)
            byte |= std::uint8_t(m_data[in + 1] >> (8 - shift));
        // Clears the bits after the wanted ones, so five remaining bits are masked with 0xF8 and
        // stay at the top of the byte.
        out[fullBytes] = std::uint8_t(byte & (0xFF << (8 - rest)));
    }
    m_readOffset += bitCount;
    return true;
}

bool BitStream::writeFrom(BitStream& source, std::size_t bitCount)
{
    if (bitCount > source.getNumberOfUnreadBits())
        return false;
    // The temporary array lets the two streams have different bit alignments.
    std::vector<std::uint8_t> bits((bitCount + 7) / 8);
    (void)source.readRawBits(bits.data(), bitCount);
    writeRawBits(bits.data(), bitCount);
    return true;
}

bool BitStream::ignoreBits(std::size_t bitCount)
{
    if (bitCount > getNumberOfUnreadBits())
        return false;
    m_readOffset += bitCount;
    return true;
}

void BitStream::alignWriteToByteBoundary()
{
    const unsigned rest = m_bitsUsed & 7;
    if (rest != 0)
        writeBits(0, 8 - rest);
}

bool BitStream::alignReadToByteBoundary()
{
    // Rounds up to a multiple of 8: 19 becomes 24, and 24 stays 24.
    const std::size_t aligned = (m_readOffset + 7) & ~std::size_t(7);
    if (aligned > m_bitsUsed)
        return false;
    m_readOffset = aligned;
    return true;
}

void BitStream::setWriteOffset(std::size_t bitOffset)
{
    const std::size_t needed = (bitOffset + 7) / 8;
    // The buffer only grows here. Moving the offset back leaves later bytes in place, so a caller
    // can patch a count and then restore the old offset.
    if (m_data.size() < needed)
        m_data.resize(needed, 0);
    m_bitsUsed = bitOffset;
    // Pulls the read offset back with the end, since it must not lie beyond the bits in use.
    m_readOffset = std::min(m_readOffset, m_bitsUsed);
}

void BitStream::setReadOffset(std::size_t bitOffset)
{
    m_readOffset = std::min(bitOffset, m_bitsUsed);
}

void BitStream::reset()
{
    // Drops the contents too, whereas resetWritePointer leaves the old bytes in the buffer.
    m_data.clear();
    m_bitsUsed = 0;
    m_readOffset = 0;
}
