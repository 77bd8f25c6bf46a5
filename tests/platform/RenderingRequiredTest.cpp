/*
 * Checks that VORLIX_SKIP_OUTSIDE_CI leaves the calling function at once, with a single fatal
 * failure when CI is set, even to an empty value, and a single skip when it is unset. A scoped
 * reporter captures that result, so the expected failure does not fail the test itself.
 */
#include "support/RenderingRequired.h"
#include "WindowTestEnvironment.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

void withoutADisplay()
{
    VORLIX_SKIP_OUTSIDE_CI("no display: " << 42);
    // Runs only if the macro fails to return; the captured count would then be 2, not 1.
    ADD_FAILURE() << "went on after the missing display";
}

TEST(RenderingRequired, MissingDisplayFailsUnderCiAndSkipsElsewhere)
{
    struct Case {
        const char* ci;
        bool failed;
    };
    const Case cases[] = {
        {nullptr, false},
        {"true", true},
        {"1", true},
        {"", true},  // set, even if empty
    };
    for (const Case& c : cases) {
        platform::test::ScopedEnvironment ci("CI", c.ci);
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            withoutADisplay();
        }
        const char* name = c.ci ? c.ci : "(unset)";
        ASSERT_EQ(results.size(), 1) << name;
        const ::testing::TestPartResult& result = results.GetTestPartResult(0);
        EXPECT_EQ(result.fatally_failed(), c.failed) << name;
        EXPECT_EQ(result.skipped(), !c.failed) << name;
        EXPECT_NE(std::string(result.message()).find("no display: 42"), std::string::npos) << result.message();
    }
}

}  // namespace
