/*
 * Keeps a rendered font cache per language and loads it into MyGUI. updateManualFontResources
 * prepares the folder of each language whose cache is out of date, generateFontCaches renders the
 * font list found there into a cache file, and loadFontCache turns that file into textures and
 * manual fonts. The first two skip a language when hasValidFontCache finds a matching checksum and
 * a cache that decodes. The checksum describes the language's source folder and is written last,
 * so it marks a finished cache.
 */
#include "VorlixCommon/Resources/FontLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include <MyGUI.h>
#include <MyGUI_ResourceManualFont.h>
#include <MyGUI_ResourceTrueTypeFont.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Resources/FontCacheFile.h"
#include "VorlixCommon/Resources/FontResourceGenerator.h"

namespace fs = std::filesystem;

namespace {

// What makes two fonts render the same texture.
struct FontSourceRecord {
    std::string source;
    std::string size;
    std::set<std::uint16_t> codes;
    // Source and size are compared as text, so "12" and "12.0" count as different. The codes are a
    // set, so the order and overlap of the ranges do not matter.
    bool operator==(const FontSourceRecord& other) const
    {
        return source == other.source && size == other.size && codes == other.codes;
    }
};

// A font name with a number whose meaning depends on the list: in `names` it is the twin group, in
// `fontList` the position of the texture in the cache.
struct NamedIndex {
    std::string name;
    std::size_t index;
};

// Returns bare folder names in sorted order, because directory iteration has no fixed order. A
// folder that is missing or cannot be read gives an empty list, not an exception.
std::vector<std::string> listFolders(const std::string& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> folders;
    for (const fs::directory_entry& entry : entries) {
        std::error_code statusError;
        if (entry.is_directory(statusError)) folders.push_back(entry.path().filename().string());
    }
    return folders;
}

// A file that cannot be opened gives an empty string, the same as an empty file; callers treat
// both as nothing usable.
std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "first last": every unit from first to last inclusive except line feed; nothing when first is
// greater than last or the text is not two numbers.
void addRange(const std::string& range, std::set<std::uint16_t>& codes)
{
    std::istringstream in(range);
    long long first = 0;
    long long last = 0;
    if (!(in >> first >> last)) return;
    // Clamped before the loop, so "65530 70000" stops at 65535 and a huge bound costs no time. The
    // wide counter can step past 65535 and end the loop, where a 16-bit one would wrap to 0. "9
    // 11" adds 9 and 11.
    first = std::max(first, 0LL);
    last = std::min(last, 0xFFFFLL);
    for (long long unit = first; unit <= last; ++unit)
        if (unit != 10) codes.insert(static_cast<std::uint16_t>(unit));
}

// Collects just the source, the size and the code ranges, so other properties do not keep two
// fonts from being twins. If a key occurs twice, the last value wins.
FontSourceRecord readSourceRecord(MyGUI::xml::ElementPtr resource)
{
    FontSourceRecord record;
    MyGUI::xml::ElementEnumerator child = resource->getElementEnumerator();
    while (child.next()) {
        if (child->getName() == "Property") {
            const std::string key = child->findAttribute("key");
            if (key == "Source") record.source = child->findAttribute("value");
            else if (key == "Size") record.size = child->findAttribute("value");
        } else if (child->getName() == "Codes") {
            // Ranges of all Code children are merged into one set; a Code without a usable range
            // adds nothing.
            MyGUI::xml::ElementEnumerator code = child->getElementEnumerator();
            while (code.next("Code")) addRange(code->findAttribute("range"), record.codes);
        }
    }
    return record;
}

// Drops the fraction and limits the value to 16 bits: 12.9 becomes 12, -0.5 becomes 0 and 70000
// becomes 65535. The clamp must come first, as converting an out-of-range float to an integer is
// undefined.
std::uint16_t truncatedPixels(float value)
{
    return static_cast<std::uint16_t>(std::clamp(value, 0.0f, 65535.0f));
}

// Lists each code point of the font's ranges in order, with its place in the texture given in
// pixels. The font must already have rendered, since the positions come from its glyph data.
std::vector<fontcache::Glyph> readGlyphs(MyGUI::ResourceTrueTypeFont& font, const MyGUI::ITexture& texture)
{
    std::vector<fontcache::Glyph> glyphs;
    const float width = static_cast<float>(texture.getWidth());
    const float height = static_cast<float>(texture.getHeight());
    for (const std::pair<MyGUI::Char, MyGUI::Char>& range : font.getCodePointRanges()) {
        // The counter is wider than a character code, so a range that ends at the largest 32-bit
        // value still terminates.
        for (std::uint64_t code = range.first; code <= range.second; ++code) {
            fontcache::Glyph glyph;
            glyph.codePoint = static_cast<std::uint32_t>(code);
            // A code without glyph data is still stored, with zeros in every field but its code
            // point.
            if (const MyGUI::GlyphInfo* info = font.getGlyphInfo(static_cast<MyGUI::Char>(code))) {
                // Texture coordinates are fractions of the texture: 0.25 in a texture 512 wide
                // becomes pixel 128. loadFontCache divides by the size again.
                glyph.x = truncatedPixels(info->uvRect.left * width);
                glyph.y = truncatedPixels(info->uvRect.top * height);
                glyph.width = truncatedPixels(info->width);
                glyph.height = truncatedPixels(info->height);
                glyph.bearingX = info->bearingX;
                glyph.bearingY = info->bearingY;
                // A zero advance would draw the next character on top of this one, so the glyph's
                // stored width stands in for it.
                glyph.advance = info->advance != 0.0f ? info->advance : static_cast<float>(glyph.width);
            }
            glyphs.push_back(glyph);
        }
    }
    return glyphs;
}

// The texture's pixels, rows top row first and packed; false when it cannot be read back.
bool readTexturePixels(MyGUI::ITexture& texture, fontcache::Texture& out)
{
    const std::size_t bytes = std::size_t(texture.getWidth()) * texture.getHeight() * texture.getNumElemBytes();
    void* data = texture.lock(MyGUI::TextureUsage::Read);
    if (data == nullptr) {
        logErrorAt("TextureUtil", __LINE__, 0, "Failed to map texture");
        return false;
    }
    const auto* pixels = static_cast<const std::uint8_t*>(data);
    // Copied before the unlock, because the mapped memory is not valid afterwards.
    out.pixels.assign(pixels, pixels + bytes);
    texture.unlock();
    return true;
}

MyGUI::ResourceTrueTypeFont* findTrueTypeFont(const std::string& name)
{
    MyGUI::IResource* resource = MyGUI::ResourceManager::getInstance().findByName(name);
    // The false argument makes a resource of another type come back as null instead of raising an
    // error, so callers test for null alone.
    return resource != nullptr ? resource->castType<MyGUI::ResourceTrueTypeFont>(false) : nullptr;
}

// Takes a resource of the name out of the library's list. The object itself is kept: widgets made
// earlier may still hold it, and the few fonts replaced per run are not worth a dangling pointer.
void setAsideResource(const std::string& name)
{
    MyGUI::ResourceManager& resources = MyGUI::ResourceManager::getInstance();
    if (MyGUI::IResource* old = resources.findByName(name)) resources.removeResource(old);
}

}  // namespace

