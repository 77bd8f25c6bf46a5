#include "game/Services/GameAudioManager.h"

#include "VorlixCommon/Audio/AudioDatabase.h"
#include "VorlixCommon/Audio/AudioEventFactory.h"
#include "VorlixCommon/Framework/Console.h"
#include "platform/audio/OpenAlAudioDevice.h"

GameAudioManager::GameAudioManager(std::unique_ptr<platform::audio::AudioDevice> device)
    : m_device(device ? std::move(device) : std::make_unique<platform::audio::OpenAlAudioDevice>())
{
}

GameAudioManager::~GameAudioManager()
{
    // Parts may hold their events longer than the session's sound lives: released, they leave
    // the device alone. The factory resets the hooks before the device goes.
    if (m_factory) m_factory->releaseAll();
    m_factory.reset();
    m_device->close();
}

void GameAudioManager::initialize()
{
    if (m_factory) return;
    if (!m_device->isOpen() && !m_device->open("")) logInfo("No audio output device: sound is off");
    m_factory = std::make_unique<AudioEventFactory>(m_device.get());
    m_factory->installHooks();
    if (!AudioDatabase::load(*m_factory, m_device.get(), "$GAME_DATA/Audio")) logInfo("No audio database: every sound is silent");
}

void GameAudioManager::update()
{
    if (!m_bStopSoundsOnNextUpdate) return;
    m_bStopSoundsOnNextUpdate = false;
    if (m_factory) m_factory->stopAll();
}

void GameAudioManager::setCameraListener(const platform::audio::ListenerAttributes& listener)
{
    m_device->setListener(listener);
}
