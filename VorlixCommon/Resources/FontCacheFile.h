#pragma once
// The ".lco" font cache of one language: the rendered font textures and the glyph tables of its
// fonts, as one LZ4 block.
//
// File: payload length L (u32 little-endian), then the payload compressed as one LZ4 block.
// Payload, whole bytes only. The three fixed headers are stored with their bytes reversed, so
// their multi-byte fields read most significant byte first and in reverse field order:
//   counts            font count (u8), texture count (u8)
//   per texture       byte size (u32), height (u16), width (u16), pixel format (u8), then the
//                     pixels: rows top row first, packed
//   per font          glyph count (u32), default height (u8), texture index (u8), the 1024-byte
//                     NUL-terminated name backwards, then the glyphs
//   glyph (24 bytes)  little-endian as they are: code point u32, x, y, width, height u16,
//                     bearing x, bearing y, advance f32
// The file sits in the user's cache folder, where anything may damage it: the reader checks
// every size and count against the bytes it has, and decodes with the bounded LZ4 call.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fontcache {

// Counts, texture indices and default heights are single bytes.
constexpr std::size_t kMaxEntries = 255;
constexpr std::size_t kNameFieldSize = 1024;
constexpr std::size_t kGlyphSize = 24;
constexpr std::size_t kTextureHeaderSize = 9;
constexpr std::size_t kFontHeaderSize = 4 + 1 + 1 + kNameFieldSize;
// The largest payload the LZ4 block format accepts.
constexpr std::uint32_t kMaxPayload = 0x7E000000u;

struct Glyph {
    std::uint32_t codePoint = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    float bearingX = 0.0f;
    float bearingY = 0.0f;
    float advance = 0.0f;
};

struct Texture {
    std::uint8_t format = 0;  // the GUI library's pixel format value
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> pixels;
};

struct Font {
    std::string name;
    std::uint8_t textureIndex = 0;
    std::uint8_t defaultHeight = 0;
    std::vector<Glyph> glyphs;
};

struct FontCache {
    std::vector<Texture> textures;
    std::vector<Font> fonts;
};

// Bytes per pixel of the GUI library's pixel formats L8 (1), L8A8 (2), R8G8B8 (3) and R8G8B8A8
// (4); 0 for any other value.
std::size_t bytesPerPixel(std::uint8_t format);

// The whole file. False, with a reason, when the cache cannot be stored in this form: more than
// 255 textures or fonts, a font naming a texture that is not there, a name of 1024 bytes or
// more (the field keeps a terminator), or a payload beyond the LZ4 limit.
bool encode(const FontCache& cache, std::string& file, std::string& error);

// Reads a whole file. False, with a reason and `cache` cleared, for anything damaged: a short
// file, a payload that does not decode to exactly its stated length, a count or size that runs
// past the payload, a texture whose byte size is not width x height x bytes per pixel, a font
// naming a missing texture, or bytes left over.
bool decode(const std::uint8_t* data, std::size_t size, FontCache& cache, std::string& error);

}  // namespace fontcache
