// What content writes beside the user's files for later (the icons the menus show, the names of
// content that has gone): written where its folder is free, and where it cannot be, logged while
// the content still loads.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <fstream>
#include <random>

#include "ModContentSupport.h"
#include "VorlixCommon/Gui/Platform/GuiImageLoader.h"
#include "game/Content/UserGeneratedContentBlockMod.h"
#include "support/FailingFolder.h"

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

// Noise does not pack: its picture needs more room than an old picture of one block frees.
GuiImage noisePicture(int width, int height)
{
    GuiImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    std::minstd_rand random(7);
    for (std::uint8_t& byte : image.bgra) byte = std::uint8_t(random());
    return image;
}

}  // namespace

// A picture written over its old one on a disk that fills (a block mod's preview scaled from the
// mod's picture, a GUI texture's picture): the write fails with the reason and the old picture
// stays whole, with nothing left beside it.
TEST_F(ContentCacheWrites, APictureWrittenOverItsOldOneOnAFullDiskFailsAndKeepsTheOldOne)
{
    const fs::path mod = install("FixtureMod", g_modsFolder);
    GuiImageLoader loader;
    const GuiImage noise = noisePicture(64, 64);
    std::string error;
    ASSERT_TRUE(loader.saveImage((mod / "preview.png").string(), noise, &error)) << error;
    const auto content = std::dynamic_pointer_cast<UserGeneratedContentBlockMod>(registry().loadContentFolder(mod.string()));
    ASSERT_TRUE(content) << m_console.dump();
    const std::string folder = g_workshopIconsFolder;
    const struct {
        const char* name;
        std::string file;
        // Writes the picture over the file: the reason it failed, as the log or the caller has it.
        std::function<std::string()> write;
    } rows[] = {
        {"a block mod's preview", folder + "/FixtureMod_preview.png",
         [&] {
             m_console.clear();
             content->prepare();
             for (const auto& line : m_console.lines())
                 if (line.text.find("The preview of the block mod '" + content->getName() + "' could not be written") !=
                     std::string::npos)
                     return line.text;
             return std::string();
         }},
        {"a GUI texture's picture", folder + "/texture.png",
         [&] {
             std::string reason;
             return loader.saveImage(folder + "/texture.png", noise, &reason) ? std::string() : reason;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::FailingMount mount(folder, testsupport::FailingMount::Kind::Full);
        if (!mount.ready()) GTEST_SKIP() << mount.error();
        // Room for the old picture only, then the disk filled again.
        fs::remove(folder + "/filler");
        const std::string old = "the old picture\n";
        writeFile(row.file, old);
        {
            std::ofstream filler(folder + "/filler2", std::ios::binary);
            const std::string block(4096, 'x');
            for (int i = 0; i < 64 && filler.write(block.data(), block.size()).flush(); ++i) {
            }
        }
        const std::string reason = row.write();
        EXPECT_NE(reason.find("the disk is full"), std::string::npos) << "said: '" << reason << "'\n" << m_console.dump();
        const std::string now = readFile(row.file);
        EXPECT_TRUE(now == old) << "the old picture was replaced by " << now.size() << " bytes";
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(entry.path() == fs::path(row.file) || name.rfind("filler", 0) == 0) << "left behind: " << name;
        }
    }
}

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
