#pragma once
// Widgets that lay out their children in two passes: measure asks every child how large it wants
// to be for an available size, arrange places the children. A panel's desired size is kept in
// the panel; any other widget's is kept in its internal data (a text box wants its text's size,
// every other widget its current size).
#include <MyGUI_Widget.h>

namespace MyGUI {

class Panel : public Widget {
    MYGUI_RTTI_DERIVED(Panel)

public:
    // Measures one widget for the available size and keeps its desired size.
    static void updateMeasure(Widget* widget, const types::TSize<int>& available);
    // The size kept by the last measure; (0, 0) for a widget never measured.
    static types::TSize<int> getDesiredSize(Widget* widget);

    virtual types::TSize<int> overrideMeasure(const types::TSize<int>& available) = 0;
    // Places the children in the panel's current size.
    virtual void overrideArrange() = 0;

protected:
    void onWidgetCreated(Widget* widget) override { Widget::onWidgetCreated(widget); }
    void onWidgetDestroy(Widget* widget) override { Widget::onWidgetDestroy(widget); }

    types::TSize<int> m_desiredSize;
};

}  // namespace MyGUI