// An empty folder argument selects the global cache folder, which is read once here; later changes
// to the global do not reach this loader.
FontLoader::FontLoader(DirectoryManager* directories, std::string fontCacheFolder)
    : m_directories(directories), m_fontCacheFolder(fontCacheFolder.empty() ? g_fontCacheFolder : std::move(fontCacheFolder))
{
}

std::string FontLoader::expand(const std::string& path) const
{
    // Without a directory manager of its own, the loader looks up the global one at each call, so
    // that one may be set after construction. With neither, the path is returned unexpanded.
    DirectoryManager* directories = m_directories != nullptr ? m_directories : g_vorlixDirectoryManager;
    return directories != nullptr ? directories->expandPath(path) : path;
}

std::string FontLoader::getCacheFilePath(const std::string& language) const
{
    return m_fontCacheFolder + "/" + language + "/" + language + ".lco";
}

// Sums up the language's source folder, not the cache, so that an edit to the sources makes the
// stored value stale. Returns an empty string on failure, which callers must not take for a
// checksum.
std::string FontLoader::computeLanguageChecksum(const std::string& language) const
{
    // The running value starts with all bits set and is inverted at the end, the usual CRC-32
    // convention.
    std::uint32_t crc = 0xFFFFFFFFu;
    if (!computeFolderChecksum(expand("$GAME_DATA/Gui/Language/" + language), crc, 0)) {
        LOG_ERROR("Failed to generate checksum for language '", language, "'");
        return {};
    }
    char text[16];
    // Hexadecimal without leading zeros: 0x0012AB34 is written as "12ab34". Stored checksums are
    // compared as text, so changing this format would make every existing cache stale.
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(~crc));
    return text;
}

