/*
 * Plays a sound while the single parent is active and keeps its position and pitch current.
 * evaluate compares the parent's state with m_playing to find the moments to start and stop, and
 * update moves the button from the same flag. A pitch chosen by the player waits in m_clientPitch,
 * travels as client state, and becomes m_pitch in readClientState.
 */
#include "VorlixCommon/Interactables/HornController.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Network/BitStream.h"

namespace {
// A pitch from a client or a creation file that is not a number keeps the default.
float saneOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}
}  // namespace

HornController::HornController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Horn;
    m_maxParentCount = 1;
    m_sound = controllerCreateAudioEventHook("Horn");
}

HornController::~HornController()
{
    if (m_sound) m_sound->release(false);
}

bool HornController::onInteract(const std::shared_ptr<NetObj>&)
{
    return controllerOpenGuiHook(self());
}

bool HornController::addParent(ControllerPtr parent)
{
    // Forgetting the playing state makes the next evaluate call start again if the new parent is
    // already active.
    m_playing = 0;
    return ControllerBase::addParent(std::move(parent));
}

void HornController::evaluate()
{
    Vec3f position, velocity, forward{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    getAudioAttributes(position, velocity, forward, up);
    // Without a sound m_playing is never set, so the button stays up too.
    if (!m_sound) return;
    if (!m_parentList.empty()) {
        const bool active = m_parentList.front()->isActive();
        if (active && !m_playing)
            m_sound->start();
        else if (!active && m_playing)
            m_sound->stop(true);
        m_playing = active ? 1 : 0;
    } else if (m_playing) {
        m_sound->stop(true);
        m_playing = 0;
    }
    m_sound->set3DAttributes(position, velocity, forward, up);
    m_sound->setParameter("pitch", m_pitch);
}

void HornController::update(float dt)
{
    // Moves by 10 per second: a dt of 0.025 changes the press by 0.25, and the clamp stops it at
    // either end.
    m_press = std::clamp(m_press + (m_playing ? 10.0f : -10.0f) * dt, 0.0f, 1.0f);
}

void HornController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.write(m_pitch);
}

void HornController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    float pitch = 0.0f;
    // A failed read leaves both pitches as they were.
    if (!stream.read(pitch)) return;
    m_pitch = saneOr(pitch, m_pitch);
    m_clientPitch = m_pitch;
}

void HornController::requestPitch(float pitch)
{
    m_clientPitch = pitch;
    m_clientStateDirty = 1;
}

void HornController::writeClientState(BitStream& stream) const
{
    stream.write(m_clientPitch);
}

void HornController::readClientState(BitStream& stream)
{
    float pitch = 0.0f;
    if (!stream.read(pitch)) return;
    // The finite test must come before the clamp, since clamp passes NaN through. A pitch of 1.7
    // becomes 1, and NaN keeps the current pitch.
    m_pitch = std::clamp(saneOr(pitch, m_pitch), 0.0f, 1.0f);
    markChanged();
}

void HornController::saveJson(Json::Value& object) const
{
    object["pitch"] = m_pitch;
}

void HornController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    const Json::Value& pitch = object["pitch"];
    // The loaded pitch takes the same route as one set by the player, so m_pitch itself does not
    // change here. A missing or non-numeric member gives 0.5.
    requestPitch(pitch.isNumeric() ? saneOr(pitch.asFloat(), 0.5f) : 0.5f);
}

std::string HornController::getAudioEventName() const
{
    return m_sound ? m_sound->getName() : std::string();
}
