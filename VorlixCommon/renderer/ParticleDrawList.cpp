#include "VorlixCommon/renderer/ParticleDrawList.h"

#include <cstring>
#include <utility>

namespace rend {

namespace {

// The depth's bits as an unsigned key in the order of the depths: negative values reversed below
// the positive ones (-0 just below +0).
std::uint64_t depthKey(double depth)
{
    std::uint64_t bits;
    std::memcpy(&bits, &depth, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t(1) << 63);
}

constexpr int kDigitBits = 8;
constexpr int kDigits = 64 / kDigitBits;
constexpr std::size_t kBuckets = std::size_t(1) << kDigitBits;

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
        sortByDepth();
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

void ParticleDrawList::sortByDepth()
{
    // Least significant digit first; a digit every entry shares moves nothing and is skipped (the
    // low digits of a depth that came from a float are all zero).
    std::uint32_t counts[kDigits][kBuckets] = {};
    for (std::uint32_t i = 0; i < m_uCount; ++i) {
        const std::uint64_t key = depthKey(m_entries[i].depth);
        for (int digit = 0; digit < kDigits; ++digit)
            ++counts[digit][(key >> (digit * kDigitBits)) & (kBuckets - 1)];
    }
    ParticleDrawEntry* from = m_entries.data();
    ParticleDrawEntry* to = m_scratch.data();
    for (int digit = 0; digit < kDigits; ++digit) {
        std::uint32_t* count = counts[digit];
        const int shift = digit * kDigitBits;
        if (count[(depthKey(from[0].depth) >> shift) & (kBuckets - 1)] == m_uCount)
            continue;
        std::uint32_t offset = 0;
        for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
            const std::uint32_t n = count[bucket];
            count[bucket] = offset;
            offset += n;
        }
        for (std::uint32_t i = 0; i < m_uCount; ++i)
            to[count[(depthKey(from[i].depth) >> shift) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != m_entries.data())
        std::memcpy(m_entries.data(), from, std::size_t(m_uCount) * sizeof(ParticleDrawEntry));
}

}  // namespace rend
