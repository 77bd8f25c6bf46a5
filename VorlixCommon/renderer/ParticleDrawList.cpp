#include "VorlixCommon/renderer/ParticleDrawList.h"

#include <cstdlib>
#include <utility>

namespace rend {

namespace {

int compareDepth(const void* left, const void* right)
{
    const double a = static_cast<const ParticleDrawEntry*>(left)->depth;
    const double b = static_cast<const ParticleDrawEntry*>(right)->depth;
    if (a > b)
        return 1;
    if (a < b)
        return -1;
    return 0;
}

// Whether a belongs after b in the keyed order.
bool goesAfter(const ParticleDrawEntry& a, const ParticleDrawEntry& b)
{
    if (a.groupKey == b.groupKey && a.orderKey != b.orderKey)
        return a.orderKey > b.orderKey;
    return a.depth > b.depth;
}

}  // namespace

bool ParticleDrawList::add(const ParticleDrawEntry& entry)
{
    if (m_uCount >= m_entries.size())
        return false;
    m_entries[m_uCount++] = entry;
    if (entry.orderKey != 0)
        m_bCustomOrder = true;
    return true;
}

void ParticleDrawList::sort()
{
    if (m_uCount == 0)
        return;
    if (!m_bCustomOrder) {
        std::qsort(m_entries.data(), m_uCount, sizeof(ParticleDrawEntry), compareDepth);
        return;
    }
    // Cocktail shaker sort: adjacent swaps only, so equal entries keep their order.
    std::uint32_t start = 0;
    std::uint32_t end = m_uCount - 1;
    bool swapped = true;
    while (swapped && start < end) {
        swapped = false;
        for (std::uint32_t i = start; i < end; ++i) {
            if (goesAfter(m_entries[i], m_entries[i + 1])) {
                std::swap(m_entries[i], m_entries[i + 1]);
                swapped = true;
            }
        }
        if (!swapped)
            break;
        --end;
        swapped = false;
        for (std::uint32_t i = end; i > start; --i) {
            if (goesAfter(m_entries[i - 1], m_entries[i])) {
                std::swap(m_entries[i - 1], m_entries[i]);
                swapped = true;
            }
        }
        ++start;
    }
}

}  // namespace rend
