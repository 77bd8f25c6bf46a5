// The asset library on a running GUI: the category menu and its refreshes, the icon grid, the
// tool tip, and a drag out of the grid that hands the asset to the editor's placement.
#include <gtest/gtest.h>

#include <json/json.h>

#include "Gui/TileEditor/TileEditorWindowsTestSupport.h"
#include "TileEditorCommon/AssetManager.h"
#include "game/Gui/TileEditor/AssetLibraryWindow.h"
#include "game/Gui/TileEditor/ToolTipPanel.h"

namespace {

using namespace tilebuilder;
using tileguitest::TileEditorWindowsTest;

// The uuids are compared as text with `toString()` and with the icon's texture name, so they have
// to stay in lower case with their hyphens.
const char* kRock = "4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21";
const char* kPine = "b8d2c61a-3e4f-4a7b-9c05-1d6e8f2a4b93";
const char* kFern = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const char* kMoss = "5d6e7f80-9a1b-4c2d-8e3f-4a5b6c7d8e9f";

// Fills the editor's asset manager with four assets in three sets before each test. With no
// category chosen the grid lists Rock at 0, Pine at 1 and Fern at 2, and the cell numbers used in
// the tests rest on that order, so a new asset here can shift them.
class AssetLibraryWindowTest : public TileEditorWindowsTest {
protected:
    void SetUp() override
    {
        TileEditorWindowsTest::SetUp();
        // A fatal assertion in the base `SetUp` leaves only that function, so this check stops
        // here before `m_editor` is used.
        if (HasFatalFailure()) return;
        // Stones: the rock; Plants: pine, a hidden moss, then the fern (from a second set).
        addSet("Stones", {{kRock, "Rock", false}});
        addSet("Plants", {{kPine, "Pine", false}, {kMoss, "Moss", true}});
        addSet("Plants", {{kFern, "Fern", false}});
    }
    struct Asset {
        const char* uuid;
        const char* name;
        bool hidden;
    };
    // Builds the set as JSON in memory, so the tests need no asset files. The category goes in as
    // an argument and not in the JSON, which lets two sets share "Plants" and be listed together.
    void addSet(const std::string& category, std::vector<Asset> assets)
    {
        Json::Value set(Json::objectValue);
        // `list` refers to the array inside `set`, so the appends below fill the very value that
        // is handed over.
        Json::Value& list = set["assetListRenderable"] = Json::Value(Json::arrayValue);
        for (const Asset& a : assets) {
            Json::Value entry(Json::objectValue);
            entry["uuid"] = a.uuid;
            entry["name"] = a.name;
            // The key is written for hidden assets only, so the others also cover an entry that
            // lacks it.
            if (a.hidden) entry["hidden"] = true;
            list.append(entry);
        }
        m_editor->assets().addAssetSet(set, "icons/", category);
    }
    AssetLibraryWindow& library() { return m_gui->assetLibraryWindow(); }
    // Goes through the grid's cells and asks the window which asset each one stands for, so the
    // result gives the order shown and not the order of loading.
    std::vector<std::string> listedNames()
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < library().assetList()->getItemCount(); ++i)
            names.push_back(m_editor->assets().definition(library().assetAt(i))->name);
        return names;
    }
    std::vector<std::string> menuCaptions()
    {
        std::vector<std::string> captions;
        for (std::size_t i = 0; i < library().categoryMenu()->getItemCount(); ++i)
            captions.push_back(library().categoryMenu()->getItemAt(i)->getCaption());
        return captions;
    }
    // Calls the selection handler directly, without opening or closing the menu. The first
    // matching caption wins: with a category also named "All" there are two such items, and the
    // built-in one at index 0 is taken. `FAIL` leaves only this helper, and the calling test goes
    // on.
    void choose(const std::string& caption)
    {
        MyGUI::PopupMenu* menu = library().categoryMenu();
        for (std::size_t i = 0; i < menu->getItemCount(); ++i)
            if (menu->getItemAt(i)->getCaption() == caption) return library().onCategorySelected(menu->getItemAt(i));
        FAIL() << "no menu item " << caption;
    }
    MyGUI::IntPoint cellCentre(std::size_t index)
    {
        MyGUI::Widget* cell = library().assetList()->getWidgetByIndex(index);
        // The `ASSERT` macros need a void function, so a missing cell is reported here and the
        // next line returns an empty point.
        EXPECT_NE(cell, nullptr);
        if (cell == nullptr) return {};
        const MyGUI::IntCoord c = cell->getAbsoluteCoord();
        return {c.left + c.width / 2, c.top + c.height / 2};
    }
};

