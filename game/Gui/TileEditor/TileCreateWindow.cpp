/*
 * Turns the chosen entry of a size list into a new square tile. The constructor binds both buttons
 * and hides the window. A click on Create maps the entry's text to a side length, closes the
 * pop-up and hands the description to the editor.
 */
#include "game/Gui/TileEditor/TileCreateWindow.h"

#include <cstring>

#include <MyGUI.h>

#include "TileEditorCommon/TileEditor.h"
#include "game/Gui/TileEditor/TilePopUps.h"

namespace tilebuilder {

TileCreateWindow::TileCreateWindow(MyGUI::Window* window)
    : m_window(window), m_sizeList(window->findWidget("SizeList")->castType<MyGUI::ListBox>())
{
    window->findWidget("CreateButton")->eventMouseButtonClick += MyGUI::newDelegate(this, &TileCreateWindow::onCreate);
    window->findWidget("CreateCancelButton")->eventMouseButtonClick += MyGUI::newDelegate(this, &TileCreateWindow::onCancel);
    m_window->setVisible(false);
}

int TileCreateWindow::sizeOf(const char* entry)
{
    static const struct {
        const char* name;
        int size;
    } kSizes[] = {{"Small", 1}, {"Medium", 2}, {"Large", 4}, {"Extra Large", 8}};
    for (const auto& s : kSizes)
        if (std::strcmp(entry, s.name) == 0) return s.size;
    return 0;
}

void TileCreateWindow::onCreate(MyGUI::Widget*)
{
    const std::size_t index = m_sizeList->getIndexSelected();
    // With no row picked the click does nothing and the window stays open.
    if (index == MyGUI::ITEM_NONE || index >= m_sizeList->getItemCount()) return;
    const int size = sizeOf(m_sizeList->getItemNameAt(index).asUTF8_c_str());
    if (size == 0) return;
    closePopUps(m_window);
    TileDescription description;
    // Both sides get the same value, so "Large" asks for 4 by 4 cells.
    description.width = description.height = size;
    if (g_vorlixTileEditor != nullptr) g_vorlixTileEditor->newTile(description);
}

void TileCreateWindow::onCancel(MyGUI::Widget*) { closePopUps(m_window); }

}  // namespace tilebuilder
