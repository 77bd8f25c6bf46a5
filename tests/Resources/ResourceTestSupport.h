/*
 * Gives the resource tests real files to work on: a randomly named folder that lasts as long as
 * its TempFolder object, images computed pixel by pixel and saved through FreeImage, and
 * whole-file byte reads and writes for exact comparison.
 */
#pragma once
// Temporary folders and small images written by the tests themselves.
#include <FreeImage.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace restest {

struct TempFolder {
    TempFolder()
    {
        std::random_device random;
        path = (std::filesystem::temp_directory_path() / ("vorlix_res_" + std::to_string(random()))).string();
        std::filesystem::create_directories(path);
    }
    ~TempFolder()
    {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the whole test run.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Writes a w x h image; pixel(x, y) gives R, G, B, A with y = 0 the top row.
inline bool writeImage(const std::string& path, int w, int h,
                       const std::function<std::uint32_t(int, int)>& pixel, int bpp = 32,
                       FREE_IMAGE_FORMAT type = FIF_TARGA)
{
    FIBITMAP* bitmap = FreeImage_Allocate(w, h, bpp);
    for (int y = 0; y < h; ++y) {
        // FreeImage keeps the bottom row first, so row 0 of the caller goes to scan line h - 1.
        BYTE* line = FreeImage_GetScanLine(bitmap, h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = pixel(x, y);
            BYTE* p = line + x * (bpp / 8);
            // With 8 bits only the top byte of the colour is used, as a palette index.
            if (bpp == 8) {
                p[0] = BYTE(c >> 24);
                continue;
            }
            p[FI_RGBA_RED] = BYTE(c >> 24);
            p[FI_RGBA_GREEN] = BYTE(c >> 16);
            p[FI_RGBA_BLUE] = BYTE(c >> 8);
            if (bpp == 32)
                p[FI_RGBA_ALPHA] = BYTE(c);
        }
    }
    if (bpp == 8) {
        // Makes the palette a grey ramp, so that index 200 shows as grey 200.
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        for (int i = 0; i < 256; ++i)
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
    }
    const bool ok = FreeImage_Save(type, bitmap, path.c_str(), 0);
    FreeImage_Unload(bitmap);
    return ok;
}

// A file that cannot be opened gives an empty vector, so callers check for emptiness before
// comparing.
inline std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace restest
