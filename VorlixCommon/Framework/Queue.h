#pragma once
// The engine's growable ring buffer: pushes go to (start + count) mod capacity; a push into a
// full buffer first grows it by the growth step, copying the records oldest first to slot 0.
#include <cstddef>
#include <vector>

template <typename T, typename SizeT = int>
class Queue {
public:
    explicit Queue(SizeT capacity = 1, SizeT growthStep = 1)
        : m_data(static_cast<std::size_t>(capacity > 0 ? capacity : 1)), m_growthStep(growthStep > 0 ? growthStep : 1)
    {
    }

    SizeT size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    SizeT capacity() const { return static_cast<SizeT>(m_data.size()); }

    void push(const T& value)
    {
        if (m_count == capacity()) grow();
        m_data[static_cast<std::size_t>((m_start + m_count) % capacity())] = value;
        ++m_count;
    }

    // Oldest record; the queue must not be empty.
    T pop()
    {
        T value = m_data[static_cast<std::size_t>(m_start)];
        const SizeT end = m_start + m_count;
        --m_count;
        // The start returns to 0 whenever the last record of a queue that has not wrapped is taken.
        m_start = (m_start + 1) % (end > capacity() ? capacity() : end);
        return value;
    }

private:
    void grow()
    {
        std::vector<T> grown(m_data.size() + static_cast<std::size_t>(m_growthStep));
        for (SizeT i = 0; i < m_count; ++i) grown[static_cast<std::size_t>(i)] = m_data[static_cast<std::size_t>((m_start + i) % capacity())];
        m_data.swap(grown);
        m_start = 0;
    }

    std::vector<T> m_data;
    SizeT m_growthStep;
    SizeT m_start = 0;
    SizeT m_count = 0;
};
