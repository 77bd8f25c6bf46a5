// The options screen: the graphics rows' stepping over the settings, their reset through the
// restore dialog, the tab row and which page shows, all on the running GUI.
#include <MyGUI.h>

#include "MenuScreenTest.h"
#include "game/Menu/OptionRows.h"
#include "game/Menu/OptionsMenu.h"
#include "game/Settings/GameSettings.h"

namespace {

// Looks the row up by its settings key and returns a copy, so a case can step it without touching
// the table behind graphicsOptionRows(). An unknown key records a failure but does not end the
// test; the caller goes on with a default row.
OptionRow rowOf(const std::string& key)
{
    for (const auto& [item, row] : graphicsOptionRows())
        if (row.key == key) return row;
    ADD_FAILURE() << key;
    return {};
}

// A click past either end stays on the end value but is still written. ShadowQuality at 3 with an
// increase writes 3 again and marks the settings as changed, just as the step from 2 down to 1
// does.
TEST(OptionRows, StepWithinTheValuesAndWriteEveryClick)
{
    GameSettings settings;
    const struct {
        const char* key;
        std::int32_t stored;
        bool present;
        const char* shown;
        bool increase;
        std::int32_t written;
        const char* after;
    } cases[] = {
        {"ShadowQuality", 3, true, "MENU_OPTION_HIGH", true, 3, "MENU_OPTION_HIGH"},
        {"ShadowQuality", 2, true, "MENU_OPTION_MEDIUM", false, 1, "MENU_OPTION_LOW"},
        {"ShadowQuality", 1, true, "MENU_OPTION_LOW", false, 1, "MENU_OPTION_LOW"},
        // A value the row does not list leaves the first one shown; the click writes a listed one.
        {"ShadowQuality", 0, true, "MENU_OPTION_LOW", true, 2, "MENU_OPTION_MEDIUM"},
        {"TextureQuality", 0, true, "MENU_OPTION_LOW", true, 1, "MENU_OPTION_MEDIUM"},
        {"ShadowResolution", 0, true, "MENU_OPTION_OFF", true, 1, "MENU_OPTION_LOW"},
        {"Foliage", 4, true, "MENU_OPTION_VERY_HIGH", false, 3, "MENU_OPTION_HIGH"},
    };
    for (const auto& c : cases) {
        // A new copy for each case, so the index left by the case before cannot leak in.
        OptionRow row = rowOf(c.key);
        settings.setInt(c.key, c.stored);
        // Cleared after the store, so the hasChanged() check at the end cannot be met by this
        // setup.
        settings.setChanged(false);
        row.refresh(settings);
        EXPECT_EQ(row.shownTag(), c.shown) << c.key << " " << c.stored;
        row.step(c.increase, settings);
        // Checked before the cast below, where a negative index would turn into a huge unsigned
        // one. Both checks are fatal because shownTag() is called again further down.
        ASSERT_GE(row.index, 0);
        ASSERT_LT(static_cast<std::size_t>(row.index), row.values.size()) << c.key << " steps past its values";
        // No case writes -1, so a value that was never filled in shows up in the comparison.
        std::int32_t written = -1;
        EXPECT_TRUE(settings.getInt(c.key, written));
        EXPECT_EQ(written, c.written) << c.key << " " << c.stored;
        EXPECT_EQ(row.shownTag(), c.after);
        EXPECT_TRUE(settings.hasChanged());
    }
}

class OptionsMenuTest : public MenuScreenTest {
protected:
    // A fatal failure in the base SetUp() only leaves that function, so it has to be asked for
    // here before m_root is used.
    void SetUp() override
    {
        MenuScreenTest::SetUp();
        if (HasFatalFailure()) return;
        m_options = std::make_unique<OptionsMenu>(nullptr);
        m_options->initialize(m_root);
    }
    // The menu was initialized on m_root, which comes from the base fixture, so it is destroyed
    // before the base tears down.
    void TearDown() override
    {
        m_options.reset();
        MenuScreenTest::TearDown();
    }
    MyGUI::Widget* find(const std::string& name) const { return m_root->findWidget(name); }
    // Searches inside the row's own widget, since "Value" is a name the rows share. The result is
    // the text on screen, such as "High", and not the tag "MENU_OPTION_HIGH" that shownTag()
    // gives.
    std::string valueOf(int item) const
    {
        return find("ITEM_" + std::to_string(item))->findWidget("Value")->castType<MyGUI::TextBox>()->getCaption().asUTF8();
    }

