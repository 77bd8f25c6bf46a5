/*
 * Converts a font cache between its in-memory form and one compressed file image. Encoding checks
 * the cache while it lays out the payload, textures before fonts, then compresses it behind a
 * four-byte length. Decoding goes the other way: it checks the stated length, decompresses, and
 * parses the payload with a cursor that moves strictly forward. The two sides must name the same
 * fields in the same order and widths, because the payload carries no tags to resynchronise on.
 */
#include "VorlixCommon/Resources/FontCacheFile.h"

#include <cstring>

#include <lz4.h>

namespace fontcache {

namespace {

// Most significant byte first: the order a byte-reversed little-endian field takes.
class PayloadWriter {
public:
    void byte(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    // Writes the lowest `bytes` bytes of the value, highest first: 0x0102 in 2 bytes starts at
    // shift 8 and gives 01 02, where littleEndian gives 02 01. Higher bits are dropped silently.
    void bigEndian(std::uint32_t value, int bytes)
    {
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) byte(static_cast<std::uint8_t>(value >> shift));
    }
    void littleEndian(std::uint32_t value, int bytes)
    {
        for (int shift = 0; shift < bytes * 8; shift += 8) byte(static_cast<std::uint8_t>(value >> shift));
    }
    void floatLittleEndian(float value)
    {
        // The float travels as its bit pattern, copied through memcpy because a pointer cast would
        // break aliasing rules. 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        littleEndian(bits, 4);
    }
    void raw(const void* data, std::size_t size) { m_bytes.append(static_cast<const char*>(data), size); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A forward cursor over borrowed bytes, which must outlive it. The read methods do not check
// bounds: callers ask has() for a whole record first. Reading past the end would also make left()
// wrap round to a huge number.
class PayloadReader {
public:
    PayloadReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t left() const { return m_size - m_pos; }
    bool has(std::size_t bytes) const { return bytes <= left(); }
    std::uint8_t byte() { return m_data[m_pos++]; }
    std::uint32_t bigEndian(int bytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = (value << 8) | byte();
        return value;
    }
    std::uint32_t littleEndian(int bytes)
    {
        std::uint32_t value = 0;
        // The byte is widened before the shift; as a plain int, a high byte shifted by 24 would
        // run into the sign bit.
        for (int i = 0; i < bytes; ++i) value |= std::uint32_t(byte()) << (8 * i);
        return value;
    }
    float floatLittleEndian()
    {
        const std::uint32_t bits = littleEndian(4);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    const std::uint8_t* take(std::size_t bytes)
    {
        const std::uint8_t* at = m_data + m_pos;
        m_pos += bytes;
        return at;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

bool fail(std::string& error, const std::string& reason)
{
    error = reason;
    return false;
}

// Written field by field, so struct padding never reaches the file. The widths, 4 + 4 x 2 + 3 x 4,
// must add up to kGlyphSize, which the decoder uses to work out how many glyphs can fit.
void writeGlyph(PayloadWriter& out, const Glyph& glyph)
{
    out.littleEndian(glyph.codePoint, 4);
    out.littleEndian(glyph.x, 2);
    out.littleEndian(glyph.y, 2);
    out.littleEndian(glyph.width, 2);
    out.littleEndian(glyph.height, 2);
    out.floatLittleEndian(glyph.bearingX);
    out.floatLittleEndian(glyph.bearingY);
    out.floatLittleEndian(glyph.advance);
}

// Mirrors writeGlyph and needs 24 readable bytes; decodePayload checks the room for a font's whole
// glyph table before the first call.
Glyph readGlyph(PayloadReader& in)
{
    Glyph glyph;
    glyph.codePoint = in.littleEndian(4);
    glyph.x = static_cast<std::uint16_t>(in.littleEndian(2));
    glyph.y = static_cast<std::uint16_t>(in.littleEndian(2));
    glyph.width = static_cast<std::uint16_t>(in.littleEndian(2));
    glyph.height = static_cast<std::uint16_t>(in.littleEndian(2));
    glyph.bearingX = in.floatLittleEndian();
    glyph.bearingY = in.floatLittleEndian();
    glyph.advance = in.floatLittleEndian();
    return glyph;
}

// Appends to `cache` as it goes, so a failure leaves it partly filled and decode clears it.
// Textures are read before fonts, which lets each font's texture index be checked against the
// finished list.
bool decodePayload(PayloadReader& in, FontCache& cache, std::string& error)
{
    if (!in.has(2)) return fail(error, "no counts");
    const std::size_t fontCount = in.byte();
    const std::size_t textureCount = in.byte();
    for (std::size_t i = 0; i < textureCount; ++i) {
        if (!in.has(kTextureHeaderSize)) return fail(error, "texture " + std::to_string(i) + ": header cut short");
        Texture texture;
        const std::uint32_t byteSize = in.bigEndian(4);
        texture.height = static_cast<std::uint16_t>(in.bigEndian(2));
        texture.width = static_cast<std::uint16_t>(in.bigEndian(2));
        texture.format = in.byte();
        // An unknown format or a zero side gives 0 and is refused. Otherwise the stored size must
        // match exactly: 256 x 128 in format 4 must state 131072 bytes.
        const std::size_t expected = std::size_t(texture.width) * texture.height * bytesPerPixel(texture.format);
        if (expected == 0 || byteSize != expected)
            return fail(error, "texture " + std::to_string(i) + ": " + std::to_string(byteSize) +
                                   " bytes do not match its size and format");
        if (!in.has(byteSize)) return fail(error, "texture " + std::to_string(i) + ": pixels cut short");
        const std::uint8_t* pixels = in.take(byteSize);
        texture.pixels.assign(pixels, pixels + byteSize);
        cache.textures.push_back(std::move(texture));
    }
    for (std::size_t i = 0; i < fontCount; ++i) {
        if (!in.has(kFontHeaderSize)) return fail(error, "font " + std::to_string(i) + ": header cut short");
        Font font;
        const std::uint32_t glyphCount = in.bigEndian(4);
        font.defaultHeight = in.byte();
        font.textureIndex = in.byte();
        char name[kNameFieldSize];
        // Fills the buffer from its end, since the name is stored backwards. For "Abc" the field
        // holds 1021 zeros, then c, b, A, and the A lands in name[0].
        for (std::size_t k = 0; k < kNameFieldSize; ++k) name[kNameFieldSize - 1 - k] = static_cast<char>(in.byte());
        font.name.assign(name, strnlen(name, kNameFieldSize));
        // The writer always leaves a terminating zero: a name filling its whole field is damage.
        if (font.name.size() == kNameFieldSize) return fail(error, "font " + std::to_string(i) + ": name has no end");
        // Code that uses the decoded cache may index the texture list with this value without a
        // check of its own.
        if (font.textureIndex >= cache.textures.size())
            return fail(error, "font '" + font.name + "' names texture " + std::to_string(font.textureIndex) +
                                   " of " + std::to_string(cache.textures.size()));
        // Dividing avoids the overflow that multiplying the count could cause: with 50 bytes left,
        // 50 / 24 allows 2 glyphs and a count of 3 fails. It comes before the reserve so that a
        // damaged count cannot ask for a huge allocation.
        if (glyphCount > in.left() / kGlyphSize) return fail(error, "font '" + font.name + "': glyphs cut short");
        font.glyphs.reserve(glyphCount);
        for (std::uint32_t k = 0; k < glyphCount; ++k) font.glyphs.push_back(readGlyph(in));
        cache.fonts.push_back(std::move(font));
    }
    if (in.left() != 0) return fail(error, std::to_string(in.left()) + " bytes after the last font");
    return true;
}

}  // namespace

// The format values 1 to 4 equal their own byte counts, so the value doubles as the answer.
std::size_t bytesPerPixel(std::uint8_t format) { return format >= 1 && format <= 4 ? format : 0; }

// Builds the whole payload in memory first. `file` is not touched until every check on the
// contents has passed.
bool encode(const FontCache& cache, std::string& file, std::string& error)
{
    if (cache.textures.size() > kMaxEntries || cache.fonts.size() > kMaxEntries)
        return fail(error, std::to_string(cache.textures.size()) + " textures and " + std::to_string(cache.fonts.size()) +
                               " fonts: at most " + std::to_string(kMaxEntries) + " of each fit a cache");
    PayloadWriter out;
    out.byte(static_cast<std::uint8_t>(cache.fonts.size()));
    out.byte(static_cast<std::uint8_t>(cache.textures.size()));
    for (const Texture& texture : cache.textures) {
        if (texture.pixels.size() != std::size_t(texture.width) * texture.height * bytesPerPixel(texture.format))
            return fail(error, "texture pixels do not match its size and format");
        out.bigEndian(static_cast<std::uint32_t>(texture.pixels.size()), 4);
        out.bigEndian(texture.height, 2);
        out.bigEndian(texture.width, 2);
        out.byte(texture.format);
        out.raw(texture.pixels.data(), texture.pixels.size());
    }
    for (const Font& font : cache.fonts) {
        // A zero inside the name would make the reader stop early and return a shorter name, so it
        // is refused along with names that leave no room for the terminator.
        if (font.name.size() >= kNameFieldSize || font.name.find('\0') != std::string::npos)
            return fail(error, "font name of " + std::to_string(font.name.size()) + " bytes does not fit its field");
        if (font.textureIndex >= cache.textures.size()) return fail(error, "font '" + font.name + "' names no stored texture");
        if (font.glyphs.size() > UINT32_MAX) return fail(error, "too many glyphs");
        out.bigEndian(static_cast<std::uint32_t>(font.glyphs.size()), 4);
        out.byte(font.defaultHeight);
        out.byte(font.textureIndex);
        // Runs k from 1023 down to 0, giving the zero padding first and then the name from its
        // last character to its first.
        for (std::size_t k = kNameFieldSize; k-- > 0;) out.byte(k < font.name.size() ? static_cast<std::uint8_t>(font.name[k]) : 0);
        for (const Glyph& glyph : font.glyphs) writeGlyph(out, glyph);
    }
    const std::string& payload = out.bytes();
    // The limit is below INT32_MAX, so this check also makes the int casts in the LZ4 calls
    // lossless.
    if (payload.size() > kMaxPayload) return fail(error, "payload beyond the block limit");
    const int bound = LZ4_compressBound(static_cast<int>(payload.size()));
    // Sized for the worst case, as incompressible data can grow; the unused tail is cut off once
    // the real size is known.
    file.assign(4 + std::size_t(bound), '\0');
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
    // Lowest byte first: a payload of 1000 bytes, 0x3E8, is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i) file[i] = static_cast<char>(length >> (8 * i));
    const int written = LZ4_compress_default(payload.data(), file.data() + 4, static_cast<int>(payload.size()), bound);
    if (written <= 0) return fail(error, "compression failed");
    file.resize(4 + std::size_t(written));
    return true;
}

bool decode(const std::uint8_t* data, std::size_t size, FontCache& cache, std::string& error)
{
    // Cleared before any check, so that even the earliest failure does not leave the caller with
    // an old cache.
    cache = FontCache{};
    if (size < 4) return fail(error, "shorter than its length field");
    const std::uint32_t length = std::uint32_t(data[0]) | (std::uint32_t(data[1]) << 8) |
                                 (std::uint32_t(data[2]) << 16) | (std::uint32_t(data[3]) << 24);
    const std::size_t compressed = size - 4;
    // One LZ4 byte expands to at most 255: a larger stated length cannot be this block's, and
    // allocating it would let a damaged length claim gigabytes.
    if (length > kMaxPayload || compressed > std::size_t(INT32_MAX) || length > compressed * 255 + 16)
        return fail(error, "stated length " + std::to_string(length) + " does not fit " + std::to_string(compressed) +
                               " compressed bytes");
    std::vector<std::uint8_t> payload(length);
    const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(data + 4), reinterpret_cast<char*>(payload.data()),
                                        static_cast<int>(compressed), static_cast<int>(length));
    // LZ4 returns a negative number for a malformed block. A block that ends early gives a smaller
    // count, which must fail too, or the rest of the buffer would be parsed as zeros.
    if (got < 0 || static_cast<std::uint32_t>(got) != length)
        return fail(error, "the block does not decode to its stated " + std::to_string(length) + " bytes");
    PayloadReader in(payload.data(), payload.size());
    if (!decodePayload(in, cache, error)) {
        cache = FontCache{};
        return false;
    }
    return true;
}

}  // namespace fontcache
