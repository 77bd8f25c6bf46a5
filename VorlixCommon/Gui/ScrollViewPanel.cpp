/*
 * Lays out the first child again whenever the view's size or coordinates are set. The width is
 * settled first, the height the child wants follows from it, and both then become the child's
 * bounds and the canvas size.
 */
#include "VorlixCommon/Gui/ScrollViewPanel.h"

#include <limits>

#include <MyGUI_ScrollBar.h>

#include "VorlixCommon/Gui/Panel.h"

namespace MyGUI {

void ScrollViewPanel::setSize(const IntSize& value)
{
    ScrollView::setSize(value);
    updateContent();
}

void ScrollViewPanel::setCoord(const IntCoord& value)
{
    ScrollView::setCoord(value);
    updateContent();
}

void ScrollViewPanel::updateContent()
{
    if (getChildCount() == 0) return;
    Widget* content = getChildAt(0);
    constexpr int kUnbounded = std::numeric_limits<int>::max();
    const IntCoord client = getViewCoord();
    ScrollBar* bar = getVScroll();
    const int barWidth = bar != nullptr ? bar->getWidth() : 0;
    // With a bar 15 wide, a client of 200 is measured at 185 while the bar is hidden; a client of
    // 185 stays 185 while it is shown.
    const bool barShown = bar != nullptr && bar->getVisible();
    // First as if the bar were shown; content that fits takes the bar's room back.
    int width = client.width - (barShown ? 0 : barWidth);
    Panel::updateMeasure(content, types::TSize<int>(width, kUnbounded));
    int height = Panel::getDesiredSize(content).height;
    if (height <= client.height) {
        width = client.width + (barShown ? barWidth : 0);
        Panel::updateMeasure(content, types::TSize<int>(width, kUnbounded));
        height = Panel::getDesiredSize(content).height;
    }
    Panel::updateMeasure(content, types::TSize<int>(width, height));
    content->setCoord(0, 0, width, height);
    // A child that is not a Panel gives null here and has nothing to arrange.
    if (Panel* panel = content->castType<Panel>(false)) panel->overrideArrange();
    setCanvasSize(width, height);
}

}  // namespace MyGUI
