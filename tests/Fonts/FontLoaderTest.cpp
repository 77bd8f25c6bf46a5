// The font cache across starts: the first start renders and stores every language, a second
// finds it valid and writes nothing, and a changed language or a damaged cache is rebuilt.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <MyGUI.h>
#include <MyGUI_ResourceManualFont.h>

#include "../Game/AppTestSupport.h"
#include "../Game/GuiTestSupport.h"
#include "VorlixCommon/Resources/FontCacheFile.h"
#include "VorlixCommon/Resources/FontLoader.h"
#include "game/Gui/GuiSystem.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error: the iterators of a failed
// stream are already at their end. A missing file therefore shows up in the callers as a failed
// comparison or a failed decode.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below the folder with its bytes and time of last change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const std::string& folder)
{
    // Keyed by path, so two snapshots compare equal whatever order the folder iterator visits the
    // files in. With the time of last change in the value, a file rewritten with the same bytes
    // still counts as changed.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().string()] = {readFile(entry.path()), entry.last_write_time()};
    return files;
}

// Decodes a cache file and reports a failure with the decoder's own message. It uses EXPECT
// because gtest's ASSERT macros need a void function; after a failure the caller goes on with
// whatever the decoder left in the cache.
fontcache::FontCache readCache(const std::string& path)
{
    const std::string bytes = readFile(path);
    fontcache::FontCache cache;
    std::string error;
    EXPECT_TRUE(fontcache::decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), cache, error))
        << path << ": " << error;
    return cache;
}

// Runs whole starts of the GUI against one data folder and one cache folder. A test may call
// start() several times: files in the cache folder carry over from one start to the next, while
// the GuiSystem and the loaders are made anew each time.
class FontLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cacheFolder = m_data.root() + "/Cache/Fonts";
        m_gpu = guitest::makeContext(64, 64);
    }

    // One start of the GUI with the font loader wired as the application wires it.
    void start()
    {
        // An ASSERT leaves start() but not the test that called it, so after a failed start the
        // test body still runs its own checks and reports further failures.
        ASSERT_TRUE(m_gpu);
        GuiSystem::Services services;
        services.directories = &m_data.directories();
        services.storeLanguage = [] { return std::string(); };
        FontLoader loader(&m_data.directories(), m_cacheFolder);
        // Each closure holds its own copy of the loader. The lambdas are mutable because a
        // captured copy is const otherwise, which would rule out calls that change the loader.
        services.generateFontCache = [loader]() mutable {
            loader.updateManualFontResources();
            loader.generateFontCaches();
        };
        services.loadLanguageFonts = [loader](const std::string& language) mutable { loader.loadFontCache(language); };
        GuiSystem gui(services);
        ASSERT_TRUE(gui.startGui(64, 64));
        // Has to run before gui goes out of scope at the end of start(), since it looks the fonts
        // up in the running GUI's resource manager.
        checkLoadedFonts();
    }

    // After a start the English fonts are the cached ones, with their glyphs.
    void checkLoadedFonts()
    {
        MyGUI::IResource* resource = MyGUI::ResourceManager::getInstance().findByName("DejaVuSans.32");
        ASSERT_NE(resource, nullptr);
        // With false, castType returns null for a resource of another type instead of raising an
        // error. A font loaded as a ResourceTrueTypeFont, rendered from its source, thus fails the
        // next assertion with a readable message.
        auto* font = resource->castType<MyGUI::ResourceManualFont>(false);
        ASSERT_NE(font, nullptr) << "the font is not the one from the cache";
        const MyGUI::GlyphInfo* glyph = font->getGlyphInfo('V');
        ASSERT_NE(glyph, nullptr);
        EXPECT_GT(glyph->width, 0.0f);
        EXPECT_GT(glyph->advance, 0.0f);
        // A glyph without area on the texture would draw nothing even though its width and advance
        // are right.
        EXPECT_GT(glyph->uvRect.right, glyph->uvRect.left);
        // The line height the renderer measured for the 32-pixel face, kept by the cache.
        const fontcache::FontCache cache = readCache(FontLoader(&m_data.directories(), m_cacheFolder).getCacheFilePath("English"));
        for (const fontcache::Font& stored : cache.fonts)
            if (stored.name == "DejaVuSans.32") EXPECT_EQ(font->getDefaultHeight(), stored.defaultHeight);
        EXPECT_GE(font->getDefaultHeight(), 32);
    }

    // Each language has a folder of its own holding its checksum, its LimitedFontData.xml and its
    // cache file, so the tests can damage one language and leave the other alone.
    std::string folderOf(const std::string& language) const { return m_cacheFolder + "/" + language; }

    guitest::GuiDataFolder m_data;
    std::string m_cacheFolder;
    std::unique_ptr<guitest::TestGpu> m_gpu;
};

