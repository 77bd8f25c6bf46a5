#include "VorlixCommon/Constants/MathConstants.h"
#include "VorlixCommon/Constants/StartupConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Float equality by bits, so +0 and -0 differ and nothing rounds.
void expectBits(float actual, float expected, const char* what)
{
    std::uint32_t a, e;
    std::memcpy(&a, &actual, 4);
    std::memcpy(&e, &expected, 4);
    EXPECT_EQ(a, e) << what << ": " << actual << " vs " << expected;
}

// When this process started, in calendar seconds: the boot time plus the process's start tick.
std::time_t processStartTime()
{
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const std::string::size_type nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    // After the parenthesised name the fields count from the third; the start tick is the 22nd.
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index) {
    }
    const long long startTicks = std::atoll(field.c_str());

    std::ifstream system("/proc/stat");
    std::string key;
    long long bootTime = 0;
    while (system >> key) {
        if (key == "btime") {
            system >> bootTime;
            break;
        }
    }
    if (bootTime <= 0 || startTicks <= 0) return 0;
    return static_cast<std::time_t>(bootTime + startTicks / ::sysconf(_SC_CLK_TCK));
}

}  // namespace

TEST(MathConstants, RotationsMatchTheirSinglePrecisionDerivation)
{
    expectBits(rotationX90.x, 0.707106769f, "x90.x");
    expectBits(rotationX90.y, 0.0f, "x90.y");
    expectBits(rotationX90.z, 0.0f, "x90.z");
    expectBits(rotationX90.w, 0.707106769f, "x90.w");
    expectBits(rotationX25.x, 0.21643962f, "x25.x");
    expectBits(rotationX25.w, 0.976296008f, "x25.w");
    expectBits(rotationX25.y, 0.0f, "x25.y");

    // Not exact zeros: cos(pi/2) in single precision leaves a trace in x and w.
    expectBits(characterModelRotation.x, -3.09086197e-8f, "model.x");
    expectBits(characterModelRotation.y, 0.707106769f, "model.y");
    expectBits(characterModelRotation.z, 0.707106769f, "model.z");
    expectBits(characterModelRotation.w, -3.09086197e-8f, "model.w");

    EXPECT_EQ(uiHighlightColour, MyGUI::Colour(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(uiDimColour, MyGUI::Colour(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST(StartupConstants, LightDirectionIsUnitLength)
{
    expectBits(lightDirection[0], 0.22941573f, "x");
    expectBits(lightDirection[1], 0.68824720f, "y");
    expectBits(lightDirection[2], -0.68824720f, "z");
    const float length = std::sqrt(lightDirection[0] * lightDirection[0] + lightDirection[1] * lightDirection[1] +
                                   lightDirection[2] * lightDirection[2]);
    EXPECT_NEAR(length, 1.0f, 1e-6f);
}

TEST(StartupConstants, ScriptEngineIsSeededWithTheStartTime)
{
    static_assert(std::is_same_v<decltype(scriptRandomEngine), std::mt19937>);
    // Other tests of this process may have drawn from it already: look for its next values among
    // the first draws of an engine seeded with each second around the start of the process.
    std::mt19937 copy = scriptRandomEngine;
    const std::mt19937::result_type next[] = {copy(), copy(), copy(), copy()};
    const std::time_t start = processStartTime();
    ASSERT_GT(start, 0);
    bool found = false;
    for (std::time_t seconds = start - 10; seconds <= start + 10 && !found; ++seconds) {
        std::mt19937 candidate(static_cast<std::uint32_t>(seconds));
        std::vector<std::mt19937::result_type> draws(100000);
        for (auto& draw : draws) draw = candidate();
        found = std::search(draws.begin(), draws.end(), std::begin(next), std::end(next)) != draws.end();
    }
    EXPECT_TRUE(found) << "not seeded with a time near the process start " << start;
}

TEST(StartupConstants, SharedRandStaysInRangeAndRepeatsPerSeed)
{
    vorlixSrand(12345);
    std::vector<int> first;
    std::set<int> distinct;
    for (int i = 0; i < 2000; ++i) {
        const int value = vorlixRand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, kVorlixRandMax);
        first.push_back(value);
        distinct.insert(value);
    }
    EXPECT_GT(distinct.size(), 1500u);  // spread over the range, not stuck
    vorlixSrand(12345);
    for (int expected : first)
        ASSERT_EQ(vorlixRand(), expected);
}
