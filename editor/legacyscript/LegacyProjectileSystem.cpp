/*
 * Turns one shot into a local projectile and a packed record for the other side. fire fills the
 * record, hands it to spawn for the projectile, then queues the record's bytes in the session.
 * Server records go to storedBlobs and client records to sentToServer. The spawn tick carries the
 * client's tick offset in the record, and spawn takes it off again for local use.
 */
#include "editor/legacyscript/LegacyProjectileSystem.h"

#include <cmath>

#include "VorlixCommon/Constants/ScriptCallbacks.h"

RecordImage<LegacyFireRecord::kSize> LegacyFireRecord::image() const
{
    RecordImage<kSize> bytes;
    bytes.put<std::uint32_t>(0, std::uint32_t(systemId));
    bytes.put<std::uint32_t>(4, std::uint32_t(systemId >> 32));
    bytes.put<std::uint32_t>(8, std::uint32_t(owner));
    bytes.put<std::uint32_t>(12, std::uint32_t(owner >> 32));
    bytes.put<std::uint64_t>(16, nameHash);
    bytes.put<std::int32_t>(24, spawnTick);
    // Each float takes four bytes, so position fills 28 to 39 and direction 40 to 51. For i = 2
    // the offsets are 36 and 48, and speed at 52 completes the 56 bytes.
    for (int i = 0; i < 3; ++i) {
        bytes.put<float>(28 + 4 * i, position[i]);
        bytes.put<float>(40 + 4 * i, direction[i]);
    }
    bytes.put<float>(52, speed);
    return bytes;
}

float LegacyProjectileSystem::angleFactor(float directionZ)
{
    // A level shot (z = 0) gives 1 and z = 0.5 gives about 0.71. From about z = 0.67 upward the
    // lower bound of 0.5 holds, and downward shots give the same values.
    const float f = std::cos(directionZ * 1.5707964f);
    if (f <= 0.5f)
        return 0.5f;
    return f >= 1.0f ? 1.0f : f;
}

void LegacyProjectileSystem::fire(LegacySession& session, bool server, const std::string& name, std::uint64_t owner,
                                  const std::array<float, 3>& position, const std::array<float, 3>& direction,
                                  float speed, std::int32_t delay)
{
    LegacyFireRecord record;
    record.systemId = id;
    record.owner = owner;
    record.nameHash = hashName64(name);
    // With current tick 1000, offset 20 and delay 5, a client records 1025 and starts its own
    // projectile at 1005. A server uses 1005 for both.
    record.spawnTick = session.currentTick + (server ? 0 : session.tickOffset) + delay;
    record.position = position;
    record.direction = direction;
    record.speed = speed;

    const auto player = session.players.find(id);
    const std::uint16_t playerObject = player == session.players.end() ? 0 : player->second.objectId;
    // The player's object id fills the high 16 bits and the shot counter the low 16: object 3 and
    // shot 7 give 0x00030007. A system id with no player gives object 0. The counter wraps within
    // its own 16 bits.
    const BlobDataKey key{(std::uint32_t(playerObject) << 16) | fireCounter, worldId, 3};
    ++fireCounter;

    spawn(session, server, record);

    const RecordImage<LegacyFireRecord::kSize> bytes = record.image();
    LegacyBlob blob{key, 0, std::vector<std::uint8_t>(bytes.data(), bytes.data() + bytes.kSize)};
    if (server) {
        blob.flags = 4;
        session.storedBlobs.push_back(std::move(blob));
    } else {
        session.sentToServer.push_back(std::move(blob));
    }
}

void LegacyProjectileSystem::spawn(const LegacySession& session, bool server, const LegacyFireRecord& record)
{
    LegacyProjectile projectile;
    // Copies only the shared base part. Speed is used below for the derived values but is not kept
    // in the projectile.
    static_cast<LegacyShotOrigin&>(projectile) = record;
    projectile.startTick = server ? record.spawnTick : record.spawnTick - session.tickOffset;
    // The movement value needs both the owner's player and that player's character, and stays 0 if
    // either is absent.
    const auto player = session.players.find(record.owner);
    if (player != session.players.end()) {
        const auto character = session.characters.find(player->second.characterId);
        if (character != session.characters.end())
            projectile.ownerMovementValue = character->second.movementValue;
    }
    projectile.angleFactor = angleFactor(record.direction[2]);
    // An unknown name gets an empty type, whose zero numbers give no derived values.
    const LegacyProjectileType& type = types[record.nameHash];
    // Both divisors are tested before use. Speed 100, factor 1, first 20 and second 5 give 5 and
    // then 5 / 5 * 0.5 = 0.5.
    if (type.first != 0.0f) {
        projectile.firstDerived = record.speed * projectile.angleFactor / type.first;
        if (type.second != 0.0f)
            projectile.secondDerived = projectile.firstDerived / type.second * 0.5f;
    }
    projectiles.push_back(projectile);
}
