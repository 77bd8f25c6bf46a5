#pragma once
// The program's own widget types, registered under their names by the subsystem factory so that
// layouts naming them load. Each is a plain widget: the in-game GUI will lay out its panels and
// text boxes.
#include <MyGUI_Widget.h>

namespace StandInWidgets {

class WrapPanel : public MyGUI::Widget {
    MYGUI_RTTI_DERIVED(WrapPanel)
};

class StackPanel : public MyGUI::Widget {
    MYGUI_RTTI_DERIVED(StackPanel)
};

class ScrollViewPanel : public MyGUI::Widget {
    MYGUI_RTTI_DERIVED(ScrollViewPanel)
};

class HyperTextBox : public MyGUI::Widget {
    MYGUI_RTTI_DERIVED(HyperTextBox)
};

}  // namespace StandInWidgets
