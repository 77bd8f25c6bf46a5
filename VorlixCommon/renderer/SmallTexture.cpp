// The GPU side of the texture loader, kept apart so the loader and its cache build without GL.
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/renderer/GLTexture.h"
#include "VorlixCommon/renderer/TextureUtil.h"

namespace TextureUtil {

// Loads a texture through the loader's cache with a requested size of 4 by 4 and one mip, then
// uploads it as an immutable texture. Null means that either the load or the GL creation failed.
std::unique_ptr<rend::GLTexture> loadSmallTexture(const std::string& path, std::uint32_t format)
{
    // Set on the first call only, so g_cacheFolder must hold its final value by then.
    static const std::string cacheFolder = g_cacheFolder + "/Textures/";
    TextureLoadParams params;
    params.format = format;
    params.width = 4;
    params.height = 4;
    params.mipCount = 1;
    LoadedTextureData data;
    if (!loadTextureData(path, params, data, cacheFolder))
        return nullptr;
    rend::TextureDescription description;
    description.kind = rend::COLOR_TEXTURE_KIND;
    description.format = data.format;
    description.usage = rend::IMMUTABLE_TEXTURE;
    description.width = std::uint16_t(data.width);
    description.height = std::uint16_t(data.height);
    description.mipCount = std::uint16_t(data.mipCount);
    // Points into the local data, which has to outlive the create call below.
    description.data = data.data.data();
    auto texture = std::make_unique<rend::GLTexture>();
    if (!texture->create(description))
        return nullptr;
    return texture;
}

}  // namespace TextureUtil
