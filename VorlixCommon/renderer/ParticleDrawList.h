#pragma once
// One draw entry per visible particle, sorted into drawing order at the end of the particle
// engine's update: by ascending depth (a stable radix sort, linear in the count), or, once an entry carries an order key, by a stable sort
// that honours order keys within a group and falls back to depth otherwise.
#include <cstdint>
#include <vector>

namespace rend {

struct ParticleDrawEntry {
    std::uint32_t item = 0;
    std::uint32_t groupKey = 0;
    std::int32_t orderKey = 0;
    std::uint32_t unused = 0;
    double depth = 0.0;
};
static_assert(sizeof(ParticleDrawEntry) == 24);

class ParticleDrawList {
public:
    explicit ParticleDrawList(std::uint32_t capacity = 0) : m_entries(capacity), m_scratch(capacity) {}

    void reset()
    {
        m_uCount = 0;
        m_bCustomOrder = false;
    }
    // False (nothing added) when the list is full. An order key other than 0 switches the sort to
    // the stable keyed form for this update.
    bool add(const ParticleDrawEntry& entry);
    void sort();

    std::uint32_t count() const { return m_uCount; }
    std::uint32_t capacity() const { return static_cast<std::uint32_t>(m_entries.size()); }
    bool customOrder() const { return m_bCustomOrder; }
    const ParticleDrawEntry& operator[](std::uint32_t index) const { return m_entries[index]; }

private:
    void sortByDepth();

    std::vector<ParticleDrawEntry> m_entries;
    // The depth sort's other half, as large as the list: a sort allocates nothing.
    std::vector<ParticleDrawEntry> m_scratch;
    std::uint32_t m_uCount = 0;
    bool m_bCustomOrder = false;
};

}  // namespace rend
