// The record of which cells already spawned their harvestables and creations.
#include "support/TestSupport.h"

#include "VorlixCommon/Terrain/Visited.h"

#include <gtest/gtest.h>

namespace {

using terrain::Visited;

// A store in memory with a single slot. It notes the key but does not look anything up by it, so a
// load gets whatever was saved last. A test steers outcomes through getResult and setResult.
class FakeStore : public terrain::VisitedBlobStore {
public:
    BlobResult getBlob(const BlobDataKey& key, std::vector<std::uint8_t>& bytes) override
    {
        lastKey = key;
        // Without Success the caller's vector stays as it was, even if stored holds bytes.
        if (getResult == BlobResult::Success) bytes = stored;
        return getResult;
    }
    BlobResult setBlob(const BlobDataKey& key, std::uint8_t flags, const void* bytes, std::uint32_t size) override
    {
        ++stores;
        lastKey = key;
        lastFlags = flags;
        // A refused store is still counted and its key and flags noted, but the bytes stored
        // earlier stay.
        if (setResult != BlobResult::Success) return setResult;
        const auto* begin = static_cast<const std::uint8_t*>(bytes);
        stored.assign(begin, begin + size);
        // The first good store ends the initial NotFound, so a second Visited on this store loads
        // what the first one saved.
        getResult = BlobResult::Success;
        return setResult;
    }

