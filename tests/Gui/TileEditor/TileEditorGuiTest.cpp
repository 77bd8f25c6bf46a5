// The tile editor's main windows on a running GUI: the tool palette and the windows of each tool,
// the colour, terrain brush and clutter buttons, the pointer, the menu and the pop-ups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Gui/TileEditor/TileEditorWindowsTestSupport.h"
#include "TileEditorCommon/Entities.h"
#include "VorlixCommon/Gui/HyperTextBox.h"
#include "VorlixCommon/Gui/StackPanel.h"
#include "game/Gui/TileEditor/BrushView.h"
#include "game/Gui/TileEditor/GroundMaterialWindow.h"
#include "game/Gui/TileEditor/PropertiesView.h"
#include "game/Gui/TileEditor/TileSettingsWindow.h"
#include "game/Gui/TileEditor/ToolTipPanel.h"
#include "game/Gui/TileEditor/ToolsView.h"

namespace {

using namespace tilebuilder;
using tileguitest::TileEditorWindowsTest;

// Works on the editor and its windows from the base fixture. Most tests click a button or change a
// setting, let `preRender()` or `update()` carry it through, and then look at the settings and the
// visible windows.
class TileEditorGuiTest : public TileEditorWindowsTest {
protected:
    // Finds the tool's button by its caption. The `preRender()` after the click carries out the
    // refresh, so callers can check the windows at once. A missing button ends only this helper.
    void pressTab(const std::string& caption)
    {
        MyGUI::Widget* button = buttonIn(m_gui->toolsView().layout(), caption);
        ASSERT_NE(button, nullptr) << caption;
        click(button);
        m_editor->preRender();
    }
};

TEST_F(TileEditorGuiTest, StartsInTheAssetsToolWithTheToolWindowAndNoPopUp)
{
    m_editor->update(0.0f);
    EXPECT_EQ(settings().editMode, TileEditMode::Assets);
    EXPECT_TRUE(visible("ToolsWindow"));
    EXPECT_TRUE(visible("AssetLibraryWindow"));
    EXPECT_FALSE(visible("PropertiesWindow")) << "nothing is selected";
    EXPECT_FALSE(visible("ColorEditor"));
    for (const char* hidden : {"BrushWindow", "TerrainBrushWindow", "GroundMaterialWindow", "ClutterLibraryWindow",
                               "TileSettingsWindow", "HelpWindow"})
        EXPECT_FALSE(visible(hidden)) << hidden;
    EXPECT_FALSE(m_gui->dimmer()->getVisible());
    EXPECT_FALSE(widget("Save")->getEnabled()) << "no tile open";
    EXPECT_FALSE(widget("SaveAs")->getEnabled());
    newTile(1);
    // The two save buttons are checked again only after an `update()` with the new tile open.
    m_editor->update(0.0f);
    EXPECT_TRUE(widget("Save")->getEnabled());
    EXPECT_TRUE(widget("SaveAs")->getEnabled());
}

TEST_F(TileEditorGuiTest, ToolTabsShowTheirWindowsAndOnlyLeavingTheAssetsClearsTheSelection)
{
    int clears = 0;
    // Replaces the clearing of the selection with a counter, so the test sees how often a tool
    // change asks for it.
    tileEditorSelection().clear = [&clears] { ++clears; };
    // The steps build on each other and `clears` is a running total. Each change to a tool other
    // than the assets adds one, giving 1, 2, 3, 4, while going back to the assets or pressing that
    // tab again adds none.
    const struct {
        const char* tab;
        TileEditMode mode;
        std::vector<const char*> shown, hidden;
        int clears;
    } steps[] = {
        {"Terrain Height", TileEditMode::TerrainHeight, {"BrushWindow", "TerrainBrushWindow"}, {"AssetLibraryWindow"}, 1},
        {"Ground Texture", TileEditMode::GroundTexture, {"BrushWindow", "GroundMaterialWindow"}, {"TerrainBrushWindow"}, 2},
        {"Ground Color", TileEditMode::GroundColor, {"BrushWindow", "ColorEditor"}, {"GroundMaterialWindow"}, 3},
        {"Grass & Clutter", TileEditMode::GrassClutter, {"BrushWindow", "ClutterLibraryWindow"}, {"ColorEditor"}, 4},
        {"Assets", TileEditMode::Assets, {"AssetLibraryWindow"}, {"BrushWindow", "ClutterLibraryWindow"}, 4},
        {"Assets", TileEditMode::Assets, {"AssetLibraryWindow"}, {"BrushWindow"}, 4},
    };
    for (const auto& step : steps) {
        pressTab(step.tab);
        EXPECT_EQ(settings().editMode, step.mode) << step.tab;
        for (const char* name : step.shown) EXPECT_TRUE(visible(name)) << step.tab << ": " << name;
        for (const char* name : step.hidden) EXPECT_FALSE(visible(name)) << step.tab << ": " << name;
        EXPECT_EQ(clears, step.clears) << step.tab;
    }
    MyGUI::Widget* assets = buttonIn(m_gui->toolsView().layout(), "Assets");
    EXPECT_TRUE(assets->castType<MyGUI::Button>()->getStateSelected());
    EXPECT_FALSE(buttonIn(m_gui->toolsView().layout(), "Ground Color")->castType<MyGUI::Button>()->getStateSelected());
}

TEST_F(TileEditorGuiTest, TheRotateButtonSwitchesToTheAssetsAndKeepsTheSelection)
{
    int clears = 0;
    tileEditorSelection().clear = [&clears] { ++clears; };
    pressTab("Ground Texture");
    // The change to "Ground Texture" has already asked for one clear. Starting again from 0 leaves
    // only what the rotate button does.
    clears = 0;
    MyGUI::Widget* rotate = nullptr;
    // An image button has no caption to search for, so the row is found by the handler it calls.
    for (const auto& [key, row] : m_gui->toolsView().layout().rows())
        if (row.kind == WidgetLayout::RowKind::ImageButton && row.onClick == &ToolsView::onRotate) rotate = row.widgets.at("image");
    ASSERT_NE(rotate, nullptr);
    click(rotate);
    m_editor->preRender();
    EXPECT_EQ(settings().gizmoMode, GizmoMode::Rotate);
    EXPECT_EQ(settings().editMode, TileEditMode::Assets);
    EXPECT_FALSE(visible("BrushWindow"));
    EXPECT_FALSE(visible("GroundMaterialWindow"));
    EXPECT_TRUE(visible("AssetLibraryWindow"));
    EXPECT_EQ(clears, 0);
}

TEST_F(TileEditorGuiTest, ASelectedObjectShowsItsRowsAndItsNamedColours)
{
    newTile(1);
    // The file has to be there before the blueprint is added. The temporary stream is closed at
    // the end of this statement, so the text is on disk when the next line runs.
    std::ofstream(std::filesystem::path(g_localBlueprintsFolder) / "house.blueprint") << "{}";
    const int id = m_editor->entities().addBlueprint("house.blueprint", {{1, 2, 3}, {}, 0.25f});
    ASSERT_NE(id, 0);
    Entity* selected = m_editor->entities().getEntity(id);
    // The pointer is captured by reference, so assigning `selected` later changes what the editor
    // sees as selected without setting the hook again.
    tileEditorSelection().selected = [&selected] { return selected; };
    // The hook gives no notice when its answer changes, so the refresh has to be asked for by hand
    // each time.
    m_editor->m_bRefreshPending = true;
    m_editor->preRender();
    EXPECT_TRUE(visible("PropertiesWindow"));
    const auto captions = [&] {
        std::vector<std::string> out;
        for (const auto& [key, row] : m_gui->propertiesView().layout().rows())
            if (row.kind == WidgetLayout::RowKind::Number) out.push_back(row.widgets.at("text")->castType<MyGUI::TextBox>()->getCaption());
        // The rows are not kept in the order of their captions, so the list is sorted to make the
        // comparison independent of it.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(captions(), (std::vector<std::string>{"Position", "Rotation"})) << "a blueprint has no scale row";

    // The colours are ordered by name and not as written here: blue is 0 and red is 1. Their
    // values hold red in the lowest byte, so 0xFF0000FF is opaque red.
    const int asset = m_editor->entities().addAsset(Uuid::generateRandom(), {0, 0, 0}, {}, 0.25f,
                                                    {{"red", 0xFF0000FFu}, {"blue", 0xFFFF0000u}});
    selected = m_editor->entities().getEntity(asset);
    // An index left from an object with more colours can be too high for this one. With two
    // colours, 5 is brought down to 1, which is red.
    PropertiesView::chosenColorIndex() = 5;
    m_editor->m_bRefreshPending = true;
    m_editor->preRender();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Position", "Rotation", "Scale"}));
    EXPECT_EQ(PropertiesView::chosenColorIndex(), 1) << "clamped to the last of blue, red";
    EXPECT_EQ(settings().colorName, "red");
    EXPECT_FLOAT_EQ(settings().assetColor.r, 1.0f);
    EXPECT_FLOAT_EQ(settings().assetColor.b, 0.0f);
    EXPECT_TRUE(visible("ColorEditor"));

    // A null pointer stands for an empty selection, which takes away the colour editor along with
    // the properties.
    selected = nullptr;
    m_editor->m_bRefreshPending = true;
    m_editor->preRender();
    EXPECT_FALSE(visible("PropertiesWindow"));
    EXPECT_FALSE(visible("ColorEditor"));
}

TEST_F(TileEditorGuiTest, BrushValuesAreKeptInRange)
{
    pressTab("Terrain Height");
    // Written straight into the settings, these values pass by the controls, so it is the refresh
    // that has to bring 150 down to 100 and -5 up to 1.
    settings().strength = 150;
    settings().size = -5;
    m_editor->m_bRefreshPending = true;
    m_editor->preRender();
    EXPECT_EQ(settings().strength, 100);
    EXPECT_EQ(settings().size, 1) << "a brush keeps a radius";
}

TEST_F(TileEditorGuiTest, ColourTerrainBrushAndClutterButtonsWriteTheToolSettings)
{
    pressTab("Ground Color");
    settings().paintColor = {0.2f, 0.3f, 0.4f, 0.5f};
    click(buttonIn(m_gui->colorButtons(), "Reset"));
    EXPECT_FLOAT_EQ(settings().paintColor.r, 1.0f);
    EXPECT_FLOAT_EQ(settings().paintColor.a, 1.0f);
    // Checked before the next `preRender()`: the button changes the colour and leaves the
    // redrawing to the pending refresh.
    EXPECT_TRUE(m_editor->m_bRefreshPending);
    // The button that arms the colour pick shows an image and has no caption, so it is reached
    // through the kind of its row.
    for (const auto& [key, row] : m_gui->colorButtons().rows())
        if (row.kind == WidgetLayout::RowKind::ImageButton) click(row.widgets.at("image"));
    EXPECT_EQ(settings().pickState, 0) << "armed";

    pressTab("Terrain Height");
    click(buttonIn(m_gui->terrainBrushButtons(), "Flatten"));
    m_editor->preRender();
    EXPECT_EQ(settings().terrainBrushMode, TerrainBrushMode::Flatten);
    EXPECT_TRUE(buttonIn(m_gui->terrainBrushButtons(), "Flatten")->castType<MyGUI::Button>()->getStateSelected());

    // The toggle rows exist only while the clutter tool is open, so they must be looked up after
    // its tab is pressed.
    EXPECT_TRUE(m_gui->clutterButtons().rows().empty()) << "no toggles outside the clutter tool";
    pressTab("Grass & Clutter");
    ASSERT_EQ(m_gui->clutterButtons().rows().size(), 8u);
    // Clicked as 2 and then 0, the kinds still come out as 0, 2: the selection is in order of kind
    // and not of clicking.
    for (int kind : {2, 0}) {
        auto& values = TileEditorGui::grassValues();
        // A toggle row is found by the address of the value it is bound to, here the slot of that
        // kind in `grassValues()`.
        click(rowWidget(m_gui->clutterButtons(), &values[std::size_t(kind)], "button"));
        m_editor->preRender();
    }
    EXPECT_EQ(settings().clutterSelection, (std::vector<std::uint8_t>{0, 2}));
    pressTab("Terrain Height");
    EXPECT_TRUE(m_gui->clutterButtons().rows().empty());
    EXPECT_EQ(settings().clutterSelection, (std::vector<std::uint8_t>{0, 2})) << "kept while the tool is not shown";
}

// The brush's size and strength, its mode and the clutter kinds it paints are settings of the
// tools: changed on an unchanged tile they leave nothing for Open or Exit to ask about. A typed
// position of an object on the tile is an edit.
TEST_F(TileEditorGuiTest, ToolSettingsAreNoEditOfTheTileButATypedPositionIs)
{
    newTile(1);
    // Without a clean start the later check of the flag would say nothing about the tool settings.
    ASSERT_FALSE(m_editor->m_bUnsavedChanges);
    // Finds the widget that edits a given setting by comparing addresses, which works whatever the
    // row is called. A slider row keeps its bar as "sb", and a number row its first box as
    // "edit1". The return type is spelled out because a widget pointer and `nullptr` would not be
    // deduced as one type.
    const auto boundTo = [](const WidgetLayout& layout, WidgetLayout::RowKind kind, const void* value) -> MyGUI::Widget* {
        for (const auto& [key, row] : layout.rows())
            if (row.kind == kind && row.value == value) return row.widgets.at(kind == WidgetLayout::RowKind::Slider ? "sb" : "edit1");
        return nullptr;
    };
    pressTab("Terrain Height");
    auto* size = boundTo(m_gui->brushView().layout(), WidgetLayout::RowKind::Number, &settings().size);
    ASSERT_NE(size, nullptr);
    size->castType<MyGUI::EditBox>()->setOnlyText("37");
    // `setOnlyText` changes only the text. The event is what tells the layout that somebody typed,
    // and without it the setting would keep its old value.
    size->castType<MyGUI::EditBox>()->eventEditTextChange(size->castType<MyGUI::EditBox>());
    EXPECT_EQ(settings().size, 37);
    auto* strength = boundTo(m_gui->brushView().layout(), WidgetLayout::RowKind::Slider, &settings().strength);
    ASSERT_NE(strength, nullptr);
    // Only the event is sent, with 60 as the new position, and that number arrives unchanged as
    // the strength.
    strength->castType<MyGUI::ScrollBar>()->eventScrollChangePosition(strength->castType<MyGUI::ScrollBar>(), 60);
    EXPECT_EQ(settings().strength, 60);
    click(buttonIn(m_gui->terrainBrushButtons(), "Smooth"));
    m_editor->preRender();
    pressTab("Grass & Clutter");
    click(rowWidget(m_gui->clutterButtons(), &TileEditorGui::grassValues()[1], "button"));
    m_editor->preRender();
    EXPECT_EQ(settings().clutterSelection, (std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(m_editor->m_bUnsavedChanges) << "a tool setting is no change to the tile";

    pressTab("Assets");
    const int id = m_editor->entities().addAsset(Uuid::generateRandom(), {1, 2, 3}, {}, 0.25f, {});
    Entity* selected = m_editor->entities().getEntity(id);
    tileEditorSelection().selected = [&selected] { return selected; };
    m_editor->m_bRefreshPending = true;
    m_editor->preRender();
    MyGUI::Widget* x = nullptr;
    // The row is picked by its caption, since Rotation and Scale are number rows too. Its "edit1"
    // box holds x.
    for (const auto& [key, row] : m_gui->propertiesView().layout().rows())
        if (row.kind == WidgetLayout::RowKind::Number && row.widgets.at("text")->castType<MyGUI::TextBox>()->getCaption() == "Position")
            x = row.widgets.at("edit1");
    ASSERT_NE(x, nullptr);
    x->castType<MyGUI::EditBox>()->setOnlyText("12");
    x->castType<MyGUI::EditBox>()->eventEditTextChange(x->castType<MyGUI::EditBox>());
    // The typed value is followed by an `update()` before the flag is read.
    m_editor->update(0.0f);
    EXPECT_TRUE(m_editor->m_bUnsavedChanges) << "a typed position moves an object of the tile";
}

// Every digit of a position is seen: each box of the Position row is wide enough for its value.
TEST_F(TileEditorGuiTest, ThePositionBoxesShowTheirValuesWhole)
{
    newTile(1);
    // Three decimals in each number, and a minus sign with three digits before the point in the
    // last, make the texts long: "-512.875" has eight characters.
    const int id = m_editor->entities().addAsset(Uuid::generateRandom(), {48.629f, 73.129f, -512.875f}, {}, 0.25f, {});
    Entity* selected = m_editor->entities().getEntity(id);
    tileEditorSelection().selected = [&selected] { return selected; };
    m_editor->m_bRefreshPending = true;
    m_editor->preRender();
    ASSERT_TRUE(visible("PropertiesWindow"));
    // Points into the layout's own rows, so nothing may rebuild them before the loop below has
    // used it.
    const WidgetLayout::Row* position = nullptr;
    for (const auto& [key, row] : m_gui->propertiesView().layout().rows())
        if (row.kind == WidgetLayout::RowKind::Number && row.widgets.at("text")->castType<MyGUI::TextBox>()->getCaption() == "Position")
            position = &row;
    ASSERT_NE(position, nullptr);
    const char* shown[] = {"48.629", "73.129", "-512.875"};
    for (int i = 0; i < 3; ++i) {
        // The boxes are named from 1, so component 0 is in "edit1" and component 2 in "edit3".
        auto* edit = position->widgets.at("edit" + std::to_string(i + 1))->castType<MyGUI::EditBox>();
        EXPECT_EQ(edit->getOnlyText(), shown[i]);
        // The text's measured width is compared with the inner area of the box, because a box that
        // is too narrow would still hold the right text and pass the check above.
        EXPECT_LE(edit->getTextSize().width, edit->getClientCoord().width) << shown[i] << " is cut off";
    }
}

TEST_F(TileEditorGuiTest, TheEditedColourFollowsTheTool)
{
    const EditorCallbacks callbacks = TileEditorGui::editorCallbacks();
    // Addresses are compared and not values: the callback gives out the live setting, so a write
    // through it changes that setting. The callbacks are fetched once and still follow the tool,
    // because the mode is looked at on each call.
    EXPECT_EQ(callbacks.getColor(), &settings().assetColor.r);
    pressTab("Ground Color");
    EXPECT_EQ(callbacks.getColor(), &settings().paintColor.r);
    pressTab("Grass & Clutter");
    // The clutter tool has no colour of its own, so a fallback of opaque red is given out and the
    // pointer can still be read for four floats.
    const float* fallback = callbacks.getColor();
    EXPECT_EQ(std::vector<float>(fallback, fallback + 4), (std::vector<float>{1, 0, 0, 1}));
}

TEST_F(TileEditorGuiTest, PointerShapesFollowTheWidgetUnderTheMouse)
{
    MyGUI::Gui& gui = MyGUI::Gui::getInstance();
    auto* panel = gui.createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, 0, 100, 100), MyGUI::Align::Default, "Main");
    m_roots.push_back(panel);
    auto* button = panel->createWidget<MyGUI::Button>("Button", MyGUI::IntCoord(0, 0, 10, 10), MyGUI::Align::Default);
    // Marked like a dragable widget on purpose, to show that being a button counts for more.
    button->setUserString("Dragable", "Yes");
    auto* bar = panel->createWidget<MyGUI::ScrollBar>("HScrollBar", MyGUI::IntCoord(0, 20, 60, 12), MyGUI::Align::Default);
    auto* dragable = panel->createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, 40, 10, 10), MyGUI::Align::Default);
    dragable->setUserString("Dragable", "Yes");
    // The holder carries no mark itself. Only its child does, and that is enough to make the
    // holder dragable.
    auto* holder = panel->createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(20, 40, 10, 10), MyGUI::Align::Default);
    holder->createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, 0, 5, 5), MyGUI::Align::Default)->setUserString("Dragable", "Yes");
    auto* clickable = panel->createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(40, 40, 10, 10), MyGUI::Align::Default);
    clickable->setUserString("Clickable", "Yes");
    // `captured` tells whether the widget holds the mouse, which turns the open hand into the
    // grabbing one. A widget without any mark gets the plain pointer.
    const struct {
        MyGUI::Widget* widget;
        bool captured;
        const char* pointer;
    } cases[] = {
        {button, false, "Point"},  // the button rule comes before "Dragable"
        {bar, false, "Hand"},       {bar, true, "Grab"},        {dragable, false, "Hand"}, {dragable, true, "Grab"},
        {holder, true, "Grab"},     {clickable, false, "Point"}, {panel, false, "Point"},
    };
    // The function is given the widget directly, so the mouse does not have to be moved over each
    // one.
    for (const auto& c : cases) EXPECT_EQ(TileEditorGui::pointerFor(c.widget, c.captured), c.pointer) << c.widget->getTypeName();
}

