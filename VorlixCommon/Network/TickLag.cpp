#include "VorlixCommon/Network/TickLag.h"

#include <algorithm>

#include "VorlixCommon/Framework/Assert.h"

TickLag* g_vorlixTickLag = nullptr;

TickLag::TickLag()
{
    VORLIX_ASSERT(g_vorlixTickLag == nullptr);
    g_vorlixTickLag = this;
}

TickLag::~TickLag()
{
    if (g_vorlixTickLag == this)
        g_vorlixTickLag = nullptr;
}

void TickLag::addSample(std::uint32_t e, std::uint32_t s, std::uint32_t c)
{
    m_iNewestIndex = m_iNewestIndex + 1 >= std::int32_t(kSampleCount) ? 0 : m_iNewestIndex + 1;
    m_uSampleCount = std::min(m_uSampleCount + 1, kSampleCount);
    m_samples[std::size_t(m_iNewestIndex)] = {e, s, c - e};
}

std::uint32_t TickLag::estimateLag() const
{
    if (m_uSampleCount == 0)
        return 2;
    std::uint32_t worst = 0;
    for (std::uint32_t i = 0; i < m_uSampleCount; ++i)
        worst = std::max(worst, m_samples[i].lag);
    return ((worst + 1) >> 1) + 2;
}

TickLag::Sample TickLag::getNewestSample() const
{
    return m_iNewestIndex < 0 ? Sample{} : m_samples[std::size_t(m_iNewestIndex)];
}

void TickLag::update(std::uint32_t clientTick)
{
    if (m_uSampleCount == 0)
        return;
    const Sample newest = getNewestSample();
    // Unsigned arithmetic as on the wire, read back as a signed tick offset.
    const auto target = std::int32_t(((newest.lag + 1) >> 1) + newest.serverTick - clientTick - estimateLag());
    // The band is compared in 64 bits: a server tick far from ours puts the target at the edge of
    // the 32-bit range, where target + 4 would overflow.
    const std::int64_t wideTarget = target;
    m_iLowCount = m_iDisplayOffset >= wideTarget ? 0 : m_iLowCount + 1;
    m_iHighCount = m_iDisplayOffset <= wideTarget + 4 ? 0 : m_iHighCount + 1;
    if (m_iLowCount > 4) {
        m_iLowCount = 0;
        m_iDisplayOffset = static_cast<std::int32_t>(static_cast<std::uint32_t>(target) + 2u);
    }
    if (m_iHighCount > 4) {
        m_iDisplayOffset = target;
        m_iHighCount = 0;
    }
}
