#include "game/Gui/TileEditor/WidgetLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <MyGUI.h>

#include "VorlixCommon/Framework/AllocationCounters.h"

namespace tilebuilder {

namespace {

const std::string kTextSkin = "VDTextBox_Small_NoBackground";
const MyGUI::Colour kSelectedOrange(1.0f, 0.5f, 0.0f, 1.0f);

MyGUI::Widget* widgetOf(const WidgetLayout::Row& row, const std::string& name)
{
    const auto found = row.widgets.find(name);
    return found == row.widgets.end() ? nullptr : found->second;
}

template <typename T>
T* widgetAs(const WidgetLayout::Row& row, const std::string& name)
{
    MyGUI::Widget* widget = widgetOf(row, name);
    return widget == nullptr ? nullptr : widget->castType<T>(false);
}

}  // namespace

// ---- Rows ----------------------------------------------------------------------------------------

std::string WidgetLayout::Row::findWidgetName(const MyGUI::Widget* widget) const
{
    for (const auto& [name, w] : widgets)
        if (w == widget) return name;
    return {};
}

void WidgetLayout::Row::destroyWidgets()
{
    for (auto& [name, widget] : widgets)
        if (widget != nullptr) MyGUI::WidgetManager::getInstance().destroyWidget(widget);
    widgets.clear();
}

// ---- Layout --------------------------------------------------------------------------------------

WidgetLayout::WidgetLayout(MyGUI::ScrollView* view, EditorCallbacks callbacks) : m_view(view), m_callbacks(callbacks)
{
    countAllocation();
    width = view->getWidth() - 24;
    height = view->getHeight() - 12;
    view->eventChangeCoord += MyGUI::newDelegate(this, &WidgetLayout::onViewCoordChanged);
}

WidgetLayout::~WidgetLayout()
{
    // The widgets are the view's children and go with it; the layout only stops listening. Owners
    // delete their layouts before they unload the views.
    if (MyGUI::Gui::getInstancePtr() != nullptr)
        m_view->eventChangeCoord -= MyGUI::newDelegate(this, &WidgetLayout::onViewCoordChanged);
    countDeallocation();
}

void WidgetLayout::begin()
{
    const MyGUI::IntCoord view = m_view->getViewCoord();
    width = view.width;
    height = view.height;
    x = 0;
    y = 0;
    pendingKey = nullptr;
    for (auto& [key, row] : m_rows) row.declared = false;
}

void WidgetLayout::end()
{
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (it->second.declared) {
            ++it;
            continue;
        }
        it->second.destroyWidgets();
        it = m_rows.erase(it);
    }
    m_view->setCanvasSize(width, std::max(y, height));
    lastViewSize = m_view->getSize();
}

const WidgetLayout::Row* WidgetLayout::findRow(const void* key) const
{
    const auto found = m_rows.find(reinterpret_cast<Key>(key));
    return found == m_rows.end() ? nullptr : &found->second;
}

std::int32_t WidgetLayout::rowWidth(bool absoluteWidth, float w) const
{
    if (absoluteWidth) return std::int32_t(w);
    return std::int32_t(float(width - x) * w);
}

WidgetLayout::Key WidgetLayout::keyOf(const char* caption, const void* idOrValue)
{
    if (pendingKey != nullptr) {
        const Key key = reinterpret_cast<Key>(pendingKey);
        pendingKey = nullptr;
        return key;
    }
    if (captionIsKey && caption != nullptr) return reinterpret_cast<Key>(caption);
    return reinterpret_cast<Key>(idOrValue);
}

WidgetLayout::Row& WidgetLayout::rowFor(Key key, RowKind kind, bool& created)
{
    auto found = m_rows.find(key);
    created = found == m_rows.end() || found->second.kind != kind;
    if (!created) return found->second;
    if (found != m_rows.end()) {
        found->second.destroyWidgets();
        m_rows.erase(found);
    }
    Row& row = m_rows[key];
    row.kind = kind;
    return row;
}

void WidgetLayout::endLine(std::int32_t rowAdvance)
{
    y += spacing + rowAdvance;
    x = lineStartX;
}

void WidgetLayout::advance(bool sameLine, std::int32_t w, std::int32_t h)
{
    if (sameLine) {
        x += spacing + w;
    } else {
        endLine(h);
    }
}

// ---- Widget factories ----------------------------------------------------------------------------

MyGUI::Widget* WidgetLayout::create(const std::string& type, const std::string& skin)
{
    MyGUI::Widget* widget = m_view->createWidgetT(type, skin, MyGUI::IntCoord(0, 0, 0, 0), MyGUI::Align::Default, "");
    widget->eventMouseWheel += MyGUI::newDelegate(this, &WidgetLayout::onMouseWheel);
    return widget;
}

