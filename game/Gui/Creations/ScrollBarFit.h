#pragma once
// Widget helpers of the creation screens: a separate scroll bar sized for an edit box or an item
// box, the reload of a GUI texture whose file was rewritten, and the greedy wrap of an edit box's
// text to its width.
#include <cstdint>
#include <string>

namespace MyGUI {
class EditBox;
class ScrollBar;
class Widget;
}  // namespace MyGUI

// What updateScrollBar derives from the view before it touches the bar.
struct ScrollBarFit {
    std::int32_t page = 0;
    std::int32_t viewPage = 0;
    // The bar's scroll range: the hidden height + 1.
    std::int32_t range = 1;
    bool needsMouseFocus = false;
};
ScrollBarFit fitScrollBar(std::int32_t contentHeight, std::int32_t viewWidth, std::int32_t viewHeight, std::int32_t step);
// Content height of an item box's cells laid out perLine to a line (vertical) or a column.
std::int32_t itemBoxContentHeight(std::size_t itemCount, std::int32_t perLine, std::int32_t cellHeight, bool vertical);

void updateScrollBar(MyGUI::Widget* view, MyGUI::ScrollBar* bar);
void unloadGuiTexture(const std::string& path);
void wrapEditBoxText(MyGUI::EditBox* box);
