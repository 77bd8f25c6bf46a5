// Image files written from textures (previews, creation pictures).
#include <FreeImage.h>

#include <filesystem>
#include <memory>
#include <string>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/ImageFile.h"
#include "VorlixCommon/renderer/GLTexture.h"
#include "VorlixCommon/renderer/TextureUtil.h"

namespace TextureUtil {

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so no null test is needed.
struct BitmapDelete {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDelete>;

// Compares whole path components, so "a/../b" is caught while a name such as "a..b" passes.
bool hasParentComponent(const std::string& path)
{
    for (const auto& component : std::filesystem::path(path))
        if (component == "..")
            return true;
    return false;
}

}  // namespace

// Keeps the dot and the original case: "a.b.png" gives ".png", and a path without a dot gives an
// empty string.
std::string getFileExtension(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

// Reads level 0 back from the GPU, copies it into a library bitmap and writes that in the format
// the extension asks for. Depth textures and formats outside the switch return false without a log
// entry.
bool saveTextureToFile(const rend::GLTexture& texture, const std::string& path)
{
    const rend::TextureDescription& description = texture.getDescription();
    if (description.kind != rend::COLOR_TEXTURE_KIND)
        return false;
    unsigned bitsPerPixel = 0;
    switch (description.format) {
    case rend::RGBA8:
    case rend::RG16: bitsPerPixel = 32; break;
    case rend::R8: bitsPerPixel = 8; break;
    default: return false;
    }
    // The expanded path is the one checked because it is the one written to; expansion could
    // change what the given path looked like.
    const std::string expanded = expandEnginePath(path);
    // Callers build these paths from names a player may choose.
    if (expanded.empty() || hasParentComponent(expanded)) {
        LOG_ERROR("Refusing to save image to '", path, "'");
        return false;
    }
    std::vector<std::uint8_t> texels;
    if (!texture.readBack(0, 0, texels))
        return false;
    const unsigned width = description.width;
    const unsigned height = description.height;
    const std::size_t bytesPerPixel = bitsPerPixel / 8;
    // The copy loop trusts width and height, so a readback shorter than they imply must stop here.
    if (texels.size() < static_cast<std::size_t>(width) * height * bytesPerPixel)
        return false;
    Bitmap bitmap(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bitsPerPixel)));
    if (!bitmap)
        return false;
    // Pixels of an 8-bit bitmap are palette indices. Mapping index i to grey i lets the texel
    // values be copied unchanged.
    if (bitsPerPixel == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
        for (int i = 0; i < 256; ++i)
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
    }
    // Texture row 0 is the top row; the image library stores the bottom row first.
    for (unsigned row = 0; row < height; ++row) {
        const std::uint8_t* source = texels.data() + static_cast<std::size_t>(row) * width * bytesPerPixel;
        BYTE* target = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(height - 1 - row));
        for (unsigned x = 0; x < width; ++x) {
            if (bitsPerPixel == 8) {
                target[x] = source[x];
                continue;
            }
            // The library's channel order depends on the platform, so channels are placed through
            // its index constants instead of copying the row whole.
            target[x * 4 + FI_RGBA_RED] = source[x * 4 + 0];
            target[x * 4 + FI_RGBA_GREEN] = source[x * 4 + 1];
            target[x * 4 + FI_RGBA_BLUE] = source[x * 4 + 2];
            target[x * 4 + FI_RGBA_ALPHA] = source[x * 4 + 3];
        }
    }
    const std::string extension = getFileExtension(path);
    // TGA is the default for every extension not matched below, and the match is case-sensitive.
    FREE_IMAGE_FORMAT type = FIF_TARGA;
    if (extension == ".png") {
        type = FIF_PNG;
    } else if (extension == ".jpg" || extension == ".jpeg") {
        type = FIF_JPEG;
        // JPEG has no alpha channel, so the bitmap is reduced to 24 bits first. The conversion
        // runs before reset frees the old bitmap, so its source is still alive.
        bitmap.reset(FreeImage_ConvertTo24Bits(bitmap.get()));
        if (!bitmap)
            return false;
    }
    if (const WriteResult written = writeImageFile(expanded, bitmap.get(), type); !written) {
        LOG_ERROR("Failed to save image ", path, ": ", written.reason());
        return false;
    }
    return true;
}

}  // namespace TextureUtil
