/*
 * Turns interactions and key presses into seat requests and applies them where they are read.
 * onInteract merely records a character id, which makes the client state dirty; readClientState
 * and readClientStateFrom hand that id to applyRequest, which calls sit or unsit and marks the
 * seat changed. The update state then carries the occupant's id, and readUpdateState runs the same
 * sit and unsit from it. All of this shares m_seatedCharacter, while m_seatedConnections keeps the
 * hotbar targets in slot order.
 */
#include "VorlixCommon/Interactables/SeatController.h"

#include <algorithm>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"

namespace {

std::shared_ptr<Character> characterById(std::int32_t id)
{
    // Ids of 0 and below stand for nobody, so the -1 written for a free seat ends up as a null
    // character here.
    if (id <= 0 || !g_vorlixGOMBase) return nullptr;
    return g_vorlixGOMBase->getCharacter(id);
}

bool acceptsSeatedInput(const ControllerBase& controller)
{
    // Tests one bit of a mask, so a controller that takes other input types besides the seated one
    // still qualifies.
    return (controller.getConnectionInput() & ConnectionType_Seated) != 0;
}

}  // namespace

SeatController::SeatController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Seat;
    m_maxParentCount = 0;
}

SeatController::~SeatController() = default;

bool SeatController::loadDefinition(const Json::Value& typeData)
{
    // A definition that is not an object is accepted and leaves the seat without bones or ragdoll
    // file; false is never returned from here.
    if (!typeData.isObject()) return true;
    const Json::Value& bones = typeData["bones"];
    if (bones.isArray()) {
        for (const Json::Value& entry : bones) {
            if (!entry.isObject()) continue;
            const Json::Value& name = entry["name"];
            if (!name.isString() || name.asString().empty()) continue;
            SeatBone bone;
            const Json::Value& offset = entry["offset"];
            const auto component = [&](const char* key, Json::ArrayIndex index) {
                // An offset may be an object with x, y and z or an array of three. Values are
                // scaled by 0.25, so a 2 becomes 0.5, and a missing or non-numeric component
                // becomes 0.
                const Json::Value& v = offset.isObject() ? offset[key] : offset.isArray() ? offset[index] : Json::Value();
                return v.isNumeric() ? v.asFloat() * 0.25f : 0.0f;
            };
            bone.offset = Vec3f{component("x", 0), component("y", 1), component("z", 2)};
            bone.freeRotation = entry["freeRotation"].isBool() && entry["freeRotation"].asBool();
            bone.steers = entry["steers"].isBool() && entry["steers"].asBool();
            // When two entries share a name, the later one replaces the earlier.
            m_bones[name.asString()] = bone;
        }
    }
    const Json::Value& ragdoll = typeData["ragdollFile"];
    m_ragdollFile = ragdoll.isString() ? ragdoll.asString() : std::string();
    return true;
}

bool SeatController::onInteract(const std::shared_ptr<NetObj>& object)
{
    auto character = std::dynamic_pointer_cast<Character>(object);
    if (!character) return true;
    // Nobody sits down or stands up yet. The alerts below do not cancel the request either;
    // applyRequest decides what becomes of it.
    m_requestCharacterId = character->getId();
    if (m_controllerType == ControllerType_Steering && !m_seatedCharacter) {
        std::shared_ptr<RigidBody> body = getHostBody();
        if (body && body->isOnLift() && controllerAlertHook) controllerAlertHook("#{ALERT_DRIVERS_SEAT_ON_LIFT}", 8.0f);
    }
    if (character->getOwnerId() == Character::s_localUserId && !character->isSeated() && m_seatedCharacter)
        showAlert("#{ALERT_DRIVERS_SEAT_OCCUPIED}");
    return true;
}

