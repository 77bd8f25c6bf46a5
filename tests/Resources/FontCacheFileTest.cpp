// The ".lco" font cache: its byte layout, a lossless round trip, and refusal of every damaged
// form without reading outside its buffers.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>
#include <lz4.h>

#include "VorlixCommon/Resources/FontCacheFile.h"

namespace {

using fontcache::FontCache;

// A small cache with uneven contents: two textures of different format and size, a font with two
// glyphs and one with none. The layout and damage tests use byte offsets worked out from these
// sizes, so a change here means recalculating them.
FontCache sampleCache()
{
    FontCache cache;
    fontcache::Texture first;
    first.format = 2;
    first.width = 3;
    first.height = 2;
    // 3 x 2 pixels at 2 bytes each in this format make 12 bytes. The values 0, 7, 14 up to 77 are
    // all different, so a shifted or reordered copy shows.
    for (int i = 0; i < 12; ++i) first.pixels.push_back(static_cast<std::uint8_t>(i * 7));
    fontcache::Texture second;
    second.format = 1;
    second.width = 1;
    second.height = 1;
    second.pixels = {0xAB};
    cache.textures = {first, second};
    fontcache::Font a;
    a.name = "Sans.18";
    a.textureIndex = 1;
    a.defaultHeight = 18;
    a.glyphs.push_back({65, 1, 2, 3, 4, 0.5f, -1.25f, 9.0f});
    // This code point does not fit in one byte, so the round trip also covers the higher bytes.
    a.glyphs.push_back({0x2026, 100, 200, 7, 8, 0.0f, 12.0f, 7.0f});
    fontcache::Font b;
    b.name = "Empty";
    b.textureIndex = 0;
    b.defaultHeight = 255;
    cache.fonts = {a, b};
    return cache;
}

std::string encoded(const FontCache& cache)
{
    std::string file;
    std::string error;
    // An ASSERT would not compile in a function that returns a value, so a failed encode is
    // reported and the test goes on with whatever is in the string.
    EXPECT_TRUE(fontcache::encode(cache, file, error)) << error;
    return file;
}

// Undoes the outer layer of a file: four bytes of uncompressed length, lowest first, then one LZ4
// block. The buffer is sized from that stored length, so pass only files that encode has made.
std::vector<std::uint8_t> payloadOf(const std::string& file)
{
    std::uint32_t length = 0;
    // The inner cast to an unsigned byte matters: a char of 0x80 or more could otherwise be
    // sign-extended and set all the higher bits of the length.
    for (int i = 0; i < 4; ++i) length |= std::uint32_t(std::uint8_t(file[i])) << (8 * i);
    std::vector<std::uint8_t> payload(length);
    // LZ4 returns the number of bytes it produced, or a negative value on failure, so the one
    // comparison covers both.
    const int got = LZ4_decompress_safe(file.data() + 4, reinterpret_cast<char*>(payload.data()), int(file.size() - 4), int(length));
    EXPECT_EQ(got, int(length));
    return payload;
}

// A file holding the given payload, correctly compressed: the reader must find the fault inside.
std::string repack(const std::vector<std::uint8_t>& payload)
{
    // The bound is the largest size the compressed block can reach, so compression cannot run out
    // of room; the unused tail is cut off afterwards.
    std::string file(4 + std::size_t(LZ4_compressBound(int(payload.size()))), '\0');
    for (int i = 0; i < 4; ++i) file[i] = static_cast<char>(payload.size() >> (8 * i));
    const int written = LZ4_compress_default(reinterpret_cast<const char*>(payload.data()), file.data() + 4,
                                             int(payload.size()), int(file.size() - 4));
    file.resize(4 + std::size_t(written));
    return file;
}

bool decodes(const std::string& file, FontCache& cache, std::string& error)
{
    return fontcache::decode(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), cache, error);
}

void expectSame(const FontCache& a, const FontCache& b)
{
    // The sizes are asserted before the loops because those index both caches with one counter. A
    // failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(a.textures.size(), b.textures.size());
    for (std::size_t i = 0; i < a.textures.size(); ++i) {
        EXPECT_EQ(a.textures[i].format, b.textures[i].format);
        EXPECT_EQ(a.textures[i].width, b.textures[i].width);
        EXPECT_EQ(a.textures[i].height, b.textures[i].height);
        EXPECT_EQ(a.textures[i].pixels, b.textures[i].pixels);
    }
    ASSERT_EQ(a.fonts.size(), b.fonts.size());
    for (std::size_t i = 0; i < a.fonts.size(); ++i) {
        EXPECT_EQ(a.fonts[i].name, b.fonts[i].name);
        EXPECT_EQ(a.fonts[i].textureIndex, b.fonts[i].textureIndex);
        EXPECT_EQ(a.fonts[i].defaultHeight, b.fonts[i].defaultHeight);
        ASSERT_EQ(a.fonts[i].glyphs.size(), b.fonts[i].glyphs.size());
        for (std::size_t k = 0; k < a.fonts[i].glyphs.size(); ++k) {
            const fontcache::Glyph& x = a.fonts[i].glyphs[k];
            const fontcache::Glyph& y = b.fonts[i].glyphs[k];
            // Compares the bytes, so floats must come back bit for bit, without a tolerance.
            EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "font " << i << " glyph " << k;
        }
    }
}

