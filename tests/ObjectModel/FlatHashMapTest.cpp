// The body's flat cell map against a standard map under the same random inserts, overwrites,
// erases and conditional erases, with hashes that spread keys well, that put them in long runs,
// and that send every key to one slot (so runs wrap past the end of the table and erasing has to
// shift entries back).
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/ObjectModel/Bodies/FlatHashMap.h"

namespace {

struct SameSlotHash {
    std::size_t operator()(const Vec3i&) const { return 7; }
};
struct RunHash {
    // Neighbouring cells hash to neighbouring values: keys share homes in small groups.
    std::size_t operator()(const Vec3i& v) const { return std::size_t(std::uint32_t(v.x + v.y * 3 + v.z * 5) % 13); }
};

template <typename Hash>
class FlatHashMapTest : public ::testing::Test {};

using Hashes = ::testing::Types<std::hash<Vec3i>, RunHash, SameSlotHash>;
TYPED_TEST_SUITE(FlatHashMapTest, Hashes);

TYPED_TEST(FlatHashMapTest, AgreesWithStandardMap)
{
    FlatHashMap<Vec3i, int, TypeParam> flat;
    std::unordered_map<Vec3i, int> reference;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> coordinate(-6, 6);
    std::uniform_int_distribution<int> action(0, 9);
    for (int step = 0; step < 20000; ++step) {
        const Vec3i key(coordinate(random), coordinate(random), coordinate(random) / 3);
        const int what = action(random);
        if (what < 5) {
            flat[key] = step;
            reference[key] = step;
        } else if (what < 7) {
            EXPECT_EQ(flat.erase(key), reference.erase(key) == 1) << "step " << step;
        } else if (what < 9) {
            // Erased only when the value filed passes: here, when it is even.
            const auto it = reference.find(key);
            const bool passes = it != reference.end() && it->second % 2 == 0;
            if (passes) reference.erase(it);
            EXPECT_EQ(flat.eraseIf(key, [](int value) { return value % 2 == 0; }), passes) << "step " << step;
        } else {
            const int* found = flat.find(key);
            const auto expected = reference.find(key);
            ASSERT_EQ(found != nullptr, expected != reference.end()) << "step " << step;
            if (found) EXPECT_EQ(*found, expected->second) << "step " << step;
        }
        ASSERT_EQ(flat.size(), reference.size()) << "step " << step;
    }
    // Every entry is still reachable after all the shifting.
    for (const auto& [key, value] : reference) {
        const int* found = flat.find(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(*found, value) << key;
    }
    for (const auto& entry : reference) EXPECT_TRUE(flat.erase(entry.first));
    EXPECT_TRUE(flat.empty());
    EXPECT_FALSE(flat.contains(Vec3i(0, 0, 0)));
}

TYPED_TEST(FlatHashMapTest, MissingKeysInEmptyAndClearedMaps)
{
    FlatHashMap<Vec3i, int, TypeParam> flat;
    EXPECT_EQ(flat.find(Vec3i(1, 2, 3)), nullptr);
    EXPECT_FALSE(flat.erase(Vec3i(1, 2, 3)));
    flat[Vec3i(1, 2, 3)] = 4;
    EXPECT_EQ(flat[Vec3i(1, 2, 3)], 4);
    flat.clear();
    EXPECT_EQ(flat.find(Vec3i(1, 2, 3)), nullptr);
    EXPECT_EQ(flat[Vec3i(1, 2, 3)], 0);
    EXPECT_EQ(flat.size(), 1u);
}

}  // namespace
