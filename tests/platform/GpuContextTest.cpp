/*
 * Draws a two-coloured picture through a GPU context, reads it back and compares it pixel by
 * pixel. GL and FreeImage count rows from the bottom while Image counts from the top, so two
 * different halves reveal a flipped picture that a single colour would hide. The same helpers
 * serve headless contexts, which have a framebuffer of their own, and window contexts, which draw
 * to framebuffer 0. Other tests cover refused sizes, bad PNG input and contexts that outlive one
 * another.
 */
#include "platform/gpu/FrameCapture.h"
#include "platform/gpu/GpuContext.h"
#include "platform/window/Window.h"
#include "WindowTestEnvironment.h"
#include "support/TestSupport.h"

#include <FreeImage.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>

namespace platform::gpu {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

Rgba pixelAt(const Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Clears the whole target to `bottom`, then its upper half (GL counts rows from the bottom) to
// `top`. Channel values are n/255 so they come back exact.
void clearTwoHalves(std::uint32_t framebuffer, int width, int height, Rgba bottom, Rgba top)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    // glClear obeys the scissor box, so one left enabled would limit the first clear to part of
    // the target.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(bottom[0] / 255.0f, bottom[1] / 255.0f, bottom[2] / 255.0f, bottom[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // At height 48 the box starts at GL row 24 and covers 24 rows, which are rows 0 to 23 of the
    // top-down image. The tests use even heights, where this split and the one in expectTwoHalves
    // agree.
    glScissor(0, height / 2, width, height - height / 2);
    glClearColor(top[0] / 255.0f, top[1] / 255.0f, top[2] / 255.0f, top[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void expectTwoHalves(const Image& image, Rgba bottom, Rgba top)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Rgba expected = y < image.height / 2 ? top : bottom;
            ASSERT_EQ(pixelAt(image, x, y), expected) << "at " << x << ", " << y;
        }
}

// The library's own reader, rows bottom-up, converted to RGBA top-down for comparison.
Image loadPng(const std::string& path)
{
    Image image;
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT);
    // A failed load gives an empty image, which the caller notices by its width of 0.
    if (!loaded)
        return image;
    FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(loaded);
    // The conversion returned a separate bitmap, so the loaded one is released here and the
    // converted one at the end.
    FreeImage_Unload(loaded);
    image.width = static_cast<int>(FreeImage_GetWidth(bitmap));
    image.height = static_cast<int>(FreeImage_GetHeight(bitmap));
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        const BYTE* line = FreeImage_GetScanLine(bitmap, image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* target = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
            // FreeImage's channel order depends on the platform, so its index constants pick each
            // byte instead of fixed offsets.
            target[0] = line[x * 4 + FI_RGBA_RED];
            target[1] = line[x * 4 + FI_RGBA_GREEN];
            target[2] = line[x * 4 + FI_RGBA_BLUE];
            target[3] = line[x * 4 + FI_RGBA_ALPHA];
        }
    }
    FreeImage_Unload(bitmap);
    return image;
}

constexpr Rgba kBlue{51, 102, 204, 255};
// An alpha of 128 instead of 255 shows whether alpha survives the read-back and the PNG, which an
// opaque colour could not.
constexpr Rgba kOrange{255, 153, 0, 128};

TEST(GpuContext, HeadlessFrameIsClearedReadBackTopDownAndSavedAsPng)
{
    std::string error;
    auto gpu = createHeadlessContext(64, 48, {}, &error);
    ASSERT_TRUE(gpu) << error;
    EXPECT_EQ(gpu->getWidth(), 64);
    EXPECT_EQ(gpu->getHeight(), 48);
    EXPECT_NE(gpu->getFramebuffer(), 0u);
    EXPECT_NE(gpu->describe().find("4.5"), std::string::npos) << gpu->describe();

    clearTwoHalves(gpu->getFramebuffer(), 64, 48, kBlue, kOrange);
    // Presenting comes before the read on purpose: a headless target must still hold its frame
    // afterwards.
    gpu->present();
    Image frame;
    ASSERT_TRUE(readFramebuffer(gpu->getFramebuffer(), 64, 48, frame));
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    expectTwoHalves(frame, kBlue, kOrange);

    testsupport::TempFolder folder;
    const std::string path = folder / "frame.png";
    ASSERT_TRUE(savePng(frame, path, &error)) << error;
    const Image loaded = loadPng(path);
    ASSERT_EQ(loaded.width, 64);
    ASSERT_EQ(loaded.height, 48);
    // PNG is lossless, so the bytes must match exactly, with no tolerance.
    EXPECT_EQ(loaded.rgba, frame.rgba);
}

