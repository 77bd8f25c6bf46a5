/*
 * Plays named sounds through OpenAL and hands out numeric voice ids that stand for AL sources.
 * loadSound turns a file into an AL buffer under a name, play attaches that buffer to a new
 * source, and update, setOffset, stop and isPlaying look the source up by its id. Listener and
 * master gain are kept in members, so values set while the device is closed take effect when open
 * succeeds. One non-recursive mutex guards the members and the AL calls, so code that already
 * holds it must not call a public method of the class.
 */
#include "platform/audio/OpenAlAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/SoundFile.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <limits>
#include <vector>

namespace platform::audio {

// Kept out of the header, so code that includes the class does not need the OpenAL headers.
struct OpenAlAudioDevice::State {
    // Set and cleared together with context, so a test of device alone tells whether AL calls can
    // be made.
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::map<std::string, ALuint> buffers;
    std::map<VoiceId, ALuint> sources;
    // Starts at 1 because 0 is the answer play gives when nothing was started.
    VoiceId nextVoice = 1;
};

namespace {

void applyListener(const ListenerAttributes& listener)
{
    alListener3f(AL_POSITION, listener.position.x, listener.position.y, listener.position.z);
    alListener3f(AL_VELOCITY, listener.velocity.x, listener.velocity.y, listener.velocity.z);
    // OpenAL takes the orientation as one array of six floats, the forward vector first and the up
    // vector after it.
    const ALfloat orientation[6] = {listener.forward.x, listener.forward.y, listener.forward.z,
                                    listener.up.x,      listener.up.y,      listener.up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void applySettings(ALuint source, const VoiceSettings& settings)
{
    alSource3f(source, AL_POSITION, settings.position.x, settings.position.y, settings.position.z);
    alSource3f(source, AL_VELOCITY, settings.velocity.x, settings.velocity.y, settings.velocity.z);
    alSourcef(source, AL_GAIN, settings.volume);
    // A pitch of zero, below zero or NaN fails the comparison and plays at normal speed.
    alSourcef(source, AL_PITCH, settings.pitch > 0.0f ? settings.pitch : 1.0f);
}

}  // namespace

OpenAlAudioDevice::OpenAlAudioDevice() : m_state(std::make_unique<State>()) {}

OpenAlAudioDevice::~OpenAlAudioDevice()
{
    close();
}

bool OpenAlAudioDevice::open(const std::string& deviceName)
{
    std::lock_guard lock(m_mutex);
    // An open device is kept as it is, even if the name passed now is a different one.
    if (m_state->device) return true;
    ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) return false;
    ALCcontext* context = alcCreateContext(device, nullptr);
    // The members are still null here, so a failure has to release the local handles itself, the
    // context before its device.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    m_state->device = device;
    m_state->context = context;
    applyListener(m_listener);
    alListenerf(AL_GAIN, m_masterGain);
    return true;
}

void OpenAlAudioDevice::close()
{
    std::lock_guard lock(m_mutex);
    if (!m_state->device) return;
    // Sources go first, since OpenAL refuses to delete a buffer that is still attached to one.
    // Both deletions need the context, which is therefore released after them.
    for (auto& [voice, source] : m_state->sources) {
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
    m_state->sources.clear();
    for (auto& [name, buffer] : m_state->buffers) alDeleteBuffers(1, &buffer);
    m_state->buffers.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_state->context);
    alcCloseDevice(m_state->device);
    m_state->context = nullptr;
    m_state->device = nullptr;
}

bool OpenAlAudioDevice::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_state->device != nullptr;
}

void OpenAlAudioDevice::setListener(const ListenerAttributes& attributes)
{
    std::lock_guard lock(m_mutex);
    m_listener = attributes;
    if (m_state->device) applyListener(attributes);
}

void OpenAlAudioDevice::setMasterGain(float gain)
{
    std::lock_guard lock(m_mutex);
    // NaN and infinity become 0 and negative values are raised to 0: -0.5 gives silence, while 2.0
    // stays 2.0.
    m_masterGain = std::isfinite(gain) ? std::max(gain, 0.0f) : 0.0f;
    if (m_state->device) alListenerf(AL_GAIN, m_masterGain);
}

float OpenAlAudioDevice::getMasterGain() const
{
    std::lock_guard lock(m_mutex);
    return m_masterGain;
}

ListenerAttributes OpenAlAudioDevice::getListener() const
{
    std::lock_guard lock(m_mutex);
    return m_listener;
}

bool OpenAlAudioDevice::loadSound(const std::string& sound, const std::string& path)
{
    DecodedSound decoded;
    // Decoding runs without the mutex, so a long file does not hold up calls from other threads.
    // isOpen takes and releases the lock by itself.
    if (!isOpen() || !decodeSoundFile(path, decoded)) return false;
    const std::vector<short>& samples = decoded.samples;

    std::lock_guard lock(m_mutex);
    // The device may have been closed while the file was being decoded, so the earlier answer is
    // checked again under the lock.
    if (!m_state->device) return false;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // The decoder lets through one or two channels, so anything but mono is stereo. Its frame
    // limit keeps the byte count within ALsizei: 28,800,000 frames * 2 channels * 2 bytes =
    // 115,200,000. OpenAL copies the samples, so the vector may go afterwards.
    alBufferData(buffer, decoded.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(short)), decoded.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return false;
    }
    auto [it, inserted] = m_state->buffers.emplace(sound, buffer);
    if (!inserted) {
        alDeleteBuffers(1, &it->second);
        it->second = buffer;
    }
    return true;
}

