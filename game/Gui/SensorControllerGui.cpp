/*
 * Shows a sensor's range, mode, sound and colour and turns the player's input into settings
 * requests. Each change copies the pending settings, alters one field and passes the copy to
 * requestSettings(), so the other fields stay as last asked for. The toggles show the requested
 * values at once, while refresh() shows the settings the sensor really has. The slider is polled
 * in update(), and the colour arrives through the picker's callback. Widget pointers are valid
 * from initialize() until destroyWindow().
 */
#include "game/Gui/SensorControllerGui.h"

#include <MyGUI.h>

#include "VorlixCommon/Interactables/SensorController.h"
#include "game/Gui/ColorPickerGui.h"

SensorControllerGui::SensorControllerGui(SettingsWindowServices services)
    : GenericScrollbarBase(ControllerType_Sensor, std::move(services)), m_picker(std::make_shared<ColorPickerGui>())
{
    m_picker->setPickCallback([this] { onColourPicked(); });
}

// The picker is held by a shared pointer and may outlive this object, so the callback that
// captured this is taken out.
SensorControllerGui::~SensorControllerGui() { m_picker->setPickCallback({}); }

// Null when no controller is set or it is of another type, so callers check before use.
SensorController* SensorControllerGui::sensor() const { return dynamic_cast<SensorController*>(m_controller.get()); }

float SensorControllerGui::getValueFraction() const
{
    const SensorController* held = sensor();
    // Spreads the ranges 1 to 20 over 19 equal steps: 1 gives 0, 2 gives about 0.053 and 20 about
    // 1.
    return held != nullptr ? float(held->getSettings().range - 1) * (1.0f / 19.0f) : 0.0f;
}

void SensorControllerGui::applyFraction(float fraction)
{
    SensorController* held = sensor();
    if (held == nullptr) return;
    SensorSettings settings = held->getPendingSettings();
    // The cast cuts off the decimals: 0 gives range 1, 0.5 gives 10.5 and so 10, and 1 gives 20.
    settings.range = static_cast<std::uint8_t>(static_cast<int>(fraction * 19.0f + 1.0f));
    held->requestSettings(settings);
}

// Gives both arrows of a group the same handler. The window and the group must exist, which
// initialize() checks before calling this; a missing arrow is skipped.
void SensorControllerGui::bindGroup(const char* group, void (SensorControllerGui::*handler)(MyGUI::Widget*))
{
    MyGUI::Widget* widget = m_root->findWidget(group);
    for (const char* arrow : {"Increase", "Decrease"})
        if (MyGUI::Widget* button = widget->findWidget(arrow)) button->eventMouseButtonClick += MyGUI::newDelegate(this, handler);
}

void SensorControllerGui::initialize(const GuiFrame& frame)
{
    GenericScrollbarBase::initialize(frame);
    // Cleared first, so no pointer to widgets of an earlier window survives if the new one fails
    // to load.
    m_pMode = m_pSound = m_pColor = nullptr;
    if (m_root != nullptr) {
        m_pMode = m_root->findWidget("Mode");
        m_pSound = m_root->findWidget("Sound");
        m_pColor = m_root->findWidget("Color");
        // One missing widget gives up the whole window. Code that finds m_pColor set can therefore
        // use its SelectedColor child without a check.
        if (m_pMode == nullptr || m_pSound == nullptr || m_pColor == nullptr || m_pColor->findWidget("SelectedColor") == nullptr) {
            destroyWindow();
        } else {
            bindGroup("Mode", &SensorControllerGui::notifyMode);
            bindGroup("Sound", &SensorControllerGui::notifySound);
            bindGroup("Color", &SensorControllerGui::notifyColorMode);
            m_pColor->findWidget("SelectedColor")->eventMouseButtonClick += MyGUI::newDelegate(this, &SensorControllerGui::notifySwatch);
        }
    }
    if (MyGUI::Gui::getInstancePtr() != nullptr) {
        m_picker->destroyLayout();
        m_picker->createLayout({frame.left, frame.top, frame.width, frame.height}, frame.scale.x, frame.scale.y);
    }
    m_picker->hide();
}

void SensorControllerGui::reload(const GuiFrame& frame)
{
    // Read before the reload, because initialize() hides the picker and destroyWindow() destroys
    // its layout.
    const bool pickerShown = m_picker->isVisible();
    GenericScrollbarBase::reload(frame);
    if (pickerShown && m_controller) m_picker->show();
}

void SensorControllerGui::destroyWindow()
{
    GenericScrollbarBase::destroyWindow();
    m_pMode = m_pSound = m_pColor = nullptr;
    m_picker->destroyLayout();
}

