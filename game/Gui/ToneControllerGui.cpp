/*
 * Lets a player set a tone's pitch, volume and sound, building on the pitch slider of
 * SoundSliderGui. Each request to the controller carries all three values, so a change to one has
 * to gather the other two. refresh loads them from the controller; applyFraction, update and
 * onModeClick send them back or lead to it. m_uSelectedMode holds the chosen sound between those
 * calls.
 */
#include "game/Gui/ToneControllerGui.h"

#include <MyGUI.h>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Interactables/ToneController.h"

ToneControllerGui::ToneControllerGui(SettingsWindowServices services) : SoundSliderGui(ControllerType_Tone, std::move(services)) {}

// Null when no controller is held or it is of another type, so callers test it before use.
ToneController* ToneControllerGui::tone() const { return dynamic_cast<ToneController*>(m_controller.get()); }

// The layout decides which window takes a tone: getLayoutName is virtual, so the drum window
// inherits this test and accepts only tones that name its own layout.
bool ToneControllerGui::tryOpen(std::shared_ptr<ControllerBase> controller)
{
    const auto* candidate = dynamic_cast<const ToneController*>(controller.get());
    if (candidate == nullptr || candidate->getGuiLayout() != getLayoutName()) return false;
    return SoundSliderGui::tryOpen(std::move(controller));
}

void ToneControllerGui::initialize(const GuiFrame& frame)
{
    // Cleared first, so that a failed base build leaves no pointers to old widgets.
    m_pVolume = nullptr;
    m_modeButtons.fill(nullptr);
    SoundSliderGui::initialize(frame);
    if (m_root == nullptr) return;
    MyGUI::Widget* volume = m_root->findWidget("Volume");
    MyGUI::Widget* retro = m_root->findWidget("Retro");
    MyGUI::Widget* dance = m_root->findWidget("Dance");
    // A layout lacking one of the three is dropped whole, so a window that stays has its volume
    // slider and both buttons.
    if (volume == nullptr || retro == nullptr || dance == nullptr) {
        destroyWindow();
        return;
    }
    m_pVolume = volume->castType<MyGUI::ScrollBar>();
    m_pVolume->setScrollRange(kVolumeRange);
    // The order is the sound index: Retro is 0 and Dance is 1.
    m_modeButtons = {retro->castType<MyGUI::Button>(), dance->castType<MyGUI::Button>()};
    for (MyGUI::Button* button : m_modeButtons)
        button->eventMouseButtonClick += MyGUI::newDelegate(this, &ToneControllerGui::notifyModeClick);
}

void ToneControllerGui::showMode()
{
    // A tone whose sound index is 2 or more leaves both buttons unselected.
    for (std::size_t i = 0; i < m_modeButtons.size(); ++i)
        if (m_modeButtons[i] != nullptr) m_modeButtons[i]->setStateSelected(i == m_uSelectedMode);
}

void ToneControllerGui::refresh()
{
    SoundSliderGui::refresh();
    const ToneController* held = tone();
    if (held == nullptr) return;
    m_uSelectedMode = held->getAudioIndex();
    m_eventName = held->getSoundName(m_uSelectedMode);
    m_fLastPitch = held->getPitch();
    if (m_pVolume != nullptr) m_pVolume->setScrollPosition(std::min<std::size_t>(held->getVolume(), kVolumeRange - 1));
    showMode();
}

void ToneControllerGui::applyFraction(float fraction)
{
    ToneController* held = tone();
    if (held == nullptr) return;
    // Without a slider the tone's own volume is sent, so the request leaves it unchanged. For the
    // preview, 75 becomes 0.75.
    const std::size_t volume = m_pVolume != nullptr ? m_pVolume->getScrollPosition() : held->getVolume();
    held->requestTone(m_uSelectedMode, fraction, static_cast<std::uint8_t>(volume));
    m_fLastPitch = fraction;
    playPreview(fraction, float(volume) * 0.01f);
    // A tone is a note: it is released at once and rings out.
    if (m_preview) m_preview->stop(true);
}

void ToneControllerGui::update()
{
    SoundSliderGui::update();
    ToneController* held = tone();
    if (!isVisible() || held == nullptr || m_pVolume == nullptr) return;
    // Asked for every update until the host's volume is the slider's.
    if (m_pVolume->getScrollPosition() != held->getVolume())
        held->requestTone(m_uSelectedMode, fractionForPosition(sliderPosition(), getStepCount(), false),
                          static_cast<std::uint8_t>(m_pVolume->getScrollPosition()));
}

void ToneControllerGui::onModeClick(std::size_t index)
{
    ToneController* held = tone();
    if (held == nullptr || index >= m_modeButtons.size()) return;
    // The sound buttons stand for the tone's first sounds; a button past its list asks for nothing.
    if (index != held->getAudioIndex() && index < held->getSoundCount()) {
        // Set before applySliderPosition, because applyFraction sends m_uSelectedMode. With a
        // single sound, a click on Dance fails 1 < 1 and only redraws the buttons.
        m_uSelectedMode = static_cast<std::uint8_t>(index);
        m_eventName = held->getSoundName(index);
        applySliderPosition();
    }
    showMode();
}

void ToneControllerGui::notifyModeClick(MyGUI::Widget* sender)
{
    for (std::size_t i = 0; i < m_modeButtons.size(); ++i)
        if (m_modeButtons[i] == sender) onModeClick(i);
}
