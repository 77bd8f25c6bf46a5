// The display page on the running GUI over display options with a recording display: Apply and
// its count-down, keeping and reverting, the stepped rows' ends, the language wrap and the reset.
#include <MyGUI.h>

#include "Game/AppTestSupport.h"
#include "MenuScreenTest.h"
#include "game/Menu/OptionsMenu.h"
#include "game/Settings/DisplayOptions.h"

namespace {

// A desktop of three sizes that records where the window was put.
class RecordingDisplay : public apptest::DesktopDisplay {
public:
    explicit RecordingDisplay(int* placedWidth) : m_placedWidth(placedWidth) {}
    std::vector<platform::DisplayMode> listModes() override
    {
        return {{1280, 720, 60, 32}, {1600, 900, 60, 32}, {1920, 1080, 60, 32}};
    }
    void placeWindow(int, int, int outerWidth, int) override { *m_placedWidth = outerWidth; }

private:
    int* m_placedWidth;
};

class DisplayOptionsMenuTest : public MenuScreenTest {
protected:
    void SetUp() override
    {
        MenuScreenTest::SetUp();
        if (HasFatalFailure()) return;
        m_settings.setDefaults(GameSettings::All);
        m_settings.setInt("Width", 1280);
        m_settings.setInt("Height", 720);
        m_settings.setInt("DisplayMode", 2);
        m_settings.setInt("VehicleCameraMode", 2);
        m_display.initialize(std::make_unique<RecordingDisplay>(&m_placedWidth));
        m_options = std::make_unique<OptionsMenu>(nullptr);
        m_options->initialize(m_root);
        m_options->setVisible(true);
        m_options->onDisplayTab(nullptr);
    }
    void TearDown() override
    {
        m_options.reset();
        MenuScreenTest::TearDown();
    }
    DisplayOptionsMenu& page() { return m_options->displayPage(); }
    void click(const char* row, const char* button)
    {
        MyGUI::Widget* widget = page().panel()->findWidget(row);
        ASSERT_NE(widget, nullptr) << row;
        widget = widget->findWidget(button);
        ASSERT_NE(widget, nullptr) << button;
        MenuScreenTest::click(widget);
    }
    std::int32_t setting(const char* key) const
    {
        std::int32_t value = -1;
        m_settings.getInt(key, value);
        return value;
    }

    int m_placedWidth = 0;
    DisplayOptions m_display;
    std::unique_ptr<OptionsMenu> m_options;
};

TEST_F(DisplayOptionsMenuTest, AppliedChangesGoBackAfterTheCountDownUnlessKept)
{
    ASSERT_TRUE(page().panel()->getVisible());
    EXPECT_EQ(page().valueText("Resolution"), "1280x720");
    EXPECT_EQ(page().valueText("DisplayMode"), "Windowed");
    // Stepping stores nothing; Apply stores and shows it.
    click("Resolution", "Increase");
    click("DisplayMode", "Decrease");
    click("VehicleCameraMode", "Increase");
    EXPECT_EQ(page().valueText("Resolution"), "1600x900");
    EXPECT_EQ(setting("Width"), 1280);
    page().onApply(nullptr);
    EXPECT_EQ(setting("Width"), 1600);
    EXPECT_EQ(setting("DisplayMode"), 1);
    EXPECT_EQ(setting("VehicleCameraMode"), 3);
    EXPECT_TRUE(page().isAcceptDialogVisible());

    // The count shows 15 first and 0 last, 16 seconds of frames in all; a frame over half a
    // second does not count.
    std::vector<std::string> shown;
    int frames = 0;
    while (frames < 200 && page().isAcceptPending()) {
        if (frames == 50) page().update(2.0f);
        page().update(0.125f);
        ++frames;
        if (page().isAcceptPending()) shown.push_back(page().acceptDialog().message());
    }
    EXPECT_FALSE(page().isAcceptPending());
    EXPECT_EQ(frames, 128);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Keep this display? It goes back in 15");
    EXPECT_EQ(shown.back(), "Keep this display? It goes back in 0");
    EXPECT_FALSE(page().isAcceptDialogVisible());
    EXPECT_EQ(setting("Width"), 1280);
    EXPECT_EQ(setting("DisplayMode"), 2);
    EXPECT_EQ(setting("VehicleCameraMode"), 2);
    EXPECT_EQ(page().valueText("Resolution"), "1280x720");
    EXPECT_EQ(m_placedWidth, 1280);

    // Apply, then Yes: nothing goes back later.
    click("VehicleCameraMode", "Decrease");
    page().onApply(nullptr);
    page().update(0.1f);
    page().onKeepDisplay();
    for (int frame = 0; frame < 200; ++frame) page().update(0.1f);
    EXPECT_EQ(setting("VehicleCameraMode"), 1);
    EXPECT_FALSE(page().isAcceptDialogVisible());
}

TEST_F(DisplayOptionsMenuTest, RowsStopAtTheirEndsAndTheLanguageWraps)
{
    m_settings.setInt("FOV", 0);
    m_settings.setString("Language", "Klingon");
    page().setVisible(true);
    // A stored language that is no folder shows and stores the first folder.
    ASSERT_EQ(page().languages(), (std::vector<std::string>{"English", "German"}));
    EXPECT_EQ(page().valueText("Language"), "English");
    std::string language;
    EXPECT_TRUE(m_settings.getString("Language", language));
    EXPECT_EQ(language, "English");

    click("FOV", "Decrease");
    EXPECT_EQ(page().valueText("FOV"), "45");
    for (int i = 0; i < 12; ++i) click("FOV", "Increase");
    EXPECT_EQ(page().valueText("FOV"), "90");
    EXPECT_EQ(setting("FOV"), 9);
    click("VSync", "Increase");
    click("VSync", "Increase");
    EXPECT_EQ(setting("VerticalSync"), 1);
    EXPECT_EQ(page().valueText("VSync"), "On");
    click("Language", "Decrease");
    EXPECT_TRUE(m_settings.getString("Language", language));
    EXPECT_EQ(language, "German");
    click("Language", "Increase");
    EXPECT_TRUE(m_settings.getString("Language", language));
    EXPECT_EQ(language, "English");

    // A stored field of view past the list is shown at its end.
    m_settings.setInt("FOV", 99);
    page().setVisible(true);
    EXPECT_EQ(page().valueText("FOV"), "90");
}

TEST_F(DisplayOptionsMenuTest, RestoreDefaultsAppliesTheDefaultSizeAtOnce)
{
    m_settings.setInt("FOV", 7);
    m_settings.setInt("VerticalSync", 1);
    m_settings.setInt("VehicleCameraMode", 3);
    page().setVisible(true);
    page().onToggleRestoreDialog(nullptr);
    EXPECT_TRUE(page().restoreDialog().isVisible());
    page().onRestoreDefaults();
    EXPECT_FALSE(page().restoreDialog().isVisible());
    EXPECT_FALSE(page().isAcceptDialogVisible());
    EXPECT_FALSE(page().isAcceptPending());
    EXPECT_EQ(page().valueText("FOV"), "50");
    EXPECT_EQ(page().valueText("VSync"), "Off");
    EXPECT_EQ(page().valueText("VehicleCameraMode"), "Free");
    // The desktop's size, borderless: the size in use before is not written back over it.
    EXPECT_EQ(setting("Width"), 1920);
    EXPECT_EQ(setting("DisplayMode"), 3);
    EXPECT_EQ(page().valueText("Resolution"), "1920x1080");
    EXPECT_EQ(m_placedWidth, 1920);
}

}  // namespace
