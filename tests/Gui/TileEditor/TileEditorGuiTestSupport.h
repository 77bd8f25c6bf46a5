#pragma once
// Shared by the tile editor window tests: a started GUI, a scroll view to lay rows out in, and
// callbacks that count their calls.
#include <string>

#include <MyGUI.h>

#include "Game/GuiTestSupport.h"
#include "game/Gui/TileEditor/EditorCallbacks.h"

namespace tileguitest {

struct CallbackCounts {
    int changed = 0;
    int refreshes = 0;
    int selectionDirty = 0;
    // Order of the calls, one letter each: c changed, r refresh, s selection.
    std::string order;
    float color[4] = {1.0f, 0.0f, 0.0f, 1.0f};
};

inline CallbackCounts& counts()
{
    static CallbackCounts c;
    return c;
}

inline tilebuilder::EditorCallbacks countingCallbacks()
{
    tilebuilder::EditorCallbacks callbacks;
    callbacks.getWindowHandle = [] { return static_cast<void*>(nullptr); };
    callbacks.markChanged = [] {
        ++counts().changed;
        counts().order += 'c';
    };
    callbacks.requestRefresh = [] {
        ++counts().refreshes;
        counts().order += 'r';
    };
    callbacks.markSelectionDirty = [] {
        ++counts().selectionDirty;
        counts().order += 's';
    };
    callbacks.getColor = [] { return counts().color; };
    return callbacks;
}

// A started GUI with a root panel that the test's widgets go under; the panel is destroyed before
// the GUI stops.
class TileGuiTest : public guitest::StartedGuiTest {
protected:
    TileGuiTest() : StartedGuiTest(1280, 720) {}
    void SetUp() override
    {
        StartedGuiTest::SetUp();
        if (HasFatalFailure()) return;
        counts() = CallbackCounts();
    }
    void TearDown() override
    {
        for (MyGUI::Widget* widget : m_roots) MyGUI::Gui::getInstance().destroyWidget(widget);
        m_roots.clear();
        StartedGuiTest::TearDown();
    }

    MyGUI::ScrollView* makeView(int width, int height)
    {
        auto* view = MyGUI::Gui::getInstance().createWidget<MyGUI::ScrollView>(
            "ScrollView", MyGUI::IntCoord(10, 10, width, height), MyGUI::Align::Default, "Overlapped");
        m_roots.push_back(view);
        return view;
    }

    std::vector<MyGUI::Widget*> m_roots;
};

}  // namespace tileguitest
