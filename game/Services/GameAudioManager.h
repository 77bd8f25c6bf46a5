#pragma once
// The play session's sound: one output device and the audio event factory that serves the
// interactables', lifts' and joints' sound hooks while the manager is initialised. Without an
// output device (a server, a machine without sound, CI) everything still runs and plays nothing.
#include <cstdint>
#include <memory>

#include "game/Services/AudioManager.h"
#include "platform/audio/AudioDevice.h"

class AudioEventFactory;

class GameAudioManager final : public AudioManager {
public:
    // An empty device takes the system's default output device.
    explicit GameAudioManager(std::unique_ptr<platform::audio::AudioDevice> device = nullptr);
    ~GameAudioManager() override;
    GameAudioManager(const GameAudioManager&) = delete;
    GameAudioManager& operator=(const GameAudioManager&) = delete;

    // Opens the device (a failure leaves it silent) and installs the sound hooks.
    void initialize() override;
    void execute(float) override {}
    // Carries out a pending stop of every sound.
    void update() override;

    bool hasCollisionAudio() const override { return m_bCollisionAudio; }
    void createCollisionAudio() override { m_bCollisionAudio = true; }
    void destroyCollisionAudio() override { m_bCollisionAudio = false; }
    void setCurrentStateId(std::int32_t state) override { m_iCurrentStateId = state; }
    std::int32_t getCurrentStateId() const { return m_iCurrentStateId; }
    void stopSoundsOnNextUpdate() override { m_bStopSoundsOnNextUpdate = true; }
    void setCameraListener(const platform::audio::ListenerAttributes& listener) override;
    void setPlayerListener(const platform::audio::ListenerAttributes& listener) override { m_playerListener = listener; }
    const platform::audio::ListenerAttributes& getPlayerListener() const { return m_playerListener; }

    platform::audio::AudioDevice& device() { return *m_device; }
    // Null before initialize.
    AudioEventFactory* factory() { return m_factory.get(); }

private:
    std::unique_ptr<platform::audio::AudioDevice> m_device;
    std::unique_ptr<AudioEventFactory> m_factory;
    std::int32_t m_iCurrentStateId = 0;
    bool m_bStopSoundsOnNextUpdate = false;
    bool m_bCollisionAudio = false;
    platform::audio::ListenerAttributes m_playerListener;
};