TEST(GpuContext, HeadlessResizeMakesNewTargetsAndRefusesBadSizes)
{
    std::string error;
    auto gpu = createHeadlessContext(16, 16, {}, &error);
    ASSERT_TRUE(gpu) << error;
    ASSERT_TRUE(gpu->resize(40, 10));
    EXPECT_EQ(gpu->getWidth(), 40);
    EXPECT_EQ(gpu->getHeight(), 10);
    clearTwoHalves(gpu->getFramebuffer(), 40, 10, kOrange, kBlue);
    Image frame;
    ASSERT_TRUE(readFramebuffer(gpu->getFramebuffer(), 40, 10, frame));
    expectTwoHalves(frame, kOrange, kBlue);

    // Zero, negative and huge sizes are refused, and the context keeps the 40 wide target it had.
    EXPECT_FALSE(gpu->resize(0, 10));
    EXPECT_FALSE(gpu->resize(10, -1));
    EXPECT_FALSE(gpu->resize(1 << 30, 1));
    EXPECT_EQ(gpu->getWidth(), 40);
    EXPECT_FALSE(readFramebuffer(gpu->getFramebuffer(), 0, 10, frame));
    // The frame still held the earlier picture, so a failed read must clear it instead of leaving
    // old pixels.
    EXPECT_TRUE(frame.rgba.empty());
    EXPECT_FALSE(createHeadlessContext(0, 0, {}, &error));
    EXPECT_FALSE(error.empty());
}

// Contexts share one display: dropping one must leave the others current and working.
TEST(GpuContext, HeadlessContextsOutliveEachOther)
{
    std::string error;
    auto first = createHeadlessContext(8, 8, {}, &error);
    ASSERT_TRUE(first) << error;
    auto second = createHeadlessContext(12, 6, {}, &error);
    ASSERT_TRUE(second) << error;
    first.reset();

    // Nothing calls makeCurrent after the first context is dropped, so drawing works only if the
    // second one is still current.
    clearTwoHalves(second->getFramebuffer(), 12, 6, kBlue, kOrange);
    Image frame;
    ASSERT_TRUE(readFramebuffer(second->getFramebuffer(), 12, 6, frame));
    expectTwoHalves(frame, kBlue, kOrange);

    // Now no context is left, and the third must be able to start from nothing.
    second.reset();
    auto third = createHeadlessContext(4, 4, {}, &error);
    ASSERT_TRUE(third) << error;
    EXPECT_TRUE(third->makeCurrent());
}

TEST(GpuContext, SavePngRejectsBadImagesAndPaths)
{
    testsupport::TempFolder folder;
    // Four bytes per pixel: 2 x 1 needs 8, which this image has. The next one claims 2 x 2, which
    // needs 16, but holds 4.
    Image good{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    Image shortData{2, 2, {1, 2, 3, 4}};
    Image empty;
    struct Case {
        const Image* image;
        std::string path;
    };
    const Case cases[] = {
        {&empty, folder / "empty.png"},
        {&shortData, folder / "short.png"},
        {&good, folder / "missing/folder.png"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(savePng(*c.image, c.path, &error)) << c.path;
        EXPECT_FALSE(error.empty()) << c.path;
        // A refused save must not leave an empty or partial file behind.
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    }
}

TEST(GpuContext, OffscreenWindowGetsCoreContextAndReadsBackBuffer)
{
    // Declared first so that it is destroyed last, after the window and the context.
    test::OffscreenVideo offscreen;
    std::string error;
    auto window = Window::create({.title = "gpu", .clientWidth = 32, .clientHeight = 24}, &error);
    ASSERT_TRUE(window) << error;
    auto gpu = createWindowContext(*window, {}, &error);
    ASSERT_TRUE(gpu) << error;
    EXPECT_EQ(gpu->getFramebuffer(), 0u);
    EXPECT_EQ(gpu->getWidth(), 32);
    EXPECT_EQ(gpu->getHeight(), 24);

    clearTwoHalves(0, 32, 24, kOrange, kBlue);
    Image frame;
    // Read before present, unlike the headless test: after a buffer swap the content of the back
    // buffer is undefined.
    ASSERT_TRUE(readFramebuffer(0, 32, 24, frame));
    expectTwoHalves(frame, kOrange, kBlue);
    gpu->present();
    gpu.reset();
}

TEST(GpuContext, WindowWithoutOpenGlGetsNoContext)
{
    test::OffscreenVideo offscreen;
    std::string error;
    auto window = Window::create({.clientWidth = 16, .clientHeight = 16, .openGl = false}, &error);
    ASSERT_TRUE(window) << error;
    EXPECT_FALSE(createWindowContext(*window, {}, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace platform::gpu