MyGUI::Widget* WidgetLayout::createButton()
{
    MyGUI::Widget* widget = create(MyGUI::Button::getClassTypeName(), "VDSmallButton");
    widget->setNeedKeyFocus(false);
    widget->eventMouseButtonClick += MyGUI::newDelegate(this, &WidgetLayout::onButtonClick);
    return widget;
}

MyGUI::Widget* WidgetLayout::createImageBox()
{
    MyGUI::Widget* widget = create(MyGUI::ImageBox::getClassTypeName(), "ImageBox");
    widget->setNeedKeyFocus(false);
    widget->eventMouseButtonClick += MyGUI::newDelegate(this, &WidgetLayout::onButtonClick);
    return widget;
}

MyGUI::Widget* WidgetLayout::createTextBox() { return create(MyGUI::TextBox::getClassTypeName(), kTextSkin); }

MyGUI::Widget* WidgetLayout::createLine() { return create(MyGUI::Widget::getClassTypeName(), "WhiteSkin"); }

MyGUI::ScrollBar* WidgetLayout::createSlider()
{
    auto* slider = create(MyGUI::ScrollBar::getClassTypeName(), "SliderH")->castType<MyGUI::ScrollBar>();
    slider->setScrollWheelPage(0xFFFFFFFFu);
    slider->eventMouseLostFocus += MyGUI::newDelegate(this, &WidgetLayout::onFocusLost);
    slider->eventKeyLostFocus += MyGUI::newDelegate(this, &WidgetLayout::onFocusLost);
    slider->eventScrollChangePosition += MyGUI::newDelegate(this, &WidgetLayout::onSliderChangePosition);
    // The skin has no parts beside the thumb to page with: the bar itself answers the pointer.
    slider->eventMouseButtonPressed += MyGUI::newDelegate(this, &WidgetLayout::onSliderPressed);
    slider->eventMouseDrag += MyGUI::newDelegate(this, &WidgetLayout::onSliderDragged);
    return slider;
}

void WidgetLayout::place(MyGUI::Widget* widget, const MyGUI::IntCoord& coord)
{
    if (widget != nullptr && widget->getCoord() != coord) widget->setCoord(coord);
}

bool WidgetLayout::hasFocus(const MyGUI::Widget* widget)
{
    const MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
    return input.getMouseFocusWidget() == widget || input.getKeyFocusWidget() == widget;
}

// ---- Rows without text input ---------------------------------------------------------------------

void WidgetLayout::addButton(const char* caption, const void* id, RowFunction onClick, bool selected, bool sameLine,
                             bool absoluteWidth, float w)
{
    const std::int32_t rw = rowWidth(absoluteWidth, w), h = rowHeight;
    bool created = false;
    Row& row = rowFor(keyOf(caption, id), RowKind::Button, created);
    if (created) row.widgets["button"] = createButton();
    row.value = const_cast<void*>(id);
    row.onClick = onClick;
    row.user = nullptr;
    auto* button = widgetAs<MyGUI::Button>(row, "button");
    place(button, {x, y, rw, h});
    button->setCaption(caption != nullptr ? caption : "");
    button->setStateSelected(selected);
    if (pendingColourSet) {
        button->setColour(MyGUI::Colour(pendingColour[0], pendingColour[1], pendingColour[2], 1.0f));
        pendingColourSet = false;
    }
    row.declared = true;
    advance(sameLine, rw, h);
}

