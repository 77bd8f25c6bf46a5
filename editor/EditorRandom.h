#pragma once
// The editor's random numbers: 0 to 32767, as the placement constants (r x 2 pi / 32767,
// 0.15 + r x 0.2 / 32767) assume. A linear congruential generator of its own, because the
// C library's largest value here is far above 32767.
#include <cstdint>

namespace ordwright {

class EditorRandom {
public:
    static constexpr int kMax = 32767;

    void seed(std::uint32_t seed) { m_uState = seed; }
    int next()
    {
        m_uState = m_uState * 214013u + 2531011u;
        return static_cast<int>((m_uState >> 16) & 0x7FFFu);
    }

private:
    std::uint32_t m_uState = 1;
};

}  // namespace ordwright
