/*
 * Runs DisplayOptions against a recording display and checks which modes it offers, which window
 * it places and what it stores. The display is handed over on initialize, and the test keeps a
 * plain reference to read the records from. No settings object is passed along: the options read
 * and write the values of the GameSettings object the test holds, so sizes and modes are set there
 * before apply. Initialize builds the mode list and fills in a first size; apply then turns the
 * stored values into a window or a full-screen request.
 */
#include "Framework/DirectoryManagerTestSupport.h"

#include "game/Settings/DisplayOptions.h"
#include "game/Settings/GameSettings.h"

#include "VorlixCommon/Framework/Assert.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Records what the display options ask of the display and the window.
class FakeDisplay : public DisplayBackend {
public:
    // Handed out unsorted and unfiltered, so whatever order and selection a test sees is the work
    // of DisplayOptions.
    std::vector<platform::DisplayMode> modes;
    platform::DisplaySize screen{1920, 1080};
    // Adds 3 + 3 to the width and 26 + 3 to the height: a 1280 x 720 client area needs a 1286 x
    // 749 window.
    platform::FrameExtents frame{3, 26, 3, 3};
    bool fullscreenAccepted = true;

    WindowStyle style = WindowStyle::Framed;
    std::vector<platform::DisplayMode> fullscreenRequests;
    int desktopRestores = 0;
    int minimised = 0;
    int restored = 0;
    // Start values that no placement in these tests gives, so an expected 0, 0 cannot pass when
    // placeWindow was never called.
    int x = -1, y = -1, width = 0, height = 0;

    std::vector<platform::DisplayMode> listModes() override { return modes; }
    platform::DisplaySize getScreenSize() override { return screen; }
    platform::FrameExtents getFramedExtents() override { return frame; }
    void bringToForeground() override {}
    void setStyle(WindowStyle newStyle) override { style = newStyle; }
    bool setFullscreenMode(const platform::DisplayMode& mode) override
    {
        // Recorded before the answer is given, so a refused request counts as well.
        fullscreenRequests.push_back(mode);
        return fullscreenAccepted;
    }
    void restoreDesktopMode() override { ++desktopRestores; }
    void placeWindow(int newX, int newY, int newWidth, int newHeight) override
    {
        x = newX;
        y = newY;
        width = newWidth;
        height = newHeight;
    }
    void show() override {}
    void minimise() override { ++minimised; }
    void restore() override { ++restored; }
};

platform::DisplayMode mode(int width, int height, int refresh = 60, int bits = 32)
{
    return {width, height, refresh, bits};
}

class DisplayOptionsTest : public ::testing::Test {
protected:
    DisplayOptionsTest()
    {
        m_savedHook = assertHook;
        // The hook is global and captures this fixture, so the destructor has to put the old one
        // back before the fixture goes.
        assertHook = [this](const char* expression, const char*, int) { m_asserts.push_back(expression); };
    }
    ~DisplayOptionsTest() override { assertHook = m_savedHook; }

    FakeDisplay& start(std::vector<platform::DisplayMode> modes, platform::DisplaySize screen = {1920, 1080})
    {
        auto display = std::make_unique<FakeDisplay>();
        display->modes = std::move(modes);
        display->screen = screen;
        // Taken before the move, because the pointer is empty afterwards. The options own the
        // display from then on, so after another start only the newest reference is to be used.
        FakeDisplay& fake = *display;
        m_options.initialize(std::move(display));
        return fake;
    }

    std::int32_t setting(const char* key)
    {
        // No test expects -999, so a read that leaves the value alone fails the comparison.
        std::int32_t value = -999;
        m_settings.getInt(key, value);
        return value;
    }

    // Nine entries that come down to four sizes: 800x600 and 1280x600 drop out, 1600x900 is
    // offered at 16 bits only, and the three 1920x1080 entries become one.
    const std::vector<platform::DisplayMode> kDesktopModes = {
        mode(1920, 1080, 60), mode(800, 600), mode(1280, 1024), mode(1920, 1080, 144),
        mode(1280, 720), mode(1920, 1080, 144), mode(1600, 900, 60, 16), mode(1280, 600),
        mode(1024, 768),
    };

    std::function<void(const char*, const char*, int)> m_savedHook;
    std::vector<std::string> m_asserts;
    GameSettings m_settings;
    DisplayOptions m_options;
};

