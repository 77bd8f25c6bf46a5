#pragma once
// The base of the horn's and the tones' windows: a pitch on the slider, asked for only once the
// mouse button is up, and heard at once as a preview at the part's place in the new pitch. The
// preview goes when the next one starts or the window closes.
#include <memory>
#include <string>

#include "game/Gui/GenericScrollbarBase.h"

class AudioEventInterface;
class HornController;

class SoundSliderGui : public GenericScrollbarBase {
public:
    SoundSliderGui(ControllerType kind, SettingsWindowServices services);
    ~SoundSliderGui() override;

    bool close() override;
    void update() override;
    float getValueFraction() const override;
    const std::shared_ptr<AudioEventInterface>& preview() const { return m_preview; }

protected:
    bool appliesSliderMoves() const override { return false; }
    HornController* horn() const;
    // Starts a new preview of the event in the pitch, at the volume (0 to 1) when one is given.
    void playPreview(float pitch, float volume = -1.0f);
    void stopPreview();

    std::string m_eventName;
    std::shared_ptr<AudioEventInterface> m_preview;
    float m_fLastPitch = 0.0f;

private:
    void placePreview(AudioEventInterface& sound) const;
};
