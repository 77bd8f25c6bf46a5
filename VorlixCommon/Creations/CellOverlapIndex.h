#pragma once
// Counts, box by box, how many earlier boxes of a creation each new cell box overlaps in volume
// (touching does not count). The importer uses it to refuse a pile of shapes or bodies before it
// reaches the neighbour sets and the physics, where every overlapping pair costs time and memory.
//
// Boxes are filed in buckets of kBucketCells cells per axis; a box that would fill more than
// kMaxBucketsPerBox buckets is kept in a list of its own that every later box is tested against.
// The work is bounded: once kMaxComparisons box tests have been made, add answers nothing more and
// exhausted() turns true, and the caller refuses the creation as too complex to check.
//
// Single use, one thread.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/Framework/Vec3i.h"

class CellOverlapIndex {
public:
    static constexpr std::int32_t kBucketCells = 8;
    static constexpr std::int64_t kMaxBucketsPerBox = 512;
    static constexpr std::uint64_t kMaxComparisons = 32'000'000ull;

    // Files the box [low, high) and answers how many earlier boxes it overlaps, counting no
    // further than limit. An empty box overlaps nothing and is not filed.
    std::size_t add(const Vec3i& low, const Vec3i& high, std::size_t limit);
    bool exhausted() const { return m_comparisons > kMaxComparisons; }

private:
    struct Box {
        Vec3i low;
        Vec3i high;
    };
    static std::uint64_t bucketKey(std::int32_t x, std::int32_t y, std::int32_t z);
    // Counts overlaps of box with the listed boxes, skipping those seen already for this box.
    void countAgainst(const Box& box, const std::vector<std::uint32_t>& indices, std::size_t limit, std::size_t& found);

    std::vector<Box> m_boxes;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> m_buckets;
    std::vector<std::uint32_t> m_large;
    // The box each earlier box was last tested against, so a box in several shared buckets is
    // counted once.
    std::vector<std::uint32_t> m_lastTestedBy;
    std::uint64_t m_comparisons = 0;
};
