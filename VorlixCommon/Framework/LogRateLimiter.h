#pragma once
// Lines that a remote peer can cause (a refused request, a bad action, a message of a kind we no
// longer take) are written through a limiter of their own call site: a few lines a window, then
// silence, and with the next line after the window one summary "... N more suppressed". One
// peer flooding bad messages so costs the log a few lines every quarter of a minute (a few KB a
// minute for each call site) instead of one per message.
//
// Any thread; each limiter takes its own lock.
#include <cstdint>
#include <functional>
#include <mutex>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"

class LogRateLimiter {
public:
    // Lines written per window and call site; the summary line comes on top.
    static constexpr std::uint32_t kLinesPerWindow = 4;
    static constexpr std::uint64_t kWindowNanoseconds = 15'000'000'000ull;

    constexpr LogRateLimiter() = default;
    // A budget of its own: lines per window of the given length.
    constexpr LogRateLimiter(std::uint32_t linesPerWindow, std::uint64_t windowNanoseconds)
        : m_linesPerWindow(linesPerWindow), m_windowNanoseconds(windowNanoseconds)
    {
    }
    LogRateLimiter(const LogRateLimiter&) = delete;
    LogRateLimiter& operator=(const LogRateLimiter&) = delete;

    // True when the line may be written. When the line opens a new window after lines were
    // suppressed, the summary is written first, located at file:line, in the colour and flags
    // the suppressed lines had.
    bool admit(const char* file, int line, int colour, std::uint32_t flags);

    // Every limiter starts afresh with its next line, its count of suppressed lines dropped
    // (a new log: each test starts with the full budget).
    static void resetAll();

    // Monotonic nanoseconds that every limiter reads; an empty clock restores the steady clock.
    // Tests set their own.
    static void setClock(std::function<std::uint64_t()> clock);

private:
    std::uint32_t m_linesPerWindow = kLinesPerWindow;
    std::uint64_t m_windowNanoseconds = kWindowNanoseconds;
    std::mutex m_mutex;
    std::uint64_t m_generation = 0;
    bool m_bStarted = false;
    std::uint64_t m_windowStart = 0;
    std::uint32_t m_written = 0;
    std::uint64_t m_suppressed = 0;
};

// One static limiter per expansion, so each call site has its own budget.
#define VORLIX_LOG_LIMITED(colour, flags, write)                                                        \
    do {                                                                                                \
        static LogRateLimiter vorlixSiteLimiter;                                                        \
        if (vorlixSiteLimiter.admit(VORLIX_LOG_FILE, __LINE__, (colour), (flags))) { write; }          \
    } while (0)

// Plain, warning and error lines a remote peer can trigger.
#define LOG_INFO_REMOTE(...) VORLIX_LOG_LIMITED(LogColour::Plain, LogFlag::Default, ::logInfo(__VA_ARGS__))
#define LOG_WARNING_REMOTE(...) \
    VORLIX_LOG_LIMITED(LogColour::Warning, LogFlag::Warning, LOG_WARNING(__VA_ARGS__))
#define LOG_ERROR_REMOTE(...) VORLIX_LOG_LIMITED(LogColour::Error, LogFlag::Error, LOG_ERROR(__VA_ARGS__))
// An assertion a remote peer can fail: reported through the assert hook, limited like a line.
#define VORLIX_ASSERT_REMOTE(condition)                                                                  \
    do {                                                                                                \
        if (!(condition))                                                                               \
            VORLIX_LOG_LIMITED(LogColour::Error, LogFlag::Error,                                        \
                               ::assertFailed(#condition, ::logSourceName(__FILE__), __LINE__));        \
    } while (0)
