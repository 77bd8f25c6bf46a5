/*
 * Sizes a vertical stack in two passes. The measure takes the widest child and the sum of the
 * heights; the arrange reuses the desired heights it finds on the children, so a measure has to
 * come first.
 */
#include "VorlixCommon/Gui/StackPanel.h"

#include <algorithm>

namespace MyGUI {

types::TSize<int> StackPanel::overrideMeasure(const types::TSize<int>& available)
{
    const size_t count = getChildCount();
    types::TSize<int> result;
    for (size_t i = 0; i < count; ++i) {
        Widget* child = getChildAt(i);
        updateMeasure(child, available);
        const types::TSize<int> desired = getDesiredSize(child);
        result.width = std::max(result.width, desired.width);
        result.height += desired.height;
    }
    // Three children 20 high with a spacer of 5 give 60 + 2 * 5 = 70.
    if (count > 0) result.height += static_cast<int>(count - 1) * m_spacer.height;
    return result;
}

void StackPanel::overrideArrange()
{
    const int width = getWidth();
    int y = 0;
    for (size_t i = 0; i < getChildCount(); ++i) {
        Widget* child = getChildAt(i);
        const int height = getDesiredSize(child).height;
        updateMeasure(child, types::TSize<int>(width, height));
        child->setCoord(0, y, width, height);
        if (Panel* panel = child->castType<Panel>(false)) panel->overrideArrange();
        y += height + m_spacer.height;
    }
}

}  // namespace MyGUI