// Each row offers three categories, makes its pick, refreshes with the row's own list and then
// compares menu, button, selection and grid.
TEST_F(AssetLibraryWindowTest, ARefreshKeepsTheChosenCategoryWhileItIsOfferedAndElseListsEverything)
{
    const std::vector<std::string> all{"Rock", "Pine", "Fern"};
    // The window is shared by all rows, so a selection carries over into the next one. "start"
    // makes no pick and must come first: after "kept", "Plants" would still be chosen.
    const struct {
        const char* name;
        const char* chosen;  // picked before the refresh; null keeps the start
        std::vector<std::string> categories;
        const char* caption;
        std::string selected;
        std::vector<std::string> listed;
    } cases[] = {
        {"start", nullptr, {"Stones", "Plants"}, "Category: All", "", all},
        {"kept", "Plants", {"Stones", "Plants"}, "Category: Plants", "Plants", {"Pine", "Fern"}},
        {"dropped", "Plants", {"Stones"}, "Category: All", "", all},
        {"no categories", "Stones", {}, "Category: All", "", all},
        // A category that happens to be called "All" lists every asset as well.
        {"named All", "All", {"All", "Stones"}, "Category: All", "", all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library().setCategories({"Stones", "Plants", "All"});
        if (c.chosen != nullptr) choose(c.chosen);
        library().setCategories(c.categories);
        // The built-in item leads the menu whatever is offered, so the row "named All" expects
        // "All", "All", "Stones".
        std::vector<std::string> captions{"All"};
        captions.insert(captions.end(), c.categories.begin(), c.categories.end());
        EXPECT_EQ(menuCaptions(), captions);
        EXPECT_EQ(library().categoryButton()->getCaption(), c.caption);
        EXPECT_EQ(library().selectedCategory(), c.selected);
        EXPECT_EQ(listedNames(), c.listed) << "listing order, hidden moss never shown";
    }
}

TEST_F(AssetLibraryWindowTest, TheCategoryButtonOpensItsMenuAndAnItemChoosesTheCategory)
{
    m_gui->setCategories({"Stones", "Plants"});
    m_editor->update(0.0f);
    ASSERT_TRUE(visible("AssetLibraryWindow")) << "the editor starts with the assets tool";
    guitest::click(library().categoryButton());
    ASSERT_TRUE(library().categoryMenu()->getInheritedVisible()) << "the layout opens the menu on a click";
    // Item 0 is the built-in "All", so index 1 is "Stones".
    guitest::click(library().categoryMenu()->getItemAt(1));
    // The menu fades out over a few frames.
    for (int frame = 0; frame < 20; ++frame) MyGUI::Gui::getInstance().frameEvent(0.1f);
    EXPECT_EQ(library().categoryButton()->getCaption(), "Category: Stones");
    EXPECT_EQ(listedNames(), std::vector<std::string>{"Rock"});
    EXPECT_FALSE(library().categoryMenu()->getInheritedVisible()) << "the choice closes the menu";
}

TEST_F(AssetLibraryWindowTest, AnIconNamesItsAssetInAToolTipAndAnEmptyPartOfTheGridHidesIt)
{
    library().setCategories({"Stones", "Plants"});
    // Hands the window a tool tip event without moving the mouse. The panel's visibility is read
    // before its caption, since a hidden panel may still hold the last text.
    const auto tip = [&](MyGUI::ToolTipInfo::ToolTipType type, std::size_t index) {
        MyGUI::ToolTipInfo info(type, index, MyGUI::IntPoint(300, 200));
        library().onToolTip(library().assetList(), info);
        return library().toolTip().root()->getVisible() ? library().toolTip().text()->getCaption().asUTF8() : std::string("hidden");
    };
    EXPECT_EQ(tip(MyGUI::ToolTipInfo::Show, 1), " Pine ");
    // A `Show` without an item has to hide the tip as well. The next call brings it back, so that
    // the final `Hide` has something to hide.
    EXPECT_EQ(tip(MyGUI::ToolTipInfo::Show, MyGUI::ITEM_NONE), "hidden");
    EXPECT_EQ(tip(MyGUI::ToolTipInfo::Show, 0), " Rock ");
    EXPECT_EQ(tip(MyGUI::ToolTipInfo::Hide, 0), "hidden");
}

TEST_F(AssetLibraryWindowTest, DraggingAnIconStartsAPlacementAndLeavesTheMouseToTheView)
{
    newTile(1);
    library().setCategories({"Stones", "Plants"});
    m_editor->update(0.0f);
    // The icons show the image named after each asset.
    MyGUI::Widget* icon = library().assetList()->getWidgetByIndex(1)->findWidget("ItemIcon");
    // `ItemIcon` belongs to cell 1, the pine, and its texture is the asset's uuid with ".png"
    // added.
    EXPECT_EQ(icon->castType<MyGUI::ImageBox>()->_getTextureName(), std::string(kPine) + ".png");
    EXPECT_EQ(library().assetList()->getWidgetByIndex(1)->getSize(), MyGUI::IntSize(98, 98));

    MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
    const MyGUI::IntPoint at = cellCentre(1);
    // MyGUI gives a press to the widget found by the last mouse move, so the pointer has to be
    // over the icon before the button goes down.
    input.injectMouseMove(at.left, at.top, 0);
    ASSERT_TRUE(input.injectMousePress(at.left, at.top, MyGUI::MouseButton::Left));
    // The drag begins with a short move off the icon, and the next one carries it away to 400,
    // 360.
    input.injectMouseMove(at.left - 40, at.top + 10, 0);
    input.injectMouseMove(400, 360, 0);
    EXPECT_EQ(settings().libraryAsset.toString(), kPine);
    EXPECT_EQ(settings().editMode, TileEditMode::Assets);
    EXPECT_FALSE(settings().placementDone);
    EXPECT_FALSE(input.isCaptureMouse()) << "the grid keeps no hold on the mouse";
    // The inject calls return whether the GUI took the event, so false here means that it is left
    // for the editor.
    EXPECT_FALSE(input.injectMouseMove(420, 360, 0)) << "moves over the tile go to the editor";
    EXPECT_FALSE(input.injectMouseRelease(420, 360, MyGUI::MouseButton::Left)) << "so does the release";
}

TEST_F(AssetLibraryWindowTest, AnIconLetGoOverTheLibraryEndsThePlacement)
{
    newTile(1);
    // With no categories offered every visible asset is listed, so cell 0 is the rock.
    library().setCategories({});
    m_editor->update(0.0f);
    MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
    const MyGUI::IntPoint at = cellCentre(0);
    input.injectMouseMove(at.left, at.top, 0);
    input.injectMousePress(at.left, at.top, MyGUI::MouseButton::Left);
    // The release has to land on the library. Cells are 98 wide, so 30 to the right of the centre
    // is 49 + 30 = 79, still within the same cell.
    input.injectMouseMove(at.left + 30, at.top + 5, 0);
    ASSERT_FALSE(settings().placementDone);
    EXPECT_TRUE(input.injectMouseRelease(at.left + 30, at.top + 5, MyGUI::MouseButton::Left)) << "the library takes it";
    EXPECT_TRUE(settings().placementDone);
    EXPECT_EQ(settings().placingObjectId, 0);
}

TEST_F(AssetLibraryWindowTest, ADropOverTheLibraryRemovesOnlyTheAssetBeingPlaced)
{
    newTile(1);
    // This entity stands for one the user placed and selected earlier, and it has to survive both
    // drops below.
    const int kept = m_editor->entities().addAsset(uuidFromString(kRock), {10, 10, 0}, {}, 0.25f, {});
    m_editor->entities().select(kept, false);
    library().setCategories({});
    bool result = false;
    // The drag handlers are called directly, with item 2, the fern, as the one dragged and no
    // receiver.
    library().onStartDrag(library().assetList(), MyGUI::DDItemInfo(library().assetList(), 2, nullptr, MyGUI::ITEM_NONE), result);
    EXPECT_FALSE(result) << "the GUI moves no item";
    EXPECT_EQ(settings().libraryAsset.toString(), kFern);
    // Nothing placed yet: the user's selection stays.
    library().onDropResult(library().assetList(), MyGUI::DDItemInfo(), false);
    EXPECT_TRUE(settings().placementDone);
    EXPECT_NE(m_editor->entities().getEntity(kept), nullptr);

    library().onStartDrag(library().assetList(), MyGUI::DDItemInfo(library().assetList(), 2, nullptr, MyGUI::ITEM_NONE), result);
    // The test plays the editor's part: it puts the fern on the tile and records its id as the one
    // being placed.
    settings().placingObjectId = m_editor->entities().addAsset(uuidFromString(kFern), {20, 20, 0}, {}, 0.25f, {});
    // The id is copied because the drop sets `placingObjectId` back to 0, and the lookup
    // afterwards still needs the old value.
    const int placing = settings().placingObjectId;
    library().onDropResult(library().assetList(), MyGUI::DDItemInfo(), false);
    EXPECT_EQ(m_editor->entities().getEntity(placing), nullptr);
    EXPECT_NE(m_editor->entities().getEntity(kept), nullptr);
    EXPECT_EQ(settings().placingObjectId, 0);
    EXPECT_TRUE(settings().placementDone);
}

}  // namespace
