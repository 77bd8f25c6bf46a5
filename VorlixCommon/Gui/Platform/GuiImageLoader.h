#pragma once
// Image files for the GUI's textures, read and written through FreeImage.
#include <cstdint>
#include <string>
#include <vector>

// 32-bit pixels, bytes in the order blue, green, red, alpha (the order of the GUI's R8G8B8A8
// textures), rows top-down with no padding.
struct GuiImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
};

class GuiImageLoader {
public:
    virtual ~GuiImageLoader() = default;

    // False with a reason in *error when the file is missing, not an image FreeImage reads, or
    // larger than kMaxSide on a side.
    virtual bool loadImage(const std::string& path, GuiImage& image, std::string* error);
    // The format follows the file's extension. The picture replaces the old file only once it
    // was written whole (a failed write leaves the old one). False with a reason in *error.
    virtual bool saveImage(const std::string& path, const GuiImage& image, std::string* error);

    static constexpr int kMaxSide = 16384;
};
