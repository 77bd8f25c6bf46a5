#pragma once
// The selected object's properties over "PropertiesWindow" / "PropertiesView": its colour choice
// (for assets with named colours), position, rotation (degrees about x, y and z), scale (not for
// blueprints) and name. Hidden, with the colour editor, while nothing is selected.
#include <cstdint>
#include <memory>
#include <string>

#include "game/Gui/TileEditor/EditorCallbacks.h"

namespace MyGUI {
class Widget;
}

namespace tilebuilder {

struct Entity;
class WidgetLayout;

class PropertiesView {
public:
    PropertiesView(MyGUI::Widget* window, MyGUI::Widget* colorEditor, EditorCallbacks callbacks);
    ~PropertiesView();
    void refresh();
    WidgetLayout& layout() const { return *m_layout; }
    // Kept from one selected object to the next, for the whole run.
    static std::int32_t& chosenColorIndex();

private:
    static void onTransformEdited(void* view);

    MyGUI::Widget* m_window;
    MyGUI::Widget* m_colorEditor;
    std::unique_ptr<WidgetLayout> m_layout;
    Entity* m_entity = nullptr;
    // What the rows show and edit; written back to the object after each edit.
    float m_position[3] = {0, 0, 0};
    float m_rotation[3] = {0, 0, 0};
    float m_scale = 1.0f;
};

}  // namespace tilebuilder
