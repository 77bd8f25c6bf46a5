/*
 * Calls the helpers behind the creation screens with fixed inputs and compares the results,
 * without building a screen or starting the GUI. Several tests loop over a table and stream the
 * input into the failure text, so a failing row names itself. Blueprints are handed around as
 * shared pointers and compared by identity, so two with the same name still count as different.
 * The file-writing test works in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Content/UserGeneratedContentKinds.h"
#include "game/Gui/Creations/BlueprintGridGui.h"
#include "game/Gui/Creations/ImportGui.h"
#include "game/Gui/Creations/PathText.h"
#include "game/Gui/Creations/ScrollBarFit.h"
#include "game/Gui/Creations/ShapeGridGui.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // An empty or unopened file inserts no characters, which sets the fail bit on text, but str()
    // still returns an empty string. A missing file therefore reads the same as an empty one.
    text << in.rdbuf();
    return text.str();
}

std::shared_ptr<UserGeneratedContentBlueprint> namedBlueprint(const std::string& name, const std::string& description = "")
{
    auto blueprint = std::make_shared<UserGeneratedContentBlueprint>("/nowhere/" + name);
    // Set in memory only: these blueprints have no folder to save into.
    auto& text = const_cast<Json::Value&>(blueprint->getDescription());
    text["type"] = "Blueprint";
    text["name"] = name;
    text["description"] = description;
    return blueprint;
}

TEST(CreationPathText, FileNamesSlashesAndLowerCase)
{
    const struct {
        const char* path;
        const char* fileName;
        const char* forward;
    } cases[] = {
        {"C:\\Users\\me\\Blueprints\\0a1b2c3d", "0a1b2c3d", "C:/Users/me/Blueprints/0a1b2c3d"},
        {"icon.png", "icon.png", "icon.png"},
        {"a/b/", "", "a/b/"},
        {"$BLUEPRINT_x/blueprint.json", "blueprint.json", "$BLUEPRINT_x/blueprint.json"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(toForwardSlashes(c.path), c.forward) << c.path;
    }
    EXPECT_EQ(toLowerCase("Big Wheel Car 2, OK!"), "big wheel car 2, ok!");
    EXPECT_EQ(wideToUtf8Path(u"C:\\B\u00e4r\\x"), "C:/B\xc3\xa4r/x");
    // This character takes two UTF-16 units, a surrogate pair, which must be joined into one code
    // point before it becomes four UTF-8 bytes. The lone 0xD800 below has no partner, so it must
    // throw.
    EXPECT_EQ(wideToUtf8Path(u"\U0001F600"), "\xf0\x9f\x98\x80");
    EXPECT_EQ(wideToUtf8Path(u""), "");
    EXPECT_THROW(wideToUtf8Path(std::u16string(1, char16_t(0xD800))), std::range_error);
}

TEST(CreationScrollBar, RangeCoversTheHiddenPartAndTakesFocusOnlyThen)
{
    // 10 cells, 3 to a line, 138 high, in a 300-pixel view: 4 lines.
    const std::int32_t tall = itemBoxContentHeight(10, 3, 138, true);
    EXPECT_EQ(tall, 4 * 138);
    // Four lines of 138 make 552 pixels, of which 252 lie outside the 300-pixel view. The range is
    // one more, 253, because scroll positions run from 0 to range - 1. A single line of 138 fits,
    // which leaves range 1 and the one position 0.
    const ScrollBarFit scrolling = fitScrollBar(tall, 420, 300, 138);
    EXPECT_EQ(scrolling.range, 253);
    EXPECT_TRUE(scrolling.needsMouseFocus);
    EXPECT_EQ(scrolling.page, 138);
    EXPECT_EQ(scrolling.viewPage, 420);
    const ScrollBarFit fits = fitScrollBar(itemBoxContentHeight(3, 3, 138, true), 420, 300, 138);
    EXPECT_EQ(fits.range, 1);
    EXPECT_FALSE(fits.needsMouseFocus);
    EXPECT_EQ(itemBoxContentHeight(7, 0, 10, true), 70) << "at least one cell to a line";
}

TEST(CreationFiles, WritesAreExactAndReplaceTheOldFileWhole)
{
    testsupport::TempFolder temp;
    const fs::path path = temp / "blueprint.json";
    // The long first file exposes a write that doesn't truncate: after "short", 4091 old
    // characters would still follow the new text.
    ASSERT_TRUE(writeStringToFile(path.string(), std::string(4096, 'x')).ok());
    for (const std::string& text : {std::string("{\n\"a\":1\n}\n"), std::string(), std::string("short")}) {
        ASSERT_TRUE(writeStringToFile(path.string(), text).ok());
        EXPECT_EQ(readAll(path), text);
    }
    EXPECT_FALSE(writeStringToFile(temp / "missing/x.json", "x").ok());
}

TEST(CreationSearch, CaseInsensitiveOnTheNameOnly)
{
    const auto car = namedBlueprint("Big Wheel Car");
    const auto barrow = namedBlueprint("wheelbarrow");
    // The word stands in the description alone, so a search that also read descriptions would
    // wrongly keep Boat for "wh".
    const auto boat = namedBlueprint("Boat", "it has a wheel house");
    const std::vector<ImportGui::BlueprintPtr> all{car, barrow, boat};
    const struct {
        const char* search;
        std::vector<ImportGui::BlueprintPtr> kept;
    } cases[] = {
        {"wh", {car, barrow}},
        {"WHEEL", {car, barrow}},
        {"", all},
        {"Search", all},
        {"zz", {}},
    };
    for (const auto& c : cases) {
        // filterList edits the list in place, so each row starts from a fresh copy.
        auto list = all;
        ImportGui::filterList(list, c.search, "Search");
        EXPECT_EQ(list, c.kept) << c.search;
    }
}

TEST(CreationBlueprintGrid, KeepsTheSelectedBlueprintElseTheFirstByName)
{
    const auto a = namedBlueprint("A");
    const auto b = namedBlueprint("B");
    // Shares its name with b but is another object. In {a, twin} with b selected the answer is 0;
    // a comparison by name would give 1.
    const auto twin = namedBlueprint("B");
    EXPECT_EQ(BlueprintGridGui::selectionAfterSetItems({a, b}, b), 1u);
    EXPECT_EQ(BlueprintGridGui::selectionAfterSetItems({b, a}, b), 0u) << "moved, still selected";
    EXPECT_EQ(BlueprintGridGui::selectionAfterSetItems({twin, a, b}, nullptr), 0u);
    EXPECT_EQ(BlueprintGridGui::selectionAfterSetItems({a, twin}, b), 0u) << "gone: the first";
    EXPECT_EQ(BlueprintGridGui::selectionAfterSetItems({}, b), BlueprintGridGui::kNone);
    EXPECT_STREQ(BlueprintGridGui::markerTexture(false, true), "blueprint_uploaded.png");
    EXPECT_STREQ(BlueprintGridGui::markerTexture(true, true), "blueprint_uploaded_active.png");
    EXPECT_STREQ(BlueprintGridGui::markerTexture(false, false), "blueprint_downloaded.png");
    EXPECT_STREQ(BlueprintGridGui::markerTexture(true, false), "blueprint_downloaded_active.png");
}

TEST(CreationShapeGrid, ColoursByTheFirstMatchingFlag)
{
    // The first row sets both 0x8 and 0x20 and gets a colour other than that of 0x20 alone, so 0x8
    // is tested earlier. 0x10 matches nothing and falls to the same default as 0x0.
    const struct {
        std::uint32_t flags;
        bool nil;
        const char* colour;
    } cases[] = {
        {0x8 | 0x20, false, "#69A6D7"}, {0x20, false, "#CA5D1F"},   {0x10000000 | 0x1, false, "#6BA23B"},
        {0x4, false, "#6BA23B"},        {0x0, true, "#5A5A5A"},     {0x0, false, "#FFD504"},
        {0x10, false, "#FFD504"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShapeGridGui::shapeColourFor(c.flags, c.nil), c.colour) << c.flags;
    EXPECT_EQ(ShapeGridGui::iconSetFor(1).resource, "ItemIconsSetSurvival0");
    EXPECT_EQ(ShapeGridGui::iconSetFor(0).group, "ItemIcons");
}

}  // namespace
