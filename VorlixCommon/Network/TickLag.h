#pragma once
// Round trip between client and server in game ticks, and the offset a client adds to its own
// tick to choose which received tick state to show.
#include <array>
#include <cstdint>

class TickLag {
public:
    static constexpr std::uint32_t kSampleCount = 40;

    struct Sample {
        std::uint32_t echoedClientTick = 0;
        std::uint32_t serverTick = 0;
        std::uint32_t lag = 0;
    };

    TickLag();
    ~TickLag();
    TickLag(const TickLag&) = delete;
    TickLag& operator=(const TickLag&) = delete;

    // e: the client tick the server echoed, s: the server's tick, c: the client's tick now.
    void addSample(std::uint32_t e, std::uint32_t s, std::uint32_t c);
    // Half the worst stored round trip, rounded up, plus two ticks; 2 without samples.
    std::uint32_t estimateLag() const;
    // Keeps the display offset within [target, target + 4], moving it only after five updates in
    // a row outside that band.
    void update(std::uint32_t clientTick);

    std::int32_t getDisplayOffset() const { return m_iDisplayOffset; }
    std::uint32_t getSampleCount() const { return m_uSampleCount; }
    // The newest sample; zeros before the first.
    Sample getNewestSample() const;

private:
    std::uint32_t m_uSampleCount = 0;
    std::int32_t m_iNewestIndex = -1;
    std::array<Sample, kSampleCount> m_samples{};
    std::int32_t m_iDisplayOffset = 0;
    std::int32_t m_iLowCount = 0;
    std::int32_t m_iHighCount = 0;
};

extern TickLag* g_vorlixTickLag;