void WidgetLayout::addImageButton(const char* caption, const void* id, bool iconOnly, void* user, RowFunction onClick,
                                  bool selected, bool sameLine, std::string texture, bool absoluteWidth, float w)
{
    const std::int32_t rw = rowWidth(absoluteWidth, w), h = rowHeight;
    bool created = false;
    Row& row = rowFor(keyOf(caption, id), RowKind::ImageButton, created);
    if (created) {
        row.widgets["text"] = createTextBox();
        row.widgets["bg"] = createLine();
        row.widgets["checker"] = createImageBox();
        row.widgets["image"] = createImageBox();
        auto* checker = widgetAs<MyGUI::ImageBox>(row, "checker");
        checker->setImageTexture("checkerboard.png");
        checker->addItem({0, 0, 1, 1});
        checker->setItemSelect(0);
    }
    row.user = user;
    row.onClick = onClick;
    row.value = const_cast<void*>(id);
    auto* image = widgetAs<MyGUI::ImageBox>(row, "image");
    auto* checker = widgetAs<MyGUI::ImageBox>(row, "checker");
    image->setImageTexture(texture);
    if (MyGUI::ITexture* t = MyGUI::RenderManager::getInstance().getTexture(texture))
        image->setImageCoord({1, 1, t->getWidth() - 2, t->getHeight() - 2});
    widgetOf(row, "bg")->setColour(selected ? kSelectedOrange : MyGUI::Colour::White);
    auto* label = widgetAs<MyGUI::TextBox>(row, "text");
    label->setCaption(caption != nullptr ? caption : "");
    std::int32_t left = 0;
    if (!iconOnly) {
        left = std::int32_t(float(rw) * 0.3f);
        place(label, {x, y, left, h});
    }
    place(widgetOf(row, "bg"), {x + left, y, rw - left, h});
    const MyGUI::IntCoord inner(x + left + 2, y + 2, rw - left - 4, h - 4);
    checker->setItem(0, {0, 0, inner.width, inner.height});
    checker->setItemSelect(0);
    place(checker, inner);
    place(image, inner);
    row.declared = true;
    advance(sameLine, rw, h);
}

void WidgetLayout::addSeparator(const void* id, bool absoluteWidth, float w)
{
    const std::int32_t rw = rowWidth(absoluteWidth, w);
    bool created = false;
    Row& row = rowFor(keyOf(nullptr, id), RowKind::Separator, created);
    if (created) row.widgets["line"] = createLine();
    place(widgetOf(row, "line"), {x + 4, y, rw - 8, 2});
    row.declared = true;
    endLine(2);
}

void WidgetLayout::addHeader(const void* id, bool sameLine, std::string title, bool absoluteWidth, float w)
{
    const std::int32_t rw = rowWidth(absoluteWidth, w);
    bool created = false;
    Row& row = rowFor(keyOf(nullptr, id), RowKind::Header, created);
    if (created) {
        row.widgets["text"] = createTextBox();
        row.widgets["line"] = createLine();
    }
    widgetOf(row, "text")->castType<MyGUI::TextBox>()->setCaption(title);
    place(widgetOf(row, "text"), {x + 4, y, rw - 8, rowHeight});
    place(widgetOf(row, "line"), {x + 4, y + rowHeight + 2, rw - 8, 2});
    row.declared = true;
    // The underline sits below the title: the next line starts 10 pixels further down.
    advance(sameLine, rw, rowHeight + 10);
}

void WidgetLayout::addCheckBox(const char* caption, bool* value, bool absoluteWidth, float w)
{
    const std::int32_t rw = rowWidth(absoluteWidth, w), h = rowHeight;
    bool created = false;
    Row& row = rowFor(keyOf(caption, value), RowKind::CheckBox, created);
    if (created) {
        row.widgets["text"] = createTextBox();
        MyGUI::Widget* button = createButton();
        button->eventMouseButtonClick += MyGUI::newDelegate(this, &WidgetLayout::onCheckBoxClick);
        row.widgets["button"] = button;
    }
    row.value = value;
    widgetOf(row, "text")->castType<MyGUI::TextBox>()->setCaption(caption != nullptr ? caption : "");
    place(widgetOf(row, "text"), {x, y, rw - 24, h});
    auto* button = widgetAs<MyGUI::Button>(row, "button");
    place(button, {x + rw - 24, y, 24, h});
    button->setCaption(*value ? "X" : "");
    row.declared = true;
    endLine(h);
}

void WidgetLayout::addList(const char* caption, std::uint32_t* selectedIndex, const std::vector<std::string>& items,
                           bool absoluteWidth, float w)
{
    const std::int32_t rw = rowWidth(absoluteWidth, w);
    bool created = false;
    Row& row = rowFor(keyOf(caption, selectedIndex), RowKind::List, created);
    if (created) {
        auto* list = create(MyGUI::ListBox::getClassTypeName(), "VDListBox")->castType<MyGUI::ListBox>();
        list->eventListChangePosition += MyGUI::newDelegate(this, &WidgetLayout::onListChangePosition);
        if (MyGUI::Widget* client = list->getClientWidget())
            client->eventMouseWheel += MyGUI::newDelegate(this, &WidgetLayout::onMouseWheel);
        row.widgets["listbox"] = list;
    }
    row.value = selectedIndex;
    auto* list = widgetAs<MyGUI::ListBox>(row, "listbox");
    list->removeAllItems();
    for (const std::string& item : items) list->addItem(prettifyName(item));
    const std::size_t index = *selectedIndex == 0xFFFFFFFFu ? MyGUI::ITEM_NONE : std::size_t(*selectedIndex);
    if (index == MyGUI::ITEM_NONE || index < list->getItemCount()) list->setIndexSelected(index);
    place(list, {x, y, rw, 128});
    row.declared = true;
    endLine(128);
}

