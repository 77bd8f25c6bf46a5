// The menus' pure pieces: version texts, save-name rule, save dates, font heights, the crosshair's
// arms and their animation, the menu scene's file, camera and tile mapping.
#include <cmath>

#include <gtest/gtest.h>
#include <json/json.h>

#include "VorlixCommon/Framework/Exceptions.h"
#include "game/Gui/CrossHair.h"
#include "game/Gui/FontHeights.h"
#include "game/Gui/GuiLoadingScreen.h"
#include "game/Menu/MenuScene.h"
#include "game/Menu/MenuText.h"

namespace {

// Feeds small fixed inputs to the menu and crosshair helpers and compares what they return with
// values worked out by hand, so no window or GUI has to be started. Most of the helpers keep no
// state: text, numbers or JSON go in and a result comes out. The crosshair is the exception, since
// it carries its spread and opacity from one update to the next, so its checks depend on the order
// of calls. Scene data is checked from the JSON text through to the camera position, the view
// matrix and the tile cell.
TEST(MenuText, VersionTexts)
{
    // The build number is a wide string while the two full texts are narrow. All three carry 397,
    // so a new build number changes every expectation here.
    EXPECT_EQ(getBuildNumberText(), L"397");
    EXPECT_EQ(menuVersionText(), "0.3.1 Build 397");
    EXPECT_EQ(dottedVersionText(), "0.3.1.397");
}

TEST(MenuText, WindowsNameRule)
{
    // Blanks count only at the ends, so "my world" passes. The last case holds UTF-8 bytes above
    // 0x7F: where char is signed they are negative, and a plain "below 0x20" test for control
    // characters would wrongly refuse them.
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"world", true},   {"", false},      {" world", false}, {"world ", false}, {"a:b", false},
        {"a/b", false},    {"a\\b", false},  {"a|b", false},    {"a<b", false},    {"a>b", false},
        {"a\"b", false},   {"a\tb", false},  {"world.", false}, {".", true},       {"..", true},
        {"my world", true}, {"caf\xc3\xa9", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidWindowsName(c.name), c.valid) << '"' << c.name << '"';
}

TEST(MenuText, SaveDatesPadAllButTheYear)
{
    // The fields hold calendar values as printed: month 11 gives "11" and the year is the full
    // 2016. The standard library's own tm counts months from 0 and years from 1900.
    std::tm morning{};
    morning.tm_hour = 9;
    morning.tm_min = 5;
    morning.tm_mday = 3;
    morning.tm_mon = 11;
    morning.tm_year = 2016;
    EXPECT_EQ(saveDateText(morning), "09:05 03/11 2016");
    std::tm afternoon{};
    afternoon.tm_hour = 14;
    afternoon.tm_min = 30;
    afternoon.tm_mday = 25;
    afternoon.tm_mon = 12;
    afternoon.tm_year = 2016;
    EXPECT_EQ(saveDateText(afternoon), "14:30 25/12 2016");
}

TEST(FontHeights, ScaledByTheGuiHeightAndTruncated)
{
    // The product lies just under 2/3, so 24 gives 15.99... and 30 gives 19.99... Truncation makes
    // them 15 and 19; rounding would give 16 and 20.
    const float at720 = 720.0f * 0.0009259259f;
    EXPECT_EQ(scaledFontHeight(24, at720), 15);
    EXPECT_EQ(scaledFontHeight(30, at720), 19);
    EXPECT_EQ(scaledFontHeight(24, 1.0f), 24);
}

TEST(CrossHair, ArmsAtTheGapAndHalfwayOut)
{
    const CrossHairArmSize arm{10, 20};
    // With the centre at 50, a gap of 4 and arms 10 wide and 20 high, the left arm starts at 50 -
    // 4 - 10 = 36 and the top one at 50 - 4 - 20 = 26. Across its direction each arm is centred:
    // 50 - 20/2 = 40 and 50 - 10/2 = 45.
    CrossHairArmPositions closed = layoutCrossHairArms(50, 50, 4, 0.0f, arm, arm, arm, arm);
    EXPECT_EQ(closed.left, (CrossHairArmPositions::Point{36, 40}));
    EXPECT_EQ(closed.right, (CrossHairArmPositions::Point{54, 40}));
    EXPECT_EQ(closed.top, (CrossHairArmPositions::Point{45, 26}));
    EXPECT_EQ(closed.bottom, (CrossHairArmPositions::Point{45, 54}));
    // Half the spread is half the way to the edge: left goes from 36 towards 0 and stands at 18,
    // right from 54 towards 90 and stands at 72.
    CrossHairArmPositions half = layoutCrossHairArms(50, 50, 4, 0.5f, arm, arm, arm, arm);
    EXPECT_EQ(half.left, (CrossHairArmPositions::Point{18, 40}));
    EXPECT_EQ(half.right, (CrossHairArmPositions::Point{72, 40}));
    // Fully spread, the arms touch the panel's edges.
    CrossHairArmPositions open = layoutCrossHairArms(50, 50, 4, 1.0f, arm, arm, arm, arm);
    EXPECT_EQ(open.left.left, 0);
    EXPECT_EQ(open.right.left + arm.width, 100);
    EXPECT_EQ(open.top.top, 0);
    EXPECT_EQ(open.bottom.top + arm.height, 100);
}