bool SeatController::onAction(std::int32_t action)
{
    if (action >= SeatAction_Item0 && action <= SeatAction_Item9) {
        const std::size_t slot = static_cast<std::size_t>(action - SeatAction_Item0);
        // Action 7 gives slot 2, the third seated connection. A key whose slot is empty is still
        // reported as handled.
        if (slot < m_seatedConnections.size()) m_seatedConnections[slot]->onInteract(m_seatedCharacter);
        return true;
    }
    if (action == SeatAction_Use || action == SeatAction_Jump) {
        // Interacting again with one's own seat is how a player stands up: the occupant's id is
        // requested once more, and applyRequest answers a request from the present occupant with
        // unsit.
        if (m_seatedCharacter) return onInteract(m_seatedCharacter);
        return false;
    }
    // Attack and create are reported as handled without doing anything, while the movement and
    // exit actions fall through as unhandled.
    return action == SeatAction_Attack || action == SeatAction_Create;
}

bool SeatController::onActionRelease(std::int32_t action)
{
    if (action >= SeatAction_Item0 && action <= SeatAction_Item9) {
        const std::size_t slot = static_cast<std::size_t>(action - SeatAction_Item0);
        if (slot < m_seatedConnections.size()) m_seatedConnections[slot]->onInteractRelease(m_seatedCharacter);
        return true;
    }
    return false;
}

std::int32_t SeatController::getFreeChildSlots(std::uint32_t connectionType, bool alert) const
{
    // A connection type the seat does not output gives 0 without an alert; the alert is kept for a
    // seat whose slots are used up.
    if (!hasConnectionOutput(connectionType)) return 0;
    const auto free = kMaxSeatedConnections - static_cast<std::int32_t>(m_seatedConnections.size());
    if (free <= 0) {
        if (alert) showAlert("#{ALERT_MAX_CONNECTIONS_SEAT}");
        return 0;
    }
    return free;
}

bool SeatController::connectController(ControllerPtr child)
{
    if (!ControllerBase::connectController(child)) return false;
    // The position in this list is the hotbar slot, so new controllers go to the end. The list is
    // touched only after the base class has accepted the connection.
    if (child && acceptsSeatedInput(*child)) m_seatedConnections.push_back(child);
    return true;
}

bool SeatController::disconnectController(ControllerPtr child)
{
    if (!ControllerBase::disconnectController(child)) return false;
    // Later entries move down: with four connections, removing slot 1 turns slots 2 and 3 into 1
    // and 2.
    std::erase(m_seatedConnections, child);
    return true;
}

void SeatController::disconnectAllControllers()
{
    m_seatedConnections.clear();
    ControllerBase::disconnectAllControllers();
}

void SeatController::removeIllegalConnections()
{
    ControllerBase::removeIllegalConnections();
    // The base class has dealt with its own connections by now; this list is separate and has to
    // be filtered as well, or a hotbar key could still reach a controller that no longer takes
    // seated input.
    std::erase_if(m_seatedConnections, [this](const ControllerPtr& other) {
        if (acceptsSeatedInput(*other)) return false;
        LOG_WARNING("Removed illegal seat connection: ", getId(), " (",
                    getConnectionOutput(), ") -> ", other->getId(), " (", other->getConnectionInput(), ")");
        return true;
    });
}

void SeatController::onCharacterRemoved(const std::shared_ptr<NetObj>&)
{
    if (!m_seatedCharacter) return;
    // Moving the pointer out frees the seat before the character and the GUI hook are called, and
    // the local copy keeps the character alive until the end. Unlike unsit, this path plays no
    // sound and releases no connections.
    std::shared_ptr<Character> character = std::move(m_seatedCharacter);
    m_seatedCharacter.reset();
    character->setSeatController(nullptr);
    if (character->getOwnerId() == Character::s_localUserId && controllerOpenGuiHook) controllerOpenGuiHook(self());
}

void SeatController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    const std::int32_t id = (!toDatabase && m_seatedCharacter) ? m_seatedCharacter->getId() : -1;
    stream.write(id);
}

void SeatController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    std::int32_t id = -1;
    // The id is read from the stream even when loading from the database, where it is then
    // ignored.
    if (!stream.read(id) || fromDatabase) return;
    // An id that matches no character counts as an empty seat, so the present occupant is made to
    // leave.
    std::shared_ptr<Character> character = characterById(id);
    if (!m_seatedCharacter && character)
        sit(character);
    else if (m_seatedCharacter && !character)
        unsit(m_seatedCharacter);
}

