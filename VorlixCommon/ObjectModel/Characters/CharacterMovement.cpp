/*
 * Packs movement input into four bytes and back, rounding angles to steps of about 1.4 degrees.
 * Heading and yaw wrap, so they unpack as 0 up to just under a full turn, while pitch is shifted
 * and clamped.
 */
#include "VorlixCommon/ObjectModel/Characters/CharacterMovement.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;
// 256 steps per turn, and back.
const float kPackScale = 0.7111111f / 0.017453292f;
const float kUnpackScale = 0.017453292f * 1.40625f;

std::uint8_t wrapByte(float angle)
{
    const long steps = std::lround(angle * kPackScale);
    // The remainder of a negative number is negative, hence the second one: -pi/2 gives -64,
    // stored as 192.
    return static_cast<std::uint8_t>(((steps % 256) + 256) % 256);
}

}  // namespace

PackedMovementState packMovementState(const MovementState& state)
{
    PackedMovementState packed;
    packed.bytes[0] = state.flags;
    packed.bytes[1] = wrapByte(state.heading);
    packed.bytes[2] = wrapByte(state.yaw);
    // Clamped, not wrapped: level gives 64, straight up 128.
    packed.bytes[3] = static_cast<std::uint8_t>(std::clamp<long>(std::lround((state.pitch + kHalfPi) * kPackScale), 0, 128));
    return packed;
}

MovementState unpackMovementState(const PackedMovementState& packed)
{
    MovementState state;
    state.flags = packed.bytes[0];
    state.heading = packed.bytes[1] * kUnpackScale;
    state.yaw = packed.bytes[2] * kUnpackScale;
    state.pitch = std::min<std::uint8_t>(packed.bytes[3], 128) * kUnpackScale - kHalfPi;
    return state;
}
