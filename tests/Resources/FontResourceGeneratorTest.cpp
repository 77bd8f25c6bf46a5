// Which characters each font of a language keeps: captions of layouts, the manual font list,
// interface tags and loading-screen texts, written as a limited copy of the language's font list.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Resources/FontResourceGenerator.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Each widget probes one rule. The plain Widget named Panel has a font and a caption but gives no
// texts. Title keeps the tag names TITLE and SUB and loses the plain words around them. NoFont has
// no font to file its tag under. Edit loses "first", which stands before its FontName, and keeps
// "xyz". Open has an unclosed tag, which still yields OPEN.
const char* const kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<MyGUI type="Layout">
    <Widget type="Widget" name="Panel">
        <Property key="FontName" value="Ignored"/>
        <Property key="Caption" value="panel"/>
        <Widget type="TextBox" name="Title">
            <Property key="FontName" value="Big"/>
            <Property key="Caption" value="#{TITLE} between #{SUB}"/>
        </Widget>
        <Widget type="Button" name="NoFont">
            <Property key="Caption" value="#{LOST}"/>
        </Widget>
    </Widget>
    <Widget type="EditBox" name="Edit">
        <Property key="Caption" value="first"/>
        <Property key="FontName" value="Small"/>
        <Property key="Caption" value="xyz"/>
    </Widget>
    <Widget type="Button" name="Open">
        <Property key="FontName" value="Small"/>
        <Property key="Caption" value="#{OPEN"/>
    </Widget>
</MyGUI>
)";

// What follows the "Allow all" override is expected back: "forgotten" stands before it and is
// dropped, while "ba" and the tag TITLE are kept. The later override with another value does not
// end the collecting.
const char* const kManual = R"(<?xml version="1.0" encoding="UTF-8"?>
<Font name="Manual">
    <Data type="Characters" value="forgotten"/>
    <Data type="Override" value="Allow all"/>
    <Data type="Characters" value="ba"/>
    <Data type="Override" value="Something else"/>
    <Data type="Tag" value="TITLE"/>
</Font>
)";

// Big brings its own Codes element, which the written copy has to replace and not keep next to the
// new one. Manual has no properties at all, and Unused is named by no layout or manual entry, so
// its copy gets no Codes.
const char* const kFonts = R"(<?xml version="1.0" encoding="UTF-8"?>
<MyGUI type="Resource" version="1.1">
    <Resource type="ResourceTrueTypeFont" name="Big">
        <Property key="Source" value="DejaVuSans.ttf"/>
        <Property key="Size" value="32"/>
        <Codes><Code range="32 126"/></Codes>
    </Resource>
    <Resource type="ResourceTrueTypeFont" name="Small">
        <Property key="Source" value="DejaVuSans.ttf"/>
        <Property key="Size" value="12"/>
    </Resource>
    <Resource type="ResourceTrueTypeFont" name="Manual"/>
    <Resource type="ResourceTrueTypeFont" name="Unused">
        <Property key="Source" value="DejaVuSans.ttf"/>
    </Resource>
    <Resource type="ResourceTrueTypeFont" name="LoadingScreenText">
        <Property key="Source" value="DejaVuSans.ttf"/>
    </Resource>
</MyGUI>
)";

class FontResourceGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Data and Fonts lie side by side, so the lists written by the generator land outside the
        // tree it reads.
        m_data = fs::path(m_folder.path()) / "Data";
        m_cache = (fs::path(m_folder.path()) / "Fonts").string();
        m_directories.addPathVariable("$GAME_DATA", m_data.string());
        write("Gui/Layouts/Sub/Window.layout", kLayout);
        write("Gui/Layouts/Window.layout.bak", kLayout);  // not a layout: counted twice otherwise
        // The name ends in .layout, so the file counts as the second layout, but its XML breaks
        // off and adds no texts.
        write("Gui/Layouts/Broken.layout", "<MyGUI><Widget type=\"TextBox\"");
        write("Gui/Fonts/ManualFontDataInput.xml", kManual);
        // Q belongs to the tag of the widget without a font. Code 81 in a written range would mean
        // that such captions are collected.
        write("Gui/Language/English/InterfaceTags.txt", "TITLE abc\nSUB e\nOPEN A\nLOST Q\n");
        write("Gui/Language/English/Fonts.xml", kFonts);
        // A byte-order mark and a comment: both allowed. The line feed is never a glyph.
        write("Gui/Language/English/LoadingScreenTexts.json",
              "\xEF\xBB\xBF{ // tips\n \"LoadingTexts\": [ { \"text\": \"zz\\ny\" }, { \"other\": 1 }, { \"text\": \"\xC3\xA9\" } ] }");
        write("Gui/Language/Quiet/Fonts.xml", kFonts);
        write("Gui/Language/Quiet/LoadingScreenTexts.json", "{ \"LoadingTexts\": [ { \"text\": \"q\" } ] }");
    }

    // Parent folders are made first because a stream does not create them. Binary mode keeps the
    // line feeds and the byte-order mark exactly as given.
    void write(const std::string& relative, const std::string& text)
    {
        const fs::path path = m_data / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Each resource of the written list: name -> its "Code" ranges ("none" without "Codes").
    std::map<std::string, std::string> writtenRanges(const std::string& language)
    {
        tinyxml2::XMLDocument document;
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failed load there is no MyGUI element, and the empty map returned then also fails the
        // caller's comparison.
        EXPECT_EQ(document.LoadFile((m_cache + "/" + language + "/LimitedFontData.xml").c_str()), tinyxml2::XML_SUCCESS);
        std::map<std::string, std::string> ranges;
        const tinyxml2::XMLElement* root = document.FirstChildElement("MyGUI");
        if (root == nullptr) return ranges;
        for (const tinyxml2::XMLElement* wrapper = root->FirstChildElement(); wrapper; wrapper = wrapper->NextSiblingElement()) {
            EXPECT_STREQ(wrapper->Name(), "ResourceWrapper");
            const tinyxml2::XMLElement* resource = wrapper->FirstChildElement("Resource");
            EXPECT_EQ(resource->NextSiblingElement(), nullptr);
            // Stays "none" when there is no Codes element; an empty Codes element gives an empty
            // text instead, so the two can be told apart.
            std::string text = "none";
            if (const tinyxml2::XMLElement* codes = resource->FirstChildElement("Codes")) {
                EXPECT_EQ(codes->NextSiblingElement("Codes"), nullptr) << "the input's own codes were copied";
                text.clear();
                for (const tinyxml2::XMLElement* code = codes->FirstChildElement("Code"); code; code = code->NextSiblingElement("Code"))
                    text += std::string(text.empty() ? "" : ",") + code->Attribute("range");
            }
            ranges[resource->Attribute("name")] = text;
        }
        return ranges;
    }

    testsupport::TempFolder m_folder;
    fs::path m_data;
    std::string m_cache;
    DirectoryManager m_directories;
};