void SeatController::writeClientState(BitStream& stream) const
{
    stream.write(m_requestCharacterId);
}

void SeatController::readClientState(BitStream& stream)
{
    readClientStateFrom(Character::s_localUserId, stream);
}

void SeatController::readClientStateFrom(std::uint64_t senderUserId, BitStream& stream)
{
    std::int32_t id = -1;
    // A stream too short for the id changes nothing and does not mark the seat changed.
    if (!stream.read(id)) return;
    applyRequest(senderUserId, id);
}

void SeatController::applyRequest(std::uint64_t senderUserId, std::int32_t characterId)
{
    std::shared_ptr<Character> character = characterById(characterId);
    if (character && character->getOwnerId() != senderUserId) {
        LOG_WARNING_REMOTE("Seat ", getId(), ": user ", senderUserId, " asked for character ", characterId,
                           " of another user; ignored");
        character.reset();
    }
    // With character 7 seated, a request for 7 makes it stand up and a request for 9 has no
    // effect; in a free seat either one would sit down.
    if (character) {
        if (!m_seatedCharacter)
            sit(character);
        else if (m_seatedCharacter == character)
            unsit(character);
    }
    // Reached for refused and ineffective requests too.
    markChanged();
}

void SeatController::playSeatSound(std::int32_t slot, const Character& character) const
{
    auto it = m_audioEvents.find(slot);
    // Silent when the seat has no audio event for this slot or no audio hook is installed.
    if (it == m_audioEvents.end() || !controllerPlayAudioHook) return;
    const btVector3& p = character.getPosition();
    controllerPlayAudioHook(it->second, Vec3f{p.x(), p.y(), p.z()}, Vec3f{}, false);
}

void SeatController::sit(const std::shared_ptr<Character>& character)
{
    const bool seated = character->setSeatController(self());
    VORLIX_ASSERT(seated && "sit");
    // The character may refuse the seat, so m_seatedCharacter is set only once it has agreed. The
    // GUI hook comes last and therefore finds the seat occupied.
    if (!seated) return;
    m_seatedCharacter = character;
    playSeatSound(ControllerAudioSlot_Enter, *character);
    if (character->getOwnerId() == Character::s_localUserId && controllerOpenGuiHook) controllerOpenGuiHook(self());
}

void SeatController::unsit(const std::shared_ptr<Character>& character)
{
    const bool left = character->setSeatController(nullptr);
    VORLIX_ASSERT(left && "unsit");
    playSeatSound(ControllerAudioSlot_Exit, *character);
    if (character->getOwnerId() == Character::s_localUserId && controllerOpenGuiHook) controllerOpenGuiHook(self());
    // Leaving releases each connected controller, so a key still held down while standing up does
    // not leave its target pressed.
    for (const ControllerPtr& connection : m_seatedConnections) connection->onInteractRelease(character);
    // Must stay last: readUpdateState passes m_seatedCharacter itself by reference, so resetting
    // it earlier would make the character parameter null while it is still in use.
    m_seatedCharacter.reset();
}

bool SeatController::getBoneOffset(const std::string& boneName, Vec3f& offset, bool& freeRotation) const
{
    auto it = m_bones.find(boneName);
    // For an unknown bone, offset and freeRotation keep the values the caller gave them.
    if (it == m_bones.end()) return false;
    offset = it->second.offset;
    freeRotation = it->second.freeRotation;
    return true;
}

std::int32_t SeatController::getSeatedIndex(const ControllerPtr& controller) const
{
    auto it = std::find(m_seatedConnections.begin(), m_seatedConnections.end(), controller);
    // The result is also the controller's hotbar slot, or -1 when it is not a seated connection.
    return it == m_seatedConnections.end() ? -1 : static_cast<std::int32_t>(it - m_seatedConnections.begin());
}
