/*
 * Copies the pixels of a GL framebuffer into memory and writes such an image to disk as a PNG
 * through FreeImage. The reading half needs a context current on the calling thread and puts back
 * the bindings it changes; the saving half makes no GL calls, so it can run later. Both refuse
 * sizes through the same check, and both flip rows, because GL and FreeImage store them bottom-up
 * while an Image is top-down.
 */
#include "platform/gpu/FrameCapture.h"

#include <FreeImage.h>
#include <epoxy/gl.h>

#include <cstring>
#include <limits>

namespace platform::gpu {
namespace {

// Both factors are widened to 64 bits before multiplying, so large ints cannot wrap. 23170 x 23170
// needs 2147395600 bytes and passes; 23171 x 23171 needs 2147580964, over the limit of 2147483647.
bool validSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    // The byte count must fit in the GL's signed sizes as well as in memory.
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u <=
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
}

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

}  // namespace

bool readFramebuffer(std::uint32_t framebuffer, int width, int height, Image& image)
{
    image = Image{};
    if (!validSize(width, height))
        return false;
    // Errors left by earlier GL calls would otherwise be taken for a failure of this read.
    while (glGetError() != GL_NO_ERROR) {
    }

    GLint previousRead = 0;
    GLint previousPackBuffer = 0;
    GLint previousAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousPackBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // The read buffer belongs to the bound framebuffer, so it is chosen after the bind.
    glReadBuffer(framebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    // With a pack buffer bound, glReadPixels would take the pointer as an offset into that buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Rows must be packed tightly to match rowBytes: at width 3 a row has 12 bytes, but an
    // alignment of 8 would pad it to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const bool ok = glGetError() == GL_NO_ERROR;

    // The state is put back before the result is tested, so a failed read restores it too.
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previousPackBuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    if (!ok)
        return false;

    // GL rows start at the bottom; images here start at the top.
    image.width = width;
    image.height = height;
    image.rgba.resize(bottomUp.size());
    for (int row = 0; row < height; ++row)
        std::memcpy(image.rgba.data() + static_cast<std::size_t>(row) * rowBytes,
                    bottomUp.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes,
                    rowBytes);
    return true;
}

bool savePng(const Image& image, const std::string& path, std::string* error)
{
    // The fields are public, so the data may not match the size; this check keeps pixel() inside
    // the vector below.
    if (!validSize(image.width, image.height) ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        setError(error, "The image has no pixels or its size does not match its data");
        return false;
    }
    FIBITMAP* bitmap = FreeImage_Allocate(image.width, image.height, 32, FI_RGBA_RED_MASK,
                                          FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (!bitmap) {
        setError(error, "Out of memory for a " + std::to_string(image.width) + " x " +
                     std::to_string(image.height) + " image");
        return false;
    }
    // The library keeps its rows bottom-up and its channels in its own order.
    for (int y = 0; y < image.height; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap, image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* source = image.pixel(x, y);
            BYTE* target = line + static_cast<std::size_t>(x) * 4;
            target[FI_RGBA_RED] = source[0];
            target[FI_RGBA_GREEN] = source[1];
            target[FI_RGBA_BLUE] = source[2];
            target[FI_RGBA_ALPHA] = source[3];
        }
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != FALSE;
    // The bitmap is freed whether or not the file was written.
    FreeImage_Unload(bitmap);
    if (!saved)
        setError(error, "Cannot write " + path);
    return saved;
}

}  // namespace platform::gpu
