#pragma once
// The tool palette over "ToolsWindow" / "ToolsView": the gizmo's move, rotate and scale buttons and
// the five tool tabs. Its buttons are the only place where the current tool changes.
#include <memory>

#include "game/Gui/TileEditor/EditorCallbacks.h"

namespace MyGUI {
class Widget;
}

namespace tilebuilder {

class WidgetLayout;

class ToolsView {
public:
    ToolsView(MyGUI::Widget* window, EditorCallbacks callbacks);
    ~ToolsView();
    void refresh();
    WidgetLayout& layout() const { return *m_layout; }

    static void onMove(void*);
    static void onRotate(void*);
    static void onScale(void*);
    static void onAssets(void*);
    static void onTerrainHeight(void*);
    static void onGroundTexture(void*);
    static void onGroundColor(void*);
    static void onGrassClutter(void*);

private:
    MyGUI::Widget* m_window;
    std::unique_ptr<WidgetLayout> m_layout;
};

}  // namespace tilebuilder
