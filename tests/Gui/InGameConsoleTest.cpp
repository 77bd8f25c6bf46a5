/*
 * Checks how a log message becomes a coloured console line, which lines the text keeps, and when
 * the console shows or hides itself. Messages enter through onLog and their effect is read after
 * the next update, which also moves the pop-up's time forward. The visibility test hands one
 * stored setting to two consoles in turn to play a restart.
 */
#include "game/Gui/InGameConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(InGameConsoleLines, ColourTagsAndEscapedText)
{
    // Flag bits combine: 0x80000800 is the error bit 0x80000000 plus 0x800 for Lua. With
    // 0xC0000000 the warning decides the colour, yet isError stays true. Tags keep a fixed order
    // that is not the numeric order of their bits. A '#' in the message is doubled, since MyGUI
    // would read a single one as the start of a colour tag.
    const struct {
        std::uint32_t flags;
        const char* text;
        const char* line;
        bool error;
    } cases[] = {
        {0x1000, "hello", "#ffffff [Print]  hello", false},
        {0x80000800, "bad", "#ff0000 [Lua] ERROR:  bad", true},
        {0x80000000, "plain", "#ff0000 ERROR:  plain", true},
        {0x40000000, "careful", "#ffdd00 WARNING:  careful", false},
        {0xC0000000, "both", "#ffdd00 ERROR: WARNING:  both", true},
        {0x1C01, "order", "#ffffff [Default]  [Lua]  [Print]  [Audio]  order", false},
        {0x1000, "#ff0000 red?", "#ffffff [Print]  ##ff0000 red?", false},
    };
    for (const auto& c : cases) {
        bool isError = false;
        EXPECT_EQ(InGameConsole::buildLine(c.text, c.flags, isError), c.line) << std::hex << c.flags;
        EXPECT_EQ(isError, c.error) << std::hex << c.flags;
    }
}

TEST(InGameConsoleLines, TwentyNewestLinesWithoutLeadingBlanks)
{
    InGameConsole console({});
    console.onLog("first", 0x1000);
    console.update(0.016f);
    EXPECT_EQ(console.text(), "#ffffff [Print]  first");
    for (int i = 2; i <= 25; ++i) console.onLog(std::to_string(i).c_str(), 0x1000);
    console.update(0.016f);
    const std::string& text = console.text();
    EXPECT_EQ(text.rfind("#ffffff [Print]  6\n", 0), 0u) << "lines 1 to 5 are gone";
    // The 20 kept lines, 6 to 25, have 19 breaks between them, so no break follows the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 19);
    EXPECT_EQ(text.substr(text.size() - 2), "25");
}

// The lambdas capture this, so the setting must outlive each console built from it.
struct ConsoleSetting {
    int value = 0;
    int stores = 0;
    InGameConsole::Services services(bool developer)
    {
        InGameConsole::Services s;
        s.developerMode = developer;
        s.loadVisible = [this] { return value; };
        s.storeVisible = [this](int v) {
            value = v;
            ++stores;
        };
        return s;
    }
};

TEST(InGameConsoleVisibility, ToggleIsRememberedAndErrorsPopUpOnlyInDeveloperMode)
{
    ConsoleSetting setting;
    {
        InGameConsole console(setting.services(false));
        console.createWindow(GuiFrame{});
        console.onLog("boom", 0x80000000);
        console.update(0.016f);
        EXPECT_FALSE(console.isShown()) << "outside developer mode";
        console.toggle("");
        EXPECT_TRUE(console.isShown());
        EXPECT_EQ(setting.value, 1);
    }
    {
        InGameConsole restarted(setting.services(true));
        restarted.createWindow(GuiFrame{});
        EXPECT_TRUE(restarted.isVisible()) << "the setting survives a restart";
        restarted.toggle("");
        EXPECT_FALSE(restarted.isShown());
        EXPECT_EQ(setting.value, 0);
        EXPECT_EQ(setting.stores, 2);

        restarted.onLog("warn", 0x40000000);
        restarted.update(0.016f);
        EXPECT_FALSE(restarted.isShown()) << "warnings do not pop up";
        restarted.onLog("boom", 0x80000800);
        restarted.update(0.016f);
        // isShown includes the timed pop-up, isVisible only the remembered choice, so an error
        // changes just the first.
        EXPECT_TRUE(restarted.isShown());
        EXPECT_FALSE(restarted.isVisible());
        restarted.update(9.9f);
        EXPECT_TRUE(restarted.isShown());
        restarted.update(0.2f);
        EXPECT_FALSE(restarted.isShown()) << "hidden again after ten seconds";

        restarted.onLog("boom", 0x80000800);
        restarted.update(1.0f);
        restarted.toggle("");  // during the pop-up: stays
        // 20 seconds would outlast a pop-up; the toggle has made the console visible for good.
        restarted.update(20.0f);
        EXPECT_TRUE(restarted.isShown());
        EXPECT_TRUE(restarted.isVisible());
    }
}

}  // namespace
