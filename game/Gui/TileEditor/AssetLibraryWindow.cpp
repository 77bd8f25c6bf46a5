/*
 * Drives the asset library's widgets: a category menu that fills a grid of terrain assets, and the
 * drags that start from it. Choosing a category runs onCategorySelected, which asks the editor's
 * asset manager for uuids and stores each as the data of one grid item; drawing, tool tips and
 * drags read it back through assetAt(). A drag moves nothing inside the GUI. It writes the chosen
 * asset and the placement state into the editor's shared ToolSettings, and onDropResult cancels a
 * placement that is still open.
 */
#include "game/Gui/TileEditor/AssetLibraryWindow.h"

#include <MyGUI.h>

#include "TileEditorCommon/AssetManager.h"
#include "TileEditorCommon/TileEditor.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentAssetMod.h"
#include "game/Gui/TileEditor/ToolTipPanel.h"

namespace tilebuilder {

namespace {

const char* const kAll = "All";
constexpr int kCellSize = 98;

// Throws when the widget is missing or has another type, so a layout that does not fit fails in
// the constructor and not at first use.
template <typename T>
T* childAs(MyGUI::Widget* root, const std::string& name)
{
    MyGUI::Widget* found = root->findWidget(name);
    if (found == nullptr) MYGUI_EXCEPT("the asset library has no widget '" << name << "'");
    return found->castType<T>();
}

}  // namespace

AssetLibraryWindow::AssetLibraryWindow(MyGUI::Widget* root) : m_root(root)
{
    m_categoryMenu = childAs<MyGUI::PopupMenu>(root, "CategoryMenu");
    m_categoryButton = childAs<MyGUI::Button>(root, "CategoryButton");
    m_assetList = childAs<MyGUI::ItemBox>(root, "AssetList");
    // The request and drag delegates hold one handler and are assigned; the events joined with +=
    // may have other listeners, which is why the destructor removes only its own from those.
    m_assetList->requestCreateWidgetItem = MyGUI::newDelegate(this, &AssetLibraryWindow::onCreateItem);
    m_assetList->requestCoordItem = MyGUI::newDelegate(this, &AssetLibraryWindow::onCoordItem);
    m_assetList->requestDrawItem = MyGUI::newDelegate(this, &AssetLibraryWindow::onDrawItem);
    m_assetList->eventStartDrag = MyGUI::newDelegate(this, &AssetLibraryWindow::onStartDrag);
    m_assetList->eventRequestDrop = MyGUI::newDelegate(this, &AssetLibraryWindow::onRequestDrop);
    m_assetList->eventDropResult = MyGUI::newDelegate(this, &AssetLibraryWindow::onDropResult);
    m_assetList->setNeedToolTip(true);
    m_assetList->eventToolTip += MyGUI::newDelegate(this, &AssetLibraryWindow::onToolTip);
    // The items of the menu bar's pop-up report their clicks through the menu.
    m_categoryMenu->eventMenuCtrlAccept += MyGUI::newDelegate(this, &AssetLibraryWindow::onMenuAccept);
    childAs<MyGUI::Button>(root, "SteamWorkshop")->eventMouseButtonClick += MyGUI::newDelegate(this, &AssetLibraryWindow::onWorkshop);
    m_toolTip = createToolTipPanel(nullptr, {0, 0, 16, 28});
    m_root->setVisible(false);
}

AssetLibraryWindow::~AssetLibraryWindow()
{
    // The widgets outlive this driver (the layout goes later), and taking down a list whose
    // tool tip shows calls its handler once more.
    m_assetList->eventToolTip -= MyGUI::newDelegate(this, &AssetLibraryWindow::onToolTip);
    m_assetList->requestCreateWidgetItem.clear();
    m_assetList->requestCoordItem.clear();
    m_assetList->requestDrawItem.clear();
    m_assetList->eventStartDrag.clear();
    m_assetList->eventRequestDrop.clear();
    m_assetList->eventDropResult.clear();
    m_categoryMenu->eventMenuCtrlAccept -= MyGUI::newDelegate(this, &AssetLibraryWindow::onMenuAccept);
    // Looked up again because the constructor keeps no pointer to this button.
    if (MyGUI::Widget* workshop = m_root->findWidget("SteamWorkshop"))
        workshop->eventMouseButtonClick -= MyGUI::newDelegate(this, &AssetLibraryWindow::onWorkshop);
    if (m_toolTip) m_toolTip->destroyRoot();
}

// Every path ends in onCategorySelected, so the grid is refilled even if the choice stays the
// same. With "Rocks" chosen, a new list of "Trees" and "Rocks" keeps "Rocks", while "Trees" alone
// falls back to "All".
void AssetLibraryWindow::setCategories(const std::vector<std::string>& categories)
{
    // This destroys the old menu items, so the choice is carried over by name in
    // m_selectedCategory and not by item pointer.
    m_categoryMenu->removeAllItems();
    MyGUI::MenuItem* all = m_categoryMenu->addItem(kAll);
    MyGUI::MenuItem* chosen = nullptr;
    for (const std::string& name : categories) {
        MyGUI::MenuItem* item = m_categoryMenu->addItem(name);
        if (name == m_selectedCategory) chosen = item;
    }
    onCategorySelected(chosen != nullptr ? chosen : all);
}

void AssetLibraryWindow::onMenuAccept(MyGUI::MenuControl*, MyGUI::MenuItem* item)
{
    if (item != nullptr) onCategorySelected(item);
}

// The item must not be null; onMenuAccept filters that case out.
void AssetLibraryWindow::onCategorySelected(MyGUI::MenuItem* item)
{
    m_selectedCategory = item->getCaption();
    // The caption is set before the name is cleared below, so the button reads "Category: All"
    // while m_selectedCategory is "".
    m_categoryButton->setCaption("Category: " + m_selectedCategory);
    // A category that is itself named "All" lists everything too.
    if (m_selectedCategory == kAll) m_selectedCategory.clear();
    std::vector<Uuid> assets;
    // Without a running editor the vector stays empty and the grid is emptied.
    if (g_vorlixTileEditor != nullptr) g_vorlixTileEditor->assets().getAssetsInCategory(assets, m_selectedCategory);
    fillAssetList(assets);
}

void AssetLibraryWindow::fillAssetList(const std::vector<Uuid>& assets)
{
    m_assetList->removeAllItems();
    for (const Uuid& uuid : assets) m_assetList->addItem(uuid);
}

// The nil uuid stands for no asset. The range check also catches MyGUI::ITEM_NONE, the largest
// index value, and the false argument below makes a data type mismatch return null instead of
// throwing.
Uuid AssetLibraryWindow::assetAt(std::size_t index) const
{
    if (index >= m_assetList->getItemCount()) return {};
    const Uuid* uuid = m_assetList->getItemDataAt<Uuid>(index, false);
    return uuid != nullptr ? *uuid : Uuid();
}

void AssetLibraryWindow::onCreateItem(MyGUI::ItemBox*, MyGUI::Widget* item)
{
    // onDrawItem finds "ItemIcon" and "Background" in this layout, so both names have to stay in
    // it.
    MyGUI::LayoutManager::getInstance().loadLayout("AssetLibraryItem.layout", "", item);
}

void AssetLibraryWindow::onCoordItem(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool)
{
    coord = MyGUI::IntCoord(0, 0, kCellSize, kCellSize);
}

void AssetLibraryWindow::onDrawItem(MyGUI::ItemBox*, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info)
{
    const Uuid uuid = assetAt(info.index);
    // The icon's texture is found by name alone: the asset's uuid as text plus ".png".
    item->findWidget("ItemIcon")->castType<MyGUI::ImageBox>()->setImageTexture(uuid.toString() + ".png");
    MyGUI::Widget* background = item->findWidget("Background");
    background->setColour(MyGUI::Colour::White);
    // Only the active item gets a visible backing; on the others it is fully transparent.
    background->setAlpha(info.active ? 0.35f : 0.0f);
}

void AssetLibraryWindow::onToolTip(MyGUI::Widget*, const MyGUI::ToolTipInfo& info)
{
    if (info.type == MyGUI::ToolTipInfo::Hide || info.index == MyGUI::ITEM_NONE) {
        // Between the icons there is nothing to name.
        m_toolTip->show(MyGUI::ToolTipInfo(MyGUI::ToolTipInfo::Hide), "", info.point);
        return;
    }
    const AssetDefinition* definition =
        g_vorlixTileEditor != nullptr ? g_vorlixTileEditor->assets().definition(assetAt(info.index)) : nullptr;
    // An asset without a definition gives a blank tip.
    m_toolTip->show(info, " " + (definition != nullptr ? definition->name : std::string()) + " ", info.point);
}

void AssetLibraryWindow::onStartDrag(MyGUI::DDContainer*, const MyGUI::DDItemInfo& info, bool& result)
{
    // The GUI moves no item and lets go of the mouse, so that the view follows it and gets the
    // release: the editor puts the asset into the tile under the mouse and ends the placement
    // when the button comes up.
    result = false;
    TileEditor* editor = g_vorlixTileEditor;
    if (editor == nullptr || info.sender_index == MyGUI::ITEM_NONE) return;
    ToolSettings& settings = editor->toolSettings();
    settings.libraryAsset = assetAt(info.sender_index);
    // The old mode is tested before the next line overwrites it, so enterAssetsMode runs only on a
    // real change of mode.
    if (settings.editMode != TileEditMode::Assets) editor->enterAssetsMode();
    settings.editMode = TileEditMode::Assets;
    // These two lines open a fresh placement: not done, and with no object created yet, which id 0
    // stands for. A leftover id would let onDropResult remove an object from an earlier drag.
    settings.placementDone = false;
    settings.placingObjectId = 0;
}

// Refuses every drop target, since the grid's items are not to be rearranged.
void AssetLibraryWindow::onRequestDrop(MyGUI::DDContainer*, const MyGUI::DDItemInfo&, bool& result) { result = false; }

void AssetLibraryWindow::onDropResult(MyGUI::DDContainer*, const MyGUI::DDItemInfo&, bool)
{
    TileEditor* editor = g_vorlixTileEditor;
    if (editor == nullptr) return;
    ToolSettings& settings = editor->toolSettings();
    // A finished placement is kept; only one still open is undone below.
    if (settings.placementDone) return;
    // Released over the library: the asset being placed goes, and nothing the user had chosen
    // before the drag.
    if (settings.placingObjectId != 0) editor->entities().remove(settings.placingObjectId);
    settings.placingObjectId = 0;
    // Marks the placement as over, so a second call returns at the check above.
    settings.placementDone = true;
}

void AssetLibraryWindow::onWorkshop(MyGUI::Widget*)
{
    if (g_vorlixSteamWorkshopManager != nullptr)
        g_vorlixSteamWorkshopManager->openWorkshopBrowsePage(UserGeneratedContentAssetMod::getTypeName());
}

}  // namespace tilebuilder
