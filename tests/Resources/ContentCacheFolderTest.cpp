#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Resources/MeshImporter.h"
#include "VorlixCommon/Resources/TextureResource.h"
#include "VorlixCommon/renderer/TextureUtil.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

using restest::TempFolder;

// A cache built for a content folder's file lives in that folder's own "Cache/<kind>/", made by
// the first load that needs it, with the loader choosing the folder as the game does.
struct CacheRow {
    const char* name;
    const char* kind;
    const char* fileName;
    const char* cacheEnding;
    // What the log says when the cache cannot be written.
    const char* unwritten;
    std::function<bool(const std::string& source)> make;
    std::function<bool(const std::string& source)> load;
};

const std::vector<CacheRow>& cacheRows()
{
    static const std::vector<CacheRow> rows = {
        {"texture", "Textures", "stone_dif.tga", ".tco", "Failed to write texture cache",
         [](const std::string& source) {
             return restest::writeImage(source, 16, 16, [](int x, int y) {
                 return (std::uint32_t(x * 16) << 24) | (std::uint32_t(y * 16) << 16) | 0xFFu;
             });
         },
         [](const std::string& source) {
             TextureResource::Texels texels;
             return TextureResource::loadTexels(source, 0xFFFFFFFFu, 0xFFFFFFFFu, rend::BC3, 0, 2, false, texels);
         }},
        {"mesh", "Mesh", "cube.obj", ".mco", "Failed to write mesh cache",
         [](const std::string& source) {
             std::error_code ec;
             const std::string cube = std::string(VORLIX_DATA_DIR) + "/Data/Mesh/cube.obj";
             return std::filesystem::copy_file(cube, source, ec);
         },
         [](const std::string& source) { return MeshImporter::load(0x41, source) != nullptr; }},
    };
    return rows;
}

// The one cache file of the folder, or "" when it holds none or several.
std::string onlyCacheFile(const std::string& folder, const std::string& ending)
{
    std::string found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string path = entry.path().string();
        if (path.size() < ending.size() || path.compare(path.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        if (!found.empty())
            return {};
        found = path;
    }
    return found;
}

ino_t inodeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class ContentCacheFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = TextureUtil::getContentFolders();
        TextureUtil::setContentFolders({m_content.path});
    }
    void TearDown() override { TextureUtil::setContentFolders(m_previous); }

    TempFolder m_content;
    std::vector<std::string> m_previous;
};

TEST_F(ContentCacheFolder, TheSecondLoadReadsTheCacheTheFirstMade)
{
    for (const CacheRow& row : cacheRows()) {
        SCOPED_TRACE(row.name);
        const std::string source = m_content / row.fileName;
        ASSERT_TRUE(row.make(source));
        ASSERT_TRUE(row.load(source));
        const std::string cache = onlyCacheFile(m_content.path + "/Cache/" + row.kind, row.cacheEnding);
        if (cache.empty()) {
            ADD_FAILURE() << "no cache in " << m_content.path << "/Cache/" << row.kind;
            continue;
        }
        // A rebuilt cache is renamed over the old one: the same file means it was read, not made again.
        const ino_t written = inodeOf(cache);
        ASSERT_TRUE(row.load(source));
        EXPECT_EQ(inodeOf(cache), written) << "the second load built the cache again";
    }
}

TEST_F(ContentCacheFolder, ACacheFolderThatCannotBeMadeCostsOnlyTheCache)
{
    // A file where the cache folder would go: nothing can be made below it.
    restest::writeBytes(m_content / "Cache", {'x'});
    for (const CacheRow& row : cacheRows()) {
        SCOPED_TRACE(row.name);
        testsupport::RecordingConsole log;
        const std::string source = m_content / row.fileName;
        ASSERT_TRUE(row.make(source));
        EXPECT_TRUE(row.load(source)) << log.dump();
        EXPECT_TRUE(log.contains(row.unwritten)) << "the unwritten cache is not reported:\n" << log.dump();
    }
}

}  // namespace
