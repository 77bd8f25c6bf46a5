#pragma once
// Reading a frame back from the GPU and saving it as a PNG file.
//
// Usage (with a GpuContext current):
//
//   platform::gpu::Image frame;
//   if (platform::gpu::readFramebuffer(gpu->getFramebuffer(), gpu->getWidth(),
//                                      gpu->getHeight(), frame))
//       platform::gpu::savePng(frame, "/tmp/frame.png");
//
// Images are RGBA, 8 bits per channel, rows top-down (row 0 is the top of the screen), with no
// padding between rows.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gpu {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // Pointer to the four bytes of a pixel; (0, 0) is the top-left corner.
    const std::uint8_t* pixel(int x, int y) const
    {
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

// Reads the colour of `framebuffer` (0: the window's back buffer) from its lower-left corner
// over width x height pixels. False (and `image` emptied) on a GL error or a bad size.
bool readFramebuffer(std::uint32_t framebuffer, int width, int height, Image& image);

// Writes `image` as a PNG file with alpha. False with a reason in *error when the image is
// empty or malformed or the file cannot be written.
bool savePng(const Image& image, const std::string& path, std::string* error = nullptr);

}  // namespace platform::gpu
