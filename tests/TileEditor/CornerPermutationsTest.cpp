/*
 * Pins the corner index lookup, the text form and the packed header word.
 */
#include <gtest/gtest.h>

#include "TileEditorCommon/CornerPermutations.h"
#include "VorlixCommon/Terrain/TileFormat.h"

namespace {

using namespace tilebuilder;

TEST(CornerPermutations, IndicesTextsAndTheHeaderWord)
{
    EXPECT_EQ(getCornerPermutationIndex(3, 0, 3, 0), 36u);
    EXPECT_EQ(getCornerPermutationIndex(2, 0, 3, 0), 0u);
    EXPECT_EQ(getCornerPermutationIndex(1, 0, 0, 1), 0u);
    EXPECT_EQ(getCornerPermutationIndex(3, 3, 3, 0), 45u);
    EXPECT_EQ(getCornerPermutationIndex(2, 0, 2, 0), 25u);
    EXPECT_EQ(formatCornerPermutation(1, 1, 0, 0, 4), "NE: 1 NW: 1 SW: 0 SE: 0 (4)");
    const tile::TypeAndCorners value{1, 3, 2, 1, 0};
    // The type goes into the top byte and each corner takes two bits, the first one lowest: 16 + 8
    // + 3 gives 0x0100001B.
    EXPECT_EQ(tile::packTypeAndCorners(value), 0x01000000u + (1u << 4) + (2u << 2) + 3u);
    EXPECT_EQ(tile::unpackTypeAndCorners(tile::packTypeAndCorners(value)), value);
}

}  // namespace
