/*
 * Ties an item box to a separate scroll bar and scales the layouts loaded into its cells.
 */
#include "game/Gui/Creations/CreationGrid.h"

#include <MyGUI.h>

#include "game/Gui/Creations/CreationWidgets.h"
#include "game/Gui/Creations/ScrollBarFit.h"
#include "game/Gui/SettingsWindowSupport.h"

CreationGrid::~CreationGrid() = default;

// With either widget null no handler is bound. The handler captures this, so the grid must outlive
// the scroll bar's events.
void CreationGrid::attach(const GuiScale& scale, MyGUI::ItemBox* itemBox, MyGUI::ScrollBar* scrollBar)
{
    m_scale = scale;
    m_pItemBox = itemBox;
    m_pScrollBar = scrollBar;
    if (itemBox == nullptr || scrollBar == nullptr) return;
    scrollBar->eventScrollChangePosition += lambdaDelegate([this](MyGUI::ScrollBar*, size_t position) {
        // The slider position is the vertical offset: position 120 gives (0, 120).
        if (m_pItemBox != nullptr) m_pItemBox->setViewOffset(MyGUI::IntPoint(0, int(position)));
    });
}

void CreationGrid::fitScrollBar()
{
    if (m_pItemBox != nullptr && m_pScrollBar != nullptr) updateScrollBar(m_pItemBox, m_pScrollBar);
}

void CreationGrid::loadCellLayout(const std::string& layout, MyGUI::Widget* cell) const
{
    for (MyGUI::Widget* widget : MyGUI::LayoutManager::getInstance().loadLayout(layout, "", cell)) scaleWidgetTree(widget, m_scale);
}
