#pragma once
// A player's movement input, its 4-byte wire form, and the ring of received per-tick values a
// client plays back at a delayed tick.
#include <array>
#include <cstdint>

#include <LinearMath/btVector3.h>

namespace MovementFlag {
enum : std::uint8_t {
    Jump = 0x01,
    Crouch = 0x02,
    Moving = 0x04,
    Sprint = 0x08,
    Aim = 0x10,
    // The input bits a client sets; the others keep their stored values on the server.
    InputMask = 0x1F,
};
}

struct MovementState {
    std::uint8_t flags = 0;
    float heading = 0.0f;  // radians about z from +x towards +y
    float yaw = 0.0f;
    float pitch = 1.5707964f;  // -pi/2 down .. +pi/2 up
    friend bool operator==(const MovementState&, const MovementState&) = default;
};

// flags, heading, yaw, pitch: one byte each, 256 steps per turn; pitch 0..128 from down to up.
struct PackedMovementState {
    std::array<std::uint8_t, 4> bytes{0, 0, 0, 64};
    friend bool operator==(const PackedMovementState&, const PackedMovementState&) = default;
};

PackedMovementState packMovementState(const MovementState& state);
// The pitch byte is held to 0..128 (level and up to straight up or down): a sender cannot place
// the view outside the half turn.
MovementState unpackMovementState(const PackedMovementState& packed);

enum class TickLookup : std::uint8_t {
    Empty = 0,
    Older = 1,    // the tick is older than every entry: the oldest value
    Exact = 2,
    Newer = 3,    // newer than every entry: the newest value
    Between = 4,  // between two entries
};

// The ten newest received values by server tick. Ticks compare as unsigned numbers.
template <typename T>
class TickBuffer {
public:
    static constexpr std::uint32_t kSize = 10;

    explicit TickBuffer(const T& initial = T{}) { m_entries.fill({0, initial}); }

    void push(std::uint32_t tick, const T& value)
    {
        if (m_count < kSize) ++m_count;
        m_entries[m_next] = {tick, value};
        m_next = (m_next + 1) % kSize;
    }
    std::uint32_t count() const { return m_count; }

    // Between two entries, interpolate(older, newer, f) gives the value (f from older to newer).
    template <typename Interpolate>
    TickLookup lookup(std::uint32_t tick, T& value, Interpolate&& interpolate) const
    {
        if (m_count == 0) return TickLookup::Empty;
        if (m_count == 1) {
            const Entry& only = newest(0);
            value = only.value;
            return only.tick == tick ? TickLookup::Exact : (only.tick < tick ? TickLookup::Newer : TickLookup::Older);
        }
        for (std::uint32_t i = 0; i + 1 < m_count; ++i) {
            const Entry& newer = newest(i);
            const Entry& older = newest(i + 1);
            if (tick > newer.tick) {
                value = newer.value;
                return TickLookup::Newer;
            }
            if (tick == newer.tick) {
                value = newer.value;
                return TickLookup::Exact;
            }
            if (tick > older.tick) {
                const float f = float(tick - older.tick) / float(newer.tick - older.tick);
                value = interpolate(older.value, newer.value, f);
                return TickLookup::Between;
            }
            if (tick == older.tick) {
                value = older.value;
                return TickLookup::Exact;
            }
        }
        value = m_entries[(m_next + kSize - m_count) % kSize].value;
        return TickLookup::Older;
    }

private:
    struct Entry {
        std::uint32_t tick;
        T value;
    };
    const Entry& newest(std::uint32_t i) const { return m_entries[(m_next + 2 * kSize - 1 - i) % kSize]; }

    std::array<Entry, kSize> m_entries;
    std::uint32_t m_count = 0;
    std::uint32_t m_next = 0;
};

// Movement states are not blended: between two ticks the older state holds.
inline MovementState holdOlder(const MovementState& older, const MovementState&, float) { return older; }
inline btVector3 blendPositions(const btVector3& older, const btVector3& newer, float f)
{
    return newer * f + older * (1.0f - f);
}
