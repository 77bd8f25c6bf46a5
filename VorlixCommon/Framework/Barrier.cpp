/*
 * Holds threads in wait until the threshold number have arrived, then releases them together and
 * refills the count for the next round, with one mutex guarding all state.
 */
#include "VorlixCommon/Framework/Barrier.h"

#include "VorlixCommon/Framework/Assert.h"

Barrier::Barrier(std::uint32_t threshold)
    : m_uThreshold(threshold), m_uCount(threshold), m_uGeneration(0)
{
}

void Barrier::setThreshold(std::uint32_t threshold)
{
    std::lock_guard lock(m_mutex);
    VORLIX_ASSERT(m_uThreshold == m_uCount);
    m_uThreshold = threshold;
    m_uCount = threshold;
}

void Barrier::wait()
{
    std::unique_lock lock(m_mutex);
    const std::uint32_t generation = m_uGeneration;
    if (--m_uCount == 0) {
        ++m_uGeneration;
        m_uCount = m_uThreshold;
        m_condition.notify_all();
        return;
    }
    // Testing the generation, not the count, absorbs spurious wakeups and frees this round's
    // threads even if the next round is already counting down.
    m_condition.wait(lock, [this, generation] { return m_uGeneration != generation; });
}

std::uint32_t Barrier::getThreshold() const
{
    std::lock_guard lock(m_mutex);
    return m_uThreshold;
}

std::uint32_t Barrier::getCount() const
{
    std::lock_guard lock(m_mutex);
    return m_uCount;
}

std::uint32_t Barrier::getGeneration() const
{
    std::lock_guard lock(m_mutex);
    return m_uGeneration;
}
