// The rows of a widget layout through which the user types values: number rows (one to three
// floats or integers) and text rows, with the formatting and parsing of their values.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <sstream>

#include <MyGUI.h>

#include "game/Gui/TileEditor/WidgetLayout.h"

namespace tilebuilder {

namespace {

// Room after a number row's caption, in pixels.
constexpr std::int32_t kCaptionMargin = 6;

// Reads a leading number as the C library does (white space and a sign accepted, the rest of the
// text ignored); false for text without a number or a number out of range.
bool parseFloat(const std::string& text, double& out)
{
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end != text.c_str() && errno != ERANGE;
}

// As parseFloat for base-10 integers; `long` is 64 bits here, so the 32-bit range is checked too.
bool parseInteger(const std::string& text, std::int32_t& out)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE) return false;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return false;
    out = std::int32_t(value);
    return true;
}

}  // namespace

std::string WidgetLayout::trimTrailingZeros(std::string text)
{
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return text;
    std::size_t zeros = 0;
    for (std::size_t i = point + 1; i < text.size(); ++i) zeros = text[i] == '0' ? zeros + 1 : 0;
    std::size_t n = text.size() - zeros;
    if (n - 1 == point) ++n;
    return n < text.size() ? text.substr(0, n) : text;
}

std::string WidgetLayout::formatFloat(float value, float minimum, float maximum)
{
    if (!(value > minimum)) value = minimum;
    if (!(maximum > value)) value = maximum;
    std::ostringstream stream;
    stream << std::fixed << std::showpoint << std::setprecision(3) << value;
    return trimTrailingZeros(stream.str());
}

MyGUI::EditBox* WidgetLayout::createEditBox()
{
    auto* edit = create(MyGUI::EditBox::getClassTypeName(), "VDEditBox_Small")->castType<MyGUI::EditBox>();
    edit->eventMouseLostFocus += MyGUI::newDelegate(this, &WidgetLayout::onFocusLost);
    edit->eventKeyLostFocus += MyGUI::newDelegate(this, &WidgetLayout::onFocusLost);
    edit->eventEditSelectAccept += MyGUI::newDelegate(this, &WidgetLayout::onEditAccepted);
    edit->eventEditTextChange += MyGUI::newDelegate(this, &WidgetLayout::onEditChanged);
    if (MyGUI::Widget* client = edit->getClientWidget())
        client->eventMouseWheel += MyGUI::newDelegate(this, &WidgetLayout::onMouseWheel);
    return edit;
}

void WidgetLayout::addNumber(const char* caption, void* values, std::uint32_t count, bool isFloat, float minimum,
                             float maximum, void* user, RowFunction onChange, bool absoluteWidth, float w)
{
    const std::int32_t rw = rowWidth(absoluteWidth, w), h = rowHeight;
    bool created = false;
    Row& row = rowFor(keyOf(caption, values), RowKind::Number, created);
    if (created) {
        row.widgets["text"] = createTextBox();
        for (std::uint32_t i = 0; i < count; ++i) row.widgets["edit" + std::to_string(i + 1)] = createEditBox();
        row.user = user;
        row.onChange = onChange;
        row.minValue = minimum;
        row.maxValue = maximum;
        row.valueKind = isFloat ? Value_Float : Value_Integer;
    }
    row.value = values;
    MyGUI::Widget* text = row.widgets["text"];
    auto* textBox = text->castType<MyGUI::TextBox>();
    textBox->setCaption(caption != nullptr ? caption : "");
    // Several values (a position, a rotation) take the whole width under their caption: beside it
    // each box would be too narrow for a value like 48.629 and show only its last digits.
    const bool ownLine = count > 1;
    std::int32_t boxX = x, boxY = y, boxesWidth = rw;
    if (ownLine) {
        place(text, {x, y, rw, h});
        boxY = y + h + spacing;
    } else {
        // A caption longer than its share of a narrow row takes what it needs, up to half the row.
        const std::int32_t wanted = textBox->getTextSize().width + kCaptionMargin;
        const std::int32_t label = std::min(std::max(std::int32_t(float(rw) * 0.3f), wanted), rw / 2);
        place(text, {x, y, label, h});
        boxX = x + label;
        boxesWidth = rw - label;
    }
    const std::uint32_t each = count == 0 ? 0 : std::uint32_t(boxesWidth) / count;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto found = row.widgets.find("edit" + std::to_string(i + 1));
        if (found == row.widgets.end()) continue;
        auto* edit = found->second->castType<MyGUI::EditBox>();
        place(edit, {boxX + std::int32_t(i * each), boxY, std::int32_t(each), h});
        // The box the user types in keeps the user's text.
        if (hasFocus(edit)) continue;
        if (isFloat) {
            edit->setOnlyText(formatFloat(static_cast<const float*>(values)[i], minimum, maximum));
        } else {
            std::int32_t v = static_cast<const std::int32_t*>(values)[i];
            v = std::max(v, std::int32_t(minimum));
            v = std::min(v, std::int32_t(maximum));
            edit->setOnlyText(std::to_string(v));
        }
    }
    row.declared = true;
    endLine(ownLine ? boxY - y + h : h);
}

