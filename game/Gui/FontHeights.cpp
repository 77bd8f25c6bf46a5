#include "game/Gui/FontHeights.h"

#include <MyGUI.h>

int scaledFontHeight(int designedHeight, float scale)
{
    return static_cast<int>(static_cast<float>(designedHeight) * scale);
}

void applyFontNames(MyGUI::Widget* widget, float scale)
{
    if (widget == nullptr) return;
    const std::size_t children = widget->getChildCount();
    if (auto* text = widget->castType<MyGUI::TextBox>(false)) {
        // An edit box's own font is not asked for: its text may live in a skin part it lacks.
        const std::string fontName = widget->isType<MyGUI::EditBox>() ? widget->getUserString("FontName") : text->getFontName();
        // The resource itself, not the font manager's fallback to the default font: a name that
        // names no font leaves the widget as it is.
        MyGUI::IResource* resource = fontName.empty() ? nullptr : MyGUI::ResourceManager::getInstance().getByName(fontName, false);
        if (auto* font = resource != nullptr ? resource->castType<MyGUI::IFont>(false) : nullptr)
            text->setFontHeight(scaledFontHeight(font->getDefaultHeight(), scale));
    }
    for (std::size_t i = 0; i < children; ++i) applyFontNames(widget->getChildAt(i), scale);
}
