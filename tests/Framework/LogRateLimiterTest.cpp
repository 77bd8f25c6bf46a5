// The limiter of lines a remote peer can cause: a few lines per call site and second, then one
// summary of what was left out. Time is a fake clock the tests move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "support/TestSupport.h"

namespace {

constexpr std::uint64_t kMs = 1'000'000ull;

class LogRateLimiterTest : public ::testing::Test {
protected:
    LogRateLimiterTest() { LogRateLimiter::setClock([this] { return now; }); }
    ~LogRateLimiterTest() override { LogRateLimiter::setClock({}); }

    // Two call sites of their own.
    static void refuse(int n) { LOG_INFO_REMOTE("refused ", n); }
    static void warn(int n) { LOG_WARNING_REMOTE("odd ", n); }

    testsupport::RecordingConsole log;
    std::uint64_t now = 1000 * kMs;
};

TEST_F(LogRateLimiterTest, WritesAFewLinesAWindowThenOneSummaryOfTheRest)
{
    struct Step {
        std::uint64_t atPermille;  // since the start, in thousandths of a window
        int calls;
        std::vector<std::string> written;  // lines the calls add, in order
    };
    const std::vector<Step> steps = {
        {0, 3, {"refused 0", "refused 1", "refused 2"}},
        {10, 5, {"refused 3"}},
        {999, 100, {}},
        // The next line after the window: first the count of what was left out, then the line.
        {1000, 1, {"... 104 more suppressed", "refused 108"}},
        {1500, 3, {"refused 109", "refused 110", "refused 111"}},
        // Nothing was left out of that window, so no summary.
        {2600, 2, {"refused 112", "refused 113"}},
    };
    const std::uint64_t start = now;
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.atPermille);
        now = start + step.atPermille * (LogRateLimiter::kWindowNanoseconds / 1000);
        log.clear();
        for (int i = 0; i < step.calls; ++i) refuse(n++);
        std::vector<std::string> written;
        for (const std::string& text : log.texts())
            written.push_back(text.find(" more suppressed") != std::string::npos ? text.substr(text.find("...")) : text);
        EXPECT_EQ(written, step.written);
    }
}

TEST_F(LogRateLimiterTest, EachCallSiteHasItsOwnBudgetAndTheSummaryKeepsItsKind)
{
    for (int i = 0; i < 10; ++i) {
        refuse(i);
        warn(i);
    }
    EXPECT_EQ(log.count("refused"), int(LogRateLimiter::kLinesPerWindow));
    EXPECT_EQ(log.count("odd"), int(LogRateLimiter::kLinesPerWindow));
    log.clear();
    now += LogRateLimiter::kWindowNanoseconds;
    warn(10);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u) << log.dump();
    // Located at the call site, in the warning colour and with the warning flag.
    EXPECT_NE(lines[0].text.find("LogRateLimiterTest:"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("... 6 more suppressed"), std::string::npos) << lines[0].text;
    EXPECT_EQ(lines[0].colour, LogColour::Warning);
    EXPECT_EQ(lines[0].flags, std::uint32_t(LogFlag::Warning));
}

TEST_F(LogRateLimiterTest, AFreshLogStartsWithTheFullBudget)
{
    for (int i = 0; i < 10; ++i) refuse(i);
    testsupport::RecordingConsole next;
    refuse(10);
    EXPECT_EQ(next.texts(), std::vector<std::string>{"refused 10"}) << "and no summary of the earlier log's lines";
}

TEST_F(LogRateLimiterTest, AFailedRemoteAssertionIsLimitedLikeALine)
{
    testsupport::RecordingConsole asserts{testsupport::AssertMode::Record};
    for (int i = 0; i < 50; ++i) VORLIX_ASSERT_REMOTE(i < 0);
    VORLIX_ASSERT_REMOTE(true);
    EXPECT_EQ(asserts.asserts, std::vector<std::string>(LogRateLimiter::kLinesPerWindow, "i < 0"));
}

}  // namespace
