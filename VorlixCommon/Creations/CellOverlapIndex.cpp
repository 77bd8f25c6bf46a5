/*
 * Counts overlaps by narrowing each new box to the earlier ones that share a bucket with it, then
 * testing those exactly. A box's number is its place in m_boxes, and m_lastTestedBy grows in step
 * with that list. In add the box is tested against a bucket before it is filed there, so it is not
 * compared with itself.
 */
#include "VorlixCommon/Creations/CellOverlapIndex.h"

namespace {

// Floor division, so that cells -1 .. -8 share one bucket as 0 .. 7 do.
std::int32_t bucketOf(std::int32_t cell)
{
    const std::int32_t q = cell / CellOverlapIndex::kBucketCells;
    // Division truncates towards zero: cell -1 gives q 0 with a remainder and becomes -1, while -8
    // divides evenly and stays -1.
    return (cell % CellOverlapIndex::kBucketCells != 0 && cell < 0) ? q - 1 : q;
}

bool overlaps(const Vec3i& lowA, const Vec3i& highA, const Vec3i& lowB, const Vec3i& highB)
{
    for (int i = 0; i < 3; ++i)
        if (!(lowA[i] < highB[i] && lowB[i] < highA[i])) return false;
    return true;
}

}  // namespace

std::uint64_t CellOverlapIndex::bucketKey(std::int32_t x, std::int32_t y, std::int32_t z)
{
    // 21 bits per axis hold every bucket of a creation: positions and sizes are bounded far below.
    const auto part = [](std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v) & 0x1FFFFFu); };
    // Masking keeps the low 21 bits, so bucket -1 becomes 0x1FFFFF. Distant buckets sharing a key
    // would cost extra tests but not change a count.
    return part(x) << 42 | part(y) << 21 | part(z);
}

void CellOverlapIndex::countAgainst(const Box& box, const std::vector<std::uint32_t>& indices, std::size_t limit,
                                    std::size_t& found)
{
    const auto self = static_cast<std::uint32_t>(m_boxes.size());
    for (const std::uint32_t index : indices) {
        if (found >= limit || exhausted()) return;
        if (m_lastTestedBy[index] == self) continue;
        m_lastTestedBy[index] = self;
        ++m_comparisons;
        const Box& other = m_boxes[index];
        if (overlaps(box.low, box.high, other.low, other.high)) ++found;
    }
}

std::size_t CellOverlapIndex::add(const Vec3i& low, const Vec3i& high, std::size_t limit)
{
    for (int i = 0; i < 3; ++i)
        if (!(low[i] < high[i])) return 0;
    if (exhausted()) return 0;
    const Box box{low, high};
    const Vec3i first(bucketOf(low.x), bucketOf(low.y), bucketOf(low.z));
    // high is exclusive: a box from 0 to 8 ends in bucket 0, not 1.
    const Vec3i last(bucketOf(high.x - 1), bucketOf(high.y - 1), bucketOf(high.z - 1));
    std::int64_t buckets = 1;
    for (int i = 0; i < 3; ++i) buckets *= static_cast<std::int64_t>(last[i]) - first[i] + 1;

    std::size_t found = 0;
    countAgainst(box, m_large, limit, found);
    const auto index = static_cast<std::uint32_t>(m_boxes.size());
    if (buckets > kMaxBucketsPerBox) {
        // Too large to file by bucket: test it against every box so far.
        for (std::uint32_t other = 0; other < index && found < limit && !exhausted(); ++other) {
            if (m_lastTestedBy[other] == index) continue;
            m_lastTestedBy[other] = index;
            ++m_comparisons;
            if (overlaps(low, high, m_boxes[other].low, m_boxes[other].high)) ++found;
        }
        m_large.push_back(index);
    } else {
        for (std::int32_t x = first.x; x <= last.x; ++x)
            for (std::int32_t y = first.y; y <= last.y; ++y)
                for (std::int32_t z = first.z; z <= last.z; ++z) {
                    std::vector<std::uint32_t>& bucket = m_buckets[bucketKey(x, y, z)];
                    countAgainst(box, bucket, limit, found);
                    // Filed even when counting stopped at limit, since later boxes must still find
                    // it.
                    bucket.push_back(index);
                }
    }
    m_boxes.push_back(box);
    // Its own number is a mark no later box carries, so the first test against it is not skipped.
    m_lastTestedBy.push_back(index);
    return found;
}