TEST_F(DisplayOptionsTest, ModeListKeepsOneFastestModePerSizeInOrder)
{
    start(kDesktopModes);
    ASSERT_EQ(m_options.getResolutionCount(), 4);
    // Sorted by width, then by height, which puts 1280x720 ahead of 1280x1024.
    const char* expected[] = {"1024x768", "1280x720", "1280x1024", "1920x1080"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m_options.getResolutionText(i), expected[i]);
    EXPECT_EQ(m_options.findResolution(1600, 900), -1);
    EXPECT_EQ(m_options.findResolution(1280, 600), -1);

    m_settings.setInt("Width", 1920);
    m_settings.setInt("Height", 1080);
    // The tests here show 1 as full screen, 2 as a framed window and 3 as a borderless one.
    m_settings.setInt("DisplayMode", 1);
    FakeDisplay& display = start(kDesktopModes);
    m_options.apply();
    ASSERT_EQ(display.fullscreenRequests.size(), 1u);
    // The 60 Hz entry of this size comes first in the list, so taking the first match would fail
    // here.
    EXPECT_EQ(display.fullscreenRequests[0].refreshRate, 144);
    EXPECT_TRUE(m_options.isFullscreenApplied());
    EXPECT_EQ(display.style, DisplayBackend::WindowStyle::Popup);
    EXPECT_EQ(display.x, 0);
    EXPECT_EQ(display.width, 1920);

    m_options.suspendFullscreen();
    EXPECT_FALSE(m_options.isFullscreenApplied());
    EXPECT_EQ(display.minimised, 1);
    m_options.resumeFullscreen();
    EXPECT_TRUE(m_options.isFullscreenApplied());
    EXPECT_EQ(display.restored, 1);
    // Resuming asks the display for the mode a second time, since suspending gave it up.
    EXPECT_EQ(display.fullscreenRequests.size(), 2u);
    EXPECT_TRUE(m_asserts.empty());
}

TEST(DisplayOptionsFirstStart, ChoosesTheScreenSizeOrAFramedWindow)
{
    const std::vector<platform::DisplayMode> offered = {mode(1024, 768), mode(1280, 720), mode(1920, 1080)};
    struct Case {
        platform::DisplaySize screen;
        std::int32_t width, height, displayMode;
        DisplayBackend::WindowStyle style;
        int x, y, outerWidth, outerHeight;
    };
    // Second case: the outer size is 1280 + 6 by 720 + 29, and centring gives (2560 - 1286) / 2 =
    // 637 and (1440 - 749) / 2 = 345, rounded down.
    const Case cases[] = {
        {{1920, 1080}, 1920, 1080, 3, DisplayBackend::WindowStyle::Popup, 0, 0, 1920, 1080},
        // Not in the list: framed 1280 x 720 client area, centred with its frame.
        {{2560, 1440}, 1280, 720, 2, DisplayBackend::WindowStyle::Framed, 637, 345, 1286, 749},
    };
    for (const Case& c : cases) {
        GameSettings settings;  // no size stored
        DisplayOptions options;
        auto fake = std::make_unique<FakeDisplay>();
        fake->modes = offered;
        fake->screen = c.screen;
        FakeDisplay& display = *fake;
        options.initialize(std::move(fake));
        std::int32_t width = 0, height = 0, displayMode = 0;
        // Read before apply, so these values must have been stored by initialize.
        EXPECT_TRUE(settings.getInt("Width", width));
        EXPECT_TRUE(settings.getInt("Height", height));
        EXPECT_TRUE(settings.getInt("DisplayMode", displayMode));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(displayMode, c.displayMode);
        options.apply();
        EXPECT_EQ(display.style, c.style);
        EXPECT_EQ(display.x, c.x);
        EXPECT_EQ(display.y, c.y);
        EXPECT_EQ(display.width, c.outerWidth);
        EXPECT_EQ(display.height, c.outerHeight);
        EXPECT_TRUE(display.fullscreenRequests.empty());
        EXPECT_FALSE(options.isFullscreenApplied());
    }
}

