/*
 * Checks window placement first as plain arithmetic, then on real windows under X, and finally
 * covers what display queries and message boxes do without a display. The desktop tests share a
 * fixture that holds a video session open, and they work out expected positions from the measured
 * screen and frame, so they do not depend on one screen size or window manager. The message box
 * sink is global to the process, so the test that sets it also removes it.
 */
#include "platform/window/Display.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "WindowTestEnvironment.h"
#include "support/RenderingRequired.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(WindowPlacement, CentresWithTruncationAndClampsAtZero)
{
    struct Case {
        int screenWidth, screenHeight, outerWidth, outerHeight;
        WindowPosition expected;
    };
    // Each axis is (screen - outer) / 2, cut toward zero and then held at zero or above. In the
    // fifth row x is -16 / 2 = -8, which becomes 0, and y is 265 / 2 = 132.
    const Case cases[] = {
        {1920, 1080, 1280, 720, {320, 180}},
        {1921, 1081, 1280, 720, {320, 180}},   // halves round down
        {1279, 719, 1280, 720, {0, 0}},        // -1 / 2 rounds toward zero
        {1024, 600, 1280, 720, {0, 0}},        // larger than the screen: never negative
        {1280, 1024, 1296, 759, {0, 132}},
        {0, 0, 1280, 720, {0, 0}},             // no display known
    };
    for (const Case& c : cases) {
        const WindowPosition position =
            centredWindowPosition(c.screenWidth, c.screenHeight, c.outerWidth, c.outerHeight);
        EXPECT_EQ(position.x, c.expected.x) << c.screenWidth << " " << c.outerWidth;
        EXPECT_EQ(position.y, c.expected.y) << c.screenHeight << " " << c.outerHeight;
    }
}

// Needs a real X display. SetUp either leaves a working session in m_pVideo or ends the test
// before its body runs.
class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::haveXDisplay())
            VORLIX_SKIP_OUTSIDE_CI("needs an X display (the tests run under xvfb-run)");
        // A virtual X server resets when its last client leaves and refuses connections for a
        // moment; hold one session open for the whole test once the server answers.
        for (int attempt = 0; attempt < 50; ++attempt) {
            m_pVideo = std::make_unique<VideoSession>();
            if (m_pVideo->isOk())
                return;
            // The failed session is destroyed before the pause; otherwise it would still be alive
            // while the next attempt builds a new one. Fifty pauses of 100 ms give the server at
            // least five seconds.
            m_pVideo.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FAIL() << "the X server does not answer";
    }
    // The desktop driver even when the environment asks for another one.
    test::ScopedEnvironment m_driver{"SDL_VIDEODRIVER", "x11"};
    // Declared after m_driver, so the session closes before the environment variable is put back.
    std::unique_ptr<VideoSession> m_pVideo;
};

// The frame's outer box is what gets centred, while getPosition reports the client area, so the
// left and top borders are added back. With borders of 8 left, right and bottom and 31 on top,
// 1280x720 on 1920x1080 has an outer box of 1296x759 at (312, 160) and a client area at (320,
// 191).
WindowPosition expectedClientPosition(const Window& window, int width, int height)
{
    const DisplaySize screen = getPrimaryDisplaySize();
    const FrameExtents frame = window.getFrameExtents();
    const WindowPosition outer = centredWindowPosition(
        screen.width, screen.height, width + frame.left + frame.right,
        height + frame.top + frame.bottom);
    return {outer.x + frame.left, outer.y + frame.top};
}

TEST_F(DesktopWindow, OpensCentredWithTheAskedClientSize)
{
    std::string error;
    // Only the title is given, so the 1280x720 checked below is the default client size.
    auto window = Window::create({.title = "Vandrel"}, &error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->getTitle(), "Vandrel");
    EXPECT_TRUE(window->isVisible());
    int width = 0;
    int height = 0;
    window->getClientSize(width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);

    const DisplaySize screen = getPrimaryDisplaySize();
    ASSERT_GT(screen.width, 0);
    const WindowPosition expected = expectedClientPosition(*window, 1280, 720);
    const WindowPosition position = window->getPosition();
    EXPECT_EQ(position.x, expected.x);
    EXPECT_EQ(position.y, expected.y);
    const FrameExtents frame = window->getFrameExtents();
    // The helper uses the same centring function as the table test, so fixed numbers are compared
    // too where they are known: a 1920x1080 screen and no border at the left or top.
    if (screen.width == 1920 && screen.height == 1080 && frame.left == 0 && frame.top == 0) {
        EXPECT_EQ(position.x, 320);
        EXPECT_EQ(position.y, 180);
    }

    // The size is set before centring because the position depends on it. Without a frame on
    // 1920x1080 the new place is (448, 156).
    window->setClientSize(1024, 768);
    window->centreOnDisplay();
    window->getClientSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    const WindowPosition moved = window->getPosition();
    const WindowPosition expectedMoved = expectedClientPosition(*window, 1024, 768);
    EXPECT_EQ(moved.x, expectedMoved.x);
    EXPECT_EQ(moved.y, expectedMoved.y);

    // One zero side is enough for the request to be ignored: the width stays at 1024.
    window->setClientSize(0, 100);  // ignored
    window->getClientSize(width, height);
    EXPECT_EQ(width, 1024);
}