// A click gives MyGUI's key focus to the widget clicked. Only a field the user types in, or an open
// menu (which closes without it), may keep it: a button or list holding it would swallow the tool
// keys and Ctrl+wheel.
TEST_F(TileEditorGuiTest, OnlyATextFieldKeepsTheKeysAfterAClick)
{
    MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
    MyGUI::Widget* button = buttonIn(m_gui->toolsView().layout(), "Terrain Height");
    ASSERT_NE(button, nullptr);
    auto* list = widget("SizeList");
    auto* field = widget("SaveAsText");
    // A read-only box has the same type as a field for typing, so this case shows that the type
    // alone does not let it keep the keys.
    auto* readOnly = m_gui->dimmer()->createWidget<MyGUI::EditBox>("EditBox", MyGUI::IntCoord(0, 0, 10, 10), MyGUI::Align::Default);
    readOnly->setEditReadOnly(true);
    const struct {
        MyGUI::Widget* focused;
        bool kept;
    } cases[] = {{button, false}, {list, false}, {readOnly, false}, {field, true}, {widget("CategoryMenu"), true}};
    for (const auto& c : cases) {
        ASSERT_NE(c.focused, nullptr);
        input.setKeyFocusWidget(c.focused);
        // Makes sure the focus was really taken. Otherwise the rows that expect it to be lost
        // would pass without `update()` having done anything.
        ASSERT_EQ(input.getKeyFocusWidget(), c.focused);
        m_editor->update(0.0f);
        EXPECT_EQ(input.getKeyFocusWidget() == c.focused, c.kept) << c.focused->getName();
    }
    // The last row leaves the menu with the focus, which is given back here so that it does not
    // outlast the test.
    input.resetKeyFocusWidget();
}

