// What content writes beside the user's files for later (the icons the menus show, the names of
// content that has gone): written where its folder is free, and where it cannot be, logged while
// the content still loads.
#include <gtest/gtest.h>

#include "ModContentSupport.h"

using namespace contenttest;

class ContentCacheWrites : public ModFixtures {
public:
    using ModFixtures::install;
    UserGeneratedContentManager& registry() { return m_registry; }
};

namespace {

struct CacheWrite {
    const char* name;
    // Where the write goes.
    std::function<std::string()> target;
    // Makes content that writes it, named `tag`, and ends the work that writes; false when the
    // content did not load.
    std::function<bool(ContentCacheWrites& f, const std::string& tag)> write;
    // The cached file the write leaves for content named `tag`.
    std::function<std::string(const std::string& tag)> written;
    const char* unwritten;
};

std::string blueprintFolder(const std::string& tag) { return g_blueprintsFolder + "/" + tag; }

bool loadBlueprintWithIcon(UserGeneratedContentManager& registry, const std::string& tag)
{
    writeFile(fs::path(blueprintFolder(tag)) / "description.json",
              R"({"type":"Blueprint","name":")" + tag + R"(","localId":")" + Uuid::generateRandom().toString() + "\"}");
    writeFile(fs::path(blueprintFolder(tag)) / "blueprint.json", "{}");
    writeFile(fs::path(blueprintFolder(tag)) / "icon.png", "icon of " + tag);
    return registry.loadContentFolder(blueprintFolder(tag)) != nullptr;
}

}  // namespace

TEST_F(ContentCacheWrites, AreWrittenOrLoggedAndNeverStopTheContent)
{
    const std::vector<CacheWrite> rows = {
        {"a tile's icon", [] { return g_workshopIconsFolder; },
         [](ContentCacheWrites& f, const std::string& tag) {
             const fs::path tile = f.install("FixtureTile", g_tilesFolder, tag);
             editJson(tile / "description.json", [](Json::Value& d) { d["localId"] = Uuid::generateRandom().toString(); });
             return f.registry().loadContentFolder(tile.string()) != nullptr;
         },
         [](const std::string& tag) { return g_workshopIconsFolder + "/" + tag + ".png"; }, "Failed to write the icon cache"},
        {"a blueprint's icon", [] { return g_workshopIconsFolder; },
         [](ContentCacheWrites& f, const std::string& tag) {
             return loadBlueprintWithIcon(f.registry(), tag);
         },
         [](const std::string& tag) { return g_workshopIconsFolder + "/" + tag + ".png"; }, "Failed to write the icon cache"},
        {"the names of content", [] { return g_contentCacheFilePath; },
         [](ContentCacheWrites& f, const std::string& tag) {
             const bool loaded = loadBlueprintWithIcon(f.registry(), tag);
             f.registry().shutdown();
             return loaded;
         },
         [](const std::string&) { return g_contentCacheFilePath; }, "Failed to write the content name cache"},
    };
    for (const CacheWrite& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string target = row.target();
        const std::string free = std::string("Free") + std::to_string(&row - rows.data());
        const std::string blocked = std::string("Blocked") + std::to_string(&row - rows.data());
        m_console.clear();
        ASSERT_TRUE(row.write(*this, free)) << m_console.dump();
        EXPECT_TRUE(fs::is_regular_file(row.written(free))) << m_console.dump();
        EXPECT_FALSE(m_console.contains(row.unwritten)) << m_console.dump();
        // The other kind of entry where the write goes: neither a folder nor a file fits there.
        std::error_code ec;
        const bool folder = fs::is_directory(target, ec);
        fs::remove_all(target, ec);
        if (folder)
            writeFile(target, "in the way");
        else
            fs::create_directories(fs::path(target) / "in the way", ec);
        m_console.clear();
        EXPECT_TRUE(row.write(*this, blocked)) << m_console.dump();
        EXPECT_TRUE(m_console.contains(row.unwritten)) << "the unwritten cache is not reported:\n" << m_console.dump();
        fs::remove_all(target, ec);
        if (folder) fs::create_directories(target, ec);
    }
}