    std::vector<std::uint8_t> stored;
    BlobResult getResult = BlobResult::NotFound;
    BlobResult setResult = BlobResult::Success;
    BlobDataKey lastKey;
    std::uint8_t lastFlags = 0;
    int stores = 0;
};

// One saved block takes 68 bytes: both block coordinates with the high byte first, then 64 cell
// bytes. Negative coordinates are passed as 16-bit two's complement, so -1 is 0xFFFF.
std::vector<std::uint8_t> blockRecord(std::uint16_t bx, std::uint16_t by, std::uint8_t fill)
{
    std::vector<std::uint8_t> out{std::uint8_t(bx >> 8), std::uint8_t(bx), std::uint8_t(by >> 8), std::uint8_t(by)};
    out.insert(out.end(), 64, fill);
    return out;
}

TEST(VisitedTest, CellsMapToTheirBlockAndByte)
{
    struct Case {
        std::int32_t x, y;
        std::uint32_t key;
        std::size_t byte;
    };
    // A block covers 8 x 8 cells, and coordinates round down, not toward zero. Cell (-9, -16) lies
    // in block (-2, -2) at local (7, 0): the key has y in the high half and x in the low half,
    // 0xFFFEFFFE, and the byte is 0 * 8 + 7 = 7.
    const std::vector<Case> cases = {
        {0, 0, 0x00000000, 0},
        {9, 2, 0x00000001, 17},
        {-1, -1, 0xFFFFFFFF, 63},
        {-8, 7, 0x0000FFFF, 56},
        {-9, -16, 0xFFFEFFFE, 7},
        {16, -1, 0xFFFF0002, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        FakeStore store;
        Visited visited(0, &store);
        EXPECT_EQ(visited.update(c.x, c.y, 0x2), 0);
        ASSERT_EQ(visited.blockCount(), 1u);
        EXPECT_EQ(visited.blockKeyAt(0), c.key);
        for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(visited.blockAt(0)[i], i == c.byte ? 0x2 : 0) << i;
    }
}

TEST(VisitedTest, UpdateReturnsTheBitsBeforeAndMarksOnlyChanges)
{
    FakeStore store;
    Visited visited(7, &store);
    EXPECT_EQ(visited.update(3, 4, 0x1), 0);
    EXPECT_TRUE(visited.isDirty());
    visited.save();
    EXPECT_FALSE(visited.isDirty());

    EXPECT_EQ(visited.update(3, 4, 0x1), 0x1);
    EXPECT_FALSE(visited.isDirty()) << "nothing new was added";
    // Adding no bits makes update a plain query, which leaves a known block clean.
    EXPECT_EQ(visited.update(3, 4, 0), 0x1);
    EXPECT_FALSE(visited.isDirty());
    EXPECT_EQ(visited.update(3, 4, 0x2), 0x1);
    EXPECT_TRUE(visited.isDirty());
    EXPECT_EQ(visited.update(3, 4, 0), 0x3);
}

TEST(VisitedTest, QueryOfAnUnknownBlockCreatesItAndSavesSeventyTwoBytes)
{
    FakeStore store;
    Visited visited(5, &store);
    // For an unknown block even a query counts as a change, since the new block has to be saved.
    EXPECT_EQ(visited.update(-1, -1, 0), 0);
    EXPECT_TRUE(visited.isDirty());
    visited.save();
    ASSERT_EQ(store.stores, 1);
    // The blob opens with the block count in four bytes, high byte first; with one 68-byte record
    // that makes 72.
    std::vector<std::uint8_t> expected = {0, 0, 0, 1};
    const std::vector<std::uint8_t> block = blockRecord(0xFFFF, 0xFFFF, 0);
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(store.stored, expected);
    EXPECT_EQ(store.lastKey.id, 1u);
    EXPECT_EQ(store.lastKey.worldId, 5);
    EXPECT_EQ(store.lastKey.channel, 1);
    EXPECT_EQ(store.lastFlags, 3);

    visited.save();
    EXPECT_EQ(store.stores, 1) << "a clean record is not stored again";
}

TEST(VisitedTest, BlocksAreWrittenInCreationOrderAndReloadIdentically)
{
    FakeStore store;
    {
        Visited visited(0, &store);
        visited.update(9, 2, 0x2);      // block (1, 0), byte 17
        // Block -3 starts at cell -24, so -20 is its local column 4.
        visited.update(-20, 5, 0x1);    // block (-3, 0), byte 5 * 8 + 4
        visited.update(10, 3, 0x1);     // block (1, 0) again
        visited.save();
    }
    ASSERT_EQ(store.stored.size(), 4u + 2 * 68);
    EXPECT_EQ(std::vector<std::uint8_t>(store.stored.begin(), store.stored.begin() + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 2, 0, 1, 0, 0}));
    // Cell bytes start at 8, after the count and the block's coordinates. Cell (10, 3) is local
    // (2, 3), hence byte 3 * 8 + 2 = 26.
    EXPECT_EQ(store.stored[8 + 17], 0x2);
    EXPECT_EQ(store.stored[8 + 26], 0x1);
    // The second record starts at 4 + 68 = 72, and -3 is written as 0xFFFD.
    EXPECT_EQ(std::vector<std::uint8_t>(store.stored.begin() + 72, store.stored.begin() + 76),
              (std::vector<std::uint8_t>{0xFF, 0xFD, 0, 0}));
    EXPECT_EQ(store.stored[76 + 44], 0x1);

    Visited reloaded(0, &store);
    EXPECT_FALSE(reloaded.isDirty());
    EXPECT_EQ(reloaded.write(), store.stored);
    EXPECT_EQ(reloaded.update(9, 2, 0), 0x2);
    EXPECT_EQ(reloaded.update(-20, 5, 0), 0x1);
    EXPECT_EQ(reloaded.update(0, 0, 0), 0);
}

TEST(VisitedTest, DamagedBlobsKeepTheWholeBlocksTheyHold)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t blocks;
    };
    std::vector<std::uint8_t> oneBlock = {0, 0, 0, 1};
    const std::vector<std::uint8_t> record = blockRecord(2, 3, 0x3);
    oneBlock.insert(oneBlock.end(), record.begin(), record.end());
    std::vector<std::uint8_t> hugeCount = oneBlock;
    // The count now reads 0xFF000001 while the bytes hold one record, so loading has to stop at
    // the end of the data and not trust the count.
    hugeCount[0] = 0xFF;
    std::vector<std::uint8_t> cutShort = oneBlock;
    // One byte short leaves 67 of the record's 68 bytes; a partial block is dropped whole.
    cutShort.resize(cutShort.size() - 1);
    const std::vector<Case> cases = {
        {"empty", {}, 0},
        {"count only", {0, 0, 0, 0}, 0},
        {"short count", {0, 0}, 0},
        {"one block", oneBlock, 1},
        {"count far past the end", hugeCount, 1},
        {"last block cut short", cutShort, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStore store;
        store.stored = c.bytes;
        store.getResult = BlobResult::Success;
        Visited visited(0, &store);
        EXPECT_EQ(visited.blockCount(), c.blocks);
        // Cell (16, 24) is the first cell of block (2, 3), which the record filled with 0x3.
        if (c.blocks == 1) EXPECT_EQ(visited.update(16, 24, 0), 0x3);
    }
}

TEST(VisitedTest, UnreadableBlobIsLoggedAndTheRecordStartsEmpty)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    FakeStore store;
    store.getResult = BlobResult::Failed;
    Visited visited(0, &store);
    EXPECT_EQ(visited.blockCount(), 0u);
    EXPECT_TRUE(console.contains("Visited:")) << "the line carries its source";
    EXPECT_TRUE(console.contains("GenericDataManager getData failed! (channel: 1, id: 1)"));
}

TEST(VisitedTest, FailedStoreKeepsTheRecordDirtyUntilItSucceeds)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    FakeStore store;
    store.setResult = BlobResult::Failed;
    Visited visited(0, &store);
    visited.update(1, 1, 0x2);
    visited.save();
    EXPECT_TRUE(visited.isDirty());
    EXPECT_EQ(console.asserts.size(), 1u);

    // The second save only reaches the store because the failed one left the record dirty; a clean
    // record is skipped, and the bits would be lost.
    store.setResult = BlobResult::Success;
    visited.save();
    EXPECT_FALSE(visited.isDirty());
    Visited reloaded(0, &store);
    EXPECT_EQ(reloaded.update(1, 1, 0), 0x2);
}

}  // namespace
