#pragma once
// The base of the windows that set one number of a part on one slider: a spot light's
// brightness, a spring's stiffness, an engine's gear, a thruster's level. A window gives its
// layout, its number of steps and the two conversions between its part's value and a fraction
// 0..1; the slider position p of n steps stands for the fraction p / (n - 1), or 1 minus that for
// the windows whose slider starts at the top value. Writing a value marks the part's client state,
// which reaches the host with the next tick.
#include <cstdint>

#include "game/Gui/ControllerGuiBase.h"
#include "game/Gui/SettingsWindowSupport.h"

namespace MyGUI {
class Button;
class ScrollBar;
class TextBox;
}  // namespace MyGUI

class GenericScrollbarBase : public ControllerGuiBase {
public:
    GenericScrollbarBase(ControllerType kind, SettingsWindowServices services);
    GenericScrollbarBase(ControllerType first, ControllerType second, SettingsWindowServices services);
    ~GenericScrollbarBase() override;

    void initialize(const GuiFrame& frame) override;
    // Rebuilt windows read their part again: the layout's slider start would otherwise be sent.
    void reload(const GuiFrame& frame) override;
    bool close() override;
    bool onKeyEvent(const KeyEvent& event) override;
    void refresh() override;

    // One step towards position 0 or the last position, applied at once; nothing at the ends.
    void decrease();
    void increase();
    virtual const char* getLayoutName() const = 0;
    virtual std::uint32_t getStepCount() const = 0;
    // The held part's value as a fraction; 0 without one.
    virtual float getValueFraction() const = 0;
    // Writes the value of a fraction into the held part's client state; nothing without one.
    virtual void applyFraction(float fraction) = 0;
    // Whether the slider runs from the top value at position 0.
    virtual bool isInverted() const { return false; }
    void applySliderPosition();

    // The slider position that shows a fraction, and the fraction a position stands for.
    static std::size_t positionForFraction(float fraction, std::uint32_t steps, bool inverted);
    static float fractionForPosition(std::size_t position, std::uint32_t steps, bool inverted);

    std::size_t sliderPosition() const;
    void setSliderPosition(std::size_t position);
    MyGUI::ScrollBar* slider() const { return m_pSlider; }
    MyGUI::TextBox* title() const { return m_pTitle; }

protected:
    // The engine and thruster windows step with the movement keys, the others with the strafe
    // keys and the arrows.
    virtual bool stepsWithMovementKeys() const { return false; }
    // A window that applies its drags itself (once the mouse button is up) neither applies every
    // slider move nor the position shown on closing.
    virtual bool appliesSliderMoves() const { return true; }
    virtual void onScrollChanged(std::size_t)
    {
        if (appliesSliderMoves()) applySliderPosition();
    }

    SettingsWindowServices m_services;

private:
    void notifyScroll(MyGUI::ScrollBar* sender, std::size_t position);
    void notifyClose(MyGUI::Widget* sender);

    MyGUI::TextBox* m_pTitle = nullptr;
    MyGUI::ScrollBar* m_pSlider = nullptr;
    MyGUI::Button* m_pButton = nullptr;
    // Without a layout the slider's place is kept here.
    std::size_t m_position = 0;
};
