#include <gtest/gtest.h>

#include "VorlixCommon/Network/TickLag.h"

namespace {

TEST(TickLag, EstimateIsHalfTheWorstRoundTripPlusTwo)
{
    TickLag lag;
    EXPECT_EQ(lag.estimateLag(), 2u);
    lag.update(100);
    EXPECT_EQ(lag.getDisplayOffset(), 0);
    for (std::uint32_t l : {10u, 12u, 30u})
        lag.addSample(100, 200, 100 + l);
    EXPECT_EQ(lag.estimateLag(), 17u);
}

TEST(TickLag, FortyFirstSampleOverwritesTheFirst)
{
    TickLag lag;
    lag.addSample(0, 0, 100);  // lag 100, the worst
    for (int i = 0; i < 39; ++i)
        lag.addSample(0, 0, 4);
    EXPECT_EQ(lag.estimateLag(), 52u);
    lag.addSample(0, 0, 4);
    EXPECT_EQ(lag.getSampleCount(), 40u);
    EXPECT_EQ(lag.estimateLag(), 4u);
}

TEST(TickLag, OffsetMovesOnlyOnTheFifthUpdateOutsideTheBand)
{
    struct Case {
        const char* name;
        std::uint32_t serverTick;  // the target follows the server tick one for one
        std::int32_t expected;     // offset after the fifth update
    };
    // Lag 4 (estimate 4): target = 2 + s - c - 4 with c = 1000.
    for (const Case& c : {Case{"target up by 10", 1012, 12}, Case{"target down by 10", 992, -10}}) {
        TickLag lag;
        lag.addSample(996, 1002, 1000);  // target 0: the offset 0 is inside the band
        lag.update(1000);
        ASSERT_EQ(lag.getDisplayOffset(), 0) << c.name;
        lag.addSample(996, c.serverTick, 1000);
        for (int i = 0; i < 4; ++i) {
            lag.update(1000);
            EXPECT_EQ(lag.getDisplayOffset(), 0) << c.name << " update " << i;
        }
        lag.update(1000);
        EXPECT_EQ(lag.getDisplayOffset(), c.expected) << c.name;
    }
}

}  // namespace