void SensorControllerGui::showValues(bool buttonMode, bool sound, bool colorMode)
{
    const auto caption = [](MyGUI::Widget* group, const char* text) {
        // Without a window the group pointers are null and the captions are skipped, so callers
        // need not check.
        if (group == nullptr) return;
        if (MyGUI::Widget* value = group->findWidget("Value"))
            if (auto* box = value->castType<MyGUI::TextBox>(false)) box->setCaptionWithReplacing(text);
    };
    caption(m_pMode, buttonMode ? "#{CONTROLLER_SENSOR_MODE_BUTTON}" : "#{CONTROLLER_SENSOR_MODE_SWITCH}");
    caption(m_pSound, sound ? "#{MENU_OPTION_ON}" : "#{MENU_OPTION_OFF}");
    caption(m_pColor, colorMode ? "#{MENU_OPTION_ON}" : "#{MENU_OPTION_OFF}");
    // The swatch is shown only in colour mode.
    if (m_pColor != nullptr) m_pColor->findWidget("SelectedColor")->setVisible(colorMode);
}

void SensorControllerGui::refresh()
{
    GenericScrollbarBase::refresh();
    const SensorController* held = sensor();
    if (held == nullptr) return;
    const SensorSettings& s = held->getSettings();
    showValues(s.buttonMode, s.audioEnabled, s.colorMode);
    m_picker->selectColour(s.color);
}

void SensorControllerGui::toggleMode()
{
    SensorController* held = sensor();
    if (held == nullptr) return;
    // The replicated value is negated, not an earlier request: two clicks before the host answers
    // ask for the same.
    SensorSettings settings = held->getPendingSettings();
    settings.buttonMode = !held->getSettings().buttonMode;
    held->requestSettings(settings);
    showValues(settings.buttonMode, settings.audioEnabled, settings.colorMode);
}

void SensorControllerGui::toggleSound()
{
    SensorController* held = sensor();
    if (held == nullptr) return;
    SensorSettings settings = held->getPendingSettings();
    // Negates the replicated value, as toggleMode() does, so repeated clicks before the answer ask
    // for the same state.
    settings.audioEnabled = !held->getSettings().audioEnabled;
    held->requestSettings(settings);
    showValues(settings.buttonMode, settings.audioEnabled, settings.colorMode);
}

// Flips the colour mode and may open the picker. The test for a missing colour ignores the top
// byte, so 0xFF000000 counts as none.
void SensorControllerGui::toggleColorMode()
{
    SensorController* held = sensor();
    if (held == nullptr) return;
    SensorSettings settings = held->getPendingSettings();
    settings.colorMode = !held->getSettings().colorMode;
    held->requestSettings(settings);
    showValues(settings.buttonMode, settings.audioEnabled, settings.colorMode);
    // A sensor without a colour yet gets one picked at once.
    if (settings.colorMode && (held->getSettings().color & 0x00FFFFFFu) == 0) showPicker();
}

void SensorControllerGui::showPicker() { m_picker->show(); }

void SensorControllerGui::onColourPicked()
{
    SensorController* held = sensor();
    if (held == nullptr) return;
    const std::uint32_t colour = m_picker->selectedColour();
    // Picking the colour the sensor already has sends nothing.
    if (colour == held->getSettings().color) return;
    SensorSettings settings = held->getPendingSettings();
    settings.color = colour;
    held->requestSettings(settings);
}

void SensorControllerGui::update()
{
    if (!isVisible()) return;
    SensorController* held = sensor();
    // Nothing is sent while the mouse button is held, so a drag asks for the range where it ends
    // and not for those it passes.
    if (held != nullptr && !m_services.mouseButtonHeld()) {
        // Asked for again every update until the host's range arrives.
        const float f = fractionForPosition(sliderPosition(), kSteps, false);
        if (f != getValueFraction()) applyFraction(f);
    }
    if (m_pColor != nullptr) {
        const std::uint32_t c = m_picker->selectedColour();
        // Takes byte i, counted from the lowest, as a fraction of 255. Red is lowest: 0x000080FF
        // gives red 1.0, green about 0.5 and blue 0.
        const auto byte = [&](int i) { return float((c >> (8 * i)) & 0xFFu) / 255.0f; };
        m_pColor->findWidget("SelectedColor")->setColour(MyGUI::Colour(byte(0), byte(1), byte(2), 1.0f));
    }
}

bool SensorControllerGui::close()
{
    // Closing goes in two stages. With the picker open, the first call hides it, runs its callback
    // so that the chosen colour is requested, and returns false because the window stays open.
    if (m_picker->isVisible()) {
        m_picker->hide();
        m_picker->runPickCallback();
        return false;
    }
    return GenericScrollbarBase::close();
}

bool SensorControllerGui::onKeyEvent(const KeyEvent& event)
{
    if (event.state == 0 && m_services.keyAction(event.key, event.modifiers) == EAction::Use) {
        // One press closes the picker and the window.
        if (!close()) close();
        // The key is used up here and does not reach the base class.
        return true;
    }
    return GenericScrollbarBase::onKeyEvent(event);
}
