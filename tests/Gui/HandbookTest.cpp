// The handbook without widgets: page turning across chapters, the tracker, the blinking "Next",
// and what opening and closing tell the handbook tool.
#include "game/Gui/HandbookGui.h"

#include <gtest/gtest.h>

namespace {

// Tutorial has three pages, Bearing two, Lift none; every other chapter one, FAQ two.
std::string book()
{
    std::string text = "{";
    for (const std::string& name : HandbookGui::chapterNames()) {
        const int pages = name == "Tutorial" ? 3 : name == "Bearing" || name == "FAQ" ? 2 : name == "Lift" ? 0 : 1;
        text += "\"" + name + "\":[";
        for (int i = 1; i <= pages; ++i)
            text += std::string(i > 1 ? "," : "") + "{\"layout\":\"" + name + std::to_string(i) + ".layout\",\"tooltip\":\"#{" + name + "}\"}";
        text += "],";
    }
    text.back() = '}';
    return text;
}

class HandbookTest : public ::testing::Test {
protected:
    HandbookTest()
        : handbook(HandbookGui::Services{[] { return book(); }, [this](const char* s) { sounds.push_back(s); },
                                         [this](const char* s) { states.push_back(s); }, nullptr})
    {
        handbook.initialize({});
    }
    std::string where() const { return handbook.currentChapter() + " " + handbook.trackerText(); }

    std::vector<std::string> sounds;
    std::vector<std::string> states;
    HandbookGui handbook;
};

TEST_F(HandbookTest, PagesTurnAcrossChaptersAndStopAtTheEnds)
{
    EXPECT_EQ(where(), "HowToPlay 1/1");
    const struct {
        const char* step;  // "next", "prev" or a chapter to click
        const char* after;
        int sounds;
    } steps[] = {
        {"prev", "HowToPlay 1/1", 0},  // the first page of the book
        {"Bearing", "Bearing 1/2", 1},
        {"prev", "Tutorial 3/3", 2},   // into the previous chapter's last page
        {"prev", "Tutorial 2/3", 1},
        {"next", "Tutorial 3/3", 1},
        {"next", "Bearing 1/2", 2},
        {"next", "Bearing 2/2", 1},
        {"next", "Lift 0/0", 2},       // a chapter without pages
        {"prev", "Bearing 2/2", 2},
        {"next", "Lift 0/0", 2},
        {"next", "ConnectTool 1/1", 2},
        {"FAQ", "FAQ 1/2", 1},
        {"next", "FAQ 2/2", 1},
        {"next", "FAQ 2/2", 0},        // the last page of the book
    };
    for (const auto& s : steps) {
        sounds.clear();
        const std::string step = s.step;
        if (step == "next")
            handbook.nextPage();
        else if (step == "prev")
            handbook.previousPage();
        else
            handbook.selectChapter(step);
        EXPECT_EQ(where(), s.after) << "after " << step;
        EXPECT_EQ(static_cast<int>(sounds.size()), s.sounds) << "after " << step;
    }
    EXPECT_EQ(handbook.pageLayout(), "FAQ2.layout");
    // Back into the chapter without pages: its page stays 0 rather than wrapping round.
    handbook.selectChapter("ConnectTool");
    handbook.previousPage();
    EXPECT_EQ(where(), "Lift 0/0");
    EXPECT_EQ(handbook.currentPage(), 0u);
    EXPECT_EQ(handbook.chapterToolTip("Seat"), "#{Seat}");
}

TEST_F(HandbookTest, NextBlinksOncePerSecondWhileMorePagesFollow)
{
    handbook.selectChapter("Tutorial");
    const auto blinksIn = [&](float seconds) {
        int changes = 0;
        bool was = handbook.isNextHighlighted();
        for (float t = 0; t < seconds; t += 0.1f) {
            handbook.synchronizedUpdate(0.1f);
            changes += handbook.isNextHighlighted() != was;
            was = handbook.isNextHighlighted();
        }
        return changes;
    };
    EXPECT_EQ(blinksIn(2.55f), 2);
    handbook.nextPage();
    handbook.nextPage();
    EXPECT_EQ(handbook.trackerText(), "3/3");
    EXPECT_EQ(blinksIn(2.55f), 0);
    EXPECT_FALSE(handbook.isNextHighlighted());
}

TEST_F(HandbookTest, OpeningAndClosingTellTheToolOnce)
{
    EXPECT_TRUE(handbook.open());
    EXPECT_FALSE(handbook.open());
    handbook.close();
    handbook.close();
    EXPECT_EQ(states, (std::vector<std::string>{"use", "close"}));
    EXPECT_EQ(sounds, (std::vector<std::string>{"Handbook - Open", "Handbook - Close"}));
}

TEST(HandbookWithoutABook, ShowsNoPageAndTurnsSafely)
{
    HandbookGui handbook(HandbookGui::Services{[] { return std::string("{not json"); }, nullptr, nullptr, nullptr});
    handbook.initialize({});
    EXPECT_EQ(handbook.trackerText(), "0/0");
    handbook.nextPage();
    handbook.previousPage();
    EXPECT_EQ(handbook.pageLayout(), "");
}

}  // namespace
