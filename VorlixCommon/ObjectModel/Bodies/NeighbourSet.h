#pragma once
// The sorted indexes of the shapes one shape touches. A block touches at most a handful of others,
// so those indexes live inside the shape itself: walking a body's neighbour graph (a split visits
// every shape) then reads one object per shape instead of a tree of separately allocated nodes,
// and linking a shape allocates nothing. Larger counts move to one array on the heap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

class NeighbourSet {
public:
    using value_type = std::uint32_t;
    using const_iterator = const std::uint32_t*;
    using iterator = const_iterator;

    NeighbourSet() = default;
    NeighbourSet(const NeighbourSet& other) { assign(other); }
    NeighbourSet& operator=(const NeighbourSet& other)
    {
        if (this != &other) assign(other);
        return *this;
    }

    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear()
    {
        m_size = 0;
        m_heap.reset();
        m_capacity = kInline;
    }

    const_iterator find(std::uint32_t value) const
    {
        const_iterator at = lowerBound(value);
        return at != end() && *at == value ? at : end();
    }
    bool contains(std::uint32_t value) const { return find(value) != end(); }

    // False when the value was there already.
    bool insert(std::uint32_t value)
    {
        const std::size_t at = static_cast<std::size_t>(lowerBound(value) - data());
        if (at < m_size && data()[at] == value) return false;
        if (m_size == m_capacity) grow();
        std::uint32_t* values = data();
        std::copy_backward(values + at, values + m_size, values + m_size + 1);
        values[at] = value;
        ++m_size;
        return true;
    }

    // False when the value was not there.
    bool erase(std::uint32_t value)
    {
        std::uint32_t* values = data();
        std::uint32_t* at = values + (lowerBound(value) - values);
        if (at == values + m_size || *at != value) return false;
        std::copy(at + 1, values + m_size, at);
        --m_size;
        return true;
    }

    friend bool operator==(const NeighbourSet& a, const NeighbourSet& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::uint32_t kInline = 6;

    std::uint32_t* data() { return m_heap ? m_heap.get() : m_inline; }
    const std::uint32_t* data() const { return m_heap ? m_heap.get() : m_inline; }
    const_iterator lowerBound(std::uint32_t value) const { return std::lower_bound(begin(), end(), value); }

    void grow()
    {
        const std::uint32_t capacity = m_capacity * 2;
        auto heap = std::make_unique<std::uint32_t[]>(capacity);
        std::copy(begin(), end(), heap.get());
        m_heap = std::move(heap);
        m_capacity = capacity;
    }

    void assign(const NeighbourSet& other)
    {
        clear();
        if (other.m_size > kInline) {
            m_heap = std::make_unique<std::uint32_t[]>(other.m_size);
            m_capacity = other.m_size;
        }
        std::copy(other.begin(), other.end(), data());
        m_size = other.m_size;
    }

    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = kInline;
    std::uint32_t m_inline[kInline] = {};
    std::unique_ptr<std::uint32_t[]> m_heap;
};