void WidgetLayout::addSlider(const char* caption, std::int32_t* value, bool absoluteWidth, float w)
{
    const std::int32_t rw = rowWidth(absoluteWidth, w), h = rowHeight;
    bool created = false;
    Row& row = rowFor(keyOf(caption, value), RowKind::Slider, created);
    if (created) {
        MyGUI::ScrollBar* slider = createSlider();
        slider->setScrollRange(101);
        row.widgets["sb"] = slider;
    }
    const bool inRange = *value >= 0 && *value <= 100;
    if (inRange) row.value = value;
    auto* slider = widgetAs<MyGUI::ScrollBar>(row, "sb");
    place(slider, {x, y, rw, h});
    // A slider the user holds is not moved by a pass.
    if (!hasFocus(slider) && inRange) slider->setScrollPosition(std::size_t(*value));
    row.declared = true;
    endLine(h);
}

std::string WidgetLayout::prettifyName(std::string name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '_') name[i] = ' ';
        if (i == 0 || name[i - 1] == ' ')
            name[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
    }
    return name;
}

// ---- Handlers ------------------------------------------------------------------------------------

void WidgetLayout::markChanged() const
{
    if (m_callbacks.markChanged != nullptr) m_callbacks.markChanged();
}

void WidgetLayout::requestRefresh() const
{
    if (m_callbacks.requestRefresh != nullptr) m_callbacks.requestRefresh();
}

void WidgetLayout::onButtonClick(MyGUI::Widget* sender)
{
    for (auto& [key, row] : m_rows) {
        if (row.findWidgetName(sender).empty()) continue;
        if (row.onClick != nullptr) row.onClick(row.user);
        return;
    }
}

void WidgetLayout::onCheckBoxClick(MyGUI::Widget* sender)
{
    for (auto& [key, row] : m_rows) {
        if (row.kind != RowKind::CheckBox || row.findWidgetName(sender).empty()) continue;
        bool* value = static_cast<bool*>(row.value);
        *value = !*value;
        markChanged();
        return;
    }
}

void WidgetLayout::onListChangePosition(MyGUI::ListBox* sender, std::size_t index)
{
    for (auto& [key, row] : m_rows) {
        if (row.kind != RowKind::List || row.findWidgetName(sender).empty()) continue;
        *static_cast<std::uint32_t*>(row.value) = index == MyGUI::ITEM_NONE ? 0xFFFFFFFFu : std::uint32_t(index);
        markChanged();
    }
}

void WidgetLayout::onSliderChangePosition(MyGUI::ScrollBar* sender, std::size_t position)
{
    for (auto& [key, row] : m_rows) {
        if (row.kind != RowKind::Slider || row.findWidgetName(sender).empty() || position > 100) continue;
        *static_cast<std::int32_t*>(row.value) = std::int32_t(position);
        markChanged();
    }
}

void WidgetLayout::onSliderPressed(MyGUI::Widget* sender, int left, int, MyGUI::MouseButton button)
{
    auto* slider = sender != nullptr ? sender->castType<MyGUI::ScrollBar>(false) : nullptr;
    if (slider == nullptr || button != MyGUI::MouseButton::Left || slider->getScrollRange() < 2) return;
    // The thumb's centre goes to the pointer, as far as the bar reaches.
    const int thumb = slider->getTrackSize();
    const int travel = std::max(1, slider->getWidth() - thumb);
    const int offset = left - slider->getAbsoluteLeft() - thumb / 2;
    const int last = int(slider->getScrollRange()) - 1;
    const int position = std::clamp(int(std::lround(double(offset) * last / travel)), 0, last);
    if (std::size_t(position) == slider->getScrollPosition()) return;
    slider->setScrollPosition(std::size_t(position));
    onSliderChangePosition(slider, std::size_t(position));
}

void WidgetLayout::onSliderDragged(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton button)
{
    onSliderPressed(sender, left, top, button);
}

void WidgetLayout::onMouseWheel(MyGUI::Widget* sender, int delta)
{
    if (MyGUI::Widget* client = m_view->getClientWidget()) client->eventMouseWheel(sender, delta);
}

void WidgetLayout::onFocusLost(MyGUI::Widget*, MyGUI::Widget*) { requestRefresh(); }

void WidgetLayout::onViewCoordChanged(MyGUI::Widget*)
{
    if (m_view->getSize() != lastViewSize) requestRefresh();
}

}  // namespace tilebuilder