TEST_F(FontLoaderTest, FirstStartBuildsEveryLanguageAndSecondStartWritesNothing)
{
    testsupport::RecordingConsole first;
    start();
    // A loader made after the start, with no state from the ones start() used, so it has to judge
    // the cache by the files on disk.
    FontLoader loader(&m_data.directories(), m_cacheFolder);
    for (const std::string language : {"English", "German"}) {
        SCOPED_TRACE(language);
        EXPECT_TRUE(fs::is_regular_file(folderOf(language) + "/LimitedFontData.xml"));
        // The file holds the bare checksum text. The comparison is exact, so even a line end after
        // it would fail here, as it makes the cache invalid in the ChecksumWithALineEnd case.
        EXPECT_EQ(readFile(folderOf(language) + "/checksum"), loader.computeLanguageChecksum(language));
        EXPECT_TRUE(loader.hasValidFontCache(language));
        const fontcache::FontCache cache = readCache(loader.getCacheFilePath(language));
        std::vector<std::string> names;
        for (const fontcache::Font& font : cache.fonts) {
            names.push_back(font.name);
            EXPECT_FALSE(font.glyphs.empty()) << font.name;
            // An index equal to the number of textures would already point past the end, hence the
            // strict comparison.
            EXPECT_LT(font.textureIndex, cache.textures.size());
        }
        // No two fonts share source, size and characters, so each has a texture.
        EXPECT_EQ(names, (std::vector<std::string>{"DejaVuSans.18", "DejaVuSans.32", "LoadingScreenText"}));
        EXPECT_EQ(cache.textures.size(), 3u);
    }
    // The German tips bring their umlauts to the loading-screen font only.
    const auto hasCode = [&](const std::string& language, const std::string& fontName, std::uint32_t code) {
        // The loop binds to a member of the temporary that readCache returns, which keeps the
        // whole decoded cache alive until the loop ends. The file is read and decoded again on
        // each call.
        for (const fontcache::Font& font : readCache(loader.getCacheFilePath(language)).fonts)
            if (font.name == fontName)
                for (const fontcache::Glyph& glyph : font.glyphs)
                    if (glyph.codePoint == code) return true;
        return false;
    };
    // 0xE4 is the code point of the small a with umlaut. Checking that English lacks it shows that
    // the character sets are gathered per language and not shared.
    EXPECT_TRUE(hasCode("German", "LoadingScreenText", 0xE4));
    EXPECT_FALSE(hasCode("English", "LoadingScreenText", 0xE4));
    EXPECT_FALSE(first.contains("Found valid font cache"));

    // Taken after the first start has finished and before the second begins, so any difference
    // found below comes from the second start.
    const auto before = snapshot(m_cacheFolder);
    testsupport::RecordingConsole second;
    start();
    EXPECT_EQ(snapshot(m_cacheFolder), before);
    for (const std::string language : {"English", "German"}) {
        // Each language reports two skips, one for its font resource files and one for its cache.
        // A count of exactly one also catches a start that checks the same language twice.
        EXPECT_EQ(second.count("Found valid font cache for '" + language + "' skipping update of font resource files..."), 1);
        EXPECT_EQ(second.count("Found valid font cache for '" + language + "' skipping generating optimal cache."), 1);
    }
    EXPECT_FALSE(second.contains("No valid cache for")) << second.dump();
    EXPECT_FALSE(second.contains("Generating optimal cache"));
    EXPECT_FALSE(second.contains("Failed to read the"));
}

// One way to make the English cache stale. The change is a plain function pointer, so the lambdas
// in the table cannot capture anything and get what they need as arguments.
struct Rebuild {
    // Becomes the last part of the test's name, where gtest accepts letters, digits and
    // underscores but no spaces.
    const char* name;
    // Changes the English data or its cache after the first start.
    void (*change)(guitest::GuiDataFolder& data, const std::string& englishCache);
};

// Adds the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class FontLoaderRebuild : public FontLoaderTest, public ::testing::WithParamInterface<Rebuild> {};

TEST_P(FontLoaderRebuild, RebuildsOnlyThatLanguage)
{
    {
        // The first start logs that it finds no valid cache. This console ends with the block,
        // before the change is made, so those lines cannot satisfy the checks on the second start.
        testsupport::RecordingConsole quiet;
        start();
    }
    FontLoader loader(&m_data.directories(), m_cacheFolder);
    // Kept to prove that rebuilding English leaves the German cache with the same bytes.
    const std::string germanBefore = readFile(loader.getCacheFilePath("German"));
    GetParam().change(m_data, folderOf("English"));

    testsupport::RecordingConsole console;
    start();
    EXPECT_TRUE(console.contains("No valid cache for 'English' updating manual font resource files...")) << console.dump();
    EXPECT_TRUE(console.contains("Generating optimal cache for: English"));
    EXPECT_TRUE(console.contains("Found valid font cache for 'German' skipping generating optimal cache."));
    EXPECT_TRUE(loader.hasValidFontCache("English"));
    // Reading the cache back also proves that it decodes, which matters for the cases where the
    // old file was cut short or removed.
    EXPECT_EQ(readCache(loader.getCacheFilePath("English")).fonts.size(), 3u);
    EXPECT_EQ(readFile(loader.getCacheFilePath("German")), germanBefore);
}