void WidgetLayout::addTextEdit(const char* caption, std::string* value, RowFunction onChange, void* user,
                               bool absoluteWidth, float w)
{
    const std::int32_t rw = rowWidth(absoluteWidth, w), h = rowHeight;
    bool created = false;
    Row& row = rowFor(keyOf(caption, value), RowKind::Text, created);
    if (created) {
        row.widgets["edit"] = createEditBox();
        row.widgets["text"] = createTextBox();
        row.valueKind = Value_Text;
        row.onChange = onChange;
        row.user = user;
    }
    row.value = value;
    MyGUI::Widget* text = row.widgets["text"];
    auto* edit = row.widgets["edit"]->castType<MyGUI::EditBox>();
    text->castType<MyGUI::TextBox>()->setCaption(caption != nullptr ? caption : "");
    if (!hasFocus(edit)) edit->setOnlyText(*value);
    const std::int32_t label = std::int32_t(float(rw) * 0.3f);
    place(text, {x, y, label, h});
    place(edit, {x + label, y, rw - label, h});
    row.declared = true;
    endLine(h);
}

void WidgetLayout::onEditChanged(MyGUI::EditBox* sender)
{
    if (sender == nullptr) return;
    for (auto& [key, row] : m_rows) {
        const std::string name = row.findWidgetName(sender);
        if (name.empty()) continue;
        const std::string text = sender->getOnlyText();
        if (row.valueKind == Value_Text && row.kind == RowKind::Text) {
            *static_cast<std::string*>(row.value) = text;
            if (row.onChange != nullptr) row.onChange(row.user);
        } else if (row.kind == RowKind::Number) {
            // An emptied box writes nothing and tells nobody: the value comes back when it loses focus.
            if (text.empty()) return;
            try {
                const int component = name == "edit1" ? 0 : name == "edit2" ? 1 : name == "edit3" ? 2 : -1;
                bool stored = false;
                if (row.valueKind == Value_Float) {
                    double parsed = 0.0;
                    if (parseFloat(text, parsed)) {
                        float v = float(parsed);
                        if (row.minValue != -1.0f && !(v > row.minValue)) v = row.minValue;
                        if (row.maxValue != -1.0f && !(row.maxValue > v)) v = row.maxValue;
                        if (component >= 0) static_cast<float*>(row.value)[component] = v;
                        stored = true;
                    }
                } else if (row.valueKind == Value_Integer) {
                    std::int32_t v = 0;
                    if (parseInteger(text, v)) {
                        if (row.minValue != -1.0f) v = std::max(v, std::int32_t(row.minValue));
                        if (row.maxValue != -1.0f) v = std::min(v, std::int32_t(row.maxValue));
                        if (component >= 0) static_cast<std::int32_t*>(row.value)[component] = v;
                        stored = true;
                    }
                }
                if (stored && row.onChange != nullptr) row.onChange(row.user);
            } catch (...) {
                // A handler that throws must not end the GUI's event dispatch.
            }
        }
        markChanged();
    }
}

void WidgetLayout::onEditAccepted(MyGUI::EditBox* sender)
{
    onEditChanged(sender);
    if (sender == nullptr) return;
    // After Enter a number box shows what its value holds: text it refused, or a number beyond
    // its bounds, does not stay as if taken.
    for (const auto& [key, row] : m_rows) {
        const std::string name = row.findWidgetName(sender);
        if (name.empty()) continue;
        if (row.kind != RowKind::Number || row.value == nullptr) return;
        const int component = name == "edit1" ? 0 : name == "edit2" ? 1 : name == "edit3" ? 2 : -1;
        if (component < 0) return;
        if (row.valueKind == Value_Float) {
            sender->setOnlyText(formatFloat(static_cast<const float*>(row.value)[component], row.minValue, row.maxValue));
        } else if (row.valueKind == Value_Integer) {
            std::int32_t v = static_cast<const std::int32_t*>(row.value)[component];
            v = std::min(std::max(v, std::int32_t(row.minValue)), std::int32_t(row.maxValue));
            sender->setOnlyText(std::to_string(v));
        }
        return;
    }
}

}  // namespace tilebuilder
