/*
 * Switches a light effect on and off with its input and keeps colour and brightness in step
 * between paint, network and save data. Brightness takes a round trip: a request or a loaded save
 * only fills the pending value and marks the client state dirty, and the shown luminance changes
 * once that value is read back as client state. The update state then carries colour and luminance
 * to the other copies, and both writing and reading it refresh the effect.
 */
#include "VorlixCommon/Interactables/LightController.h"

#include <algorithm>

#include "VorlixCommon/Effects/Effect.h"
#include "VorlixCommon/Effects/EffectSetDefinition.h"
#include "VorlixCommon/Interactables/LevelList.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

namespace {

// Turns 0x11223344 into 0x44332211. Applying it twice gives back the input, so saveJson uses the
// same call to return to the paint's byte order.
std::uint32_t reverseBytes(std::uint32_t word)
{
    return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
}

}  // namespace

LightController::LightController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Light;
}

LightController::~LightController()
{
    if (m_effect) m_effect->destroy();
}

void LightController::updateEffectParameters() const
{
    if (!m_effect) return;
    m_effect->setParameter("color", makeColourValue(m_color));
    m_effect->setParameter("luminance", makeNumberValue(getEffectLuminance()));
}

bool LightController::loadDefinition(const Json::Value& typeData)
{
    // The cap comes before the narrowing cast, so 300 becomes 255 instead of wrapping to 44.
    m_luminance = static_cast<std::uint8_t>(std::min<std::uint32_t>(LevelList::readUnsigned(typeData, "defaultLuminance", 50), 0xFF));
    return true;
}

void LightController::markChanged()
{
    // Without a host shape the last colour stays. The base call comes second, so the colour is
    // already current when the change is marked.
    if (m_hostChildShape && m_hostChildShape->getShape()) m_color = reverseBytes(m_hostChildShape->getShape()->getColor());
    ControllerBase::markChanged();
}

void LightController::evaluate()
{
    m_active = m_parentList.empty() || m_parentList.front()->isActive();
    m_effectRunning = m_active;
    if (!m_effect) return;
    // The isPlaying checks limit start and stop to real transitions; a playing effect is not
    // started again on the next evaluation.
    if (m_active && !m_effect->isPlaying())
        m_effect->start();
    else if (!m_active && m_effect->isPlaying())
        m_effect->stop();
}

void LightController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.write(m_color);
    stream.write(m_luminance);
    updateEffectParameters();
}

void LightController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    // Both values go into locals first, so a stream that ends after the colour leaves the light
    // unchanged.
    std::uint32_t color = 0;
    std::uint8_t luminance = 0;
    if (!stream.read(color) || !stream.read(luminance)) return;
    m_color = color;
    m_luminance = luminance;
    updateEffectParameters();
}

void LightController::requestLuminance(std::uint8_t luminance)
{
    m_pendingLuminance = luminance;
    m_clientStateDirty = true;
}

void LightController::writeClientState(BitStream& stream) const
{
    stream.write(m_pendingLuminance);
}

void LightController::readClientState(BitStream& stream)
{
    std::uint8_t luminance = 0;
    if (!stream.read(luminance)) return;
    // A percentage: a client's request above it is taken as full brightness.
    m_luminance = std::min<std::uint8_t>(luminance, 100);
    markChanged();
}

void LightController::saveJson(Json::Value& object) const
{
    object["color"] = colorToHexString(reverseBytes(m_color));
    object["luminance"] = static_cast<Json::UInt>(m_luminance);
}

void LightController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    const Json::Value& color = object["color"];
    m_pendingColor = colorFromHexString(color.isString() ? color.asString() : std::string());
    m_pendingLuminance =
        static_cast<std::uint8_t>(std::min<std::uint32_t>(LevelList::readUnsigned(object, "luminance", 0), 0xFF));
    m_clientStateDirty = true;
}
