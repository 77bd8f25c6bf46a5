// The editor interface: the values its boxes show and accept, the colour editor, the grass
// selection and the dialogs' work with the widgets left out, then the layouts in a running GUI
// driven by pointer and keys.
#include <filesystem>
#include <fstream>

#include <MyGUI.h>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "EditorGuiFixture.h"
#include "TileBytes.h"
#include "TileEditor/TileEditorTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "editor/EditorGui.h"
#include "editor/EditorInterface.h"
#include "editor/InterfaceValues.h"
#include "editor/TileCorners.h"
#include "platform/gpu/GpuContext.h"
#include "support/RenderingRequired.h"
#include "support/TestSupport.h"

using namespace ordwright;
using editortest::Document;

namespace {

// Binary mode keeps the bytes exactly as stored, which the comparison of whole files relies on. A
// file that can't be opened gives an empty vector, so a caller's `at(4)` throws and the test fails
// instead of reading stray memory.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(EditorInterfaceValues, OpacityBrushSizeAndDecimalTexts)
{
    // The expected pairs follow one rule: opacity times 999 with the fraction dropped gives the
    // slider position, and a tenth of that position is the percentage shown. For 0.5 that is
    // 499.5, so 499 and "49.9%"; for 0.123 it is 122.877, so 122 and "12.2%". Full opacity
    // therefore reads "99.9%", not "100%".
    const struct {
        float opacity;
        const char* text;
        int slider;
    } opacities[] = {{0.5f, "49.9%", 499}, {1.0f, "99.9%", 999}, {0.0f, "0.0%", 0}, {0.123f, "12.2%", 122}};
    for (const auto& c : opacities) {
        EXPECT_EQ(opacityView(c.opacity).text, c.text) << c.opacity;
        EXPECT_EQ(opacityView(c.opacity).sliderPosition, c.slider) << c.opacity;
    }
    EXPECT_EQ(brushSizeView(2.75f).text, "2.75");
    // The size 2.75 is first cut to 2 and then counted in quarters, 2 * 4 = 8; multiplying first
    // would give 11. The text keeps the full value, so text and slider differ here on purpose.
    EXPECT_EQ(brushSizeView(2.75f).sliderPosition, 8) << "the fraction goes before the quarter units";

    // The whole text has to be a plain decimal number. An exponent passes, but a trailing letter,
    // a leading space, hexadecimal and "nan" are refused, though the C library's `strtof` would
    // take something from each of those. A refusal is an empty optional, which stays distinct from
    // a readable zero.
    const struct {
        const char* text;
        std::optional<float> value;
    } decimals[] = {{"50", 50.0f}, {"2.75", 2.75f}, {"-1", -1.0f}, {"1e1", 10.0f}, {"", std::nullopt},
                    {"abc", std::nullopt}, {"5x", std::nullopt}, {" 5", std::nullopt}, {"0x10", std::nullopt},
                    {"nan", std::nullopt}};
    for (const auto& c : decimals)
        EXPECT_EQ(parseDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(EditorInterfaceValues, NewTileTextsAndDialogPlaces)
{
    // A cell spans 64 units, so the side length divided by 64 gives the count: 512 / 64 = 8. An
    // empty text falls back to one cell instead of failing.
    const struct {
        const char* text;
        int cells;
    } sizes[] = {{"128x128", 2}, {"256x256", 4}, {"512x512", 8}, {"1024x1024", 16}, {"64x64", 1}, {"", 1}};
    for (const auto& c : sizes)
        EXPECT_EQ(cellsOfSizeText(c.text), c.cells) << c.text;
    // Unlike the size, the type has no fallback: the match is case-sensitive and any other text
    // gives no value, which lets the caller refuse to create the tile.
    EXPECT_EQ(typeOfTypeText("Terrain"), 0);
    EXPECT_EQ(typeOfTypeText("Dungeon"), 1);
    EXPECT_EQ(typeOfTypeText("dungeon"), std::nullopt);

    // Odd remainders round down: (1920 - 421) / 2 = 749.5 becomes 749, and (1080 - 331) / 2 =
    // 374.5 becomes 374.
    const WindowPosition centred = centredPosition(1920, 1080, 421, 331);
    EXPECT_EQ(centred.x, 749);
    EXPECT_EQ(centred.y, 374);
    // The helper is centred only vertically, (1080 - 92) / 2 = 494; horizontally it keeps 20
    // pixels from the right edge.
    const WindowPosition helper = helperPosition(1920, 1080, 360, 92);
    EXPECT_EQ(helper.x, 1920 - 360 - 20);
    EXPECT_EQ(helper.y, 494);
}

TEST(EditorInterface, BoxesWriteTheToolSettingsOnlyForValuesTheyAccept)
{
    Document doc;
    ToolSettings& tools = doc.tools();
    // The box takes a percentage while the setting is a fraction, so "50" is stored as 0.5.
    doc.gui.acceptOpacityText("50");
    EXPECT_FLOAT_EQ(tools.opacity, 0.5f);
    // All refused texts run against the same document, so the check after the loop shows that none
    // of them disturbed the 0.5 set before: neither those out of range nor those that are no
    // number.
    for (const char* refused : {"150", "-1", "half", ""})
        doc.gui.acceptOpacityText(refused);
    EXPECT_FLOAT_EQ(tools.opacity, 0.5f);
    doc.gui.acceptBrushSizeText("2.75");
    EXPECT_FLOAT_EQ(tools.brushSize, 2.75f);
    doc.gui.acceptBrushSizeText("-1");
    // The setter is called directly as well, because the lower bound has to hold for a size that
    // doesn't come through the text box.
    doc.gui.setBrushSize(-0.5f);
    EXPECT_FLOAT_EQ(tools.brushSize, 2.75f);
}

TEST(EditorInterface, ColourEditorWritesThePaintColourOrThePropertyValue)
{
    Document doc;
    ToolSettings& tools = doc.tools();
    // The current tool decides where the colour editor writes: with the select tool it is the
    // property value, with the vertex paint tool the paint colour. Each half of the test also
    // checks that the other value stays untouched.
    doc.gui.selectTool(SelectTool);
    doc.gui.acceptColourText("00ff00");
    EXPECT_EQ(doc.gui.packedColour(), 0xFF00FF00u);
    EXPECT_EQ(tools.propertyValue, 0xFF00FF00u);
    EXPECT_EQ(tools.paintColour, 0xFFFFFFFFu);

    doc.gui.selectTool(VertexPaintTool);
    EXPECT_EQ(doc.gui.packedColour(), 0xFFFFFFFFu) << "the editor first shows the paint colour";
    doc.gui.acceptColourText("#00ff00");
    EXPECT_EQ(tools.paintColour, 0xFF00FF00u);
    // Channel 0 is the lowest byte of the packed colour. 0x1FF keeps only 0xFF, so 0xFF00FF00
    // becomes 0xFF00FFFF and the extra bit doesn't spill into the next channel.
    doc.gui.setColourChannel(0, 0x1FF);
    EXPECT_EQ(tools.paintColour, 0xFF00FFFFu) << "a slider writes the low 8 bits of its position";
    doc.gui.acceptColourText("abc");
    EXPECT_EQ(tools.paintColour, 0xFFFFFFFFu) << "fewer than six digits give white";
    EXPECT_EQ(tools.propertyValue, 0xFF00FF00u);
}

TEST(EditorInterface, ColourGroupsAndGrassSelection)
{
    Document doc;
    // The groups come back in name order although "leaves" is passed first, so "bark" is the first
    // one and replaces the key that isn't there.
    doc.gui.showAssetProperties({{"leaves", 1u}, {"bark", 2u}}, "missing");
    EXPECT_EQ(doc.gui.colourGroups(), (std::vector<std::string>{"bark", "leaves"}));
    EXPECT_EQ(doc.tools().propertyKey, "bark") << "without the current key the first becomes current";
    doc.gui.showAssetProperties({{"leaves", 1u}, {"bark", 2u}}, "leaves");
    EXPECT_EQ(doc.tools().propertyKey, "leaves");

    // "Grass" is at positions 0 and 2 and "Fern" at 3. Toggling goes by name and so affects every
    // item of that name, while the selection holds positions in ascending order, whichever name
    // was toggled first.
    doc.gui.fillLibraries({}, {"Grass", "Pebble", "Grass", "Fern"});
    doc.gui.toggleGrass("Fern", true);
    doc.gui.toggleGrass("Grass", true);
    EXPECT_EQ(doc.tools().grassSelection, (std::vector<std::int32_t>{0, 2, 3})) << "in item order, names together";
    doc.gui.toggleGrass("Fern", false);
    EXPECT_EQ(doc.tools().grassSelection, (std::vector<std::int32_t>{0, 2}));
}

TEST(EditorInterface, DialogsCreateListSaveAndLoadTiles)
{
    testsupport::TempFolder folder;
    Document doc(folder.path());
    ASSERT_TRUE(doc.gui.createTile("1024x1024", "Dungeon", "deep"));
    EXPECT_EQ(doc.files().width(), 16);
    EXPECT_EQ(doc.files().height(), 16);
    EXPECT_EQ(doc.files().type(), 1);
    EXPECT_FALSE(doc.gui.createTile("512x512", "Cave", "x"));
    EXPECT_EQ(doc.files().width(), 16) << "an unknown type text creates nothing";
    // An unknown size still creates a tile, of one cell, whereas the unknown type above stops the
    // creation.
    ASSERT_TRUE(doc.gui.createTile("bogus", "Terrain", ""));
    EXPECT_EQ(doc.files().width(), 1);

    // This four-cell tile is what gets saved as both files, and its width of 4 is what the refused
    // loads further down must leave in place.
    ASSERT_TRUE(doc.gui.createTile("256x256", "Terrain", ""));
    ASSERT_TRUE(doc.gui.saveTile("hills"));
    EXPECT_EQ(doc.files().fileName(), "hills.tile");
    // The version is a little-endian word at offset 4, so its low byte alone tells version 2.
    EXPECT_EQ(readFile(folder.path() + "/hills.tile").at(4), 2u);
    ASSERT_TRUE(doc.gui.saveTile("b.tile"));
    // The text file must not be listed. The list is also sorted: "b.tile" comes first although it
    // was saved second.
    std::ofstream(folder.path() + "/notes.txt") << "x";
    EXPECT_EQ(doc.gui.listTiles(), (std::vector<std::string>{"b.tile", "hills.tile"}));

    // These names hold a parent folder, a separator, a trailing dot or a leading space. Each is
    // refused before the open tile takes the new name, so it stays "b.tile".
    for (const char* refused : {"../x", "a/b", "..", "x.", " x"}) {
        EXPECT_FALSE(doc.gui.saveTile(refused)) << refused;
        EXPECT_NE(doc.gui.shownMessage().find("is not a file name"), std::string::npos) << doc.gui.shownMessage();
        EXPECT_EQ(doc.files().fileName(), "b.tile") << refused;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/../x.tile"));

    // A header of width 100 and a cut-off file: refused, the open tile and its name kept.
    std::vector<std::uint8_t> bytes = readFile(folder.path() + "/hills.tile");
    // Only the copy in memory is changed, so both files below carry the width 100 while hills.tile
    // stays loadable for the last check. Each temporary stream closes at the end of its statement,
    // so the bytes are on disk before the loads.
    editortest::setWord(bytes, 8, 100);
    std::ofstream(folder.path() + "/wide.tile", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 40);
    std::ofstream(folder.path() + "/cut.tile", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 30);
    for (const char* name : {"wide.tile", "cut.tile", "missing.tile"}) {
        EXPECT_FALSE(doc.gui.loadTile(name)) << name;
        EXPECT_NE(doc.gui.shownMessage().find(name), std::string::npos) << doc.gui.shownMessage();
        EXPECT_EQ(doc.files().fileName(), "b.tile") << name;
        EXPECT_EQ(doc.files().width(), 4) << name;
    }
    EXPECT_TRUE(doc.gui.loadTile("hills.tile"));
    EXPECT_EQ(doc.files().fileName(), "hills.tile");
}

// The game's own tile editor writes version 5, whose header holds the tile's id where version 2
// holds its size: such a tile is refused by name, and neither it nor the open tile changes.
TEST(EditorInterface, TileOfTheGamesTileEditorIsRefusedAndLeftAsItWas)
{
    testsupport::TempFolder folder;
    tiletest::Tile gameTile;
    gameTile.newTile(2, 2);
    ASSERT_TRUE(gameTile.save("game.tile", folder.path()));
    const std::vector<std::uint8_t> written = readFile(folder.path() + "/game.tile");
    // Without this check the refusal below could come from some other version and the test would
    // still look right.
    ASSERT_EQ(written.at(4), 5u);

    Document doc(folder.path());
    // Four cells differ from the two of the game's tile, so a load that got partly through would
    // show in the width.
    doc.newTile(4);
    EXPECT_FALSE(doc.gui.loadTile("game.tile"));
    EXPECT_NE(doc.gui.shownMessage().find("version 5"), std::string::npos) << doc.gui.shownMessage();
    EXPECT_NE(doc.gui.shownMessage().find("game's tile editor"), std::string::npos) << doc.gui.shownMessage();
    EXPECT_EQ(doc.files().width(), 4);
    EXPECT_EQ(doc.files().fileName(), "new.tile");
    EXPECT_EQ(readFile(folder.path() + "/game.tile"), written);
}

using editortest::EditorGuiTest;

TEST_F(EditorGuiTest, LayoutsHoldEveryWidgetOfTheInterfaceAndTheDialogsSitInPlace)
{
    // Main window widgets and dialog widgets are looked up by separate calls, so a name has to be
    // in the list of the call that finds it.
    for (const char* name :
         {"MenuNewButton", "MenuLoadButton", "MenuSaveButton", "MenuSettingsButton", "MenuImportButton", "BrushWindow",
          "TextureWindow", "ColorWindow", "ColorGroupWindow", "AssetLibrary", "GrassLibrary", "OpacitySlider",
          "OpacityText", "BrushSizeSlider", "BrushSizeText", "RSlider", "GSlider", "BSlider", "RText", "GText",
          "BText", "Color", "ColorBox", "ResetColorButton", "ColorGroupList", "Tex0", "Tex7", "TextureTool",
          "VertexPaintTool", "LinearBrush", "GaussBrush", "AssetList", "GrassItemBox", "InfoBox"})
        EXPECT_NE(m_doc->gui.findWidget(name), nullptr) << name;
    for (const char* name : {"NewWindow", "LoadWindow", "SaveWindow", "SettingsWindow", "ImportWindow",
                             "TerrainHelperWindow", "TerrainHelperCombo", "CreateButton", "LoadButton", "SaveOkButton",
                             "SaveCancelButton", "SettingsOkButton", "ImportButton", "NameText", "LoadList",
                             "ImportList", "SizeList", "TypeList", "SaveAsText", "MessageWindow", "QuestionWindow"})
        EXPECT_NE(m_doc->gui.findPopupWidget(name), nullptr) << name;

    MyGUI::Widget* helper = widget("TerrainHelperWindow");
    EXPECT_EQ(helper->getLeft(), kWidth - helper->getWidth() - 20);
    EXPECT_EQ(helper->getTop(), (kHeight - helper->getHeight()) / 2);
    MyGUI::Widget* load = widget("LoadWindow");
    EXPECT_EQ(load->getLeft(), (kWidth - load->getWidth()) / 2);
    EXPECT_EQ(widgetAs<MyGUI::ComboBox>(widget("TerrainHelperCombo"))->getItemCount(), std::size_t(TileCorners::kCount));
    EXPECT_EQ(widgetAs<MyGUI::ComboBox>(widget("TerrainHelperCombo"))->getItemNameAt(1), TileCorners::label(1));
    for (const char* hidden : {"ColorWindow", "ColorGroupWindow", "AssetLibrary", "GrassLibrary", "NewWindow"})
        EXPECT_FALSE(visible(hidden)) << hidden;
}

TEST_F(EditorGuiTest, ClicksAndTypingDriveTheToolsBrushesAndBoxes)
{
    click("HeightTool");
    EXPECT_EQ(m_doc->tools().tool, HeightTool);
    EXPECT_TRUE(visible("BrushWindow"));
    EXPECT_FALSE(visible("TextureWindow"));
    click("AssetTool");
    EXPECT_TRUE(visible("AssetLibrary"));
    EXPECT_FALSE(visible("BrushWindow"));
    click("SelectTool");
    EXPECT_FALSE(visible("ColorWindow")) << "no colour groups, no colour windows";
    // The asset tool hid the brush window, so a painting tool is chosen again before a brush is
    // clicked.
    click("TextureTool");
    click("SharpBrush");
    EXPECT_EQ(m_doc->tools().brush, &SharpBrush::instance());
    click("Tex2");
    EXPECT_EQ(m_doc->tools().textureSlot, 2);
    EXPECT_TRUE(widgetAs<MyGUI::Button>(widget("Tex2"))->getStateSelected());
    EXPECT_FALSE(widgetAs<MyGUI::Button>(widget("Tex0"))->getStateSelected());

    type("OpacityText", "50");
    EXPECT_FLOAT_EQ(m_doc->tools().opacity, 0.5f);
    // The box is rewritten from the stored value, so the typed "50" turns into "49.9%", the same
    // rounding as in the value tests.
    EXPECT_EQ(widgetAs<MyGUI::EditBox>(widget("OpacityText"))->getCaption(), "49.9%");
    EXPECT_EQ(widgetAs<MyGUI::ScrollBar>(widget("OpacitySlider"))->getScrollPosition(), 499u);
    for (const char* refused : {"150", "half"}) {
        type("OpacityText", refused);
        EXPECT_FLOAT_EQ(m_doc->tools().opacity, 0.5f) << refused;
        EXPECT_EQ(widgetAs<MyGUI::EditBox>(widget("OpacityText"))->getCaption(), "49.9%") << refused << " does not stay shown";
    }
    EXPECT_TRUE(KeyBindingTable::getInstance().textInputActive) << "typing blocks the shortcuts";

    click("VertexPaintTool");
    EXPECT_FALSE(KeyBindingTable::getInstance().textInputActive);
    type("ColorBox", "00ff00");
    EXPECT_EQ(m_doc->tools().paintColour, 0xFF00FF00u);
    EXPECT_EQ(widgetAs<MyGUI::EditBox>(widget("GText"))->getCaption(), "255");
    EXPECT_EQ(widgetAs<MyGUI::EditBox>(widget("RText"))->getCaption(), "0");
    // Six characters that aren't hexadecimal keep the old colour, unlike a text that is too short,
    // which gives white. The box returns to the stored colour, without the "#".
    for (const char* unreadable : {"zzzzzz", "#00gg00"}) {
        type("ColorBox", unreadable);
        EXPECT_EQ(m_doc->tools().paintColour, 0xFF00FF00u) << unreadable << " keeps the colour";
        EXPECT_EQ(widgetAs<MyGUI::EditBox>(widget("ColorBox"))->getCaption(), "00ff00") << unreadable;
    }

    // The grass library: a click on the second item selects it alone.
    click("GrassTool");
    auto* box = widgetAs<MyGUI::ItemBox>(widget("GrassItemBox"));
    ASSERT_EQ(box->getItemCount(), 2u);
    MyGUI::Widget* item = box->getWidgetByIndex(1);
    ASSERT_NE(item, nullptr);
    // The pointer works in screen coordinates, so the item's absolute place is needed, not its
    // place within the box. The move comes first so that the pointer is over the item when the
    // button goes down.
    const MyGUI::IntCoord at = item->getAbsoluteCoord();
    m_gui.mouseMove(at.left + 20, at.top + 10, 0);
    m_gui.mousePress(at.left + 20, at.top + 10, 0);
    m_gui.mouseRelease(at.left + 20, at.top + 10, 0);
    EXPECT_EQ(m_doc->tools().grassSelection, (std::vector<std::int32_t>{1}));
}

TEST_F(EditorGuiTest, MenuDialogsCreateSaveAndLoadWithTheMouse)
{
    click("MenuNewButton");
    ASSERT_TRUE(visible("NewWindow"));
    click("CreateButton");
    EXPECT_TRUE(visible("NewWindow")) << "without a size and a type nothing happens";
    // Entry 2 is the 512-unit size, 512 / 64 = 8 cells, and entry 0 is the terrain type, for which
    // the corner helper appears.
    widgetAs<MyGUI::ListBox>(widget("SizeList"))->setIndexSelected(2);
    widgetAs<MyGUI::ListBox>(widget("TypeList"))->setIndexSelected(0);
    click("CreateButton");
    EXPECT_FALSE(visible("NewWindow"));
    EXPECT_EQ(m_doc->files().width(), 8);
    EXPECT_TRUE(visible("TerrainHelperWindow")) << "a new terrain tile shows the corner helper";

    click("MenuSaveButton");
    type("SaveAsText", "../x");
    click("SaveOkButton");
    EXPECT_TRUE(visible("MessageWindow")) << "a refused name gives a pop-up";
    click("MessageOkButton");
    EXPECT_FALSE(visible("MessageWindow"));
    click("MenuSaveButton");
    type("SaveAsText", "hills");
    EXPECT_TRUE(KeyBindingTable::getInstance().textInputActive);
    click("SaveOkButton");
    EXPECT_TRUE(std::filesystem::exists(m_folder.path() + "/hills.tile"));
    EXPECT_FALSE(KeyBindingTable::getInstance().textInputActive) << "the closed dialog gives the keys back";

    click("MenuLoadButton");
    auto* list = widgetAs<MyGUI::ListBox>(widget("LoadList"));
    // The single entry also shows that the refused "../x" left no tile in the folder.
    ASSERT_EQ(list->getItemCount(), 1u);
    EXPECT_EQ(list->getItemNameAt(0), "hills.tile");
    // The open tile is swapped for one of two cells while the dialog is up, so the width of 8
    // afterwards can only come from the loaded file.
    m_doc->gui.createTile("128x128", "Terrain", "");
    list->setIndexSelected(0);
    click("LoadButton");
    EXPECT_EQ(m_doc->files().width(), 8);
    EXPECT_EQ(list->getItemCount(), 0u) << "the list empties as the dialog closes";

    // F6 over placed objects asks; No keeps them, Yes replaces them.
    bool replaced = false;
    // The callback runs only on Yes. The No closes the question for good, so it has to be asked
    // again before the second answer.
    m_doc->gui.askQuestion("Go ahead?", [&] { replaced = true; });
    ASSERT_TRUE(visible("QuestionWindow"));
    click("QuestionNoButton");
    EXPECT_FALSE(replaced);
    m_doc->gui.askQuestion("Go ahead?", [&] { replaced = true; });
    click("QuestionYesButton");
    EXPECT_TRUE(replaced);
    EXPECT_FALSE(visible("QuestionWindow"));
}
