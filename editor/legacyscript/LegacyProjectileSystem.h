#pragma once
// The projectile system of the older engine code as far as the script API fires into it: the
// types by name hash, the fire record a shot is sent as, and the projectiles spawned locally.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/Network/BitStream.h"
#include "editor/legacyscript/LegacySession.h"

struct LegacyProjectileType {
    std::string texts[2];
    float first = 0.0f;
    float second = 0.0f;
};

// What a shot is from its fire record to its flight: whose system fired it, whose it is, its
// type's name hash and where it starts and heads.
struct LegacyShotOrigin {
    std::uint64_t systemId = 0;
    std::uint64_t owner = 0;
    std::uint64_t nameHash = 0;
    std::array<float, 3> position{};
    std::array<float, 3> direction{};
};

// The shot as it travels: 56 bytes, the ids split into their low and high words.
struct LegacyFireRecord : LegacyShotOrigin {
    std::int32_t spawnTick = 0;
    float speed = 0.0f;

    static constexpr std::size_t kSize = 56;
    RecordImage<kSize> image() const;
};

struct LegacyProjectile : LegacyShotOrigin {
    std::int32_t startTick = 0;
    float ownerMovementValue = 0.0f;
    float angleFactor = 0.0f;
    float firstDerived = 0.0f;
    float secondDerived = 0.0f;
};

class LegacyProjectileSystem {
public:
    std::uint64_t id = 0;
    std::uint16_t worldId = 0;
    std::uint16_t fireCounter = 0;
    std::unordered_map<std::uint64_t, LegacyProjectileType> types;
    std::vector<LegacyProjectile> projectiles;

    // direction has unit length. The record goes to the server from a client and is stored for
    // the clients on the server.
    void fire(LegacySession& session, bool server, const std::string& name, std::uint64_t owner,
              const std::array<float, 3>& position, const std::array<float, 3>& direction, float speed,
              std::int32_t delay);

    // cos(z * pi/2) kept within 0.5 .. 1: steep shots travel at half their speed factor.
    static float angleFactor(float directionZ);

private:
    void spawn(const LegacySession& session, bool server, const LegacyFireRecord& record);
};
