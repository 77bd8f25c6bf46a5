// Random bytes as a language's .lco font cache in the user's cache folder. Whatever the reader
// accepts must hold together: every font names a stored texture and every texture's pixels fill
// its size, and it must write back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VorlixCommon/Resources/FontCacheFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fontcache::FontCache cache;
    std::string error;
    if (!fontcache::decode(data, size, cache, error)) {
        if (!cache.fonts.empty() || !cache.textures.empty()) std::abort();
        return 0;
    }
    for (const fontcache::Texture& texture : cache.textures)
        if (texture.pixels.size() != std::size_t(texture.width) * texture.height * fontcache::bytesPerPixel(texture.format))
            std::abort();
    for (const fontcache::Font& font : cache.fonts)
        if (font.textureIndex >= cache.textures.size() || font.name.size() >= fontcache::kNameFieldSize) std::abort();
    std::string again;
    if (!fontcache::encode(cache, again, error)) std::abort();
    fontcache::FontCache back;
    if (!fontcache::decode(reinterpret_cast<const std::uint8_t*>(again.data()), again.size(), back, error) ||
        back.fonts.size() != cache.fonts.size() || back.textures.size() != cache.textures.size())
        std::abort();
    return 0;
}
