// Random bytes as a .tco file shipped in a content folder next to its source. The key the loader
// would expect is taken from the file itself, so inputs reach the payload checks and the decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "VorlixCommon/Resources/CacheFile.h"
#include "VorlixCommon/renderer/TextureUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < CacheFile::kHeaderSize + TextureCacheKey::kSize)
        return 0;
    const std::vector<std::uint8_t> expectedKey(data + CacheFile::kHeaderSize,
                                                data + CacheFile::kHeaderSize + TextureCacheKey::kSize);
    const std::uint32_t storedCrc = std::uint32_t(data[0]) | (std::uint32_t(data[1]) << 8) |
                                    (std::uint32_t(data[2]) << 16) | (std::uint32_t(data[3]) << 24);
    const auto payload = CacheFile::parse(data, size, expectedKey, storedCrc);
    if (!payload)
        return 0;
    const auto key = TextureCacheKey::decode(expectedKey.data(), expectedKey.size());
    if (!key || !TextureUtil::payloadMatchesKey(*key, payload->size()))
        return 0;
    // Only a payload that holds the whole chain is used: decode its top level.
    if (rend::isBlockCompressed(key->format)) {
        const auto pixels = TextureUtil::decompressLevel(key->width, key->height, key->format, payload->data());
        if (pixels.size() != std::size_t(key->width) * key->height * 4)
            std::abort();
    }
    return 0;
}
