#pragma once
// An immediate-mode row layout over one scroll view: an owner runs a pass (begin, its rows from top
// to bottom, end) whenever its data may have changed. Rows are cached by key between passes, so a
// pass only moves widgets and refreshes what they show; a row that a pass does not declare loses
// its widgets at the end of that pass. Rows are bound to the owner's variables by pointer: a row
// shows the value it points to and writes the user's input back through the same pointer, then
// tells the tile editor through its callbacks, which runs the passes again on its next frame.
//
// Keys are addresses (a caption, an id or the bound variable), compared as numbers: two equal
// captions at different addresses are two rows. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <MyGUI_MouseButton.h>
#include <MyGUI_Types.h>

#include "game/Gui/TileEditor/EditorCallbacks.h"

namespace MyGUI {
class EditBox;
class ListBox;
class ScrollBar;
class ScrollView;
class Widget;
}  // namespace MyGUI

namespace tilebuilder {

class WidgetLayout {
public:
    using Key = std::uintptr_t;
    using RowFunction = void (*)(void*);
    enum ValueKind : std::uint32_t { Value_Text = 0, Value_Float = 1, Value_Integer = 2 };
    // What built a row's widgets: a key declared by another kind while its row exists gets a new
    // row of its own kind rather than widgets it cannot find.
    enum class RowKind : std::uint8_t { Button, ImageButton, Separator, Header, CheckBox, List, Slider, Number, Text };

    struct Row {
        std::map<std::string, MyGUI::Widget*> widgets;
        bool declared = true;
        std::uint32_t valueKind = Value_Text;
        RowFunction onClick = nullptr;
        RowFunction onChange = nullptr;
        void* user = nullptr;
        // The bound value; buttons keep their id here, never read as a value.
        void* value = nullptr;
        float minValue = -1.0f;
        float maxValue = -1.0f;
        RowKind kind = RowKind::Button;

        // The name the widget has in this row (the first in name order), or empty.
        std::string findWidgetName(const MyGUI::Widget* widget) const;
        void destroyWidgets();
    };

    WidgetLayout(MyGUI::ScrollView* view, EditorCallbacks callbacks);
    ~WidgetLayout();
    WidgetLayout(const WidgetLayout&) = delete;
    WidgetLayout& operator=(const WidgetLayout&) = delete;

    void begin();
    void end();

    void addButton(const char* caption, const void* id, RowFunction onClick, bool selected, bool sameLine,
                   bool absoluteWidth, float width);
    void addImageButton(const char* caption, const void* id, bool iconOnly, void* user, RowFunction onClick,
                        bool selected, bool sameLine, std::string texture, bool absoluteWidth, float width);
    void addSeparator(const void* id, bool absoluteWidth, float width);
    void addHeader(const void* id, bool sameLine, std::string title, bool absoluteWidth, float width);
    void addCheckBox(const char* caption, bool* value, bool absoluteWidth, float width);
    void addList(const char* caption, std::uint32_t* selectedIndex, const std::vector<std::string>& items,
                 bool absoluteWidth, float width);
    void addSlider(const char* caption, std::int32_t* value, bool absoluteWidth, float width);
    void addNumber(const char* caption, void* values, std::uint32_t count, bool isFloat, float minimum, float maximum,
                   void* user, RowFunction onChange, bool absoluteWidth, float width);
    void addTextEdit(const char* caption, std::string* value, RowFunction onChange, void* user, bool absoluteWidth,
                     float width);

    // The display form of an item name: underscores become spaces, each word starts upper case.
    static std::string prettifyName(std::string name);
    // Drops the zeros that end the decimals, keeping one after the point ("3.000" -> "3.0").
    static std::string trimTrailingZeros(std::string text);
    // A float as the number rows show it: clamped to [minimum, maximum], three decimals, trimmed.
    static std::string formatFloat(float value, float minimum, float maximum);

    MyGUI::ScrollView* view() const { return m_view; }
    const std::unordered_map<Key, Row>& rows() const { return m_rows; }
    const Row* findRow(const void* key) const;

    // Set between rows by the owners.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t spacing = 4;
    std::int32_t rowHeight = 24;
    std::int32_t lineStartX = 0;
    bool captionIsKey = true;
    // Keys the next row instead of its caption or id, then clears itself.
    const void* pendingKey = nullptr;
    // The next button row takes this colour (alpha 1), then the flag clears.
    bool pendingColourSet = false;
    float pendingColour[3] = {0.0f, 0.0f, 0.0f};
    MyGUI::IntSize lastViewSize{0, 0};

private:
    std::int32_t rowWidth(bool absoluteWidth, float width) const;
    Key keyOf(const char* caption, const void* idOrValue);
    // The row under the key, built anew (old widgets destroyed) when it is missing or of another kind.
    Row& rowFor(Key key, RowKind kind, bool& created);
    void endLine(std::int32_t advance);
    void advance(bool sameLine, std::int32_t w, std::int32_t h);

    MyGUI::Widget* createButton();
    MyGUI::Widget* createImageBox();
    MyGUI::Widget* createTextBox();
    MyGUI::Widget* createLine();
    MyGUI::ScrollBar* createSlider();
    MyGUI::EditBox* createEditBox();
    MyGUI::Widget* create(const std::string& type, const std::string& skin);
    static void place(MyGUI::Widget* widget, const MyGUI::IntCoord& coord);
    static bool hasFocus(const MyGUI::Widget* widget);

    void onButtonClick(MyGUI::Widget* sender);
    void onCheckBoxClick(MyGUI::Widget* sender);
    void onListChangePosition(MyGUI::ListBox* sender, std::size_t index);
    void onSliderChangePosition(MyGUI::ScrollBar* sender, std::size_t position);
    // A press or drag on a slider's bar (beside its thumb) takes the slider to the pointer.
    void onSliderPressed(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton button);
    void onSliderDragged(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton button);
    void onMouseWheel(MyGUI::Widget* sender, int delta);
    void onFocusLost(MyGUI::Widget* sender, MyGUI::Widget* next);
    void onViewCoordChanged(MyGUI::Widget* sender);
    void onEditChanged(MyGUI::EditBox* sender);
    void onEditAccepted(MyGUI::EditBox* sender);
    void markChanged() const;
    void requestRefresh() const;

    MyGUI::ScrollView* m_view;
    EditorCallbacks m_callbacks;
    std::unordered_map<Key, Row> m_rows;
};

}  // namespace tilebuilder
