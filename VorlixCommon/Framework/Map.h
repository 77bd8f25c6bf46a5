#pragma once
// The engine's small associative container: keys and values in two parallel arrays, found by
// linear search with a remembered last hit. Tuned for a handful to a few hundred entries looked up
// by id many times per frame.
//
// Entries occupy indices 0 .. count-1 without holes, in insertion order except where remove moved
// the last entry into a hole; callers walk a map by index. Only the last-hit index is atomic:
// concurrent find calls on an unchanged map are safe, every change must be exclusive.
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/AllocationCounters.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

template <typename Key, typename Value>
class Map {
    // Keys live in a C allocation and are copied bytewise when the arrays grow.
    static_assert(std::is_trivially_copyable_v<Key>, "Map keys must be trivially copyable");

public:
    template <typename MapType>
    struct BasicIterator {
        MapType* map;
        std::uint32_t index;

        bool found() const { return index < map->m_count; }
        const Key& key() const { return map->m_keys[index]; }
        auto& value() const { return map->m_values[index]; }
    };
    using Iterator = BasicIterator<Map>;
    using ConstIterator = BasicIterator<const Map>;

    explicit Map(std::int32_t initialCapacity = 0)
    {
        if (initialCapacity < 0) assertFailed("newSize >= 0", __FILE__, __LINE__);
        allocate(initialCapacity > 0 ? static_cast<std::uint32_t>(initialCapacity) : 0u);
    }

    ~Map() { release(); }

    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    Map(Map&& other) noexcept { takeFrom(other); }
    Map& operator=(Map&& other) noexcept
    {
        if (this != &other) {
            release();
            takeFrom(other);
        }
        return *this;
    }

    std::uint32_t count() const { return m_count; }
    std::uint32_t capacity() const { return m_capacity; }
    const Key& keyAt(std::uint32_t index) const { return m_keys[index]; }
    Value& valueAt(std::uint32_t index) { return m_values[index]; }
    const Value& valueAt(std::uint32_t index) const { return m_values[index]; }

    // After many removals: the arrays cut to the next power of two above the count, when that is
    // a quarter of the capacity or less.
    void shrink()
    {
        std::uint32_t newCapacity = 1;
        while (newCapacity <= m_count) newCapacity *= 2;
        if (newCapacity * 4 <= m_capacity) moveTo(newCapacity);
    }

    // index == count() when the key is missing.
    Iterator find(const Key& key) { return {this, findIndex(key)}; }
    ConstIterator find(const Key& key) const { return {this, findIndex(key)}; }

    Value& findOrInsert(const Key& key)
    {
        const std::uint32_t index = search(key);
        if (index < m_count) return m_values[index];
        // append may grow the arrays: take the index before touching m_values.
        const std::uint32_t added = append(key);
        return m_values[added];
    }

    void set(const Key& key, Value value)
    {
        const std::uint32_t index = search(key);
        if (index < m_count) {
            m_values[index] = std::move(value);
            return;
        }
        const std::uint32_t added = append(key);
        m_values[added] = std::move(value);
    }

    bool remove(const Key& key)
    {
        const std::uint32_t index = search(key);
        if (index >= m_count) return false;
        --m_count;
        if (index != m_count) {
            m_keys[index] = m_keys[m_count];
            m_values[index] = std::move(m_values[m_count]);
        }
        m_keys[m_count] = Key{};
        m_values[m_count] = Value{};
        return true;
    }

    void clear()
    {
        for (std::uint32_t i = 0; i < m_count; ++i) {
            m_keys[i] = Key{};
            m_values[i] = Value{};
        }
        m_count = 0;
    }

private:
    std::uint32_t findIndex(const Key& key) const
    {
        const std::uint32_t hint = m_lastHit.load(std::memory_order_relaxed);
        if (hint < m_count && m_keys[hint] == key) return hint;
        const std::uint32_t index = search(key);
        if (index < m_count) m_lastHit.exchange(index, std::memory_order_relaxed);
        return index;
    }

    std::uint32_t search(const Key& key) const
    {
        for (std::uint32_t i = 0; i < m_count; ++i) {
            if (m_keys[i] == key) return i;
        }
        return m_count;
    }

    std::uint32_t append(const Key& key)
    {
        if (m_count == m_capacity) grow();
        m_keys[m_count] = key;
        return m_count++;
    }

    // The next power of two above the current capacity: 0 -> 1, 1 -> 2, 2 and 3 -> 4, 4..7 -> 8.
    void grow()
    {
        std::uint32_t newCapacity = 1;
        while (newCapacity <= m_capacity) newCapacity *= 2;
        moveTo(newCapacity);
    }

    void moveTo(std::uint32_t newCapacity)
    {
        Key* oldKeys = m_keys;
        Value* oldValues = m_values;
        const std::uint32_t count = m_count;
        allocate(newCapacity);
        for (std::uint32_t i = 0; i < count; ++i) {
            m_keys[i] = oldKeys[i];
            m_values[i] = std::move(oldValues[i]);
        }
        m_count = count;
        freeArrays(oldKeys, oldValues);
    }

    void allocate(std::uint32_t capacity)
    {
        // malloc(0) may return null; one byte keeps "allocated" and "failed" apart.
        void* keys = std::malloc(capacity ? capacity * sizeof(Key) : 1);
        if (!keys) throw std::bad_alloc();
        m_keys = static_cast<Key*>(keys);
        for (std::uint32_t i = 0; i < capacity; ++i) new (&m_keys[i]) Key{};
        countAllocation();
        m_values = new Value[capacity]();  // value-initialised: a new slot reads as Value{}
        countAllocation();
        m_capacity = capacity;
        m_count = 0;
        m_lastHit.store(0, std::memory_order_relaxed);
    }

    static void freeArrays(Key* keys, Value* values)
    {
        if (keys) {
            std::free(keys);
            countDeallocation();
        }
        if (values) {
            delete[] values;
            countDeallocation();
        }
    }

    void release()
    {
        freeArrays(m_keys, m_values);
        m_keys = nullptr;
        m_values = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    void takeFrom(Map& other)
    {
        m_count = other.m_count;
        m_capacity = other.m_capacity;
        m_lastHit.store(other.m_lastHit.load(std::memory_order_relaxed), std::memory_order_relaxed);
        m_keys = other.m_keys;
        m_values = other.m_values;
        other.m_keys = nullptr;
        other.m_values = nullptr;
        other.m_count = 0;
        other.m_capacity = 0;
    }

    std::uint32_t m_count = 0;
    std::uint32_t m_capacity = 0;
    mutable std::atomic<std::uint32_t> m_lastHit{0};
    Key* m_keys = nullptr;
    Value* m_values = nullptr;
};