TEST_F(DisplayOptionsTest, UnlistedSizesAndOtherModesGiveFramedWindows)
{
    struct Case {
        std::int32_t width, height, displayMode;
        // Index of the stored size in the mode list, or -1 when the size is not offered.
        std::int32_t current;
        int outerWidth;
    };
    const Case cases[] = {
        {1600, 900, 1, -1, 1286},  // unlisted size: framed 1280 x 720 even in full-screen mode
        {1024, 768, 0, 0, 1030},   // the start-up window option, and index 0 with its own size
        {1024, 768, 7, 0, 1030},
    };
    for (const Case& c : cases) {
        m_settings.setInt("Width", c.width);
        m_settings.setInt("Height", c.height);
        m_settings.setInt("DisplayMode", c.displayMode);
        FakeDisplay& display = start(kDesktopModes);
        m_options.apply();
        EXPECT_EQ(m_options.getCurrentResolution(), c.current);
        EXPECT_EQ(display.style, DisplayBackend::WindowStyle::Framed);
        EXPECT_EQ(display.width, c.outerWidth);
        EXPECT_TRUE(display.fullscreenRequests.empty());
    }
    // The last case left the mode at 7, which has no name, so the fallback text appears.
    EXPECT_EQ(DisplayOptions::getDisplayModeText(), "Select mode");

    m_settings.setInt("Width", 1600);
    m_settings.setInt("Height", 900);
    // No new start: apply itself looks the size up again and moves the current index from 0 to -1.
    m_options.apply();
    EXPECT_EQ(m_options.getCurrentResolutionText(), "");
    // Asking for the text of index -1 trips the range assert once and gives an empty text. The
    // loop above must have raised none, as the whole list is compared.
    EXPECT_EQ(m_asserts, std::vector<std::string>{"idx >= 0 && idx < getResolutionCount()"});
}

TEST_F(DisplayOptionsTest, NoUsableModeAndOversizedWindows)
{
    // The first mode is too small and the second has 16 bits, which leaves an empty list.
    FakeDisplay& display = start({mode(800, 600), mode(1920, 1080, 60, 16)}, {1024, 600});
    EXPECT_EQ(m_options.getResolutionCount(), 0);
    EXPECT_EQ(m_options.findResolution(1024, 600), -1);
    EXPECT_EQ(setting("Width"), 1280);
    EXPECT_EQ(setting("DisplayMode"), 2);
    // Plain centring of 1286 x 749 on 1024 x 600 would give -131 and -74.
    m_options.apply();
    EXPECT_EQ(display.x, 0);  // larger than the screen: never at negative coordinates
    EXPECT_EQ(display.y, 0);

    // With an empty list even index 0 is out of range; both calls must leave the stored size
    // alone.
    m_options.setResolution(0);
    m_options.setResolution(-1);
    EXPECT_EQ(setting("Width"), 1280);
}

TEST_F(DisplayOptionsTest, SettingsOnlyOperations)
{
    std::int32_t value = 0;
    EXPECT_FALSE(m_settings.getInt("VehicleCameraMode", value));
    EXPECT_EQ(DisplayOptions::getVehicleCameraMode(), 2);
    EXPECT_EQ(DisplayOptions::getDisplayMode(), 3);
    std::vector<std::int32_t> cycle;
    // With nothing stored the first step gives 1, not the 3 that would follow the default of 2;
    // after that the cycle runs 2, 3 and back to 1.
    for (int i = 0; i < 4; ++i) cycle.push_back(DisplayOptions::cycleVehicleCameraMode());
    EXPECT_EQ(cycle, (std::vector<std::int32_t>{1, 2, 3, 1}));
    EXPECT_EQ(DisplayOptions::getVehicleCameraModeText(), "#{MENU_OPTIONS_DISPLAY_VEHICLE_CAMERA_MODE_FREE}");
    DisplayOptions::setDisplayMode(3);
    EXPECT_EQ(DisplayOptions::getDisplayModeText(), "#{MENU_OPTIONS_DISPLAY_DISPLAY_MODE_BORDERLESS_WINDOW}");
    EXPECT_EQ(DisplayOptions::getVehicleCameraModeName(4), "Select mode");

    start(kDesktopModes);
    // Index into the sorted list: 1024x768, 1280x720, then 1280x1024.
    m_options.setResolution(2);
    EXPECT_EQ(setting("Width"), 1280);
    EXPECT_EQ(setting("Height"), 1024);
}

}  // namespace