// Expects the caller to hold m_mutex. Paused sources are kept; for a stopped one, erase returns
// the next iterator, so the loop does not step over an entry.
void OpenAlAudioDevice::releaseFinishedVoices()
{
    for (auto it = m_state->sources.begin(); it != m_state->sources.end();) {
        ALint state = AL_STOPPED;
        alGetSourcei(it->second, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            alDeleteSources(1, &it->second);
            it = m_state->sources.erase(it);
        } else {
            ++it;
        }
    }
}

VoiceId OpenAlAudioDevice::play(const PlayRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (!m_state->device) return 0;
    auto buffer = m_state->buffers.find(request.sound);
    if (buffer == m_state->buffers.end()) return 0;
    // Finished sources are given back before a new one is requested, because an implementation can
    // limit how many exist at once.
    releaseFinishedVoices();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer->second));
    alSourcei(source, AL_LOOPING, request.looping ? AL_TRUE : AL_FALSE);
    // A source that is not positional is placed relative to the listener, so it moves along with
    // it.
    alSourcei(source, AL_SOURCE_RELATIVE, request.positional ? AL_FALSE : AL_TRUE);
    applySettings(source, {request.position, {}, request.volume, request.pitch});
    alSourcePlay(source);
    const VoiceId voice = m_state->nextVoice++;
    // When the counter wraps around, 0 is skipped to keep it free as the failure answer.
    if (m_state->nextVoice == 0) m_state->nextVoice = 1;
    m_state->sources[voice] = source;
    return voice;
}

void OpenAlAudioDevice::update(VoiceId voice, const VoiceSettings& settings)
{
    std::lock_guard lock(m_mutex);
    auto it = m_state->sources.find(voice);
    if (it != m_state->sources.end()) applySettings(it->second, settings);
}

void OpenAlAudioDevice::setOffset(VoiceId voice, float seconds)
{
    std::lock_guard lock(m_mutex);
    auto it = m_state->sources.find(voice);
    // Unknown voices are ignored, and so are negative or NaN offsets, which fail the comparison.
    if (it != m_state->sources.end() && seconds >= 0.0f) alSourcef(it->second, AL_SEC_OFFSET, seconds);
}

void OpenAlAudioDevice::stop(VoiceId voice)
{
    std::lock_guard lock(m_mutex);
    auto it = m_state->sources.find(voice);
    if (it == m_state->sources.end()) return;
    alSourceStop(it->second);
    alDeleteSources(1, &it->second);
    m_state->sources.erase(it);
}

bool OpenAlAudioDevice::isPlaying(VoiceId voice) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_state->sources.find(voice);
    if (it == m_state->sources.end()) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(it->second, AL_SOURCE_STATE, &state);
    // A paused voice counts as playing; one that has finished does not, even while its source
    // still waits to be released.
    return state == AL_PLAYING || state == AL_PAUSED;
}

}  // namespace platform::audio