TEST(FontCacheFile, RoundTripsEveryField)
{
    const FontCache cache = sampleCache();
    FontCache back;
    std::string error;
    ASSERT_TRUE(decodes(encoded(cache), back, error)) << error;
    expectSame(cache, back);
}

TEST(FontCacheFile, PayloadStoresHeadersByteReversedAndGlyphsAsTheyAre)
{
    // Reversing a whole header's bytes explains the layout checked below: the fields come in
    // opposite order, their numbers turn big-endian and the font name runs backwards. Pixels and
    // glyphs are not reversed.
    const std::vector<std::uint8_t> p = payloadOf(encoded(sampleCache()));
    // Counts: font count first.
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], 2);
    // First texture header: byte size 12 big-endian, height 2, width 3, format 2.
    const std::vector<std::uint8_t> header(p.begin() + 2, p.begin() + 11);
    EXPECT_EQ(header, (std::vector<std::uint8_t>{0, 0, 0, 12, 0, 2, 0, 3, 2}));
    // Pixels follow directly at 2 + 9 = 11, starting with the sample's 0 and 7.
    EXPECT_EQ(p[11], 0);
    EXPECT_EQ(p[12], 7);
    // Second texture: 9 header bytes after the 12 pixels, then 1 pixel.
    const std::size_t firstFont = 2 + 9 + 12 + 9 + 1;
    // Font header: glyph count 2 big-endian, default height, texture index, name backwards.
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + firstFont, p.begin() + firstFont + 6),
              (std::vector<std::uint8_t>{0, 0, 0, 2, 18, 1}));
    // The reversed name ends the header: 'S' of "Sans.18" is the very last byte, the '8' lies
    // seven from the end, and the terminating zero comes before it.
    const std::size_t nameEnd = firstFont + fontcache::kFontHeaderSize;
    EXPECT_EQ(p[nameEnd - 1], 'S');
    EXPECT_EQ(p[nameEnd - 7], '8');
    EXPECT_EQ(p[nameEnd - 8], 0);
    // First glyph: code point 65 little-endian, x 1, then advance 9.0f at offset 20.
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + nameEnd, p.begin() + nameEnd + 6),
              (std::vector<std::uint8_t>{65, 0, 0, 0, 1, 0}));
    float advance = 0.0f;
    std::memcpy(&advance, &p[nameEnd + 20], 4);
    EXPECT_EQ(advance, 9.0f);
    // Each font's glyphs come right after its header. The second font has none, so its header
    // closes the payload.
    EXPECT_EQ(p.size(), nameEnd + 2 * fontcache::kGlyphSize + fontcache::kFontHeaderSize);
}

TEST(FontCacheFile, SingleByteFieldsKeepEveryValue)
{
    // At most 255 textures: index 254 is the last one there can be.
    for (int value : {0, 1, 127, 128, 254, 255}) {
        // Only the value 255 is lowered; the default height still gets the full 255. Values from
        // 128 up would come back negative if a byte were read as signed.
        const int index = std::min(value, 254);
        FontCache cache;
        // A font must name a texture that exists, so the list needs index + 1 entries. Copies of
        // the one-byte texture keep it small.
        cache.textures.resize(std::size_t(index) + 1, sampleCache().textures[1]);
        fontcache::Font font;
        font.name = "F";
        font.textureIndex = static_cast<std::uint8_t>(index);
        font.defaultHeight = static_cast<std::uint8_t>(value);
        cache.fonts = {font};
        FontCache back;
        std::string error;
        ASSERT_TRUE(decodes(encoded(cache), back, error)) << value << ": " << error;
        EXPECT_EQ(back.fonts[0].textureIndex, index);
        EXPECT_EQ(back.fonts[0].defaultHeight, value);
    }
}

struct Refusal {
    const char* name;
    void (*change)(FontCache&);
};

class FontCacheRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(FontCacheRefusal, IsNotWritten)
{
    FontCache cache = sampleCache();
    GetParam().change(cache);
    std::string file;
    std::string error;
    EXPECT_FALSE(fontcache::encode(cache, file, error));
    EXPECT_FALSE(error.empty());
}

