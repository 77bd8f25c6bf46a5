/*
 * Checks the pure geometry of cell boxes: turning them, telling contact from overlap, and
 * intersecting them. A box is a signed size plus a mask of faces that may bond, and its position
 * is passed separately. The rotation test builds its expected results from the axes themselves,
 * while the touch tests run a table in both argument orders.
 */
#include <gtest/gtest.h>

#include "VorlixCommon/ObjectModel/ChildShape.h"

namespace {
const std::vector<Vec3i> kAxes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};

// Outward normal of face bit i: bits 0..2 are -X, -Y, -Z, bits 3..5 +X, +Y, +Z.
Vec3i faceNormal(int bit)
{
    // Bit 4, for example, gives 4 % 3 = 1 and is not below 3, so the normal is +Y.
    Vec3i n;
    n[bit % 3] = bit < 3 ? -1 : 1;
    return n;
}

CellBox box(Vec3i size, std::uint8_t faces = CellFace::All) { return CellBox{size, faces}; }
}  // namespace

TEST(ChildShapeCellBox, RotationCarriesSizeAndEveryFaceOntoItsNewDirection)
{
    const CellBox turned = rotateCellBox(box({2, 1, 3}, CellFace::PosX), {0, 0, 1}, {0, 1, 0});
    // With z kept and x turned to +Y, local y is z cross x = -X. The size is then 2 along +Y, 1
    // along -X and 3 along +Z.
    EXPECT_EQ(turned.size, Vec3i(-1, 2, 3));
    EXPECT_EQ(turned.faces, CellFace::PosY);

    for (const Vec3i& z : kAxes) {
        for (const Vec3i& x : kAxes) {
            // Skipping parallel and opposite pairs leaves four x axes for each z, which makes 24
            // orientations.
            if (z.dot(x) != 0) continue;
            const Vec3i y = z.cross(x);
            EXPECT_EQ(rotateCellBox(box({2, 3, 5}), z, x).size, x * 2 + y * 3 + z * 5);
            for (int bit = 0; bit < 6; ++bit) {
                const Vec3i n = faceNormal(bit);
                const Vec3i expected = x * n.x + y * n.y + z * n.z;
                const CellBox r = rotateCellBox(box({1, 1, 1}, std::uint8_t(1u << bit)), z, x);
                // This must hold before the next line, because __builtin_ctz is undefined for 0.
                ASSERT_EQ(__builtin_popcount(r.faces), 1) << z << x << bit;
                EXPECT_EQ(faceNormal(__builtin_ctz(r.faces)), expected) << z << x << bit;
            }
        }
    }
}

TEST(ChildShapeCellBox, TouchTestsTellFacesEdgesAndOverlaps)
{
    struct Case {
        const char* name;
        CellBox a;
        Vec3i posA;
        CellBox b;
        Vec3i posB;
        // 0 means no bonding contact, 1 a shared face that both boxes allow, and 2 a shared
        // volume.
        int touch;
    };
    const CellBox unit = box({1, 1, 1});
    const std::vector<Case> cases = {
        {"face to face", unit, {0, 0, 0}, unit, {1, 0, 0}, 1},
        {"face to face, b below", unit, {1, 0, 0}, unit, {0, 0, 0}, 1},
        {"edge only", unit, {0, 0, 0}, unit, {1, 1, 0}, 0},
        {"corner only", unit, {0, 0, 0}, unit, {1, 1, 1}, 0},
        {"same cell", unit, {0, 0, 0}, unit, {0, 0, 0}, 2},
        {"apart", unit, {0, 0, 0}, unit, {2, 0, 0}, 0},
        {"lower box lacks +X", box({1, 1, 1}, CellFace::All & ~CellFace::PosX), {0, 0, 0}, unit, {1, 0, 0}, 0},
        {"upper box lacks -X", unit, {0, 0, 0}, box({1, 1, 1}, CellFace::All & ~CellFace::NegX), {1, 0, 0}, 0},
        {"missing face elsewhere is fine", box({1, 1, 1}, CellFace::PosX), {0, 0, 0}, box({1, 1, 1}, CellFace::NegX),
         {1, 0, 0}, 1},
        // A box extending towards -X from x = 3 covers [1, 3) and meets a box at x = 3.
        {"negative size meets", box({-2, 1, 1}), {3, 0, 0}, unit, {3, 0, 0}, 1},
        {"negative size overlaps", box({-2, 1, 1}), {3, 0, 0}, unit, {2, 0, 0}, 2},
        {"long box overlaps in volume", box({4, 1, 1}), {0, 0, 0}, box({1, 3, 3}), {2, -1, -1}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cellBoxesTouch(c.a, c.posA, c.b, c.posB), c.touch) << c.name;
        EXPECT_EQ(cellBoxesTouch(c.b, c.posB, c.a, c.posA), c.touch) << c.name << " (swapped)";
    }

    EXPECT_EQ(cellBoxesTouchOnAxis(unit, {0, 0, 0}, unit, {0, 0, 1}, 2), 1);
    // These cells are neighbours along z, so asking about x finds no contact. An overlap, as in
    // the next line, is reported whatever the axis.
    EXPECT_EQ(cellBoxesTouchOnAxis(unit, {0, 0, 0}, unit, {0, 0, 1}, 0), 0);
    EXPECT_EQ(cellBoxesTouchOnAxis(unit, {0, 0, 0}, unit, {0, 0, 0}, 0), 2);

    // The first box covers x 1..3, y 0..4 and z 0..1, the second x 0..16, y 2..18 and z 0..16. The
    // common part is returned as a lower corner and an exclusive upper corner.
    const auto [low, high] = intersectCellBoxes(box({-2, 4, 1}), {3, 0, 0}, box({16, 16, 16}), {0, 2, 0});
    EXPECT_EQ(low, Vec3i(1, 2, 0));
    EXPECT_EQ(high, Vec3i(3, 4, 1));
}
