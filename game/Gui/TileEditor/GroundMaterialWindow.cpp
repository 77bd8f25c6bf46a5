/*
 * Drives an item box of ground materials through its callbacks: the box asks for a cell's widgets,
 * size and look, and reports input on it. One index ties everything together: it selects the name,
 * the icon file and the value stored as the tool's groundMaterial. The tool tip panel is a
 * separate widget owned here and removed in the destructor.
 */
#include "game/Gui/TileEditor/GroundMaterialWindow.h"

#include <MyGUI.h>

#include "TileEditorCommon/TileEditor.h"
#include "game/Gui/TileEditor/ToolTipPanel.h"

namespace tilebuilder {

// The order is part of the meaning: index 2 is Stone, is drawn with gnd_2.png and is stored as
// material 2. An index outside 0 to 7 gives an empty string, not null.
const char* GroundMaterialWindow::materialName(int index)
{
    static const char* const kNames[kMaterialCount] = {"Concrete", "Sand", "Stone", "Dirt",
                                                       "Weeds", "Rough Stone", "Hay", "Bright grass"};
    return index >= 0 && index < kMaterialCount ? kNames[index] : "";
}

GroundMaterialWindow::GroundMaterialWindow(MyGUI::Widget* window)
    : m_window(window), m_list(window->findWidget("GroundMaterialList")->castType<MyGUI::ItemBox>())
{
    // Set before the items are added, as the box uses these to build and lay out its cells.
    m_list->requestCreateWidgetItem = MyGUI::newDelegate(this, &GroundMaterialWindow::onCreateItem);
    m_list->requestCoordItem = MyGUI::newDelegate(this, &GroundMaterialWindow::onCoordItem);
    m_list->requestDrawItem = MyGUI::newDelegate(this, &GroundMaterialWindow::onDrawItem);
    m_list->eventNotifyItem = MyGUI::newDelegate(this, &GroundMaterialWindow::onNotifyItem);
    m_list->setNeedToolTip(true);
    m_list->eventToolTip += MyGUI::newDelegate(this, &GroundMaterialWindow::onToolTip);
    // The item data must be a std::string, since onToolTip reads it back as exactly that type; a
    // bare const char* would not match.
    for (int i = 0; i < kMaterialCount; ++i) m_list->addItem(std::string(materialName(i)));
    m_list->setIndexSelected(0);
    m_toolTip = createToolTipPanel(nullptr, {0, 0, 16, 28});
    m_window->setVisible(false);
}

GroundMaterialWindow::~GroundMaterialWindow()
{
    // The list outlives this driver, and taking it down while its tool tip shows calls the
    // handler once more.
    m_list->eventToolTip -= MyGUI::newDelegate(this, &GroundMaterialWindow::onToolTip);
    // These delegates hold a pointer to this object, so they must not stay behind in the list.
    m_list->requestCreateWidgetItem.clear();
    m_list->requestCoordItem.clear();
    m_list->requestDrawItem.clear();
    m_list->eventNotifyItem.clear();
    if (m_toolTip) m_toolTip->destroyRoot();
}

void GroundMaterialWindow::onCreateItem(MyGUI::ItemBox*, MyGUI::Widget* item)
{
    MyGUI::LayoutManager::getInstance().loadLayout("GroundMaterialItem.layout", "", item);
}

void GroundMaterialWindow::onCoordItem(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool)
{
    coord = MyGUI::IntCoord(0, 0, 98, 98);
}

// Sets colour and alpha in each case, because the box reuses cell widgets for other items and an
// old highlight would otherwise remain. Selected cells are orange, the cell under the mouse white,
// the rest have an invisible background.
void GroundMaterialWindow::onDrawItem(MyGUI::ItemBox*, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info)
{
    item->findWidget("ItemIcon")->castType<MyGUI::ImageBox>()->setImageTexture("gnd_" + std::to_string(info.index) + ".png");
    MyGUI::Widget* background = item->findWidget("Background");
    if (info.select) {
        background->setColour(MyGUI::Colour(1.0f, 0.5f, 0.0f, 1.0f));
        background->setAlpha(1.0f);
    } else {
        background->setColour(MyGUI::Colour::White);
        background->setAlpha(info.active ? 1.0f : 0.0f);
    }
}

// The kind of notification is not examined; a press and its release store the same index.
void GroundMaterialWindow::onNotifyItem(MyGUI::ItemBox*, const MyGUI::IBNotifyItemData& info)
{
    if (info.index == MyGUI::ITEM_NONE || g_vorlixTileEditor == nullptr) return;
    g_vorlixTileEditor->toolSettings().groundMaterial = std::int32_t(info.index);
}

void GroundMaterialWindow::onToolTip(MyGUI::Widget*, const MyGUI::ToolTipInfo& info)
{
    std::string text;
    // Hiding, or pointing between cells, leaves the text empty. The index is checked before the
    // item data is fetched, as ITEM_NONE is no valid position.
    if (info.type != MyGUI::ToolTipInfo::Hide && info.index != MyGUI::ITEM_NONE && info.index < m_list->getItemCount())
        text = " " + *m_list->getItemDataAt<std::string>(info.index) + " ";
    m_toolTip->show(info, text, info.point);
}

}  // namespace tilebuilder
