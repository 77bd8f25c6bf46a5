#pragma once
// The clock of the frame timing and of the connection time-outs, in nanoseconds. Tests replace
// it with a clock they advance by hand.
#include <cstdint>
#include <functional>

using AppClockFunction = std::function<std::int64_t()>;

std::int64_t appClockNanoseconds();
// An empty function restores the steady clock.
void setAppClock(AppClockFunction clock);

// Stopwatch over the application clock.
class SimpleTimer {
public:
    void start()
    {
        m_iStart = appClockNanoseconds();
        m_bRunning = true;
    }
    // Elapsed seconds; 0 when it was not running.
    double stop()
    {
        double elapsed = elapsedSeconds();
        m_bRunning = false;
        return elapsed;
    }
    bool isRunning() const { return m_bRunning; }
    double elapsedSeconds() const { return m_bRunning ? (appClockNanoseconds() - m_iStart) * 1e-9 : 0.0; }

private:
    std::int64_t m_iStart = 0;
    bool m_bRunning = false;
};
