// Cell coordinates at the ends of the 32-bit range: every sum, product and rotation saturates
// instead of wrapping round, so boxes at opposite ends of the grid never meet and masses stay
// positive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/ObjectModel/Shapes/HullShape.h"

namespace {

// The range is lopsided: kMin is -2147483648 and kMax is 2147483647. Negating kMin therefore has
// to saturate to kMax, while -kMax fits exactly and is one above kMin.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Both vectors are worked out while the parameter list is built, so the test body just compares
// them. The name labels a failure and becomes part of the test's name.
struct VectorCase {
    const char* name;
    Vec3i got;
    Vec3i expected;
};

class ExtremeVectors : public ::testing::TestWithParam<VectorCase> {};

TEST_P(ExtremeVectors, SaturateAtTheRangeEnds)
{
    EXPECT_EQ(GetParam().got, GetParam().expected) << GetParam().name;
}

// In "difference" the z part is 0 - kMin, which is 2147483648, one more than fits, so kMax is
// expected. In "low corner" the negative components of the first vector are added to the second
// and the others are dropped: kMin + -10 stays at kMin, 2 is dropped to leave 0, and -3 + kMin
// stays at kMin.
INSTANTIATE_TEST_SUITE_P(
    GridArithmetic, ExtremeVectors,
    ::testing::Values(
        VectorCase{"sum", Vec3i(kMax, kMin, 5) + Vec3i(1, -1, 5), Vec3i(kMax, kMin, 10)},
        VectorCase{"difference", Vec3i(kMin, kMax, 0) - Vec3i(1, -1, kMin), Vec3i(kMin, kMax, kMax)},
        VectorCase{"negation", -Vec3i(kMin, kMax, 0), Vec3i(kMax, -kMax, 0)},
        VectorCase{"scale", Vec3i(kMax, kMin, 3) * 2, Vec3i(kMax, kMin, 6)},
        VectorCase{"absolute", Vec3i(kMin, -7, kMax).abs(), Vec3i(kMax, 7, kMax)},
        VectorCase{"cross", Vec3i(kMax, 0, 0).cross(Vec3i(0, kMax, 0)), Vec3i(0, 0, kMax)},
        VectorCase{"low corner", Vec3i(kMin, 2, -3).addNegativeParts(Vec3i(-10, 0, kMin)), Vec3i(kMin, 0, kMin)},
        VectorCase{"high corner", Vec3i(kMax, -2, 3).addPositiveParts(Vec3i(10, 0, kMax)), Vec3i(kMax, 0, kMax)},
        VectorCase{"quarter turn", rotateVec3iQuarterTurns(Vec3i(kMin, 0, 0), Vec3i(0, 0, 1), 2), Vec3i(kMax, 0, 0)},
        VectorCase{"rotate vector", mat4iRotateVector(rotatePlacement(Vec3i(0, 0, 1), 1), Vec3i(kMin, kMin, 0)),
                   Vec3i(kMax, kMin, 0)},
        VectorCase{"apply", mat4iTranslation(Vec3i(kMax, kMin, 1)).transformPoint(Vec3i(kMax, kMin, 1)), Vec3i(kMax, kMin, 2)},
        VectorCase{"inverse offset", mat4iInverse(mat4iTranslation(Vec3i(kMin, kMax, 4))).getOffset(), Vec3i(kMax, -kMax, -4)},
        VectorCase{"product offset",
                   mat4iMultiply(mat4iTranslation(Vec3i(kMax, kMin, 0)), mat4iTranslation(Vec3i(kMax, kMin, 1))).getOffset(),
                   Vec3i(kMax, kMin, 1)}),
    [](const ::testing::TestParamInfo<VectorCase>& info) {
        // GoogleTest does not accept spaces in parameter names, so "low corner" becomes
        // "low_corner".
        std::string name = info.param.name;
        for (char& c : name) c = c == ' ' ? '_' : c;
        return name;
    });

TEST(ExtremeCellBoxes, BoxesAtOppositeEndsOfTheGridNeverTouch)
{
    const CellBox unit{Vec3i(1, 1, 1), CellFace::All};
    const CellBox wide{Vec3i(kMax, 1, 1), CellFace::All};
    // Wrapping round would carry the high end of these boxes onto the low end of the grid.
    EXPECT_EQ(cellBoxesTouch(unit, Vec3i(kMax, 0, 0), unit, Vec3i(kMin, 0, 0)), 0);
    // The far x end would be 2^32 - 3, which wraps to -3.
    EXPECT_EQ(cellBoxesTouch(wide, Vec3i(kMax - 1, 0, 0), unit, Vec3i(kMin, 0, 0)), 0);
    // The wide box ends at exactly kMax, so its own corner fits, yet the distance from kMin + 1 up
    // to kMax is 2^32 - 2 and does not fit in a signed 32-bit value.
    EXPECT_EQ(cellBoxesTouch(wide, Vec3i(0, 0, 0), unit, Vec3i(kMin + 1, 0, 0)), 0);
    // Two boxes that really meet still do at the top of the range.
    EXPECT_EQ(cellBoxesTouch(unit, Vec3i(kMax - 2, 0, 0), unit, Vec3i(kMax - 1, 0, 0)), 1);

    Vec3i low, high;
    // A negative size reaches down from the position, so x runs from kMin up to -5. On z both ends
    // land on kMax, which leaves the box no thickness there.
    cellBoxExtent(CellBox{Vec3i(kMin, kMax, 1), CellFace::All}, Vec3i(-5, 5, kMax), low, high);
    EXPECT_EQ(low, Vec3i(kMin, 5, kMax));
    EXPECT_EQ(high, Vec3i(-5, kMax, kMax));
}

TEST(ExtremeCellBoxes, RotationOfAHugeBoxKeepsItsSigns)
{
    const CellBox box{Vec3i(kMin, 2, kMax), CellFace::All};
    // With z and x both reversed, y (z cross x) keeps its direction, so 2 stays 2 while the outer
    // two sizes change sign.
    const CellBox turned = rotateCellBox(box, Vec3i(0, 0, -1), Vec3i(-1, 0, 0));
    EXPECT_EQ(turned.size, Vec3i(kMax, 2, -kMax));
}

TEST(ExtremeShapes, HugeBoxesAndHullsHavePositiveMassAndExactCellCounts)
{
    BoxShape box(Uuid(), 0, Vec3i(1, 1, 1), 1.0f, true);
    // The count is 2^33, whose low 32 bits are zero, so a 32-bit product would give no cells and
    // no mass.
    EXPECT_EQ(box.setSize(Vec3i(65536, 65536, 2)), std::int64_t(1) << 33);
    EXPECT_GT(box.getMass(), 0.0f);
    EXPECT_TRUE(std::isfinite(box.getMass()));

    // 65536 * 32768 is 2^31, one above kMax: a wrapped count would be negative, and the mass with
    // it.
    HullShape hull(Uuid(), 0, Vec3i(65536, 32768, 1), 0.01f, {}, 1.0f);
    EXPECT_GT(hull.getMass(), 0.0f);
}

}  // namespace