TEST_F(TileEditorGuiTest, PopUpsShowOneAtATimeAndTheHelpCloses)
{
    click(widget("SaveAs"));
    EXPECT_TRUE(m_gui->dimmer()->getVisible());
    EXPECT_TRUE(visible("SaveWindow"));
    // Help is asked for while the save window is still open, so one pop-up has to replace the
    // other without being closed first.
    click(widget("Help"));
    EXPECT_FALSE(visible("SaveWindow"));
    EXPECT_TRUE(visible("HelpWindow"));
    auto* help = widget("HelpWindow")->castType<MyGUI::Window>();
    // Stands for a click on the window's close button, which MyGUI reports with the name "close".
    // The dimmer has to go too, or it would stay over the windows.
    help->eventWindowButtonPressed(help, "close");
    EXPECT_FALSE(m_gui->dimmer()->getVisible());
    EXPECT_FALSE(visible("HelpWindow"));
}

TEST_F(TileEditorGuiTest, TheHelpBoxesHoldTheirTexts)
{
    for (const char* name : {"CameraHelpText", "BrushesHelpText", "ToolHelpText", "AssetsHelpText", "TerrainHeightHelpText",
                             "GroundTextureHelpText", "GroundColorHelpText", "GrassClutterHelpText"}) {
        auto* box = widget(name)->castType<MyGUI::HyperTextBox>();
        // More than one child means at least two paragraphs, so a box whose text was not split up
        // would fail.
        EXPECT_GT(box->getStackPanel()->getChildCount(), 1u) << name << " has its paragraphs";
    }
}