// Each case goes just past a limit: 256 entries do not fit a one-byte count, a name as long as its
// field leaves no room for the terminating zero, index 2 is one past the two textures, and 11
// bytes are one short of the 12 needed.
INSTANTIATE_TEST_SUITE_P(
    FontCacheFile, FontCacheRefusal,
    ::testing::Values(
        Refusal{"MoreThan255Fonts", [](FontCache& c) { c.fonts.resize(256, c.fonts[1]); }},
        Refusal{"MoreThan255Textures", [](FontCache& c) { c.textures.resize(256, c.textures[1]); }},
        Refusal{"NameFillingTheField", [](FontCache& c) { c.fonts[0].name.assign(fontcache::kNameFieldSize, 'n'); }},
        Refusal{"FontWithoutItsTexture", [](FontCache& c) { c.fonts[0].textureIndex = 2; }},
        Refusal{"PixelsNotMatchingSize", [](FontCache& c) { c.textures[0].pixels.pop_back(); }}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(FontCacheFile, LongestNameFits)
{
    FontCache cache = sampleCache();
    // One character less than the refused length: the last byte of the field is left for the
    // terminating zero.
    cache.fonts[0].name.assign(fontcache::kNameFieldSize - 1, 'n');
    FontCache back;
    std::string error;
    ASSERT_TRUE(decodes(encoded(cache), back, error)) << error;
    EXPECT_EQ(back.fonts[0].name, cache.fonts[0].name);
}

struct Damage {
    const char* name;
    std::string (*make)(const std::string& good);
};

class FontCacheDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(FontCacheDamage, IsRefusedAndLeavesNothing)
{
    const std::string file = GetParam().make(encoded(sampleCache()));
    // Starts out filled, so finding it empty afterwards proves that a failed decode clears its
    // output rather than leaving it alone.
    FontCache cache = sampleCache();
    std::string error;
    EXPECT_FALSE(decodes(file, cache, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(cache.textures.empty());
    EXPECT_TRUE(cache.fonts.empty());
}

// Changes one byte at an offset in the uncompressed payload and compresses it again. The length
// and the LZ4 block stay valid, so only the checks on the contents can refuse the file.
std::string withPayloadByte(const std::string& good, std::size_t at, std::uint8_t value)
{
    std::vector<std::uint8_t> payload = payloadOf(good);
    payload[at] = value;
    return repack(payload);
}

// Offset 33: two counts, then a 9-byte header and 12 pixels, then a 9-byte header and 1 pixel.
// From here the glyph count takes bytes 0 to 3, the default height 4, the texture index 5, and the
// name starts at 6.
const std::size_t kFirstFont = 2 + 9 + 12 + 9 + 1;

// The first cases break the outer file, the later ones a payload byte. Setting the length's top
// byte to 0x70 claims about 1.9 GB. Payload byte 5 is the low byte of the first texture's size, 12
// becoming 13; byte 9 is the low byte of its width, where 4 x 2 pixels would need 16 bytes; byte
// 10 is its format. 0x40 in the top byte of the glyph count asks for over a billion glyphs.
INSTANTIATE_TEST_SUITE_P(
    FontCacheFile, FontCacheDamage,
    ::testing::Values(
        Damage{"Empty", [](const std::string&) { return std::string(); }},
        Damage{"OnlyPartOfTheLength", [](const std::string& g) { return g.substr(0, 3); }},
        Damage{"LengthWithoutBlock", [](const std::string& g) { return g.substr(0, 4); }},
        Damage{"BlockCutShort", [](const std::string& g) { return g.substr(0, g.size() - 5); }},
        Damage{"BytesAfterTheBlock", [](const std::string& g) { return g + "xy"; }},
        Damage{"LengthTooSmall", [](const std::string& g) { std::string d = g; d[0] = char(d[0] - 1); return d; }},
        Damage{"LengthTooLarge", [](const std::string& g) { std::string d = g; d[1] = char(d[1] + 1); return d; }},
        Damage{"LengthClaimingGigabytes", [](const std::string& g) { std::string d = g; d[3] = char(0x70); return d; }},
        Damage{"GarbledBlock",
               [](const std::string& g) {
                   std::string d = g;
                   // Starts at 4 to leave the stored length correct, so the block itself has to be
                   // found bad.
                   for (std::size_t i = 4; i < d.size(); ++i) d[i] = char(0xFF);
                   return d;
               }},
        Damage{"MoreTexturesThanStored", [](const std::string& g) { return withPayloadByte(g, 1, 3); }},
        Damage{"MoreFontsThanStored", [](const std::string& g) { return withPayloadByte(g, 0, 3); }},
        Damage{"FewerFontsThanStored", [](const std::string& g) { return withPayloadByte(g, 0, 1); }},
        Damage{"TextureByteSizeNotItsArea", [](const std::string& g) { return withPayloadByte(g, 5, 13); }},
        Damage{"TextureWiderThanItsBytes", [](const std::string& g) { return withPayloadByte(g, 9, 4); }},
        Damage{"UnknownPixelFormat", [](const std::string& g) { return withPayloadByte(g, 10, 9); }},
        Damage{"GlyphCountBeyondThePayload", [](const std::string& g) { return withPayloadByte(g, kFirstFont, 0x40); }},
        Damage{"FontNamingAMissingTexture", [](const std::string& g) { return withPayloadByte(g, kFirstFont + 5, 2); }},
        Damage{"FontNameWithoutItsEnd",
               [](const std::string& g) {
                   std::vector<std::uint8_t> payload = payloadOf(g);
                   // Fills the whole field, terminating zero included, so a search for the name's
                   // end would run on past the field.
                   for (std::size_t k = 0; k < fontcache::kNameFieldSize; ++k) payload[kFirstFont + 6 + k] = 'n';
                   return repack(payload);
               }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
