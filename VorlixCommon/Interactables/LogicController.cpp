/*
 * Computes a gate in two phases so that the order in which gates are evaluated does not matter.
 * The evaluation reads the parents' current outputs and stores only the next result; the commit
 * then makes it the visible output and flags a change, which raises the tick state priority until
 * the synchronize step clears it. Mode changes go the other way: a request is held as client state
 * and becomes the gate's mode when that state is read.
 */
#include "VorlixCommon/Interactables/LogicController.h"

#include <algorithm>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/BitStream.h"

namespace {

// Takes the minimum before narrowing, so 256 becomes 5 rather than wrapping to 0. The other
// methods rely on the mode staying in 0-5.
std::uint8_t clampMode(std::uint32_t mode)
{
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(mode, kLogicModeCount - 1));
}

}  // namespace

LogicController::LogicController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Logic;
    m_maxParentCount = 255;
}

std::int32_t LogicController::getTickStatePriorityBonus(std::uint64_t) const
{
    return m_tickStateChanged ? 20 : 0;
}

float LogicController::getPoseWeight(std::int32_t) const
{
    return m_active ? 1.0f : 0.0f;
}

std::int32_t LogicController::getUvFrameIndex() const
{
    // An active Xor gate gives 2 + 6 = frame 8.
    return m_mode + (m_active ? kLogicModeCount : 0);
}

bool LogicController::onInteract(const std::shared_ptr<NetObj>&)
{
    return controllerOpenGuiHook(self());
}

std::int32_t LogicController::getFreeChildSlots(std::uint32_t connectionType, bool alert) const
{
    return freeChildSlots(connectionType, alert, 255, "#{ALERT_MAX_CONNECTIONS_LOGIC_GATE}");
}

void LogicController::onGameTick(std::uint32_t)
{
    if (!SharedCore::isServer()) playBackTickState(m_tickStates, m_active);
}

void LogicController::evaluate()
{
    if (!SharedCore::isServer()) return;
    // A gate without inputs is off in every mode. Without this exit all_of would be true for an
    // empty list, and Nor and Xnor would turn on as well.
    if (m_parentList.empty()) {
        m_next = false;
        return;
    }
    bool result = false;
    switch (m_mode) {
    case LogicMode_And:
    case LogicMode_Nand:
        result = std::all_of(m_parentList.begin(), m_parentList.end(), [](const auto& p) { return p->isActive(); });
        break;
    case LogicMode_Or:
    case LogicMode_Nor:
        result = std::any_of(m_parentList.begin(), m_parentList.end(), [](const auto& p) { return p->isActive(); });
        break;
    case LogicMode_Xor:
    case LogicMode_Xnor: {
        // Only the parity matters: with three parents of which two are active, 2 & 1 is 0, so Xor
        // is off and Xnor is on.
        std::uint8_t count = 0;
        for (const auto& parent : m_parentList) count += parent->isActive() ? 1 : 0;
        result = (count & 1u) != 0;
        break;
    }
    default: return;
    }
    // Relies on the enum order: the inverted modes start at Nand, and each shares its case with
    // the plain mode it negates.
    m_next = m_mode >= LogicMode_Nand ? !result : result;
}

void LogicController::commit()
{
    if (!SharedCore::isServer()) return;
    // Compared before the assignment; afterwards the two values are equal and the change would go
    // unnoticed.
    if (m_active != m_next) m_tickStateChanged = true;
    m_active = m_next;
}

void LogicController::postSynchronize(std::uint32_t tickCount)
{
    if (SharedCore::isServer() && tickCount != 0) m_tickStateChanged = false;
}

void LogicController::deactivate()
{
    // Bypasses the evaluate and commit pair, so it has to raise the change flag itself.
    if (!SharedCore::isServer() || !m_active) return;
    m_active = false;
    m_tickStateChanged = true;
}

void LogicController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    // An active Nor gate is written as 0x80 | 4 = 0x84; readUpdateState splits the byte with the
    // same masks.
    stream.write(static_cast<std::uint8_t>((m_active ? 0x80u : 0u) | (m_mode & 0x7Fu)));
}

void LogicController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    std::uint8_t state = 0;
    if (!stream.read(state)) return;
    m_mode = clampMode(state & 0x7Fu);
    m_active = (state & 0x80u) != 0;
}

void LogicController::writeTickState(BitStream& stream) const
{
    stream.write(m_active);
}

void LogicController::readTickState(std::int32_t tick, BitStream& stream)
{
    readTickStateBit(m_tickStates, tick, stream);
}

void LogicController::writeClientState(BitStream& stream) const
{
    stream.write(m_requestedMode);
}

void LogicController::readClientState(BitStream& stream)
{
    std::uint8_t mode = 0;
    if (!stream.read(mode)) return;
    const std::uint8_t previous = m_mode;
    m_mode = clampMode(mode);
    // A player's choice, rare enough to keep in the log.
    if (m_mode != previous) LOG_INFO_REMOTE("Logic gate ", getId(), " switched to mode ", int(m_mode));
    markChanged();
}

void LogicController::saveJson(Json::Value& object) const
{
    object["mode"] = static_cast<Json::Int>(m_mode);
    object["active"] = m_active;
}

void LogicController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    const Json::Value& mode = object["mode"];
    // Only requests the mode, while the active state below is set directly. A missing, negative or
    // non-integer mode falls back to 0, And.
    requestMode(mode.isUInt() ? clampMode(mode.asUInt()) : std::uint8_t(0));
    const Json::Value& active = object["active"];
    m_active = active.isBool() && active.asBool();
}

std::uint8_t LogicController::requestMode(std::uint8_t mode)
{
    m_requestedMode = mode;
    m_clientStateDirty = true;
    return mode;
}
