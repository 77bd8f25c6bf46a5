#pragma once
// A scroll view that lays out its first child: as wide as the view (less the vertical scroll
// bar when the content is taller than the view) and as tall as the child wants.
#include <MyGUI_ScrollView.h>

namespace MyGUI {

class ScrollViewPanel : public ScrollView {
    MYGUI_RTTI_DERIVED(ScrollViewPanel)

public:
    // Measures and arranges the content again; call after changing it.
    void updateContent();

    void setSize(const IntSize& value) override;
    void setCoord(const IntCoord& value) override;
    using ScrollView::setCoord;
    using ScrollView::setSize;
};

}  // namespace MyGUI
