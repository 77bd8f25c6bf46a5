/*
 * Measures a view, turns the measurements into scroll bar settings and writes them to a separate
 * bar; edit boxes and item boxes differ only in how they are measured. The arithmetic sits in two
 * functions that touch no widget, and updateScrollBar feeds them. The texture and wrapping helpers
 * stand apart from that path, and wrapping uses the edit box itself as its ruler, overwriting the
 * caption for each trial.
 */
#include "game/Gui/Creations/ScrollBarFit.h"

#include <MyGUI.h>

#include <algorithm>

#include "game/Gui/Creations/PathText.h"

ScrollBarFit fitScrollBar(std::int32_t contentHeight, std::int32_t viewWidth, std::int32_t viewHeight, std::int32_t step)
{
    ScrollBarFit fit;
    // Content of 500 in a view of 300 hides 200, so the range is 201 and positions run from 0 to
    // 200. Content that fits gives range 1 and a bar that takes no mouse input.
    const std::int32_t hidden = contentHeight > viewHeight ? contentHeight - viewHeight : 0;
    fit.page = step;
    fit.viewPage = std::max(step, viewWidth);
    fit.range = hidden + 1;
    fit.needsMouseFocus = hidden != 0;
    return fit;
}

std::int32_t itemBoxContentHeight(std::size_t itemCount, std::int32_t perLine, std::int32_t cellHeight, bool vertical)
{
    // A cell wider than the client area gives 0 per line; raising it to 1 keeps the division below
    // defined.
    perLine = std::max(perLine, 1);
    // A started line counts as a whole one: 10 items at 4 per line make 3 lines, so cells 130 high
    // need 390.
    const auto lines = static_cast<std::int32_t>(itemCount / std::size_t(perLine) + (itemCount % std::size_t(perLine) ? 1 : 0));
    return vertical ? lines * cellHeight : cellHeight * perLine;
}

void updateScrollBar(MyGUI::Widget* view, MyGUI::ScrollBar* bar)
{
    if (view == nullptr || bar == nullptr) return;
    // A view that is neither kind keeps these zeros, which fit as range 1 and leave the track size
    // alone.
    std::int32_t content = 0, width = 0, height = 0, step = 0;
    if (auto* edit = view->castType<MyGUI::EditBox>(false)) {
        const MyGUI::IntCoord region = edit->getTextRegion();
        content = edit->getTextSize().height;
        width = region.width;
        height = region.height;
        step = edit->getFontHeight();
    } else if (auto* items = view->castType<MyGUI::ItemBox>(false)) {
        MyGUI::IntCoord cell;
        // The cell size comes from the delegate that also lays out the box. Without one the cell
        // stays 0 by 0, and the checks below avoid dividing by it.
        if (!items->requestCoordItem.empty()) items->requestCoordItem(items, cell, false);
        MyGUI::Widget* client = items->getClientWidget() != nullptr ? items->getClientWidget() : items;
        const bool vertical = items->getVerticalAlignment();
        std::int32_t perLine = 1;
        if (vertical && cell.width > 0) perLine = client->getWidth() / cell.width;
        if (!vertical && cell.height > 0) perLine = client->getHeight() / cell.height;
        content = itemBoxContentHeight(items->getItemCount(), perLine, cell.height, vertical);
        width = client->getWidth();
        height = client->getHeight();
        step = cell.height;
    }
    const ScrollBarFit fit = fitScrollBar(content, width, height, step);
    // A negative value cast to std::size_t would become a huge page, hence the clamp before the
    // cast.
    bar->setScrollPage(std::size_t(std::max(fit.page, 0)));
    bar->setScrollViewPage(std::size_t(std::max(fit.viewPage, 0)));
    bar->setScrollRange(std::size_t(fit.range));
    bar->setNeedMouseFocus(fit.needsMouseFocus);
    // The track takes the visible share of the line: a line of 300 with half the content in view
    // gives 150. Empty content would divide by zero.
    if (content != 0)
        bar->setTrackSize(static_cast<int>(float(bar->getLineSize()) * float(height) / float(content)));
}

void unloadGuiTexture(const std::string& path)
{
    MyGUI::RenderManager* render = MyGUI::RenderManager::getInstancePtr();
    if (render == nullptr) return;
    // The lookup uses the bare file name, so paths in different folders that end in the same name
    // mean the same texture.
    MyGUI::ITexture* texture = render->getTexture(getFileName(path));
    if (texture == nullptr) return;
    render->destroyTexture(texture);
    // The size cache would otherwise answer with the old picture's size.
    MyGUI::texture_utility::getTextureSize("", false);
}

void wrapEditBoxText(MyGUI::EditBox* box)
{
    if (box == nullptr || box->getClientWidget() == nullptr) return;
    const int limit = box->getClientWidget()->getWidth();
    if (box->getTextSize().width < limit) return;
    const MyGUI::UString::utf32string text = box->getOnlyText().asUTF32();
    MyGUI::UString::utf32string output;
    MyGUI::UString::utf32string line;
    // An index into the current line, not into the whole text, so it has to be reset or found
    // again whenever a new line starts.
    std::size_t lastSpace = MyGUI::UString::utf32string::npos;
    for (char32_t c : text) {
        line += c;
        if (c == U' ') lastSpace = line.size() - 1;
        if (c == U'\n') {
            output += line;
            line.clear();
            lastSpace = MyGUI::UString::utf32string::npos;
            continue;
        }
        box->setCaption(MyGUI::UString(line));
        if (box->getTextSize().width < limit) continue;
        MyGUI::UString::utf32string rest;
        // The space at the break is replaced by the newline: if "one tw" is too wide, "one" is
        // written and "tw" starts the next line. A space at index 0 is no break point, since it
        // would leave an empty line.
        if (lastSpace != MyGUI::UString::utf32string::npos && lastSpace > 0) {
            rest = line.substr(lastSpace + 1);
            line.resize(lastSpace);
        } else if (line.size() > 1) {
            // Without a usable space the word is split before its last character. A single
            // character that is too wide stays on its own line, so the loop still advances.
            rest = line.substr(line.size() - 1);
            line.pop_back();
        }
        output += line;
        output += U'\n';
        line = rest;
        lastSpace = line.find_last_of(U' ');
    }
    output += line;
    box->setCaption(MyGUI::UString(output));
}