bool FontLoader::hasValidFontCache(const std::string& language) const
{
    // The comparison is exact, so even a trailing newline in the checksum file would make the
    // cache count as stale.
    const std::string stored = readWholeFile(m_fontCacheFolder + "/" + language + "/checksum");
    if (stored.empty()) return false;
    const std::string checksum = computeLanguageChecksum(language);
    if (checksum.empty() || checksum != stored) return false;
    // A checksum alone does not vouch for the cache beside it: a missing or damaged file with a
    // matching checksum would otherwise never be rebuilt.
    const std::string file = readWholeFile(getCacheFilePath(language));
    fontcache::FontCache cache;
    std::string error;
    // The decoded cache is thrown away; only whether it decodes matters here. The file is thus
    // read in full again when it is loaded.
    return fontcache::decode(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), cache, error);
}

// Goes through the languages in the game data and runs the resource generator for those without a
// valid cache. Call it before generateFontCaches, which sees only folders that already exist in
// the cache.
void FontLoader::updateManualFontResources()
{
    FontResourceGenerator generator(m_directories, m_fontCacheFolder);
    logInfo("Updating manual font resource files...");
    // Only checked for being readable: the fonts come from each language's own list.
    const std::string shared = expand("$GAME_DATA/Gui/Fonts/Fonts.xml");
    MyGUI::xml::Document document;
    if (!document.open(shared)) {
        logInfo("Failed to open '", shared, "'\nLast error: ", document.getLastError());
        document.open(expand("$GAME_DATA/Gui/Language/English/Fonts.xml"));
    }
    for (const std::string& language : listFolders(expand("$GAME_DATA/Gui/Language"))) {
        if (hasValidFontCache(language)) {
            logInfo("Found valid font cache for '", language, "' skipping update of font resource files...");
            continue;
        }
        logInfo("No valid cache for '", language, "' updating manual font resource files...");
        // The folder is made before the generator runs; its presence is also what lets
        // generateFontCaches find the language.
        createDirectories(m_fontCacheFolder + "/" + language);
        generator.generateLanguage(language);
    }
}

// Walks the cache folder, not the game data, so a language that has no cache folder yet is not
// picked up. A failure in one language is logged and the loop goes on with the next.
void FontLoader::generateFontCaches()
{
    for (const std::string& language : listFolders(m_fontCacheFolder)) {
        if (hasValidFontCache(language)) {
            logInfo("Found valid font cache for '", language, "' skipping generating optimal cache.");
            continue;
        }
        const std::string folder = m_fontCacheFolder + "/" + language;
        logInfo("Entering ", folder);
        logInfo("Generating optimal cache for: ", language);
        generateLanguage(folder, language);
    }
}

