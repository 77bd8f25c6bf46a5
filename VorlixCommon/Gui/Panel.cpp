/*
 * Measures widgets and reads back the result, storing it in the panel itself or in the widget's
 * internal data.
 */
#include "VorlixCommon/Gui/Panel.h"

#include <MyGUI_TextBox.h>

namespace MyGUI {

void Panel::updateMeasure(Widget* widget, const types::TSize<int>& available)
{
    if (widget == nullptr) return;
    if (Panel* panel = widget->castType<Panel>(false)) {
        panel->m_desiredSize = panel->overrideMeasure(available);
        return;
    }
    types::TSize<int> desired = widget->getSize();
    if (TextBox* text = widget->castType<TextBox>(false)) {
        const IntSize textSize = text->getTextSize();
        const IntCoord region = text->getTextRegion();
        // Adds the skin's border around the text: a text 50 wide in a box of 16 with a text region
        // of 12 wants 50 + 4 = 54.
        desired = {textSize.width + (widget->getWidth() - region.width), textSize.height + (widget->getHeight() - region.height)};
    }
    widget->_setInternalData(desired);
}

types::TSize<int> Panel::getDesiredSize(Widget* widget)
{
    if (widget == nullptr) return {};
    if (Panel* panel = widget->castType<Panel>(false)) return panel->m_desiredSize;
    if (types::TSize<int>* desired = widget->_getInternalData<types::TSize<int>>(false)) return *desired;
    return {};
}

}  // namespace MyGUI
