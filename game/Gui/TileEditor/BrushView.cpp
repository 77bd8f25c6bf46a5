/*
 * Shows the running editor's brush strength and size as editable rows. refresh() clamps both
 * values in the tool settings, then lays out the rows between begin() and end() with pointers
 * straight into those settings, so the number and the slider of a pair work on the same value.
 */
#include "game/Gui/TileEditor/BrushView.h"

#include <MyGUI.h>

#include "TileEditorCommon/Brush.h"
#include "TileEditorCommon/TileEditor.h"
#include "game/Gui/TileEditor/WidgetLayout.h"

namespace tilebuilder {

BrushView::BrushView(MyGUI::Widget* window, EditorCallbacks callbacks)
    : m_window(window),
      m_layout(std::make_unique<WidgetLayout>(window->findWidget("BrushView")->castType<MyGUI::ScrollView>(), callbacks))
{
}

// Defined here because the header only declares WidgetLayout, and unique_ptr needs the complete
// type to delete it.
BrushView::~BrushView() = default;

void BrushView::refresh()
{
    static const char* const kStrength = "Strength";
    static const char* const kStrengthBar = "StrengthScrollBar";
    static const char* const kSize = "Size";
    static const char* const kSizeBar = "SizeScrollBar";
    // The rows need settings to point at; without an editor the layout is left untouched.
    if (g_vorlixTileEditor == nullptr) return;
    ToolSettings& settings = g_vorlixTileEditor->toolSettings();
    // A size of 0 would give the brushes a zero radius: sizes run from 1.
    settings.strength = clampBrushStrength(settings.strength);
    settings.size = clampBrushSize(settings.size);
    WidgetLayout& l = *m_layout;
    l.begin();
    l.captionIsKey = true;
    l.addNumber(kStrength, &settings.strength, 1, false, 0.0f, 100.0f, nullptr, nullptr, false, 1.0f);
    l.addSlider(kStrengthBar, &settings.strength, false, 1.0f);
    l.addNumber(kSize, &settings.size, 1, false, 1.0f, 100.0f, nullptr, nullptr, false, 1.0f);
    l.addSlider(kSizeBar, &settings.size, false, 1.0f);
    l.end();
}

}  // namespace tilebuilder
