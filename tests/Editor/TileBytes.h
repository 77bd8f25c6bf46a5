/*
 * Builds and patches tile files as plain byte vectors, so that tests can state a file's bytes
 * without the editor's own writer. Words go in and out least significant byte first, at byte
 * offsets the caller must keep inside the vector. oneCellTile puts a whole file together from
 * these helpers: the header, one 164-byte cell record, then the packed sections.
 */
#pragma once
// Little-endian words of tile bytes, and a maker of hand-built tile files for the forms the
// editor reads but never writes.
#include <cstdint>
#include <cstring>
#include <vector>

#include <lz4.h>

namespace editortest {

inline std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // Each byte is widened before the shift, since a byte promoted to int could be shifted into
    // the sign bit.
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

inline void setWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void appendWord(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    setWord(bytes, bytes.size() - 4, value);
}

inline void appendFloat(std::vector<std::uint8_t>& bytes, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    appendWord(bytes, bits);
}

inline std::vector<std::uint8_t> lz4(const std::vector<std::uint8_t>& raw)
{
    // The bound is LZ4's worst case for this input size, so the packed data has room; the vector
    // is then cut to the n bytes written. An LZ4 block does not carry its raw size, so the cell
    // record has to state it.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(raw.size()))));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(raw.data()), reinterpret_cast<char*>(packed.data()),
                                       static_cast<int>(raw.size()), static_cast<int>(packed.size()));
    packed.resize(static_cast<std::size_t>(n));
    return packed;
}

// A one-cell file of `version` with the header form of that version: the level-0 and grass
// sections given (raw), no other levels and no lists.
inline std::vector<std::uint8_t> oneCellTile(std::uint32_t version, const std::vector<std::uint8_t>& level0,
                                             const std::vector<std::uint8_t>& grass, std::uint32_t cornerWord = 0)
{
    // Below version 1000004 a ninth header word follows, so the header is 36 bytes instead of 32
    // and the data starts at 200 instead of 196.
    const bool cornerField = version < 1000004;
    const std::uint32_t headerSize = cornerField ? 36 : 32;
    const std::uint32_t dataOffset = headerSize + 164;
    const std::vector<std::uint8_t> a = lz4(level0), b = lz4(grass);
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : {0x454C4954u, version, 1u, 1u, headerSize, 164u, dataOffset,
                            static_cast<std::uint32_t>(a.size() + b.size())})
        appendWord(bytes, w);
    if (cornerField)
        appendWord(bytes, cornerWord);
    std::uint32_t record[41] = {};
    record[0] = dataOffset;
    record[6] = static_cast<std::uint32_t>(a.size());
    record[12] = static_cast<std::uint32_t>(level0.size());
    record[18] = dataOffset + static_cast<std::uint32_t>(a.size());
    record[19] = static_cast<std::uint32_t>(b.size());
    record[20] = static_cast<std::uint32_t>(grass.size());
    for (std::uint32_t w : record)
        appendWord(bytes, w);
    bytes.insert(bytes.end(), a.begin(), a.end());
    bytes.insert(bytes.end(), b.begin(), b.end());
    return bytes;
}

}  // namespace editortest
