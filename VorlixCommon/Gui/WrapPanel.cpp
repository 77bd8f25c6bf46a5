/*
 * Breaks children into lines with the same code for measuring and arranging, so both passes follow
 * the same rules. A pass with arrange false measures each child and returns the size needed; a
 * pass with arrange true reads the desired sizes left by that measure and hands each finished line
 * to arrangeLine. The measure must therefore run first, and the lines can break differently if the
 * panel ends up with another width than it was measured for.
 */
#include "VorlixCommon/Gui/WrapPanel.h"

#include <algorithm>

namespace MyGUI {

namespace {
// Masks and values for the bits of Align: 6 covers the values 2 and 4, 24 covers 8 and 16. No bit
// set under a mask means centred; what is neither centred nor right or bottom goes left or top.
constexpr int kWrapHorizontalBits = 6;
constexpr int kWrapVerticalBits = 24;
constexpr int kWrapRight = 4;
constexpr int kWrapBottom = 16;
}  // namespace

types::TSize<int> WrapPanel::overrideMeasure(const types::TSize<int>& available)
{
    return m_floatMode ? floatPass(available, false) : flowPass(available, false);
}

void WrapPanel::overrideArrange()
{
    const types::TSize<int> own(getWidth(), getHeight());
    if (m_floatMode)
        floatPass(own, true);
    else
        flowPass(own, true);
}

types::TSize<int> WrapPanel::flowPass(const types::TSize<int>& available, bool arrange)
{
    const size_t count = getChildCount();
    int widest = 0, x = 0, y = 0, lineHeight = 0;
    bool lineStarted = false;
    size_t lineFirst = 0;
    for (size_t i = 0; i < count; ++i) {
        Widget* child = getChildAt(i);
        if (!arrange) updateMeasure(child, available);
        const types::TSize<int> desired = getDesiredSize(child);
        // The first child of a line stays on it however wide it is.
        if (x + desired.width > available.width && lineStarted) {
            // x carries a spacer after the last child, which is taken off again. With 100
            // available, a spacer of 10 and children 40 wide, x reaches 100 after two; the third
            // wraps and the line is 90 wide.
            if (arrange) arrangeLine(lineFirst, i, IntCoord(0, y, available.width, lineHeight), x - m_spacer.width);
            widest = std::max(widest, x - m_spacer.width);
            y += m_spacer.height + lineHeight;
            x = 0;
            lineHeight = 0;
            lineFirst = i;
        }
        x += desired.width + m_spacer.width;
        lineHeight = std::max(lineHeight, desired.height);
        lineStarted = true;
    }
    // The loop closes a line only when the next child wraps, so the last line is placed here.
    if (arrange && lineFirst < count)
        arrangeLine(lineFirst, count, IntCoord(0, y, available.width, lineHeight), x - m_spacer.width);
    if (count == 0) return {0, 0};
    return {std::max(widest, x - m_spacer.width), y + lineHeight};
}

types::TSize<int> WrapPanel::floatPass(const types::TSize<int>& available, bool arrange)
{
    const size_t count = getChildCount();
    if (count == 0) return {0, 0};
    Widget* floating = getChildAt(0);
    if (!arrange) updateMeasure(floating, available);
    const types::TSize<int> floatSize = getDesiredSize(floating);
    const bool floatRight = (m_floatAlign.getValue() & kWrapHorizontalBits) == kWrapRight;
    if (arrange) {
        updateMeasure(floating, floatSize);
        floating->setCoord(floatRight ? available.width - floatSize.width : 0, 0, floatSize.width, floatSize.height);
        if (Panel* panel = floating->castType<Panel>(false)) panel->overrideArrange();
    }
    if (count == 1) return floatSize;

    int widest = 0, x = 0, y = 0, lineHeight = 0;
    bool lineStarted = false;
    size_t lineFirst = 1;
    // Reads y by reference, so the answer changes as lines advance. With a float 50 high and a
    // spacer of 5, a line at 50 is still narrowed and one at 55 has the full width.
    const auto besideFloat = [&] { return m_spacer.height + floatSize.height > y; };
    const auto lineArea = [&](int top, int height) {
        if (!besideFloat()) return IntCoord(0, top, available.width, height);
        const int width = available.width - m_spacer.width - floatSize.width;
        return IntCoord(floatRight ? 0 : floatSize.width + m_spacer.width, top, width, height);
    };
    size_t i = 1;
    while (i < count) {
        const bool beside = besideFloat();
        const int lineWidth = beside ? available.width - m_spacer.width - floatSize.width : available.width;
        Widget* child = getChildAt(i);
        if (!arrange) updateMeasure(child, types::TSize<int>(lineWidth, available.height));
        const types::TSize<int> desired = getDesiredSize(child);
        // Beside the float even an empty line is given up when the child is too wide; below it the
        // first child stays, however wide.
        if (x + desired.width > lineWidth && (lineStarted || beside)) {
            // The area depends on the current y, so the line is placed before y advances.
            if (arrange && lineStarted) arrangeLine(lineFirst, i, lineArea(y, lineHeight), x - m_spacer.width);
            widest = std::max(widest, x - m_spacer.width);
            const int advance = m_spacer.height + lineHeight;
            // An empty line beside the float with no vertical gap would never move down: the
            // child that does not fit beside the float goes below it.
            y += advance;
            if (advance == 0 && !lineStarted) y = std::max(y, m_spacer.height + floatSize.height);
            x = 0;
            lineHeight = 0;
            lineStarted = false;
            lineFirst = i;
            // The child is not consumed: the next round measures it again for the line now
            // reached, which may have the full width.
            if (beside && desired.width > lineWidth) continue;
        }
        x += desired.width + m_spacer.width;
        lineHeight = std::max(lineHeight, desired.height);
        lineStarted = true;
        ++i;
    }
    if (arrange && lineStarted) arrangeLine(lineFirst, count, lineArea(y, lineHeight), x - m_spacer.width);
    // The panel is at least as tall as the float, even when the lines beside it end sooner.
    return {std::max(widest, x - m_spacer.width), std::max(floatSize.height, y + lineHeight)};
}

void WrapPanel::arrangeLine(size_t first, size_t last, const IntCoord& area, int lineWidth)
{
    const int align = m_contentAlign.getValue();
    // For an area 100 wide and a line of 90, x starts at 0 when left, 5 when centred and 10 when
    // right, counted from the area's left edge.
    int x = area.left;
    if ((align & kWrapHorizontalBits) == 0)
        x = area.left + (area.width - lineWidth) / 2;
    else if ((align & kWrapHorizontalBits) == kWrapRight)
        x = area.left + area.width - lineWidth;
    for (size_t i = first; i < last; ++i) {
        Widget* child = getChildAt(i);
        const types::TSize<int> desired = getDesiredSize(child);
        int top = area.top;
        if ((align & kWrapVerticalBits) == 0)
            top = area.top + (area.height - desired.height) / 2;
        else if ((align & kWrapVerticalBits) == kWrapBottom)
            top = area.top + area.height - desired.height;
        updateMeasure(child, desired);
        child->setCoord(x, top, desired.width, desired.height);
        if (Panel* panel = child->castType<Panel>(false)) panel->overrideArrange();
        x += desired.width + m_spacer.width;
    }
}

}  // namespace MyGUI