// Loads the language's font list into MyGUI, gives fonts with equal sources one shared texture,
// reads textures and glyphs back, and writes the encoded cache followed by the checksum. Failures
// before the cache file is opened leave the folder's files as they were, so the language is tried
// again the next time.
void FontLoader::generateLanguage(const std::string& folder, const std::string& language)
{
    // A cache folder whose language left the game data, or whose list is missing, is skipped:
    // there is nothing to render it from.
    MyGUI::xml::Document document;
    if (!fs::is_directory(expand("$GAME_DATA/Gui/Language/" + language)) || !document.open(folder + "/LimitedFontData.xml") ||
        document.getRoot() == nullptr) {
        LOG_WARNING("No font list to generate the cache of '", language, "' from");
        return;
    }
    const MyGUI::Version version = MyGUI::Version::parse(document.getRoot()->findAttribute("version"));

    std::vector<NamedIndex> names;
    std::vector<FontSourceRecord> records;
    // Each child of the root is a wrapper whose first child is the font resource. An empty wrapper
    // is skipped before anything is stored, which keeps `names` and `records` the same length and
    // in step.
    MyGUI::xml::ElementEnumerator wrapper = document.getRoot()->getElementEnumerator();
    while (wrapper.next()) {
        MyGUI::xml::ElementEnumerator first = wrapper->getElementEnumerator();
        if (!first.next()) continue;
        records.push_back(readSourceRecord(first.current()));
        const std::string name = first->findAttribute("name");
        // Must come before the load, so that later lookups by name find the font made from this
        // list and not an older one.
        setAsideResource(name);
        MyGUI::ResourceManager::getInstance().loadFromXmlNode(wrapper.current(), "", version);
        // Each font starts in a group of its own, numbered by its position; the twin search below
        // may move it to another.
        names.push_back({name, names.size()});
    }

    // Fonts without a twin come first, each with a texture of its own; then each set of twins,
    // sharing the texture of its first member.
    std::vector<std::vector<NamedIndex>> twinGroups(names.size());
    std::vector<std::string> textureOwners;
    std::vector<NamedIndex> fontList;
    // The search meets each pair of twins from both sides, so names already in the group must be
    // filtered out.
    auto hasName = [](const std::vector<NamedIndex>& group, const std::string& name) {
        return std::any_of(group.begin(), group.end(), [&](const NamedIndex& entry) { return entry.name == name; });
    };
    // For A, B, C with A and C alike: A moves C to group 0 and both names go in there. B has no
    // twin and takes texture 0. C meets A again, which adds nothing. Group 0 then takes texture 1,
    // so the font list reads B 0, A 1, C 1.
    for (std::size_t i = 0; i < names.size(); ++i) {
        bool merged = false;
        for (std::size_t j = 0; j < names.size(); ++j) {
            if (j == i || !(records[j] == records[i])) continue;
            names[j].index = names[i].index;
            std::vector<NamedIndex>& group = twinGroups[names[i].index];
            if (!hasName(group, names[i].name)) group.push_back(names[i]);
            if (!hasName(group, names[j].name)) group.push_back(names[j]);
            logInfo("Merged ", names[i].name, " and ", names[j].name);
            merged = true;
        }
        if (!merged) {
            fontList.push_back({names[i].name, textureOwners.size()});
            textureOwners.push_back(names[i].name);
        }
    }
    for (const std::vector<NamedIndex>& group : twinGroups) {
        if (group.empty()) continue;
        // The new texture's number is the current length of the owner list, so it has to be taken
        // before the owner is appended.
        const std::size_t texture = textureOwners.size();
        textureOwners.push_back(group.front().name);
        for (const NamedIndex& entry : group) fontList.push_back({entry.name, texture});
    }

    fontcache::FontCache cache;
    std::size_t textureBytes = 0;
    std::size_t glyphCount = 0;
    // Textures are stored in the order of the owner list, which makes the numbers in `fontList`
    // valid indices into the cache. Skipping one would shift all later ones, so a single failure
    // gives up the whole language.
    for (const std::string& owner : textureOwners) {
        MyGUI::ResourceTrueTypeFont* font = findTrueTypeFont(owner);
        MyGUI::ITexture* texture = font != nullptr ? font->getTextureFont() : nullptr;
        fontcache::Texture stored;
        // The order of the tests matters: null first, then the 16-bit limits of the file's size
        // fields, and the pixel copy only for a texture that can be stored.
        if (texture == nullptr || texture->getWidth() > 0xFFFF || texture->getHeight() > 0xFFFF || !readTexturePixels(*texture, stored)) {
            LOG_ERROR("The texture of font '", owner, "' cannot be stored: no cache for '", language, "' this run");
            return;
        }
        // The library's own format number is stored. For one outside 1 to 4 bytesPerPixel gives 0,
        // and encode then refuses the cache.
        stored.format = static_cast<std::uint8_t>(texture->getFormat().getValue());
        stored.width = static_cast<std::uint16_t>(texture->getWidth());
        stored.height = static_cast<std::uint16_t>(texture->getHeight());
        textureBytes += stored.pixels.size();
        logInfo("Saving Texture for font ", owner, " - Format: ", int(stored.format), " Width: ", stored.width,
                " Height: ", stored.height, " Size: ", stored.pixels.size());
        cache.textures.push_back(std::move(stored));
    }
    for (const NamedIndex& entry : fontList) {
        MyGUI::ResourceTrueTypeFont* font = findTrueTypeFont(entry.name);
        if (font == nullptr || font->getTextureFont() == nullptr) {
            LOG_ERROR("Font '", entry.name, "' did not render: no cache for '", language, "' this run");
            return;
        }
        fontcache::Font stored;
        stored.name = entry.name;
        // encode refuses a name of 1024 bytes, so a longer one is cut to 1023, which leaves room
        // for the terminator.
        if (stored.name.size() >= fontcache::kNameFieldSize) {
            LOG_ERROR("Font name of ", stored.name.size(), " bytes cut to fit the cache");
            stored.name.resize(fontcache::kNameFieldSize - 1);
        }
        // Without the limit, index 256 would wrap to 0 and point at the wrong texture. An index of
        // 255 or more needs over 255 textures, and encode refuses such a cache.
        stored.textureIndex = static_cast<std::uint8_t>(std::min<std::size_t>(entry.index, 255));
        stored.defaultHeight = static_cast<std::uint8_t>(std::clamp(font->getDefaultHeight(), 0, 255));
        // Positions are read from this font's own texture, though a twin stores only the texture
        // of its group's first member. That works because twins have the same source, size and
        // codes and so are taken to render alike.
        stored.glyphs = readGlyphs(*font, *font->getTextureFont());
        logInfo("------------------------ ", stored.name);
        logInfo("Number of glyphs written ", stored.glyphs.size());
        glyphCount += stored.glyphs.size();
        cache.fonts.push_back(std::move(stored));
    }
    // These totals cover glyph records and pixels before compression; headers and names are not
    // counted.
    LOG_WARNING("Total glyph size: ", glyphCount * fontcache::kGlyphSize);
    LOG_WARNING("Total texture size: ", textureBytes);
    LOG_WARNING("Total size: ", glyphCount * fontcache::kGlyphSize + textureBytes);

    std::string file;
    std::string error;
    if (!fontcache::encode(cache, file, error)) {
        LOG_ERROR("Font cache of '", language, "' not written: ", error);
        return;
    }
    const std::string path = getCacheFilePath(language);
    {
        // The inner block closes the file before the checksum is dealt with. Flushing inside it
        // brings out errors, such as a full disk, that buffered writes would otherwise hide.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        if (!out.flush()) {
            LOG_ERROR("Failed to write the font cache '", path, "'");
            return;
        }
    }
    const std::string checksum = computeLanguageChecksum(language);
    if (checksum.empty()) {
        LOG_ERROR("Failed to create checksum for '", language, "'");
        return;
    }
    // Written only after the cache is complete. If the run stops earlier, the checksum file is not
    // updated, and hasValidFontCache goes on judging by the old one and by whether the cache
    // decodes.
    const std::string checksumPath = folder + "/checksum";
    if (const WriteResult written = writeStringToFile(checksumPath, checksum); !written)
        LOG_ERROR("Failed to write checksum file '", checksumPath, "': ", written.reason());
}

