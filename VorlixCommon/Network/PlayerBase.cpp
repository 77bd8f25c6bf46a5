/*
 * Serializes an actor's character id and place, and on top of them a player's user id, container
 * ids and name. The save flag picks between two layouts: with it the place is written and the name
 * left out, without it the name is written and the place left out. Each read mirrors its write
 * field by field, so both must be called with the same flag and changed together. PlayerBase runs
 * the ActorBase part first in both directions. The place is a stored copy, refreshed from the live
 * character by syncFromCharacter.
 */
#include "VorlixCommon/Network/PlayerBase.h"

#include <bit>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/NetObj.h"

namespace {

// A vector travels as one 12-byte value: x, y, z little-endian, the 12 bytes reversed as a whole.
void writeVector(BitStream& stream, const Vec3f& vector)
{
    // With x = 1.0f (0x3F800000) bytes 0 to 3 are 00 00 80 3F; after the reversal they end the
    // value as 3F 80 00 00, and z leads.
    std::uint8_t bytes[12];
    const float values[3] = {vector.x, vector.y, vector.z};
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    stream.writeReversed(bytes, sizeof(bytes));
}

bool readVector(BitStream& stream, Vec3f& vector)
{
    std::uint8_t bytes[12];
    // On a short stream the caller's vector keeps its old value.
    if (!stream.readReversed(bytes, sizeof(bytes))) return false;
    float values[3];
    for (int i = 0; i < 3; ++i) {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b) bits |= std::uint32_t(bytes[i * 4 + b]) << (8 * b);
        values[i] = std::bit_cast<float>(bits);
    }
    vector = {values[0], values[1], values[2]};
    return true;
}

}  // namespace

void ActorBase::write(BitStream& stream, bool save) const
{
    // Ids are signed but travel as unsigned: -1 goes out as 0xFFFFFFFF and the cast in read turns
    // it back into -1.
    stream.write(static_cast<std::uint32_t>(m_iCharacterId));
    if (!save) return;
    stream.write(m_uWorldId);
    writeVector(stream, m_position);
    writeVector(stream, m_velocity);
    stream.write(m_fViewYaw);
    stream.write(m_fViewPitch);
}

bool ActorBase::read(BitStream& stream, bool save)
{
    std::uint32_t characterId = 0;
    if (!stream.read(characterId)) return false;
    m_iCharacterId = static_cast<std::int32_t>(characterId);
    if (!save) return true;
    // Stops at the first field that fails; the fields before it, the character id included, are
    // already overwritten, so a false result leaves a partly updated actor.
    return stream.read(m_uWorldId) && readVector(stream, m_position) && readVector(stream, m_velocity) &&
           stream.read(m_fViewYaw) && stream.read(m_fViewPitch);
}

void ActorBase::setCharacterId(std::int32_t characterId)
{
    VORLIX_ASSERT(SharedCore::isServer());
    // Tested again after the assert, so a client that gets past it still keeps its id.
    if (SharedCore::isServer()) m_iCharacterId = characterId;
}

std::shared_ptr<Character> ActorBase::getCharacter() const
{
    return g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getCharacter(m_iCharacterId) : nullptr;
}

bool ActorBase::syncFromCharacter()
{
    const std::shared_ptr<Character> character = getCharacter();
    // Without a live character the last stored place stays as it was.
    if (!character) return false;
    const btVector3& position = character->getPosition();
    const btVector3& velocity = character->getVelocity();
    setPlace(character->getWorldId(), Vec3f{position.x(), position.y(), position.z()},
             Vec3f{velocity.x(), velocity.y(), velocity.z()}, character->getViewYaw(), character->getViewPitch());
    return true;
}

void ActorBase::setPlace(std::uint16_t worldId, const Vec3f& position, const Vec3f& velocity, float yaw, float pitch)
{
    m_uWorldId = worldId;
    m_position = position;
    m_velocity = velocity;
    m_fViewYaw = yaw;
    m_fViewPitch = pitch;
}

void PlayerBase::write(BitStream& stream, bool save) const
{
    ActorBase::write(stream, save);
    stream.write(m_uUserId);
    stream.write(static_cast<std::uint32_t>(m_iInventoryContainerId));
    stream.write(static_cast<std::uint32_t>(m_iHotbarContainerId));
    stream.write(static_cast<std::uint32_t>(m_iCarryContainerId));
    if (save) return;
    // The length has one byte, so kMaxNameBytes must not exceed 255.
    stream.write(static_cast<std::uint8_t>(m_name.size()));
    stream.writeBytes(m_name.data(), m_name.size());
}

bool PlayerBase::read(BitStream& stream, bool save)
{
    std::uint32_t inventory = 0, hotbar = 0, carry = 0;
    if (!ActorBase::read(stream, save) || !stream.read(m_uUserId) || !stream.read(inventory) || !stream.read(hotbar) ||
        !stream.read(carry))
        return false;
    // Reached only once all three ids were read, so the containers change together or not at all.
    setContainers(static_cast<std::int32_t>(inventory), static_cast<std::int32_t>(hotbar), static_cast<std::int32_t>(carry));
    if (save) return true;
    std::uint8_t length = 0;
    if (!stream.read(length)) return false;
    std::string name(length, '\0');
    if (!stream.readBytes(name.data(), length)) return false;
    m_name = std::move(name);
    return true;
}

void PlayerBase::setName(const std::string& name)
{
    // The cut looks at the first dropped byte. With a limit of 4 and a two-byte character at bytes
    // 3 and 4, byte 4 is a continuation, so length drops to 3 and the whole character goes.
    std::size_t length = std::min(name.size(), kMaxNameBytes);
    // Never end inside a UTF-8 sequence: back up over continuation bytes.
    if (length < name.size())
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    m_name = name.substr(0, length);
}

void PlayerBase::setContainers(std::int32_t inventory, std::int32_t hotbar, std::int32_t carry)
{
    m_iInventoryContainerId = inventory;
    m_iHotbarContainerId = hotbar;
    m_iCarryContainerId = carry;
}
