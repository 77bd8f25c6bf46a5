#pragma once
// The prepared GUI fonts of every interface language: each language's fonts rendered once into
// textures, with their glyph tables, kept in "<font cache>/<language>/<language>.lco", so that
// TrueType fonts are rendered only when a language's game data changed.
//
// A language's cache is valid when "<font cache>/<language>/checksum" holds exactly the CRC-32
// of every file below "$GAME_DATA/Gui/Language/<language>" (in byte-wise path order, as lowercase
// hexadecimal without leading zeros) and its ".lco" file reads back whole. The checksum is
// written last, so an interrupted generation leaves the cache invalid.
//
// Main thread only, with the GUI library and its render manager started.
#include <cstdint>
#include <string>

class DirectoryManager;

class FontLoader {
public:
    // `directories` expands "$GAME_DATA" (null: the process's directory manager); an empty
    // `fontCacheFolder` uses g_fontCacheFolder.
    explicit FontLoader(DirectoryManager* directories = nullptr, std::string fontCacheFolder = {});

    // For each language folder whose cache is not valid: writes the language's limited font
    // list into its cache folder.
    void updateManualFontResources();
    // For each language folder of the font cache whose cache is not valid: renders the fonts of
    // its limited font list, lets identical fonts share one texture, writes the ".lco" file and
    // then the checksum.
    void generateFontCaches();
    // Registers the language's cached textures and fonts with the GUI library, replacing fonts
    // of the same names. A missing or damaged file is logged and loads nothing.
    void loadFontCache(const std::string& language);

    bool hasValidFontCache(const std::string& language) const;
    // Empty when a file of the folder cannot be read.
    std::string computeLanguageChecksum(const std::string& language) const;

    std::string getCacheFilePath(const std::string& language) const;

private:
    std::string expand(const std::string& path) const;
    void generateLanguage(const std::string& folder, const std::string& language);

    DirectoryManager* m_directories;
    std::string m_fontCacheFolder;
};
