#pragma once
// A panel that stacks its children top to bottom, each as wide as the panel, with the spacer's
// height between them.
#include "VorlixCommon/Gui/Panel.h"

namespace MyGUI {

class StackPanel : public Panel {
    MYGUI_RTTI_DERIVED(StackPanel)

public:
    types::TSize<int> overrideMeasure(const types::TSize<int>& available) override;
    void overrideArrange() override;

    // Only the height is used.
    void setSpacer(const types::TSize<int>& spacer) { m_spacer = spacer; }
    const types::TSize<int>& getSpacer() const { return m_spacer; }

private:
    types::TSize<int> m_spacer;
};

}  // namespace MyGUI
