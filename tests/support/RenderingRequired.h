#pragma once
// Tests that need a display, a window or an OpenGL 4.5 context skip on a machine that lacks one,
// but under CI (the environment variable CI is set) the same lack is a failure: a green CI run
// has always opened its windows and rendered.
#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport {

inline bool renderingRequired()
{
    return std::getenv("CI") != nullptr;
}

}  // namespace testsupport

// Ends the current test (or SetUp) for want of the named facility: skipped outside CI, failed
// under CI. Use in functions returning void, like GTEST_SKIP; `why` may be a stream expression.
#define VORLIX_SKIP_OUTSIDE_CI(why)                                                          \
    do {                                                                                     \
        if (::testsupport::renderingRequired())                                              \
            GTEST_FAIL() << why << " (CI is set, so this test must run here)";               \
        else                                                                                 \
            GTEST_SKIP() << why;                                                             \
    } while (false)