TEST(CrossHair, SpreadAndOpacityFollowTheirTargetsAtTheirRates)
{
    CrossHair crossHair;
    crossHair.targetSpread = 1.0f;
    crossHair.targetOpacity = 0.0f;
    int framesToOpaque = 0;
    for (int frame = 1; frame <= 10; ++frame) {
        crossHair.update(1.0f / 60.0f);
        // Keeps the first frame at which opacity is exactly 0, so the last step has to land on the
        // target and not pass it.
        if (crossHair.opacity == 0.0f && framesToOpaque == 0) framesToOpaque = frame;
        if (frame < 10) EXPECT_LT(crossHair.spread, 1.0f) << frame;
    }
    // Six per second: a sixth of a second reaches the edges and stops there exactly.
    EXPECT_EQ(crossHair.spread, 1.0f);
    EXPECT_EQ(framesToOpaque, 3);  // 20 per second: 0.05 s
    crossHair.update(0.0f);
    EXPECT_EQ(crossHair.spread, 1.0f);
    crossHair.targetOpacity = 1.0f;
    crossHair.update(1.0f / 60.0f);
    EXPECT_NEAR(crossHair.opacity, 1.0f / 3.0f, 1e-6f);
}

TEST(MenuScene, FileErrorsAreClearMessages)
{
    // Text that does not parse and a root that is no object share one message. An object without a
    // filled menuScenes array gets the other, even if menuScenes is itself an object.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Could not parse menuscenes.json"},
        {"[1, 2", "Could not parse menuscenes.json"},
        {"[]", "Could not parse menuscenes.json"},
        {"{}", "menuscenes.json has no scenes"},
        {R"({"menuScenes": []})", "menuscenes.json has no scenes"},
        {R"({"menuScenes": {"a": 1}})", "menuscenes.json has no scenes"},
    };
    for (const auto& c : cases) {
        try {
            chooseMenuScene(c.text, 0);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const VorlixException& error) {
            EXPECT_STREQ(error.what(), c.message) << c.text;
        }
    }
}

TEST(MenuScene, SceneIsShiftedToTheTileCentreAndMissingMembersReadAsZero)
{
    // The leading comment line must be accepted by the parser. With two scenes, number 2 wraps
    // round to the first and number 1 picks the second.
    const char* text = R"(// a comment
        {"menuScenes": [
          {"terrain": {"tile": "t.tile", "sizeX": 1024, "sizeY": 512},
           "camera": {"pos": {"x": 600, "y": 256, "z": 9}, "lookAt": {"x": 512}, "panRadius": {"x": 10, "y": 20, "z": 5}},
           "character": {"pos": null, "angle": 1.5, "animation": "idle"}},
          {"terrain": {"sizeX": "wide"}, "character": {"angle": "x"}}]})";
    const MenuSceneDescription first = chooseMenuScene(text, 2);
    EXPECT_EQ(first.sizeX, 1024);
    // Half the terrain size, 512 by 256, is taken from x and y: 600 - 512 = 88 and 256 - 256 = 0.
    // Height is left alone, and so is panRadius, being a distance and not a place.
    EXPECT_EQ(first.cameraBase, (Vec3f{88, 0, 9}));
    // The missing y is read as 0 before the shift, hence 0 - 256 = -256.
    EXPECT_EQ(first.lookAt, (Vec3f{0, -256, 0}));
    EXPECT_EQ(first.panRadius, (Vec3f{10, 20, 5}));
    EXPECT_EQ(first.characterPosition, (Vec3f{-512, -256, 0}));
    EXPECT_EQ(first.characterAngle, 1.5f);
    EXPECT_EQ(first.animation, "idle");
    const MenuSceneDescription second = chooseMenuScene(text, 1);
    EXPECT_EQ(second.sizeX, 0);
    EXPECT_EQ(second.characterAngle, 0.0f);

    Json::Value onlyX;
    onlyX["x"] = 1;
    EXPECT_EQ(readVec3FromJson(onlyX), (Vec3f{1, 0, 0}));
    EXPECT_EQ(readVec3FromJson(Json::Value()), (Vec3f{}));
}

