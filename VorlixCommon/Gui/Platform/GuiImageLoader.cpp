/*
 * Moves pictures between image files and the packed, top-down pixels of GuiImage, going through a
 * FreeImage bitmap each way. Loading settles on a format, decodes, checks the size, converts to 32
 * bits and copies row by row. Saving checks the picture, takes the format from the file name,
 * copies the rows into a new bitmap and hands that to writeImageFile. Both return false on
 * failure, with a text for callers that passed an error pointer.
 */
#include "VorlixCommon/Gui/Platform/GuiImageLoader.h"

#include <FreeImage.h>

#include <cstring>

#include "VorlixCommon/Framework/ImageFile.h"

namespace {
// Owns one FreeImage bitmap, so that the early returns below need no unload of their own. A copy
// would unload the same bitmap twice; keep it a plain local.
struct BitmapHolder {
    FIBITMAP* bitmap = nullptr;
    ~BitmapHolder()
    {
        if (bitmap != nullptr) FreeImage_Unload(bitmap);
    }
};

void setError(std::string* error, const std::string& text)
{
    if (error != nullptr) *error = text;
}
}  // namespace

bool GuiImageLoader::loadImage(const std::string& path, GuiImage& image, std::string* error)
{
    // Failures all return before the picture is filled, so after one the caller holds an empty 0 x
    // 0 image, not its previous content.
    image = GuiImage{};
    // The file's content decides first, so a PNG named .jpg still loads as PNG. The name is only
    // asked for formats that have no recognisable signature.
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) {
        setError(error, "not a readable image: '" + path + "'");
        return false;
    }
    BitmapHolder loaded;
    loaded.bitmap = FreeImage_Load(format, path.c_str(), 0);
    if (loaded.bitmap == nullptr) {
        setError(error, "could not load image: '" + path + "'");
        return false;
    }
    unsigned width = FreeImage_GetWidth(loaded.bitmap);
    unsigned height = FreeImage_GetHeight(loaded.bitmap);
    // Checked before the conversion and the resize, which bounds the pixel buffer at 16384 * 16384
    // * 4 bytes and keeps both sides within int.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        setError(error, "image size out of range: '" + path + "'");
        return false;
    }
    BitmapHolder converted;
    // The conversion returns a separate bitmap, so source and result each need a holder.
    converted.bitmap = FreeImage_ConvertTo32Bits(loaded.bitmap);
    if (converted.bitmap == nullptr) {
        setError(error, "could not convert image: '" + path + "'");
        return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.bgra.resize(static_cast<std::size_t>(width) * height * 4);
    // FreeImage keeps rows bottom-up; on little-endian machines its 32-bit pixels are B, G, R, A.
    for (unsigned y = 0; y < height; ++y) {
        const BYTE* source = FreeImage_GetScanLine(converted.bitmap, static_cast<int>(height - 1 - y));
        std::uint8_t* target = image.bgra.data() + static_cast<std::size_t>(y) * width * 4;
        for (unsigned x = 0; x < width; ++x) {
            target[x * 4 + 0] = source[x * 4 + FI_RGBA_BLUE];
            target[x * 4 + 1] = source[x * 4 + FI_RGBA_GREEN];
            target[x * 4 + 2] = source[x * 4 + FI_RGBA_RED];
            target[x * 4 + 3] = source[x * 4 + FI_RGBA_ALPHA];
        }
    }
    return true;
}

bool GuiImageLoader::saveImage(const std::string& path, const GuiImage& image, std::string* error)
{
    // The copy loop below relies on this exact size and has no bounds checks: 2 x 2 pixels need 16
    // bytes. The cast comes first so that the product is not computed in int.
    if (image.width <= 0 || image.height <= 0 ||
        image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        setError(error, "malformed image");
        return false;
    }
    FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(format)) {
        setError(error, "no image format for: '" + path + "'");
        return false;
    }
    BitmapHolder bitmap;
    bitmap.bitmap = FreeImage_Allocate(image.width, image.height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                       FI_RGBA_BLUE_MASK);
    if (bitmap.bitmap == nullptr) {
        setError(error, "out of memory");
        return false;
    }
    for (int y = 0; y < image.height; ++y) {
        BYTE* target = FreeImage_GetScanLine(bitmap.bitmap, image.height - 1 - y);
        const std::uint8_t* source = image.bgra.data() + static_cast<std::size_t>(y) * image.width * 4;
        for (int x = 0; x < image.width; ++x) {
            target[x * 4 + FI_RGBA_BLUE] = source[x * 4 + 0];
            target[x * 4 + FI_RGBA_GREEN] = source[x * 4 + 1];
            target[x * 4 + FI_RGBA_RED] = source[x * 4 + 2];
            target[x * 4 + FI_RGBA_ALPHA] = source[x * 4 + 3];
        }
    }
    if (const WriteResult written = writeImageFile(path, bitmap.bitmap, format); !written) {
        setError(error, "could not write '" + path + "': " + written.reason());
        return false;
    }
    return true;
}