    std::unique_ptr<OptionsMenu> m_options;
};

// Walks the tabs from left to right, then checks that a click swaps the visible page and the
// highlighted tab together.
TEST_F(OptionsMenuTest, TabsFollowEachOtherAndShowOnePage)
{
    // At a 720 pixel root the gap between tabs is 16 pixels.
    MyGUI::Widget* previous = nullptr;
    for (const char* tab : {"Controls", "Audio", "Graphics", "Display"}) {
        MyGUI::Widget* widget = find(tab);
        // The first tab has no left neighbour to measure from.
        if (previous != nullptr) EXPECT_EQ(widget->getLeft() - previous->getRight(), 16) << tab;
        EXPECT_EQ(widget->getTop(), find("Controls")->getTop());
        previous = widget;
    }
    m_options->setVisible(true);
    EXPECT_TRUE(m_options->graphicsPage().panel()->getVisible());
    EXPECT_FALSE(m_options->audioPage().panel()->getVisible());
    // Orange marks the tab whose page is showing; it has to go back to white once another tab is
    // clicked.
    EXPECT_EQ(find("Graphics")->castType<MyGUI::TextBox>()->getTextColour(), MyGUI::Colour(1.0f, 0.5f, 0.0f, 1.0f));
    click(find("Audio"));
    EXPECT_TRUE(m_options->audioPage().panel()->getVisible());
    EXPECT_FALSE(m_options->graphicsPage().panel()->getVisible());
    EXPECT_EQ(find("Graphics")->castType<MyGUI::TextBox>()->getTextColour(), MyGUI::Colour::White);
    EXPECT_TRUE(find("BackgroundLines")->getVisible());
    click(find("Controls"));
    EXPECT_FALSE(find("BackgroundLines")->getVisible());
    // Reopening keeps the last page.
    m_options->setVisible(false);
    m_options->setVisible(true);
    EXPECT_EQ(m_options->currentTab(), OptionsMenu::ControlsTab);
}

TEST_F(OptionsMenuTest, GraphicsClicksWriteTheSettingsAndDefaultsAskFirst)
{
    // Both values are stored before the menu is shown, so the rows have them to show when it
    // opens.
    m_settings.setInt("ShadowQuality", 3);
    m_settings.setInt("Bloom", 0);
    m_options->setVisible(true);
    EXPECT_EQ(valueOf(1), "High");
    EXPECT_FALSE(find("ITEM_12")->getVisible());
    EXPECT_FALSE(find("ITEM_17")->getVisible());
    // Row 1 steps ShadowQuality from 3 down to 2 and row 5 steps Bloom from 0 up to 1. Both are
    // read back from the settings right after the clicks, with no separate apply step.
    click(find("ITEM_1")->findWidget("Decrease"));
    click(find("ITEM_5")->findWidget("Increase"));
    std::int32_t value = 0;
    EXPECT_TRUE(m_settings.getInt("ShadowQuality", value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(m_settings.getInt("Bloom", value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(valueOf(1), "Medium");

    // Default, then No: nothing changes.
    m_settings.setInt("Foliage", 4);
    // The button only opens the dialog. Foliage is set to 4, away from its default of 1, so a
    // reset that came too early would be seen.
    click(find("Default"));
    EXPECT_TRUE(m_options->graphicsPage().restoreDialog().isVisible());
    m_options->graphicsPage().restoreDialog().toggle();
    EXPECT_TRUE(m_settings.getInt("Foliage", value));
    EXPECT_EQ(value, 4);
    // Default, then Yes: the graphics defaults, shown at once.
    click(find("Default"));
    // Calls the dialog's outcome directly instead of clicking a button in it.
    m_options->graphicsPage().onRestoreDefaults();
    EXPECT_TRUE(m_settings.getInt("Foliage", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(m_settings.getInt("ShadowQuality", value));
    // 2 is also what the earlier click left here, so it is Foliage going from 4 to 1 that shows
    // the reset took place.
    EXPECT_EQ(value, 2);
    EXPECT_EQ(valueOf(7), "Low");
}

}  // namespace
