/*
 * Gives a horn a list of sounds and keeps one of them, with its pitch and volume, as the live
 * selection. loadDefinition fills m_sounds, and the inherited m_sound points at the entry in use.
 * A new choice waits in the m_client fields until writeClientState sends it; readClientState
 * limits it and makes it live. The live values then travel through writeUpdateState and
 * readUpdateState, and both reading paths end in selectSound, which swaps the sound.
 */
#include "VorlixCommon/Interactables/ToneController.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"

ToneController::ToneController(std::uint32_t id) : HornController(id)
{
    m_controllerType = ControllerType_Tone;
}

bool ToneController::loadDefinition(const Json::Value& typeData)
{
    const Json::Value& audio = typeData.isObject() ? typeData["audio"] : Json::Value::nullSingleton();
    if (!audio.isArray()) {
        LOG_ERROR("Missing 'audio' json element ");
        return false;
    }
    // The limit itself is refused, so the longest list has 254 entries, with indexes 0 to 253.
    if (audio.size() >= kMaxSounds) {
        LOG_ERROR("Audio list max size: ", kMaxSounds);
        return false;
    }
    for (const Json::Value& entry : audio) {
        const Json::Value& event = entry.isObject() ? entry["event"] : Json::Value::nullSingleton();
        // An entry without a text event still takes a slot, so later entries keep the index that
        // saved and sent selections use.
        m_sounds.push_back(controllerCreateAudioEventHook(event.isString() ? event.asString() : std::string()));
        // m_sound stays as it was until the list has grown past m_audioIndex.
        if (m_audioIndex < m_sounds.size()) m_sound = m_sounds[m_audioIndex];
    }
    const Json::Value& layout = typeData["guiLayout"];
    m_guiLayout = layout.isString() ? layout.asString() : std::string();
    return true;
}

void ToneController::evaluate()
{
    HornController::evaluate();
    if (m_sound) m_sound->setVolume(static_cast<float>(m_volume) * 0.01f);
}

void ToneController::selectSound(std::uint8_t previousIndex)
{
    if (m_audioIndex == previousIndex) return;
    // The stop has to come before the swap, because m_sound is the handle used here to reach the
    // old sound.
    if (m_sound) m_sound->requestStop(false);
    if (m_audioIndex < m_sounds.size()) m_sound = m_sounds[m_audioIndex];
}

std::string ToneController::getSoundName(std::size_t index) const
{
    return index < m_sounds.size() && m_sounds[index] ? m_sounds[index]->getName() : std::string();
}

void ToneController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.write(m_audioIndex);
    stream.write(m_pitch);
    stream.write(m_volume);
}

void ToneController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    readSelection(stream);
}

bool ToneController::readSelection(BitStream& stream)
{
    std::uint8_t index = 0, volume = 0;
    float pitch = 0.0f;
    // Reading into locals first means a record that ends early leaves the selection untouched.
    if (!stream.read(index) || !stream.read(pitch) || !stream.read(volume)) return false;
    const std::uint8_t previous = m_audioIndex;
    m_audioIndex = index;
    if (std::isfinite(pitch)) m_pitch = pitch;
    m_volume = volume;
    selectSound(previous);
    return true;
}

void ToneController::requestTone(std::uint8_t audioIndex, float pitch, std::uint8_t volume)
{
    m_clientAudioIndex = audioIndex;
    m_clientPitch = pitch;
    m_clientVolume = volume;
    // Only the request is stored here; the live selection changes once the state is read back.
    m_clientStateDirty = 1;
}

void ToneController::writeClientState(BitStream& stream) const
{
    stream.write(m_clientAudioIndex);
    stream.write(m_clientPitch);
    stream.write(m_clientVolume);
}

void ToneController::readClientState(BitStream& stream)
{
    std::uint8_t index = 0, volume = 0;
    float pitch = 0.0f;
    if (!stream.read(index) || !stream.read(pitch) || !stream.read(volume)) return;
    // A client's choice keeps to the part's own sounds, its pitch to 0..1 and its volume to a
    // percentage.
    const std::uint8_t previous = m_audioIndex;
    // An index outside the list keeps the current sound, while the pitch and volume of the same
    // request still apply.
    if (index < m_sounds.size()) m_audioIndex = index;
    if (std::isfinite(pitch)) m_pitch = std::clamp(pitch, 0.0f, 1.0f);
    m_volume = std::min<std::uint8_t>(volume, 100);
    selectSound(previous);
    markChanged();
}

void ToneController::saveJson(Json::Value& object) const
{
    object["audioIndex"] = static_cast<Json::UInt>(m_audioIndex);
    object["pitch"] = m_pitch;
    object["volume"] = static_cast<Json::UInt>(m_volume);
}

void ToneController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    const auto byteOf = [&](const char* key, std::int64_t fallback) {
        const Json::Value& value = object[key];
        // Clamping comes before narrowing, so 300 becomes 255 instead of wrapping to 44, and -5
        // becomes 0.
        return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value.isIntegral() ? value.asInt64() : fallback, 0, 0xFF));
    };
    const Json::Value& pitch = object["pitch"];
    const float requestedPitch = pitch.isNumeric() && std::isfinite(pitch.asFloat()) ? pitch.asFloat() : 0.0f;
    // Loaded values take the same route as a player's choice, so the limits in readClientState
    // apply to them too: a stored volume of 255 ends up as 100.
    requestTone(byteOf("audioIndex", 0), requestedPitch, byteOf("volume", 50));
}
