/*
 * Decides, limiter by limiter, whether a log line may be written, in windows that open with a line
 * rather than at fixed times. The clock and the generation counter are shared by every limiter,
 * while window state stays under the limiter's own lock. The clock is read before that lock is
 * taken, so admit never holds both mutexes.
 */
#include "VorlixCommon/Framework/LogRateLimiter.h"

#include <atomic>
#include <chrono>

namespace {

std::uint64_t steadyNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::atomic<std::uint64_t> g_generation{0};
std::mutex g_clockMutex;
std::function<std::uint64_t()> g_clock;

std::uint64_t now()
{
    // The clock runs with this lock held, so it must not call setClock or log through a limiter.
    std::lock_guard<std::mutex> lock(g_clockMutex);
    return g_clock ? g_clock() : steadyNanoseconds();
}

}  // namespace

// Limiters are not visited here; each sees the changed number in its next admit.
void LogRateLimiter::resetAll() { g_generation.fetch_add(1); }

void LogRateLimiter::setClock(std::function<std::uint64_t()> clock)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

bool LogRateLimiter::admit(const char* file, int line, int colour, std::uint32_t flags)
{
    const std::uint64_t time = now();
    std::uint64_t summary = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uint64_t generation = g_generation.load();
        if (generation != m_generation) {
            m_generation = generation;
            m_bStarted = false;
            m_suppressed = 0;
        }
        // A clock that went back (a test's fake clock set anew) starts a fresh window too.
        if (!m_bStarted || time < m_windowStart || time - m_windowStart >= m_windowNanoseconds) {
            m_bStarted = true;
            m_windowStart = time;
            m_written = 0;
            summary = m_suppressed;
            m_suppressed = 0;
        }
        // With 4 lines per window, calls 5 to 9 return false and leave 5 for the next summary.
        if (m_written >= m_linesPerWindow) {
            ++m_suppressed;
            return false;
        }
        ++m_written;
    }
    // Written outside the limiter's lock: the sink may log again from its listener.
    if (summary > 0) logWrite(formatLogText(file, line, logConcat("... ", summary, " more suppressed")), colour, flags);
    return true;
}
