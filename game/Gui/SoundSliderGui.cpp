/*
 * Plays the sound preview for windows whose slider sets a pitch. update() reads the slider once
 * the mouse button is up and hands a changed value to applyFraction, while playPreview and
 * stopPreview manage the one sound held in m_preview.
 */
#include "game/Gui/SoundSliderGui.h"

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Interactables/HornController.h"

SoundSliderGui::SoundSliderGui(ControllerType kind, SettingsWindowServices services)
    : GenericScrollbarBase(kind, std::move(services))
{
}

SoundSliderGui::~SoundSliderGui() { stopPreview(); }

HornController* SoundSliderGui::horn() const { return dynamic_cast<HornController*>(m_controller.get()); }

float SoundSliderGui::getValueFraction() const
{
    const HornController* held = horn();
    return held != nullptr ? held->getPitch() : 0.0f;
}

void SoundSliderGui::placePreview(AudioEventInterface& sound) const
{
    Vec3f position{}, velocity{}, up{0.0f, 1.0f, 0.0f}, forward{0.0f, 0.0f, 1.0f};
    if (m_controller) m_controller->getAudioAttributes(position, velocity, up, forward);
    // set3DAttributes takes forward before up, the reverse of getAudioAttributes above, so the two
    // argument lists must not be made alike.
    sound.set3DAttributes(position, velocity, forward, up);
}

void SoundSliderGui::playPreview(float pitch, float volume)
{
    stopPreview();
    if (m_eventName.empty()) return;
    m_preview = m_services.createSound(m_eventName);
    if (!m_preview) return;
    placePreview(*m_preview);
    m_preview->setParameter("pitch", pitch);
    // The default of -1 leaves the event's volume untouched; 0 is a real volume and is set.
    if (volume >= 0.0f) m_preview->setVolume(volume);
    m_preview->start();
}

void SoundSliderGui::stopPreview()
{
    if (!m_preview) return;
    placePreview(*m_preview);
    m_preview->stop(false);
    m_preview->release(false);
    m_preview.reset();
}

void SoundSliderGui::update()
{
    if (!isVisible() || !m_controller) return;
    // A drag is heard and asked for once, when the mouse button is let go.
    if (m_services.mouseButtonHeld()) return;
    const float f = fractionForPosition(sliderPosition(), getStepCount(), false);
    // applyFraction has to bring m_fLastPitch to f: while the two differ, each update with the
    // button up applies again.
    if (f != m_fLastPitch)
        applyFraction(f);
    else if (m_preview)
        placePreview(*m_preview);
}

bool SoundSliderGui::close()
{
    stopPreview();
    return GenericScrollbarBase::close();
}
