#include "VorlixCommon/Constants/MathConstants.h"
#include "VorlixCommon/Constants/StartupConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Float equality by bits, so +0 and -0 differ and nothing rounds.
void expectBits(float actual, float expected, const char* what)
{
    std::uint32_t a, e;
    std::memcpy(&a, &actual, 4);
    std::memcpy(&e, &expected, 4);
    EXPECT_EQ(a, e) << what << ": " << actual << " vs " << expected;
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

TEST(StartupConstants, ScriptEngineIsStandardMersenneTwister)
{
    // The engine type with the standard seed gives the published sequence (10000th draw).
    std::mt19937 reference;
    reference.discard(9999);
    EXPECT_EQ(reference(), 4123659995u);
    static_assert(std::is_same_v<decltype(scriptRandomEngine), std::mt19937>);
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