TEST_F(TileEditorGuiTest, GridModeTogglesWithItsCheckbox)
{
    MyGUI::Button* box = widget("GridModeCheckbox")->castType<MyGUI::Button>();
    // Grid mode is switched on through "GridMode" and off through the checkbox itself, which shows
    // that both work on the same state. The editor and its entities each keep a flag, and the two
    // have to agree after each click.
    click(widget("GridMode"));
    EXPECT_TRUE(m_editor->isGridMode());
    EXPECT_TRUE(m_editor->entities().gridMode) << "gizmo moves snap to the grid";
    EXPECT_EQ(box->getCaption(), "X");
    click(box);
    EXPECT_FALSE(m_editor->isGridMode());
    EXPECT_FALSE(m_editor->entities().gridMode);
    EXPECT_EQ(box->getCaption(), "");
}

TEST_F(TileEditorGuiTest, TheTileSettingsKnowTheCornerTextsAndCodes)
{
    const TileSettingsWindow& window = m_gui->tileSettingsWindow();
    // The number in brackets at the end of a text is its index, so 46 texts run from 0 to 45.
    ASSERT_EQ(window.names().size(), 46u);
    EXPECT_EQ(window.names().front(), "NE: 0 NW: 0 SW: 0 SE: 0 (0)");
    EXPECT_EQ(window.names().back(), "NE: 3 NW: 3 SW: 3 SE: 0 (45)");
    // Codes are written with two digits, so index 7 is found as "07" and the bare "7" is not a
    // key.
    EXPECT_EQ(window.indexByCode().at("07"), 7u);
    EXPECT_EQ(window.indexByCode().at("45"), 45u);
    EXPECT_EQ(window.indexByCode().count("7"), 0u);
    // Shown first, so that the check after closing does not pass on a window that was hidden all
    // along.
    window.window()->setVisible(true);
    window.window()->eventWindowButtonPressed(window.window(), "close");
    EXPECT_FALSE(window.window()->getVisible());
}

