#pragma once
// Bit-granular serialisation for network messages, replication records, save blobs and script
// values. Both ends of every wire and file form use this class, so its rules are the format:
//
//   BitStream out;
//   out.write(std::uint8_t(146));        // 8 bits
//   out.write(true);                     // 1 bit; nothing is realigned after it
//   out.write(std::uint32_t(7));         // 32 bits, big-endian: 00 00 00 07
//   out.writeString16("name");           // u16 count, pad to a byte, the bytes (no terminator)
//   out.write(uuid);                     // the 16 bytes in reverse order
//   RecordImage<12> connect;             // a record written as one block:
//   connect.put<std::int32_t>(0, childA);  // fields at their offsets in the little-endian image,
//   out.writeRecord(connect);              // then the whole image reversed (byte 11 goes first)
//
//   BitStream in(out.getData(), out.getNumberOfBytesUsed());
//   std::uint8_t id; bool flag; std::uint32_t n; std::string name;
//   if (!in.read(id) || !in.read(flag) || !in.read(n) || !in.readString16(name, 127)) { ... }
//
// Bits fill each byte from its most significant bit down. Every multi-byte integer and float is
// written with its bytes reversed from the little-endian in-memory image, so it travels
// big-endian; a compound value (uuid, record, quaternion, Vec3i) is reversed as one block, so
// its components travel last first, each big-endian. A read that would run past the end returns
// false and changes neither the value nor the read position.
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Uuid.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The little-endian in-memory image of a fixed-size record, built field by field at the offsets
// its layout gives, so the wire form never depends on how this compiler lays out a struct.
template <std::size_t N>
class RecordImage {
public:
    static constexpr std::size_t kSize = N;

    template <typename T>
    void put(std::size_t offset, T value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        VORLIX_ASSERT(offset + sizeof(T) <= N);
        if (offset + sizeof(T) > N)
            return;
        const auto raw = toBits(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            m_bytes[offset + i] = std::uint8_t(raw >> (8 * i));
    }

    template <typename T>
    T get(std::size_t offset) const
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        VORLIX_ASSERT(offset + sizeof(T) <= N);
        if (offset + sizeof(T) > N)
            return T{};
        Unsigned<T> raw = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            raw |= Unsigned<T>(m_bytes[offset + i]) << (8 * i);
        return fromBits<T>(raw);
    }

    // A uuid inside a record keeps its text order in the image (byte 0 = first two digits).
    void putUuid(std::size_t offset, const Uuid& uuid) { putBytes(offset, uuid.data(), Uuid::kSize); }
    Uuid getUuid(std::size_t offset) const
    {
        std::array<std::uint8_t, Uuid::kSize> bytes{};
        getBytes(offset, bytes.data(), bytes.size());
        return Uuid(bytes);
    }

    void putBytes(std::size_t offset, const void* data, std::size_t count)
    {
        VORLIX_ASSERT(offset + count <= N);
        if (offset + count <= N)
            std::memcpy(m_bytes.data() + offset, data, count);
    }
    void getBytes(std::size_t offset, void* out, std::size_t count) const
    {
        VORLIX_ASSERT(offset + count <= N);
        if (offset + count <= N)
            std::memcpy(out, m_bytes.data() + offset, count);
    }

    std::uint8_t* data() { return m_bytes.data(); }
    const std::uint8_t* data() const { return m_bytes.data(); }

private:
    template <typename T>
    using Unsigned = std::conditional_t<sizeof(T) == 1, std::uint8_t,
        std::conditional_t<sizeof(T) == 2, std::uint16_t,
            std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;

    template <typename T>
    static Unsigned<T> toBits(T value)
    {
        if constexpr (std::is_enum_v<T>)
            return Unsigned<T>(static_cast<std::underlying_type_t<T>>(value));
        else if constexpr (std::is_same_v<T, bool>)
            return value ? 1 : 0;
        else
            return std::bit_cast<Unsigned<T>>(value);
    }
    template <typename T>
    static T fromBits(Unsigned<T> raw)
    {
        if constexpr (std::is_enum_v<T>)
            return static_cast<T>(static_cast<std::underlying_type_t<T>>(raw));
        else if constexpr (std::is_same_v<T, bool>)
            return raw != 0;
        else
            return std::bit_cast<T>(raw);
    }