TEST_F(DesktopWindow, WindowLargerThanTheScreenStartsAtZero)
{
    const DisplaySize screen = getPrimaryDisplaySize();
    ASSERT_GT(screen.width, 0);
    std::string error;
    // Larger than the screen on both axes: without a frame, centring would give -100 and -50. Both
    // are held at zero, so the client area starts just inside the left and top borders.
    auto window = Window::create(
        {.clientWidth = screen.width + 200, .clientHeight = screen.height + 100}, &error);
    ASSERT_TRUE(window) << error;
    const WindowPosition position = window->getPosition();
    EXPECT_EQ(position.x, window->getFrameExtents().left);
    EXPECT_EQ(position.y, window->getFrameExtents().top);
}

TEST_F(DesktopWindow, ListsThirtyTwoBitModesAndRefusesUnknownFullscreenModes)
{
    std::string error;
    auto window = Window::create({.clientWidth = 320, .clientHeight = 200}, &error);
    ASSERT_TRUE(window) << error;
    const std::vector<DisplayMode> modes = listDisplayModes();
    ASSERT_FALSE(modes.empty());
    DisplayMode desktop;
    ASSERT_TRUE(getDesktopDisplayMode(desktop));
    const DisplaySize screen = getPrimaryDisplaySize();
    EXPECT_EQ(desktop.width, screen.width);
    EXPECT_EQ(desktop.height, screen.height);
    // A 24-bit colour desktop stores 4 bytes a pixel.
    EXPECT_EQ(desktop.bitsPerPixel, 32);

    // A mode the display does not offer is refused, and the window must stay windowed.
    EXPECT_FALSE(window->enterFullscreen({123, 45, 0, 32}));
    EXPECT_FALSE(window->isFullscreen());
    // There is no display 99, so the query has to fail instead of falling back to another display.
    EXPECT_FALSE(getDesktopDisplayMode(desktop, 99));
}

TEST(WindowCreation, RefusesEmptySizes)
{
    test::OffscreenVideo offscreen;
    std::string error;
    // A refusal gives back no window and puts a reason in the error string; one empty side is
    // enough.
    EXPECT_FALSE(Window::create({.clientWidth = 0, .clientHeight = 720}, &error));
    EXPECT_FALSE(error.empty());
}

TEST(WindowDisplay, QueriesWithoutVideoReturnNothing)
{
    EXPECT_EQ(getDisplayCount(), 0);
    EXPECT_TRUE(listDisplayModes().empty());
    // Filled with known values to show that a failed query leaves the caller's width as it was.
    DisplayMode mode{1, 2, 3, 4};
    EXPECT_FALSE(getDesktopDisplayMode(mode));
    EXPECT_EQ(mode.width, 1);
    EXPECT_EQ(getPrimaryDisplaySize().width, 0);
}

TEST(WindowMessageBox, WithoutADisplayTheBoxGoesToStandardError)
{
    test::OffscreenVideo offscreen;
    // The offscreen session counts as no display, which is what sends the box to standard error.
    ASSERT_FALSE(hasDisplay());
    ::testing::internal::CaptureStderr();
    showMessageBox("Fatal Error", "Unknown error!\n");
    const std::string written = ::testing::internal::GetCapturedStderr();
    // Caption and text each end in one line break. This text brings its own and gets no second
    // one, while "removed" in the next test has one added.
    EXPECT_EQ(written, "Fatal Error\nUnknown error!\n");
}

TEST(WindowMessageBox, SinkReceivesEveryBoxUntilRemoved)
{
    struct Shown {
        std::string caption, text;
        MessageBoxKind kind;
    };
    std::vector<Shown> shown;
    // The sink refers to the local list, so it must be removed before this test returns.
    setMessageBoxSink([&](const std::string& caption, const std::string& text,
                          MessageBoxKind kind) { shown.push_back({caption, text, kind}); });
    showMessageBox("Check graphics drivers", "Unable to initialize.\n");
    showMessageBox("Note", "text", MessageBoxKind::Information);
    // An empty function removes the sink.
    setMessageBoxSink({});

    // Created only now, since the boxes above went to the sink. From here a box would otherwise
    // open on a real display if there is one.
    test::OffscreenVideo offscreen;
    ::testing::internal::CaptureStderr();
    showMessageBox("After", "removed");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "After\nremoved\n");

    // Two and not three: the box shown after the removal did not reach the sink.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Check graphics drivers");
    EXPECT_EQ(shown[0].text, "Unable to initialize.\n");
    // No kind was passed for the first box, so this also fixes the default as Error.
    EXPECT_EQ(shown[0].kind, MessageBoxKind::Error);
    EXPECT_EQ(shown[1].kind, MessageBoxKind::Information);
}

}  // namespace
}  // namespace platform
