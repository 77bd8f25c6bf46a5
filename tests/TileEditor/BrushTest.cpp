// Brush falloffs, the stroke weight and the timing of stamps while a button is held.
#include <gtest/gtest.h>

#include "TileEditorCommon/Brush.h"

namespace {

using namespace tilebuilder;

TEST(Brush, FalloffsAtTheRimHalfwayAndTheCentre)
{
    struct Case {
        const Brush& brush;
        float rim, half, centre;
    };
    const Case cases[] = {
        {linearBrush(), 0.0f, 0.5f, 1.0f},  {smoothBrush(), 0.0f, 0.5f, 1.0f}, {roundedBrush(), 0.0f, 0.75f, 1.0f},
        {sharpBrush(), 0.0f, 0.25f, 1.0f},  {solidBrush(), 1.0f, 1.0f, 1.0f},  {gaussBrush(), 0.0132956f, 0.3889f, 1.1968268f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.brush.falloff(0.0f), c.rim, 1e-5f);
        EXPECT_NEAR(c.brush.falloff(0.5f), c.half, 1e-3f);
        EXPECT_NEAR(c.brush.falloff(1.0f), c.centre, 1e-6f);
    }
    EXPECT_EQ(gaussBrush().falloff(1.0f), 1.1968268f);
    EXPECT_EQ(solidBrush().falloff(1.5f), 0.0f);
}

TEST(Brush, SamplesBeyondTheRadiusAreNeverWeighted)
{
    const BrushStroke stroke{10.0f, 10.0f, 4.0f, 0.5f, &gaussBrush()};
    float weight = -1.0f;
    EXPECT_TRUE(strokeWeight(stroke, 10.0f, 10.0f, weight));
    EXPECT_FLOAT_EQ(weight, 1.1968268f * 0.5f);
    EXPECT_TRUE(strokeWeight(stroke, 14.0f, 10.0f, weight));
    EXPECT_FALSE(strokeWeight(stroke, 14.01f, 10.0f, weight));
    // A zero radius (a size of 0 once reached it) weighs nothing instead of 0 / 0.
    EXPECT_FALSE(strokeWeight({10.0f, 10.0f, 0.0f, 1.0f, &linearBrush()}, 10.0f, 10.0f, weight));
}

TEST(Brush, StampsFollowHeldTimeNotFrames)
{
    struct Case {
        float start;  // timer before the frame
        float dt;
        bool hit;
        int strength;
        bool stamps;
        float amount, after;
    };
    const Case cases[] = {
        {0.05f, 0.0f, true, 50, true, 0.25f, 0.0f},     // the first frame of a press stamps at once
        {0.0f, 0.3f, true, 50, true, 1.0f, 0.0f},       // one stamp, 1.5 lowered to 1.0
        {0.0f, 0.02f, true, 50, false, 0.0f, 0.02f},    // short frames carry their time over
        {0.04f, 0.02f, true, 100, true, 0.5f, 0.01f},
        {0.0f, 0.1f, false, 50, false, 0.0f, 0.1f},     // time runs on while nothing is hit
    };
    for (const Case& c : cases) {
        StrokeTimer timer;
        float amount = 0.0f;
        float ignored;
        timer.advance(c.start - StrokeTimer::kStep, false, 0, ignored);
        EXPECT_EQ(timer.advance(c.dt, c.hit, c.strength, amount), c.stamps) << c.start << " + " << c.dt;
        if (c.stamps) EXPECT_NEAR(amount, c.amount, 1e-5f);
        EXPECT_NEAR(timer.value(), c.after, 1e-5f);
    }
}

TEST(Brush, SizeAndStrengthStayInRange)
{
    EXPECT_EQ(clampBrushSize(0), 1);
    EXPECT_EQ(clampBrushSize(-3), 1);
    EXPECT_EQ(clampBrushSize(250), 100);
    EXPECT_EQ(clampBrushStrength(-1), 0);
    EXPECT_EQ(clampBrushStrength(101), 100);
    EXPECT_FLOAT_EQ(brushRadius(100, 2), 64.0f);  // half the tile's width
    EXPECT_FLOAT_EQ(brushRadius(25, 2), 16.0f);
}

}  // namespace
