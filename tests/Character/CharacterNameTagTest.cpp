// Name tags over other players: size and fade by distance, where they go on the screen, when they
// hide, and a player name shown as the text it is, never as GUI markup.
#include <MyGUI.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "../Game/GuiTestSupport.h"
#include "game/Gui/GuiSystem.h"
#include "game/ObjectModel/CharacterNameTag.h"

namespace {

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

// At the origin, looking along +y with z up.
CharacterNameTag::Camera camera()
{
    CharacterNameTag::Camera out;
    out.view = glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1));
    out.projection = glm::perspective(glm::radians(60.0f), kWidth / kHeight, 0.1f, 1000.0f);
    out.viewWidth = kWidth;
    out.viewHeight = kHeight;
    return out;
}

TEST(CharacterNameTag, SizeAndFadeFollowTheDistance)
{
    struct Case {
        float distance;
        int fontHeight;
        float alpha;
    };
    for (const Case& c : std::vector<Case>{{0.0f, 30, 1.0f}, {8.0f, 30, 1.0f}, {16.0f, 23, 1.0f}, {50.0f, 17, 1.0f},
                                           {59.0f, 17, 0.1f}, {60.0f, 17, 0.0f}, {100.0f, 16, 0.0f}, {10000.0f, 15, 0.0f}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(CharacterNameTag::fontHeightAt(c.distance), c.fontHeight);
        EXPECT_NEAR(CharacterNameTag::alphaAt(c.distance), c.alpha, 1e-5f);
    }
}

TEST(CharacterNameTag, PlacedOverTheAnchorOnlyWhenSeen)
{
    struct Case {
        const char* what;
        glm::vec3 position;
        glm::vec3 anchor;
        bool clearSight;
        bool shown;
        float alpha;
    };
    const std::vector<Case> cases = {
        {"straight ahead", {0, 10, -1}, {0, 10, 0}, true, true, 1.0f},
        {"anchor 59 away, character within 60", {0, 58.5f, -1}, {0, 59, 0}, true, true, 0.1f},
        {"anchor past 60, character within", {0, 59.9f, -1}, {0, 60.5f, 0}, true, true, 0.0f},
        {"character past 60", {0, 60.5f, -1}, {0, 59, 0}, true, false, 0.0f},
        {"straight behind", {0, -10, -1}, {0, -10, 0}, true, false, 0.0f},
        {"beside the camera plane", {5, 0, -1}, {5, 0, 0}, true, false, 0.0f},
        {"behind a wall", {0, 10, -1}, {0, 10, 0}, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int sightTests = 0;
        const auto sight = [&](const glm::vec3& eye, const glm::vec3& toAnchor) {
            ++sightTests;
            EXPECT_NEAR(glm::length(eye + toAnchor - c.anchor), 0.0f, 1e-4f);
            return c.clearSight;
        };
        const CharacterNameTag::Placement placed = CharacterNameTag::place(camera(), c.position, c.anchor, sight);
        EXPECT_EQ(placed.shown, c.shown);
        if (!c.shown) continue;
        EXPECT_NEAR(placed.alpha, c.alpha, 1e-4f);
        // The anchor is on the line of sight: the tag's centre is the screen's, raised by the
        // font height.
        EXPECT_NEAR(placed.x, kWidth / 2, 1e-2f);
        EXPECT_NEAR(placed.y, kHeight / 2 - float(placed.fontHeight), 1e-2f);
        EXPECT_EQ(sightTests, 1);
    }

    // Off to the right and above: right of and above the centre.
    const auto placed = CharacterNameTag::place(camera(), {3, 10, 1}, {3, 10, 2}, nullptr);
    ASSERT_TRUE(placed.shown);
    EXPECT_GT(placed.x, kWidth / 2);
    EXPECT_LT(placed.y, kHeight / 2 - 30.0f);
}

TEST(CharacterNameTag, CaptionEscapesMarkup)
{
    struct Case {
        std::string name;
        std::string caption;
    };
    for (const Case& c : std::vector<Case>{{"Ada", " Ada "},
                                           {"", "  "},
                                           {"#{ALERT_X}#ff0000", " ##{ALERT_X}##ff0000 "},
                                           {"##", " #### "}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CharacterNameTag::caption(c.name), c.caption);
    }
}

class CharacterNameTagGui : public guitest::StartedGuiTest {};

TEST_F(CharacterNameTagGui, AHostileNameShowsLiterally)
{
    std::vector<MyGUI::Widget*> overlay;
    CharacterNameTag tag;
    tag.create(m_gui->getGui(), {[&](MyGUI::Widget* w) { overlay.push_back(w); },
                                 [&](MyGUI::Widget* w) { overlay.erase(std::find(overlay.begin(), overlay.end(), w)); }});
    MyGUI::TextBox* widget = tag.getWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(overlay, std::vector<MyGUI::Widget*>{widget});
    // The game's GUI data has the tag's skin, font and layer.
    EXPECT_EQ(widget->getFontName(), "PlayerName");
    ASSERT_NE(widget->getLayer(), nullptr);
    EXPECT_EQ(widget->getLayer()->getName(), "Wallpaper");
    EXPECT_TRUE(MyGUI::ResourceManager::getInstance().isExist("VDTextBox_NoBackground"));

    CharacterNameTag::Placement placement;
    placement.shown = true;
    placement.x = 320;
    placement.y = 100;
    placement.fontHeight = 23;
    placement.alpha = 0.5f;
    tag.show(placement, "#{ALERT_X}#ff0000");
    EXPECT_TRUE(widget->getVisible());
    // What the text box draws once its markup is read: the name as typed, no colour change.
    EXPECT_EQ(MyGUI::TextIterator::getOnlyText(widget->getCaption()).asUTF8(), " #{ALERT_X}#ff0000 ");
    EXPECT_EQ(widget->getTextColour(), MyGUI::Colour::White);
    EXPECT_FLOAT_EQ(widget->getAlpha(), 0.5f);
    EXPECT_EQ(widget->getFontHeight(), 23);
    // Centred on the placement.
    EXPECT_NEAR(widget->getLeft() + widget->getWidth() / 2, 320, 1);
    EXPECT_NEAR(widget->getTop() + widget->getHeight() / 2, 100, 1);

    placement.shown = false;
    tag.show(placement, "Ada");
    EXPECT_FALSE(widget->getVisible());

    // Rebuilt when the GUI reloads: the old widget leaves the overlay set.
    tag.create(m_gui->getGui(), {[&](MyGUI::Widget* w) { overlay.push_back(w); },
                                 [&](MyGUI::Widget* w) { overlay.erase(std::find(overlay.begin(), overlay.end(), w)); }});
    EXPECT_EQ(overlay, std::vector<MyGUI::Widget*>{tag.getWidget()});
    EXPECT_EQ(tag.getBuilds(), 2u);
    tag.destroy();
    EXPECT_TRUE(overlay.empty());
    EXPECT_EQ(tag.getWidget(), nullptr);
}

}  // namespace
