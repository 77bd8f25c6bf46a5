#pragma once
// Decides which characters each GUI font of a language needs and writes the language's limited
// font list, "LimitedFontData.xml", from which its font cache is rendered.
//
// Construction gathers, per font name, the texts shown in that font whatever the language: the
// captions of "TextBox", "EditBox" and "Button" widgets with a "FontName" in every ".layout" file
// below "$GAME_DATA/Gui" (a caption with "#{tag}" references gives the tag names, others
// themselves) and the entries of "$GAME_DATA/Gui/Fonts/ManualFontDataInput.xml". Each language
// then translates them with its interface tags, adds its loading-screen texts to the font
// "LoadingScreenText", and copies its "Fonts.xml" with each font's code ranges replaced by the
// characters found. Unreadable inputs add nothing; nothing is logged.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

class DirectoryManager;

class FontResourceGenerator {
public:
    using FontTexts = std::map<std::string, std::vector<std::string>>;
    using CodeSets = std::map<std::string, std::set<std::uint16_t>>;

    // `directories` expands "$GAME_DATA"; null uses the process's directory manager.
    // `fontCacheFolder` receives one sub-folder per language.
    FontResourceGenerator(DirectoryManager* directories, std::string fontCacheFolder);

    // Writes the language's list when "$GAME_DATA/Gui/Language/<language>" is a folder.
    void generateLanguage(const std::string& language);
    // The second stage for the language folder `folder`; its last component names the language.
    void writeLimitedFontData(const std::string& folder, const FontTexts& texts) const;

    const FontTexts& getFontTexts() const { return m_fontTexts; }
    const std::vector<std::string>& getLayoutFiles() const { return m_layoutFiles; }

private:
    std::string expand(const std::string& path) const;
    void collectLayoutFiles(const std::string& folder);
    void readLayout(const std::string& path);
    void readManualFontData(const std::string& path);

    DirectoryManager* m_directories;
    std::string m_fontCacheFolder;
    std::vector<std::string> m_layoutFiles;
    FontTexts m_fontTexts;
};

namespace LoadingScreenTexts {
// The file's JSON (a leading UTF-8 byte-order mark skipped, comments allowed); a null value when
// it is missing or does not parse.
Json::Value load(const std::string& path);
// Adds the UTF-16 code units of every "text" of the array "LoadingTexts" to the set of the font
// "LoadingScreenText"; anything else in the value is ignored.
void collectCodes(const Json::Value& value, FontResourceGenerator::CodeSets& codes);
}  // namespace LoadingScreenTexts