// Replaces the fonts in MyGUI with those of the language's cache. It does not compare the
// checksum; the file just has to decode. Reading and decoding finish before MyGUI is touched, so a
// missing or damaged file leaves the current fonts in place.
void FontLoader::loadFontCache(const std::string& language)
{
    const std::string path = getCacheFilePath(language);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LOG_ERROR("Failed to read the ", language, " cache");
        return;
    }
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fontcache::FontCache cache;
    std::string error;
    if (!fontcache::decode(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), cache, error)) {
        LOG_ERROR("Failed to read the ", language, " cache: ", error);
        return;
    }

    MyGUI::RenderManager& render = MyGUI::RenderManager::getInstance();
    std::vector<MyGUI::ITexture*> textures;
    for (std::size_t i = 0; i < cache.textures.size(); ++i) {
        const fontcache::Texture& stored = cache.textures[i];
        // Named by position, so texture 0 of each language is "0_TrueTypeFont" and the next
        // language loaded finds and reuses it.
        const std::string name = std::to_string(i) + "_TrueTypeFont";
        // A texture of this name from an earlier language is refilled rather than destroyed: the
        // fonts it replaced may still be held by widgets.
        MyGUI::ITexture* texture = render.getTexture(name);
        if (texture != nullptr) texture->destroy();
        else texture = render.createTexture(name);
        texture->createManual(stored.width, stored.height, MyGUI::TextureUsage::Static | MyGUI::TextureUsage::Write,
                              MyGUI::PixelFormat(static_cast<MyGUI::PixelFormat::Enum>(stored.format)));
        if (void* pixels = texture->lock(MyGUI::TextureUsage::Write)) {
            // decode has matched the pixel count to the width, height and format used to create
            // the texture just above.
            std::memcpy(pixels, stored.pixels.data(), stored.pixels.size());
            texture->unlock();
        }
        // Kept in cache order, because the fonts refer to their textures by position.
        textures.push_back(texture);
    }

    MyGUI::ResourceManager& resources = MyGUI::ResourceManager::getInstance();
    for (const fontcache::Font& stored : cache.fonts) {
        MyGUI::IObject* object = MyGUI::FactoryManager::getInstance().createObject("Resource", "ResourceManualFont");
        // The factory returns a general object; the cast gives null if it is of another type, and
        // the object is then deleted here, as nothing else holds it yet.
        auto* font = object != nullptr ? object->castType<MyGUI::ResourceManualFont>(false) : nullptr;
        if (font == nullptr) {
            LOG_ERROR("The GUI library made no manual font");
            delete object;
            return;
        }
        // decode has refused any font whose index is past the texture list, so no check is needed
        // here.
        MyGUI::ITexture* texture = textures[stored.textureIndex];
        // Frees the name before the new font is registered under it; this also takes out a
        // TrueType font that generateLanguage loaded under the same name.
        setAsideResource(stored.name);
        font->setResourceName(stored.name);
        // The font finds its texture by name, so the textures must all have been created by the
        // loop above.
        font->setSource(texture->getName());
        font->setDefaultHeight(stored.defaultHeight);
        // The lower limit of 1 keeps a texture that reports no size from causing a division by
        // zero.
        const float inverseWidth = 1.0f / static_cast<float>(std::max(1, texture->getWidth()));
        const float inverseHeight = 1.0f / static_cast<float>(std::max(1, texture->getHeight()));
        for (const fontcache::Glyph& glyph : stored.glyphs) {
            // Turns pixels back into fractions: a glyph at x 128, 16 wide, in a texture 512 wide
            // spans 0.25 to 0.28125.
            const MyGUI::FloatRect uv(glyph.x * inverseWidth, glyph.y * inverseHeight, (glyph.x + glyph.width) * inverseWidth,
                                      (glyph.y + glyph.height) * inverseHeight);
            font->addGlyphInfo(glyph.codePoint, MyGUI::GlyphInfo(glyph.codePoint, glyph.width, glyph.height, glyph.advance,
                                                                 glyph.bearingX, glyph.bearingY, uv));
        }
        // Registered last, when name, texture and glyphs are all set, so a lookup by name cannot
        // return a half-built font.
        resources.addResource(font);
    }
}