// The first two cases change the language data, so the stored checksum no longer matches it. The
// third spoils the stored checksum itself. The last two keep a matching checksum and break the
// cache file, so a loader that compared checksums alone would fail them.
INSTANTIATE_TEST_SUITE_P(
    FontLoader, FontLoaderRebuild,
    ::testing::Values(
        Rebuild{"ChangedTags",
                [](guitest::GuiDataFolder& data, const std::string&) {
                    data.writeFile("Gui/Language/English/InterfaceTags.txt", "START_SCREEN_TITLE Vandrel!\n");
                }},
        Rebuild{"FileAddedInASubFolder",
                [](guitest::GuiDataFolder& data, const std::string&) { data.writeFile("Gui/Language/English/Extra/notes.txt", "x"); }},
        Rebuild{"ChecksumWithALineEnd",
                [](guitest::GuiDataFolder&, const std::string& cache) {
                    // Read before the file is opened for writing, because opening an ofstream
                    // empties the file.
                    const std::string checksum = readFile(cache + "/checksum");
                    std::ofstream(cache + "/checksum", std::ios::binary) << checksum << "\n";
                }},
        Rebuild{"DamagedCacheWithValidChecksum",
                [](guitest::GuiDataFolder&, const std::string& cache) {
                    std::string bytes = readFile(cache + "/English.lco");
                    // Half the bytes keep the start of the file intact and lose its end, so a look
                    // at the first bytes is not enough to notice the damage.
                    bytes.resize(bytes.size() / 2);
                    std::ofstream(cache + "/English.lco", std::ios::binary | std::ios::trunc) << bytes;
                }},
        Rebuild{"MissingCacheWithValidChecksum",
                [](guitest::GuiDataFolder&, const std::string& cache) { fs::remove(cache + "/English.lco"); }}),
    [](const ::testing::TestParamInfo<Rebuild>& info) { return std::string(info.param.name); });

TEST_F(FontLoaderTest, IdenticalFontsShareOneTexture)
{
    // Three fonts with the same source, size and characters.
    std::string manual = readFile(m_data.gameData() + "/Gui/Fonts/ManualFontDataInput.xml");
    for (const char* name : {"TwinA", "TwinB", "TwinC"})
        manual += std::string("<Font name=\"") + name + "\"><Data type=\"Characters\" value=\"AB\"/></Font>\n";
    m_data.writeFile("Gui/Fonts/ManualFontDataInput.xml", manual);
    std::string fonts = readFile(m_data.languageFolder() + "/English/Fonts.xml");
    std::string twins;
    for (const char* name : {"TwinA", "TwinB", "TwinC"})
        twins += std::string("<Resource type=\"ResourceTrueTypeFont\" name=\"") + name +
                 "\"><Property key=\"Source\" value=\"DejaVuSans.ttf\"/><Property key=\"Size\" value=\"10\"/></Resource>\n";
    // The new entries go in front of the last closing tag; 8 is the length of "</MyGUI>". If the
    // tag were absent, rfind would return npos and replace would throw.
    fonts.replace(fonts.rfind("</MyGUI>"), 8, twins + "</MyGUI>");
    m_data.writeFile("Gui/Language/English/Fonts.xml", fonts);

    testsupport::RecordingConsole console;
    start();
    EXPECT_EQ(console.count("Merged Twin"), 6) << console.dump();
    const fontcache::FontCache cache = readCache(FontLoader(&m_data.directories(), m_cacheFolder).getCacheFilePath("English"));
    // The three usual fonts and the three twins make six. The usual ones have a texture each and
    // the twins share one, which gives 3 + 1 = 4 textures, the shared one at index 3.
    ASSERT_EQ(cache.fonts.size(), 6u);
    EXPECT_EQ(cache.textures.size(), 4u);
    // Fonts without a twin first, then the twins on the texture of the first of them.
    EXPECT_EQ(cache.fonts[3].name, "TwinA");
    EXPECT_EQ(cache.fonts[4].name, "TwinB");
    EXPECT_EQ(cache.fonts[5].name, "TwinC");
    for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(cache.fonts[i].textureIndex, 3);
}

TEST_F(FontLoaderTest, ChecksumIsOneCrcOverTheSortedFiles)
{
    // The file that sorts last is written first, so a checksum that followed the order of creation
    // would cover "456789123" and fail.
    m_data.writeFile("Gui/Language/Tiny/b.txt", "456789");
    m_data.writeFile("Gui/Language/Tiny/a/z.txt", "123");
    // CRC-32 of "123456789" is cbf43926: "a/z.txt" sorts before "b.txt".
    FontLoader loader(&m_data.directories(), m_cacheFolder);
    // The expected value is that of the plain contents joined together, so neither file names nor
    // separators may enter the checksum.
    EXPECT_EQ(loader.computeLanguageChecksum("Tiny"), "cbf43926");
    // CRC-32 of "33" is 0x0a6216d9: written with seven digits.
    m_data.writeFile("Gui/Language/Short/a.txt", "33");
    EXPECT_EQ(loader.computeLanguageChecksum("Short"), "a6216d9");
}

}  // namespace
