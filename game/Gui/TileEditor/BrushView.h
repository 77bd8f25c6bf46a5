#pragma once
// The brush settings over "BrushWindow" / "BrushView": strength and size, each as a number and a
// slider.
#include <memory>

#include "game/Gui/TileEditor/EditorCallbacks.h"

namespace MyGUI {
class Widget;
}

namespace tilebuilder {

class WidgetLayout;

class BrushView {
public:
    BrushView(MyGUI::Widget* window, EditorCallbacks callbacks);
    ~BrushView();
    void refresh();
    WidgetLayout& layout() const { return *m_layout; }

private:
    MyGUI::Widget* m_window;
    std::unique_ptr<WidgetLayout> m_layout;
};

}  // namespace tilebuilder
