#pragma once
// The program's own widget types, registered under their names so that layouts naming them
// load. Each is a plain widget until the in-game GUI builds the real panel and text box.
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
