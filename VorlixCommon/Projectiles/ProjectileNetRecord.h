#pragma once
// The fire record of one projectile as it travels between client and server (blob channel 3):
// 47 bytes, packed, little-endian.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <LinearMath/btVector3.h>

struct ProjectileNetRecord {
    static constexpr std::size_t kSize = 47;
    // Blob channel of projectile records.
    static constexpr std::uint8_t kChannel = 3;

    std::uint16_t definitionIndex = 0;
    std::uint8_t ownerKind = 0;
    std::uint32_t ownerId = 0;
    btVector3 position{0, 0, 0};
    btVector3 velocity{0, 0, 0};
    btVector3 visualStart{0, 0, 0};
    // The server tick at which the projectile is at position.
    std::uint32_t tick = 0;

    std::array<std::uint8_t, kSize> toBytes() const;
    // Empty unless exactly kSize bytes are given.
    static std::optional<ProjectileNetRecord> fromBytes(std::span<const std::uint8_t> bytes);
};