    std::array<std::uint8_t, N> m_bytes{};
};

class BitStream {
public:
    // An empty stream for writing.
    BitStream();
    // A stream over a copy of received or loaded bytes, read from the start.
    BitStream(const void* data, std::size_t byteCount);

    BitStream(const BitStream&) = default;
    BitStream& operator=(const BitStream&) = default;
    BitStream(BitStream&&) noexcept = default;
    BitStream& operator=(BitStream&&) noexcept = default;

    // --- Values -------------------------------------------------------------------------------
    // bool: one bit. 8-bit types: 8 bits as they are. Wider integers, floats and doubles: their
    // bytes reversed (big-endian). Enums travel as their underlying type.
    template <typename T>
    void write(T value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "write records through RecordImage");
        if constexpr (std::is_enum_v<T>) {
            write(static_cast<std::underlying_type_t<T>>(value));
        } else if constexpr (std::is_same_v<T, bool>) {
            writeBits(value ? 1u : 0u, 1);
        } else if constexpr (sizeof(T) == 1) {
            const auto byte = std::bit_cast<std::uint8_t>(value);
            writeRawBits(&byte, 8);
        } else {
            std::uint8_t bytes[sizeof(T)];
            bigEndianBytes(value, bytes);
            writeRawBits(bytes, sizeof(T) * 8);
        }
    }

    template <typename T>
    [[nodiscard]] bool read(T& value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "read records through RecordImage");
        if constexpr (std::is_enum_v<T>) {
            std::underlying_type_t<T> raw{};
            if (!read(raw))
                return false;
            value = static_cast<T>(raw);
            return true;
        } else if constexpr (std::is_same_v<T, bool>) {
            std::uint64_t bit = 0;
            if (!readBits(bit, 1))
                return false;
            value = bit != 0;
            return true;
        } else {
            std::uint8_t bytes[sizeof(T)];
            if (!readRawBits(bytes, sizeof(T) * 8))
                return false;
            value = fromBigEndianBytes<T>(bytes);
            return true;
        }
    }

    // A uuid as one 16-byte value: its bytes in reverse order (the last two hex digits first).
    void write(const Uuid& uuid);
    [[nodiscard]] bool read(Uuid& uuid);

    // --- Blocks -------------------------------------------------------------------------------
    // A fixed record as one value: the little-endian image reversed as a whole.
    template <std::size_t N>
    void writeRecord(const RecordImage<N>& record) { writeReversed(record.data(), N); }
    template <std::size_t N>
    [[nodiscard]] bool readRecord(RecordImage<N>& record) { return readReversed(record.data(), N); }

    // Several values of one type written as one compound value (a quaternion, a Vec3i, a 4 x 4
    // matrix): element count-1 goes first, each element big-endian.
    template <typename T>
    void writeCompound(const T* values, std::size_t count)
    {
        for (std::size_t i = count; i-- > 0;)
            write(values[i]);
    }
    template <typename T>
    [[nodiscard]] bool readCompound(T* values, std::size_t count)
    {
        if (getNumberOfUnreadBits() < count * sizeof(T) * 8)
            return false;
        for (std::size_t i = count; i-- > 0;)
            (void)read(values[i]);
        return true;
    }

    // Bytes taken as one value and reversed as a whole.
    void writeReversed(const void* data, std::size_t byteCount);
    [[nodiscard]] bool readReversed(void* out, std::size_t byteCount);

    // Raw bytes in their own order at the current bit position (no alignment).
    void writeBytes(const void* data, std::size_t byteCount);
    [[nodiscard]] bool readBytes(void* out, std::size_t byteCount);

    // --- Strings and byte arrays ----------------------------------------------------------------
    // string16: u16 byte count, then (only when the count is above 0) zero bits up to the next
    // byte boundary and the bytes, no terminator. Text longer than 65535 bytes is cut there.
    void writeString16(std::string_view text);
    // Fails (false, text left empty) when the stream ends early. A count above maxBytes is read
    // past and refused: the bytes are skipped, text is left empty and the result is false.
    [[nodiscard]] bool readString16(std::string& text, std::size_t maxBytes = 0xFFFF);

    // bytes32: u32 byte count, then the bytes at the current bit position.
    void writeBytes32(const void* data, std::uint32_t byteCount);
    void writeBytes32(const std::vector<std::uint8_t>& bytes);
    // Checks the count against maxBytes and against what the stream still holds before it
    // allocates; on failure the read position is left where it was.
    [[nodiscard]] bool readBytes32(std::vector<std::uint8_t>& bytes, std::uint32_t maxBytes = 0xFFFFFFFFu);

    // --- Bits ---------------------------------------------------------------------------------
    // The low bitCount (0..64) bits of value, most significant first.
    void writeBits(std::uint64_t value, unsigned bitCount);
    [[nodiscard]] bool readBits(std::uint64_t& value, unsigned bitCount);
    // A bit array: bit 7 of data[0] first; a trailing partial byte uses its high bits.
    void writeRawBits(const std::uint8_t* data, std::size_t bitCount);
    [[nodiscard]] bool readRawBits(std::uint8_t* out, std::size_t bitCount);
    // Moves bitCount bits from the source's read position to this stream's end, as a receiver
    // does when it keeps the rest of a message for later. False (nothing moved) when the source
    // holds fewer unread bits.
    bool writeFrom(BitStream& source, std::size_t bitCount);
    [[nodiscard]] bool ignoreBits(std::size_t bitCount);
    [[nodiscard]] bool ignoreBytes(std::size_t byteCount) { return ignoreBits(byteCount * 8); }

    // Zero bits up to the next byte boundary (nothing when already on one).
    void alignWriteToByteBoundary();
    // Skips to the next byte boundary; false when that lies past the end.
    bool alignReadToByteBoundary();

    // --- Positions and contents -----------------------------------------------------------------
    // The write offset is the number of bits used. Moving it back and writing replaces the bits
    // there (patching a count written earlier); moving it forward again keeps what lay beyond.
    std::size_t getWriteOffset() const { return m_bitsUsed; }
    void setWriteOffset(std::size_t bitOffset);
    std::size_t getReadOffset() const { return m_readOffset; }
    // Clamped to the bits used.
    void setReadOffset(std::size_t bitOffset);
    void resetReadPointer() { m_readOffset = 0; }
    void resetWritePointer() { setWriteOffset(0); }
    void reset();

    std::size_t getNumberOfBitsUsed() const { return m_bitsUsed; }
    std::size_t getNumberOfBytesUsed() const { return (m_bitsUsed + 7) / 8; }
    std::size_t getNumberOfUnreadBits() const { return m_bitsUsed - m_readOffset; }
    const std::uint8_t* getData() const { return m_data.data(); }
    std::uint8_t* getData() { return m_data.data(); }

private:
    template <typename T>
    static void bigEndianBytes(T value, std::uint8_t* out)
    {
        using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
            std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        static_assert(sizeof(T) == sizeof(U));
        const U raw = std::bit_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out[i] = std::uint8_t(raw >> (8 * (sizeof(T) - 1 - i)));
    }
    template <typename T>
    static T fromBigEndianBytes(const std::uint8_t* bytes)
    {
        if constexpr (sizeof(T) == 1) {
            return std::bit_cast<T>(bytes[0]);
        } else {
            using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
            U raw = 0;
            for (std::size_t i = 0; i < sizeof(T); ++i)
                raw = U(raw << 8) | bytes[i];
            return std::bit_cast<T>(raw);
        }
    }

    std::vector<std::uint8_t> m_data;
    std::size_t m_bitsUsed = 0;
    std::size_t m_readOffset = 0;
};