TEST(MenuScene, CameraDriftsRoundItsBaseAndLooksAtThePoint)
{
    const Vec3f base{1, 2, 3};
    const Vec3f radius{10, 20, 5};
    const float halfPi = 1.5707963f;
    const auto near = [](const Vec3f& a, const Vec3f& b) {
        return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f;
    };
    // x follows the cosine and y the sine of the angle: at 0 the camera is at 1 + 10 = 11, at
    // minus a quarter turn y is 2 - 20 = -18. Height rises by the full 5 there but stays at the
    // base for the other two angles.
    EXPECT_TRUE(near(menuCameraPosition(base, radius, 0.0f), Vec3f{11, 2, 3}));
    EXPECT_TRUE(near(menuCameraPosition(base, radius, -halfPi), Vec3f{1, -18, 8}));
    EXPECT_TRUE(near(menuCameraPosition(base, radius, halfPi), Vec3f{1, 22, 3}));

    // Looking along +y from the origin: right is +x, up is +z.
    const Mat4f view = menuLookAt(Vec3f{0, 0, 0}, Vec3f{0, 5, 0});
    // Stored column by column: right, up and the reversed view direction are the rows, so +y ahead
    // of the eye becomes -z in the view.
    const float expected[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(view.m[i], expected[i], 1e-6f) << i;
    // The eye maps to the origin of the view.
    const Vec3f eye{3, -4, 2};
    const Mat4f moved = menuLookAt(eye, Vec3f{0, 0, 0});
    // Multiplies the eye by the matrix by hand; elements 12 to 14, the translation, must cancel
    // the rotated eye.
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(moved.m[row] * eye.x + moved.m[4 + row] * eye.y + moved.m[8 + row] * eye.z + moved.m[12 + row], 0.0f, 1e-5f);
}

TEST(MenuScene, SingleTileCoversTheCellsAroundTheOrigin)
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Half the cell count is added to each coordinate: -8 + 8 = 0 and 7 + 8 = 15, the first and
    // last of 16 cells. A coordinate of 8 would give 16, which is outside.
    EXPECT_TRUE(menuTileCell(1024 / 64, 1024 / 64, -8, 7, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 15);
    EXPECT_FALSE(menuTileCell(16, 16, 8, 0, x, y));
    // 1000 units give 15 cells: -7 to 6 are in, the odd last column is never used.
    EXPECT_TRUE(menuTileCell(1000 / 64, 15, 6, -7, x, y));
    EXPECT_EQ(x, 13);
    EXPECT_FALSE(menuTileCell(15, 15, 7, 0, x, y));
    EXPECT_FALSE(menuTileCell(15, 15, -8, 0, x, y));
}

TEST(MenuScene, BlendTowardsBlackKeepsTheTopByte)
{
    EXPECT_EQ(blendPackedColour(0xFF80FF40u, 0.0f), 0xFF80FF40u);
    // Each of the lower three bytes is scaled on its own and truncated: 0x80 to 0x40, 0xFF (127.5)
    // to 0x7F, 0x40 to 0x20.
    EXPECT_EQ(blendPackedColour(0xFF80FF40u, 0.5f), 0xFF407F20u);
    EXPECT_EQ(blendPackedColour(0x12FFFFFFu, 1.0f), 0x12000000u);
}

}  // namespace

namespace {

TEST(LoadingTexts, HintsInFileOrderSkippingWhatIsNoHint)
{
    // Entries that are no objects are dropped, but an object without "text" still yields an empty
    // hint.
    EXPECT_EQ(parseLoadingTexts(R"({"LoadingTexts": [{"text": "a"}, 5, {"other": 1}, "b", {"text": "c"}]})"),
              (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(parseLoadingTexts("// hints\n{\"LoadingTexts\": [{\"text\": \"only\"}]}"),
              std::vector<std::string>{"only"});
    // Unlike chooseMenuScene, bad input gives an empty list here and no exception.
    for (const char* broken : {"", "[", "[]", R"({"LoadingTexts": {"text": "a"}})", R"({"Other": []})"})
        EXPECT_TRUE(parseLoadingTexts(broken).empty()) << broken;
}

}  // namespace