TEST_F(FontResourceGeneratorTest, CollectsCaptionsTagsAndManualTextsPerFont)
{
    FontResourceGenerator generator(&m_directories, m_cache);
    ASSERT_EQ(generator.getLayoutFiles().size(), 2u);
    // Tags stay as names here and plain texts as written; the characters behind a tag depend on
    // the language and come in with generateLanguage.
    const FontResourceGenerator::FontTexts expected{
        {"Big", {"TITLE", "SUB"}},
        {"Manual", {"ba", "TITLE"}},
        {"Small", {"xyz", "OPEN"}},
    };
    EXPECT_EQ(generator.getFontTexts(), expected);
}

TEST_F(FontResourceGeneratorTest, WritesEachFontWithTheRunsOfItsCharacters)
{
    FontResourceGenerator generator(&m_directories, m_cache);
    fs::create_directories(m_cache + "/English");
    generator.generateLanguage("English");
    // Codes are merged and sorted into runs. 100 is missing between "abc" and "e", so Big gets two
    // ranges; the "a" and "b" that Manual has twice count once. The two UTF-8 bytes C3 A9 are one
    // character, 233, and the doubled z with the y gives 121 to 122.
    const std::map<std::string, std::string> expected{
        {"Big", "97 99,101 101"},       // "abc" and "e"; nothing of " between "
        {"Small", "65 65,120 122"},     // "A" from the open tag and "xyz"
        {"Manual", "97 99"},            // "ba" and "abc"
        {"Unused", "none"},
        {"LoadingScreenText", "121 122,233 233"},
    };
    EXPECT_EQ(writtenRanges("English"), expected);

    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile((m_cache + "/English/LimitedFontData.xml").c_str()), tinyxml2::XML_SUCCESS);
    ASSERT_NE(document.FirstChild()->ToDeclaration(), nullptr);
    const tinyxml2::XMLElement* root = document.FirstChildElement("MyGUI");
    EXPECT_STREQ(root->Attribute("version"), "1.1");
    const tinyxml2::XMLElement* big = root->FirstChildElement()->FirstChildElement("Resource");
    EXPECT_STREQ(big->Attribute("type"), "ResourceTrueTypeFont");
    const tinyxml2::XMLElement* property = big->FirstChildElement("Property");
    EXPECT_STREQ(property->Attribute("key"), "Source");
    EXPECT_STREQ(property->NextSiblingElement("Property")->Attribute("value"), "32");
}

TEST_F(FontResourceGeneratorTest, LanguageWithoutTagsGivesOnlyTheLoadingScreenFontCharacters)
{
    FontResourceGenerator generator(&m_directories, m_cache);
    fs::create_directories(m_cache + "/Quiet");
    generator.generateLanguage("Quiet");
    // Without a tag file even the literal texts "xyz" and "ba" give no ranges. The loading-screen
    // text is still read: "q" is 113.
    const std::map<std::string, std::string> expected{
        {"Big", "none"}, {"Small", "none"}, {"Manual", "none"}, {"Unused", "none"}, {"LoadingScreenText", "113 113"},
    };
    EXPECT_EQ(writtenRanges("Quiet"), expected);
}

TEST_F(FontResourceGeneratorTest, LanguageThatIsNoFolderWritesNothing)
{
    FontResourceGenerator generator(&m_directories, m_cache);
    // The output folder exists, so a missing list does not come from a write that had nowhere to
    // go.
    fs::create_directories(m_cache + "/Missing");
    generator.generateLanguage("Missing");
    EXPECT_FALSE(fs::exists(m_cache + "/Missing/LimitedFontData.xml"));
}

}  // namespace
