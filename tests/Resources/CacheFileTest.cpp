/*
 * Builds small cache images in memory, damages each in one way and requires parse to refuse it,
 * then repeats the basics with real files in a temporary folder. On disk the checksum is tied to
 * the source file, so read refuses a cache once its source has changed. The last test looks up
 * which content folder a path belongs to.
 */
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Resources/CacheFile.h"

#include <gtest/gtest.h>

namespace {

// Key and payload differ in length, 4 and 5 bytes, so one case can swap the two stored lengths
// without changing the total.
const std::vector<std::uint8_t> kKey = {1, 2, 3, 4};
const std::vector<std::uint8_t> kPayload = {9, 8, 7, 6, 5};

std::vector<std::uint8_t> goodImage(std::uint32_t crc = 0x12345678u)
{
    return CacheFile::build(crc, kKey, kPayload.data(), kPayload.size());
}

struct HostileCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
};

class CacheFileHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(CacheFileHostile, DamagedImageIsRefused)
{
    std::vector<std::uint8_t> image = goodImage();
    // The untouched image must pass first; otherwise a refusal below would say nothing about the
    // damage.
    ASSERT_TRUE(CacheFile::parse(image.data(), image.size(), kKey, 0x12345678u));
    GetParam().damage(image);
    EXPECT_FALSE(CacheFile::parse(image.data(), image.size(), kKey, 0x12345678u));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CacheFileHostile,
    ::testing::Values(
        HostileCase{"OneByteAppended", [](auto& b) { b.push_back(0); }},
        HostileCase{"LastByteCut", [](auto& b) { b.pop_back(); }},
        HostileCase{"HeaderOnlyHalf", [](auto& b) { b.resize(6); }},
        HostileCase{"Empty", [](auto& b) { b.clear(); }},
        HostileCase{"PayloadLengthHuge", [](auto& b) { b[8] = b[9] = b[10] = b[11] = 0xFF; }},
        // lenA + lenB wraps 32 bits back to the true total: only 64-bit sums catch it.
        HostileCase{"LengthsWrapTo32Bits",
                    [](auto& b) {
                        // The sum is 0x100000009, which cut to 32 bits is 9, the real 4 + 5 bytes
                        // after the header.
                        const std::uint32_t a = 0xFFFFFFFFu, c = 5u + 4u + 1u;
                        for (int i = 0; i < 4; ++i) b[4 + i] = std::uint8_t(a >> (8 * i)), b[8 + i] = std::uint8_t(c >> (8 * i));
                    }},
        HostileCase{"KeyLengthDiffers", [](auto& b) { b[4] = 5; b[8] = 4; }},
        HostileCase{"KeyByteDiffers", [](auto& b) { b[12] ^= 0x40; }},
        HostileCase{"CrcDiffers", [](auto& b) { b[0] ^= 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CacheFile, GoodImageGivesPayloadAndAllOnesCrcNeverMatches)
{
    const auto image = goodImage();
    const auto payload = CacheFile::parse(image.data(), image.size(), kKey, 0x12345678u);
    ASSERT_TRUE(payload);
    EXPECT_EQ(*payload, kPayload);
    // Stored and expected checksums agree here and the image is well formed, so the value itself
    // is what gets refused.
    const auto allOnes = goodImage(0xFFFFFFFFu);
    EXPECT_FALSE(CacheFile::parse(allOnes.data(), allOnes.size(), kKey, 0xFFFFFFFFu));
}

TEST(CacheFile, WriteThenReadFollowsTheSource)
{
    restest::TempFolder folder;
    const std::string source = folder / "source.bin";
    restest::writeBytes(source, {1, 2, 3});
    ASSERT_TRUE(CacheFile::write(folder / "c.tco", source, kKey, kPayload.data(), kPayload.size()));
    EXPECT_EQ(restest::readBytes(folder / "c.tco").size(), 12u + kKey.size() + kPayload.size());
    auto payload = CacheFile::read(folder / "c.tco", source, kKey);
    ASSERT_TRUE(payload);
    EXPECT_EQ(*payload, kPayload);

    // The source keeps its size of 3 bytes and changes only in content, so a size comparison would
    // miss it.
    restest::writeBytes(source, {1, 2, 4});
    EXPECT_FALSE(CacheFile::read(folder / "c.tco", source, kKey));
}

TEST(CacheFile, WriteFailsWithoutSourceOrFolder)
{
    restest::TempFolder folder;
    const std::string source = folder / "source.bin";
    EXPECT_FALSE(CacheFile::write(folder / "c.tco", source, kKey, kPayload.data(), kPayload.size()));
    // With the source now present, only the missing folder is left to make the write fail.
    restest::writeBytes(source, {1});
    EXPECT_FALSE(CacheFile::write(folder / "missing/c.tco", source, kKey, kPayload.data(), kPayload.size()));
}

TEST(CacheFile, OwningFolderMatchesWholeComponents)
{
    struct Case {
        std::string path;
        std::vector<std::string> folders;
        std::string owner;
    };
    const std::vector<Case> cases = {
        {"/x/abc/t.png", {"/x/abc"}, "/x/abc"},
        {"/x/abcd/t.png", {"/x/abc"}, ""},
        {"/x/abcd/t.png", {"/x/abc", "/x/abcd"}, "/x/abcd"},
        {"/x/abc/t.png", {"/x/abc/"}, "/x/abc"},
        {"/x/abc", {"/x/abc"}, ""},
        {"/y/x/abc/t.png", {"/x/abc"}, ""},
        {"/x/abc/sub/t.png", {"/x", "/x/abc"}, "/x/abc"},
    };
    // Text prefixes are not enough: /x/abcd/t.png belongs to /x/abcd, not to /x/abc. Of nested
    // folders the innermost wins, whatever the list order, and a trailing slash is dropped from
    // the result.
    for (const Case& c : cases)
        EXPECT_EQ(CacheFile::findOwningFolder(c.path, c.folders), c.owner) << c.path;
}

}  // namespace
