#pragma once
// Hash map whose entries live in one array: no allocation per entry, and a lookup touches one or
// two cache lines. A body files every cell its shapes cover, so a plate of many thousand blocks
// keeps tens of thousands of entries; node-based maps spent most of the build in the allocator
// and in cache misses that grew with the plate.
//
// Linear probing over a power-of-two table kept at most three quarters full: a fuller table keeps
// a large body's index in the processor's cache, and probes stay short. Erasing shifts the
// entries that follow back into the hole, so no deleted markers pile up.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class FlatHashMap {
public:
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    void clear()
    {
        m_slots.clear();
        m_count = 0;
        m_shift = 64;
    }

    Value* find(const Key& key) { return const_cast<Value*>(std::as_const(*this).find(key)); }
    const Value* find(const Key& key) const
    {
        if (m_slots.empty()) return nullptr;
        for (std::size_t i = home(key);; i = next(i)) {
            const Slot& slot = m_slots[i];
            if (!slot.used) return nullptr;
            if (slot.key == key) return &slot.value;
        }
    }
    bool contains(const Key& key) const { return find(key) != nullptr; }

    // The value filed under key, made default when missing.
    Value& operator[](const Key& key)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3) grow();
        std::size_t i = home(key);
        for (; m_slots[i].used; i = next(i)) {
            if (m_slots[i].key == key) return m_slots[i].value;
        }
        m_slots[i].used = true;
        m_slots[i].key = key;
        m_slots[i].value = Value();
        ++m_count;
        return m_slots[i].value;
    }

    // False when the key was not there.
    bool erase(const Key& key)
    {
        return eraseIf(key, [](const Value&) { return true; });
    }

    // Erases the key if its value passes the test, in one walk of the table. False when the key
    // was not there or its value failed.
    template <typename Test>
    bool eraseIf(const Key& key, Test&& test)
    {
        if (m_slots.empty()) return false;
        std::size_t hole = home(key);
        for (;; hole = next(hole)) {
            if (!m_slots[hole].used) return false;
            if (m_slots[hole].key == key) break;
        }
        if (!test(std::as_const(m_slots[hole].value))) return false;
        // Later entries of the same run move back into the hole unless that would put them
        // before their home slot.
        for (std::size_t i = next(hole); m_slots[i].used; i = next(i)) {
            const std::size_t want = home(m_slots[i].key);
            const bool reachable = hole <= i ? (want <= hole || want > i) : (want <= hole && want > i);
            if (reachable) {
                m_slots[hole] = std::move(m_slots[i]);
                hole = i;
            }
        }
        m_slots[hole].used = false;
        --m_count;
        return true;
    }

private:
    // The flag sits between key and value, where a key of three ints leaves padding anyway.
    struct Slot {
        Key key{};
        bool used = false;
        Value value{};
    };

    std::size_t home(const Key& key) const
    {
        // The multiply spreads keys whose hashes differ only in high or only in low bits.
        return static_cast<std::size_t>((static_cast<std::uint64_t>(Hash{}(key)) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
        m_slots.assign(capacity, Slot{});
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) --m_shift;
        for (Slot& slot : old) {
            if (!slot.used) continue;
            std::size_t i = home(slot.key);
            while (m_slots[i].used) i = next(i);
            m_slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    unsigned m_shift = 64;
};
