// Window test: the application's own loop opens nothing itself here, but runs its frames over the
// real window, event pump and OpenGL context, and the cleared frame is read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "game/Application/SdlAppPlatform.h"
#include "game/Application/Vorlix.h"
#include "platform/gpu/FrameCapture.h"
#include "platform/gpu/GpuContext.h"
#include "platform/window/Window.h"
#include "platform/window/WindowEvents.h"
#include "AppTestSupport.h"
#include "support/RenderingRequired.h"

namespace {

// Reads the back buffer just before it is shown.
class CapturingPlatform : public SdlAppPlatform {
public:
    CapturingPlatform(platform::Window& window, platform::gpu::GpuContext& gpu)
        : SdlAppPlatform(window, &gpu, nullptr), m_gpu(gpu) {}
    void present(bool verticalSync) override
    {
        // The frame is drawn into the renderer's back buffer (rows top-down) and shown by present.
        if (rend::GLRenderer* drawn = renderer()) {
            const rend::GLTexture* back = drawn->getDevice()->getBackBuffer();
            m_lastFrame.width = back->getDescription().width;
            m_lastFrame.height = back->getDescription().height;
            back->readBack(0, 0, m_lastFrame.rgba);
        }
        ++m_uFrames;
        SdlAppPlatform::present(verticalSync);
    }
    platform::gpu::Image m_lastFrame;
    int m_uFrames = 0;

private:
    platform::gpu::GpuContext& m_gpu;
};

TEST(WindowFrame, TheLoopClearsTheWindowInTheStateColourAndEndsOnClose)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') VORLIX_SKIP_OUTSIDE_CI("no X display");

    std::string error;
    auto window = platform::Window::create({.title = "Vandrel", .clientWidth = 1280, .clientHeight = 720}, &error);
    ASSERT_TRUE(window) << error;
    auto gpu = platform::gpu::createWindowContext(*window, {}, &error);
    if (!gpu) VORLIX_SKIP_OUTSIDE_CI("no OpenGL 4.5 context: " << error);

    auto folder = std::filesystem::temp_directory_path() / ("vandrel-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    g_settingsFilePath = (folder / "settings.json").string();
    {
        CapturingPlatform appPlatform(*window, *gpu);
        Vorlix app(&appPlatform);
        StartupOptions options;
        ASSERT_EQ(app.initialize(options), 0);
        app.m_inputManager->setTarget(&app);
        app.switchState(GameState_MenuState);
        app.m_bRunning = true;
        // Three frames, then the window is closed the way the user closes it.
        while (appPlatform.m_uFrames < 3 && app.runLoopIteration()) {
        }
        platform::postQuit();
        while (app.runLoopIteration()) {
        }
        app.switchState(GameState_None);

        const platform::gpu::Image& frame = appPlatform.m_lastFrame;
        ASSERT_EQ(frame.width, gpu->getWidth());
        ASSERT_GT(frame.width, 0);
        const std::uint8_t* centre = frame.pixel(frame.width / 2, frame.height / 2);
        EXPECT_NEAR(centre[0], 64, 1);
        EXPECT_NEAR(centre[1], 64, 1);
        EXPECT_NEAR(centre[2], 191, 1);
        std::string png = (folder / "frame.png").string();
        EXPECT_TRUE(platform::gpu::savePng(frame, png, &error)) << error;
        if (const char* keep = std::getenv("VORLIX_KEEP_FRAME")) std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
        app.shutdown();
    }
    g_settingsFilePath.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    gpu.reset();
}

}  // namespace
