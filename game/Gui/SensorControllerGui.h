#pragma once
// The sensor's window: its range (1 to 20 cells) on the slider, and three switches with a value
// and two arrows each: button or switch mode, sound on or off, and colour mode, in which the
// sensor reacts to one colour picked from a colour grid of the window's own. Slider drags are
// asked for once the mouse button is up; the switches and a picked colour at once.
#include <memory>

#include "game/Gui/GenericScrollbarBase.h"

class ColorPickerGui;
class SensorController;

class SensorControllerGui : public GenericScrollbarBase {
public:
    static constexpr std::uint32_t kSteps = 20;

    explicit SensorControllerGui(SettingsWindowServices services = {});
    ~SensorControllerGui() override;

    void initialize(const GuiFrame& frame) override;
    void reload(const GuiFrame& frame) override;
    void destroyWindow() override;
    // With the picker shown, only the picker closes (false).
    bool close() override;
    bool onKeyEvent(const KeyEvent& event) override;
    void refresh() override;
    void update() override;

    const char* getLayoutName() const override { return "SensorGui.layout"; }
    std::uint32_t getStepCount() const override { return kSteps; }
    float getValueFraction() const override;
    void applyFraction(float fraction) override;

    // The arrows of the three groups: each asks for the opposite of the sensor's current value.
    void toggleMode();
    void toggleSound();
    void toggleColorMode();
    // The swatch shows the picker; the picker's close asks for its colour when it is new.
    void showPicker();
    void onColourPicked();
    ColorPickerGui& picker() const { return *m_picker; }

protected:
    bool appliesSliderMoves() const override { return false; }

private:
    SensorController* sensor() const;
    void showValues(bool buttonMode, bool sound, bool colorMode);
    void bindGroup(const char* group, void (SensorControllerGui::*handler)(MyGUI::Widget*));
    void notifyMode(MyGUI::Widget*) { toggleMode(); }
    void notifySound(MyGUI::Widget*) { toggleSound(); }
    void notifyColorMode(MyGUI::Widget*) { toggleColorMode(); }
    void notifySwatch(MyGUI::Widget*) { showPicker(); }

    std::shared_ptr<ColorPickerGui> m_picker;
    MyGUI::Widget* m_pMode = nullptr;
    MyGUI::Widget* m_pSound = nullptr;
    MyGUI::Widget* m_pColor = nullptr;
};
