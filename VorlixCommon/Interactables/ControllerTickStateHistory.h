#pragma once
// The last ten per-tick states a client received for one controller, in the order received
// (increasing tick). Playback asks for the value at a tick that lies a little behind the newest.
#include <array>
#include <cstdint>

template <typename T>
class ControllerTickStateHistory {
public:
    static constexpr std::uint32_t kCapacity = 10;

    struct Entry {
        std::uint32_t tick = 0;
        T value{};
    };

    // When full, the oldest entry is overwritten.
    void append(std::uint32_t tick, T value)
    {
        m_entries[m_writeIndex] = Entry{tick, value};
        m_writeIndex = (m_writeIndex + 1) % kCapacity;
        if (m_count < kCapacity) ++m_count;
    }

    bool empty() const { return m_count == 0; }
    std::uint32_t size() const { return m_count; }

    // The value of the newest entry whose tick is at or before `tick`, or the oldest entry's when
    // `tick` precedes them all. False only for an empty history.
    bool lookup(std::uint32_t tick, T& value) const
    {
        if (m_count == 0) return false;
        for (std::uint32_t back = 1; back <= m_count; ++back) {
            const Entry& entry = at(back);
            if (tick >= entry.tick) {
                value = entry.value;
                return true;
            }
        }
        value = at(m_count).value;
        return true;
    }

private:
    // back = 1 is the newest entry.
    const Entry& at(std::uint32_t back) const { return m_entries[(m_writeIndex + kCapacity - back) % kCapacity]; }

    std::array<Entry, kCapacity> m_entries{};
    std::uint32_t m_count = 0;
    std::uint32_t m_writeIndex = 0;
};

using ByteTickStateHistory = ControllerTickStateHistory<std::uint8_t>;