TEST_F(TileEditorGuiTest, TheGroundMaterialCellPressedIsTheMaterialPainted)
{
    GroundMaterialWindow& window = m_gui->groundMaterialWindow();
    MyGUI::ItemBox* list = window.list();
    EXPECT_EQ(list->getItemCount(), 8u);
    EXPECT_EQ(list->getIndexSelected(), 0u);
    EXPECT_EQ(settings().groundMaterial, 0);
    EXPECT_EQ(*list->getItemDataAt<std::string>(3), "Dirt");
    // The grid's notice is raised by hand, as a left button released over item 3. The index of the
    // cell is also the number of the material.
    list->eventNotifyItem(list, MyGUI::IBNotifyItemData(3, MyGUI::IBNotifyItemData::MouseReleased, 0, 0, MyGUI::MouseButton::Left));
    EXPECT_EQ(settings().groundMaterial, 3);
    // A key press can arrive while no item is under the mouse. Its index is then `ITEM_NONE`,
    // which must not be stored as a material, so 3 stays.
    list->eventNotifyItem(list, MyGUI::IBNotifyItemData(MyGUI::ITEM_NONE, MyGUI::IBNotifyItemData::KeyPressed,
                                                        MyGUI::KeyCode::Space, 0));
    EXPECT_EQ(settings().groundMaterial, 3) << "a key with no item under the mouse changes nothing";

    // The position handed in is that of the mouse. The panel opens 20 to the right and 24 below
    // it, so 300, 200 becomes 320, 224, and its caption has a space on either side.
    list->eventToolTip(list, MyGUI::ToolTipInfo(MyGUI::ToolTipInfo::Show, 5, {300, 200}));
    EXPECT_TRUE(window.toolTip().root()->getVisible());
    EXPECT_EQ(window.toolTip().text()->getCaption(), " Rough Stone ");
    EXPECT_EQ(window.toolTip().root()->getPosition(), MyGUI::IntPoint(320, 224));
    list->eventToolTip(list, MyGUI::ToolTipInfo(MyGUI::ToolTipInfo::Hide));
    EXPECT_FALSE(window.toolTip().root()->getVisible());
}

}  // namespace
