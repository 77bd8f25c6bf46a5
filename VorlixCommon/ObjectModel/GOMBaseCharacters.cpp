// The registry's characters: creation, filing with their controllers in the world's physics, the
// tick, the walk velocity of each frame and the session's end.
#include <cmath>
#include <iomanip>
#include <sstream>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"

#include <cmath>
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/CharacterController.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

namespace {
// Light cyan: a character's arrival stands out among the plain start-up lines.
constexpr int kCharacterLineColour = 11;
}  // namespace

#define GOM_ASSERT_TEXT(condition, text) \
    do { if (!(condition)) ::assertFailed(text, ::logSourceName(__FILE__), __LINE__); } while (0)

std::shared_ptr<Character> GOMBase::getCharacter(std::int32_t id) const
{
    auto it = m_worldCharacterMap.find(id);
    return it.found() ? it.value() : nullptr;
}

std::shared_ptr<Character> GOMBase::createCharacter(std::uint16_t worldId, std::uint64_t owner, const std::string& data,
                                                    const btVector3& position)
{
    if (!SharedCore::isServer()) {
        GOM_ASSERT_TEXT(false, "0 && \"Create object on client :o\"");
        return nullptr;
    }
    const std::int32_t id = g_vorlixUniqueIdProvider ? g_vorlixUniqueIdProvider->getNextId(UniqueIdKind::Character) : 0;
    return makeCharacter(id, worldId, owner, data, position);
}

std::shared_ptr<Character> GOMBase::makeCharacter(std::int32_t id, std::uint16_t worldId, std::uint64_t owner,
                                                  const std::string& data, const btVector3& position)
{
    auto character = std::make_shared<Character>(id, worldId, owner, position);
    character->setSelf(character);
    character->initialize();
    // The description goes to every peer as it is: one of another form or size keeps the default.
    if (CharacterCustomization::isAcceptable(data))
        character->setCustomization(data);
    else if (!data.empty())
        LOG_WARNING("Character ", id, ": character description of ", data.size(), " bytes refused; the default is used.");
    // Streamed rather than printed into a fixed buffer: a far-off position must not cut the owner off.
    std::ostringstream line;
    line << std::fixed << std::setprecision(5) << "Created character: id=" << id << ", world=" << worldId << ", pos=("
         << position.x() << ',' << position.y() << ',' << position.z() << "), ownerId=" << owner;
    logWithColour(kCharacterLineColour, line.str());
    addCharacter(character);
    return character;
}

bool GOMBase::addCharacter(const std::shared_ptr<Character>& character)
{
    if (!character) return false;
    auto it = m_worldCharacterMap.find(character->getId());
    GOM_ASSERT_TEXT(!it.found(), "it == m_worldCharacterMap.end()");
    if (it.found()) return false;
    m_worldCharacterMap.set(character->getId(), character);
    if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(character->getWorldId()))
        physics->addCharacterController(character->getController());
    return true;
}

bool GOMBase::removeCharacter(const std::shared_ptr<Character>& character)
{
    if (!character) return false;
    if (std::shared_ptr<ControllerBase> seat = character->getSeatController()) seat->onCharacterRemoved(character);
    if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(character->getWorldId()))
        physics->removeCharacterController(character->getController());
    const bool bRemoved = m_worldCharacterMap.remove(character->getId());
    GOM_ASSERT_TEXT(bRemoved, "bRemoved");
    return bRemoved;
}

void GOMBase::characterTickPass()
{
    // A record is taken off the queue before its character is made, so a creation that queues
    // another waits for the next tick.
    for (std::size_t n = m_pendingCharacters.size(); n > 0 && !m_pendingCharacters.empty(); --n) {
        const PendingCharacter record = m_pendingCharacters.front();
        m_pendingCharacters.pop_front();
        makeCharacter(record.id, record.worldId, record.owner, record.characterData, record.position);
    }
    std::vector<std::shared_ptr<Character>> dead;
    for (std::uint32_t i = 0; i < m_worldCharacterMap.count(); ++i) {
        const std::shared_ptr<Character> character = m_worldCharacterMap.valueAt(i);
        character->onGameTick();
        if (SharedCore::isServer()) reportObject(character);
        if (character->wantsDestruction()) dead.push_back(character);
    }
    for (const auto& character : dead) removeCharacter(character);
}

void GOMBase::updateMovement(float)
{
    for (std::uint32_t i = 0; i < m_worldCharacterMap.count(); ++i) {
        Character& character = *m_worldCharacterMap.valueAt(i);
        if (!character.getController()) continue;
        // The move direction is a unit vector or zero in the character's frame (+Y ahead, +X
        // right); the view yaw turns it into the world, so the keys walk where the player looks.
        const btVector3 local = character.getMoveDirection();
        const float yaw = character.getMovementState().yaw;
        const float c = std::cos(yaw);
        const float s = std::sin(yaw);
        const btVector3 world(local.x() * c - local.y() * s, local.x() * s + local.y() * c, 0.0f);
        character.getController()->setTargetVelocity(world * character.getWalkSpeed());
    }
}

void GOMBase::cleanUpCharacters()
{
    std::vector<std::shared_ptr<Character>> all;
    for (std::uint32_t i = 0; i < m_worldCharacterMap.count(); ++i) all.push_back(m_worldCharacterMap.valueAt(i));
    for (const auto& character : all) removeCharacter(character);
}
