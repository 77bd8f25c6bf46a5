#pragma once
// Text of a loaded window scaled with the screen: fonts are drawn for a 1080 pixel high GUI area,
// and every text widget of a tree gets its font's designed height times the vertical GUI scale.
// Edit boxes name their font in the user string "FontName".
namespace MyGUI {
class Widget;
}

// trunc(designed height x scale): 24 at 720 / 1080 gives 15, 30 gives 19.
int scaledFontHeight(int designedHeight, float scale);
// Depth first over the widget and all below it; widgets created later need their own call.
void applyFontNames(MyGUI::Widget* widget, float scale);
