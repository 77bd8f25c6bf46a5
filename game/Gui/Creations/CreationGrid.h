#pragma once
// What the creation screens' item grids share: the item box with its separate scroll bar kept in
// step, the GUI scale their cells are sized by, and the flag a wheel turn over a cell raises so
// that the screen moves the slider to the box's offset at its next pre-render. Main thread only.
#include <string>

#include "game/Gui/GuiFrame.h"

namespace MyGUI {
class ItemBox;
class ScrollBar;
class Widget;
}  // namespace MyGUI

class CreationGrid {
public:
    virtual ~CreationGrid();

    bool takeSliderSync()
    {
        const bool sync = m_bSliderSync;
        m_bSliderSync = false;
        return sync;
    }
    MyGUI::ItemBox* itemBox() const { return m_pItemBox; }
    MyGUI::ScrollBar* scrollBar() const { return m_pScrollBar; }

protected:
    // Keeps the widgets; the scroll bar then moves the box's view.
    void attach(const GuiScale& scale, MyGUI::ItemBox* itemBox, MyGUI::ScrollBar* scrollBar);
    // The scroll bar's range after the items changed.
    void fitScrollBar();
    // Loads a cell's layout into the cell at the grid's scale: the layouts are drawn for a GUI
    // 1080 pixels high, and a cell's widgets would otherwise stick out of the scaled cell, clipped
    // (the workshop marker in the corner vanished so below that height).
    void loadCellLayout(const std::string& layout, MyGUI::Widget* cell) const;

    GuiScale m_scale;
    MyGUI::ItemBox* m_pItemBox = nullptr;
    MyGUI::ScrollBar* m_pScrollBar = nullptr;
    bool m_bSliderSync = false;
};
