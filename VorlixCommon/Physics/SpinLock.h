#pragma once
// A busy-waiting lock for very short critical sections inside a physics step. The physics
// library's own spin mutex does nothing unless the library was built thread-safe, so the
// parallel step never relies on it.
#include <atomic>

// Tells the processor the thread is spinning on a value another core will change.
inline void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class SpinLock {
public:
    SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    bool tryLock() { return !m_flag.test(std::memory_order_relaxed) && !m_flag.test_and_set(std::memory_order_acquire); }
    void lock()
    {
        while (m_flag.test_and_set(std::memory_order_acquire)) {
            while (m_flag.test(std::memory_order_relaxed)) spinPause();
        }
    }
    void unlock() { m_flag.clear(std::memory_order_release); }
    bool isLocked() const { return m_flag.test(std::memory_order_relaxed); }

    // Standard Lockable names, for std::lock_guard.
    bool try_lock() { return tryLock(); }

private:
    std::atomic_flag m_flag;
};
