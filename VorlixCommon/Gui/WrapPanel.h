#pragma once
// A panel that flows its children into lines like words: each line as wide as the panel allows,
// the spacer between children and between lines. In float mode the first child floats on the left
// (or the right) and the lines beside it are narrower until they pass its bottom.
#include "VorlixCommon/Gui/Panel.h"

namespace MyGUI {

class WrapPanel : public Panel {
    MYGUI_RTTI_DERIVED(WrapPanel)

public:
    types::TSize<int> overrideMeasure(const types::TSize<int>& available) override;
    void overrideArrange() override;

    // Horizontal bits place each line in its area, vertical bits each child in its line.
    void setContentAlign(Align align) { m_contentAlign = align; }
    Align getContentAlign() const { return m_contentAlign; }
    void setFloatAlign(Align align) { m_floatAlign = align; }
    Align getFloatAlign() const { return m_floatAlign; }
    void setFloatMode(bool on) { m_floatMode = on; }
    bool getFloatMode() const { return m_floatMode; }
    void setSpacer(const types::TSize<int>& spacer) { m_spacer = spacer; }
    const types::TSize<int>& getSpacer() const { return m_spacer; }

private:
    types::TSize<int> flowPass(const types::TSize<int>& available, bool arrange);
    types::TSize<int> floatPass(const types::TSize<int>& available, bool arrange);
    // Places children [first, last) in the area; lineWidth is their width with the gaps between.
    void arrangeLine(size_t first, size_t last, const IntCoord& area, int lineWidth);

    Align m_contentAlign = Align::Default;
    Align m_floatAlign = Align::Default;
    bool m_floatMode = false;
    types::TSize<int> m_spacer;
};

}  // namespace MyGUI
