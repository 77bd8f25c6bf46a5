#pragma once
// Widget look-ups and layout loading the menu screens share. A widget that a layout lacks, or that
// has another type, is reported once in the log and gives null: the screen then leaves that part
// unbound instead of ending the program.
#include <string>

#include <MyGUI.h>

#include "game/Gui/GuiFrame.h"

MyGUI::Widget* findMenuWidget(MyGUI::Widget* root, const std::string& name);
void logMenuWidgetTypeError(const std::string& name);

template <class T>
T* findMenuWidgetAs(MyGUI::Widget* root, const std::string& name)
{
    MyGUI::Widget* widget = findMenuWidget(root, name);
    if (widget == nullptr) return nullptr;
    T* typed = widget->castType<T>(false);
    if (typed == nullptr) logMenuWidgetTypeError(name);
    return typed;
}

// Loads the layout into the parent; false (logged) when it gives no widget.
bool loadMenuLayout(const std::string& layout, MyGUI::Widget* parent);
// The 16:9 frame of a parent's (or the view's) size, by the GUI frame's rule.
GuiFrame menuFrameOf(MyGUI::Widget* parent);
// The GUI scale of a widget's tree: its top widget's height / 1080.
float rootGuiScale(MyGUI::Widget* widget);
// Moves the panel to the parent's bottom, keeping its left.
void placeAtBottom(MyGUI::Widget* panel, int parentHeight);
template <class T>
void bindClick(MyGUI::Widget* widget, T* object, void (T::*method)(MyGUI::Widget*))
{
    if (widget != nullptr) widget->eventMouseButtonClick += MyGUI::newDelegate(object, method);
}
