#pragma once
// The engine's growable ring buffer. Element i (counted from the oldest) lives in slot
// (start + i) mod capacity; a push into a full buffer first grows it by the growth step. Popping
// leaves the element in its slot until a later push overwrites it. No lock of its own: holders
// that share a queue between threads guard it themselves.
//
//   Queue<std::string> lines;            // capacity 1, growth step 1
//   lines.init(16, 8);                   // only while empty
//   lines.push("a"); lines.push("b");
//   lines.at(-1);                        // "b", the newest
//   std::string oldest = lines.pop();    // "a"
#include <cstddef>
#include <vector>

template <typename T, typename SizeT = int>
class Queue {
public:
    explicit Queue(SizeT capacity = 1, SizeT growthStep = 1, bool keepPositions = false)
        : m_data(static_cast<std::size_t>(capacity > 0 ? capacity : 1)),
          m_growthStep(growthStep > 0 ? growthStep : 1),
          m_keepPositions(keepPositions)
    {
    }

    SizeT size() const { return m_count; }
    SizeT count() const { return m_count; }
    bool empty() const { return m_count == 0; }
    SizeT capacity() const { return static_cast<SizeT>(m_data.size()); }
    SizeT growthStep() const { return m_growthStep; }
    // Slot of the oldest element.
    SizeT start() const { return m_start; }

    // Sets the capacity, growth step (at least 1) and re-laying mode and gives the queue a fresh
    // buffer; a queue that holds elements is left as it is.
    void init(SizeT capacity, SizeT growthStep, bool keepPositions = false)
    {
        if (m_count != 0) return;
        m_data.assign(static_cast<std::size_t>(capacity > 0 ? capacity : 1), T());
        m_growthStep = growthStep > 0 ? growthStep : 1;
        m_keepPositions = keepPositions;
        m_start = 0;
    }

    void push(const T& value)
    {
        if (m_count == capacity()) reserve(capacity() + m_growthStep);
        m_data[slot((m_start + m_count) % capacity())] = value;
        ++m_count;
    }

    // Removes and returns the oldest element; an empty queue gives a default element and stays
    // as it is.
    T pop()
    {
        if (m_count == 0) return T();
        T value = m_data[slot(m_start)];
        popFront();
        return value;
    }

    // Drops the oldest element (it stays in its slot); nothing happens on an empty queue.
    void popFront()
    {
        if (m_count == 0) return;
        const SizeT end = m_start + m_count;
        --m_count;
        // The start returns to 0 whenever the last element of a queue that has not wrapped goes.
        m_start = (m_start + 1) % (end > capacity() ? capacity() : end);
    }

    // Element index counted from the oldest; a negative index counts from the newest (-1) and is
    // folded into the queue. An empty queue gives a default element.
    T& at(SizeT index)
    {
        if (m_count == 0) {
            m_empty = T();
            return m_empty;
        }
        if (index < 0) {
            index %= m_count;
            if (index < 0) index += m_count;
        }
        const SizeT end = m_start + m_count;
        return m_data[slot((m_start + index) % (end > capacity() ? capacity() : end))];
    }
    const T& at(SizeT index) const { return const_cast<Queue*>(this)->at(index); }

    // Grows the buffer to `newCapacity` slots; a queue never shrinks. Without keep-positions the
    // elements move in order to slots 0 .. count - 1; with it every element keeps its slot and
    // those that had wrapped round to the front move to the slots after the old end (when the new
    // buffer is too small for that, the elements are laid out in order instead).
    void reserve(SizeT newCapacity)
    {
        const SizeT oldCapacity = capacity();
        if (newCapacity <= oldCapacity) return;
        std::vector<T> grown(static_cast<std::size_t>(newCapacity));
        const SizeT end = m_start + m_count;
        if (m_keepPositions && end <= newCapacity) {
            for (SizeT i = 0; i < oldCapacity; ++i) grown[slot(i)] = m_data[slot(i)];
            for (SizeT i = 0; i + oldCapacity < end; ++i) grown[slot(oldCapacity + i)] = m_data[slot(i)];
        } else {
            for (SizeT i = 0; i < m_count; ++i) grown[slot(i)] = m_data[slot((m_start + i) % oldCapacity)];
            m_start = 0;
        }
        m_data.swap(grown);
    }
    void grow(SizeT newCapacity) { reserve(newCapacity); }

private:
    static std::size_t slot(SizeT index) { return static_cast<std::size_t>(index); }

    std::vector<T> m_data;
    SizeT m_growthStep;
    bool m_keepPositions = false;
    SizeT m_start = 0;
    SizeT m_count = 0;
    T m_empty{};
};
