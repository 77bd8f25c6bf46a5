/*
 * Checks the table that maps interface tags to their text, loaded from UTF-8 files and looked up
 * in UTF-16. Files are written to a temporary folder and loaded one after another into the same
 * table, so later values replace earlier ones tag by tag. A tag without an entry is answered with
 * the tag itself.
 */
#include "Framework/DirectoryManagerTestSupport.h"

#include "VorlixCommon/Framework/TagTable.h"

#include <gtest/gtest.h>

using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

TEST(TagTable, ParsesTheLineGrammar)
{
    TempFolder temp;
    // The byte order mark must not become part of the first tag. The input also mixes both kinds
    // of line end, a blank line, an indented tag and a last line without an end.
    writeFile(temp / "InterfaceTags.txt",
              "\xEF\xBB\xBF"
              "TWO_WORDS Hello there\r\n"
              "TWO_SPACES  leading space\n"
              "TAB\tafter tab\n"
              "\n   \t INDENTED value\n"
              "ONLY_TAG\n"
              "ONLY_TAG_CRLF\r\n"
              "REPEATED first\n"
              "UNICODE \xE6\x97\xA5\xE6\x9C\xAC\n"
              "REPEATED second\n"
              "LAST no line end");
    TagTable table;
    ASSERT_TRUE(table.load(temp / "InterfaceTags.txt"));

    struct Case {
        std::u16string tag;
        std::u16string value;
    };
    const Case cases[] = {
        {u"TWO_WORDS", u"Hello there"},
        {u"TWO_SPACES", u" leading space"},
        {u"TAB", u"\tafter tab"},  // only a space separates; a tab belongs to the text
        {u"INDENTED", u"value"},
        {u"ONLY_TAG", u""},
        {u"ONLY_TAG_CRLF", u""},
        {u"REPEATED", u"second"},
        {u"UNICODE", u"\u65E5\u672C"},
        {u"LAST", u"no line end"},
        {u"UNDEFINED_TAG", u"UNDEFINED_TAG"},
    };
    for (const Case& c : cases) EXPECT_EQ(table.lookup(c.tag), c.value);
    // Ten lines carry a tag, but REPEATED counts once; neither the blank line nor the lookup of
    // the undefined tag adds an entry.
    EXPECT_EQ(table.size(), 9u);
}

TEST(TagTable, LaterFilesReplaceOnlyTheirTagsAndEmptyFilesChangeNothing)
{
    TempFolder temp;
    DirectoryManager manager;
    manager.addPathVariable("$GAME_DATA", temp.path());
    writeFile(temp / "English/InterfaceTags.txt", "YES Yes\nNO No\n");
    writeFile(temp / "German/InterfaceTags.txt", "YES Ja\n");
    writeFile(temp / "Empty/InterfaceTags.txt", "");

    TagTable table;
    ASSERT_TRUE(table.load("$GAME_DATA/English/InterfaceTags.txt"));
    ASSERT_TRUE(table.load("$GAME_DATA/German/InterfaceTags.txt"));
    // An empty file reports failure just as a missing one does, and what was loaded before stays.
    EXPECT_FALSE(table.load("$GAME_DATA/Empty/InterfaceTags.txt"));
    EXPECT_FALSE(table.load("$GAME_DATA/Missing/InterfaceTags.txt"));
    EXPECT_EQ(table.lookup(u"YES"), u"Ja");
    EXPECT_EQ(table.lookup(u"NO"), u"No");
    EXPECT_EQ(table.size(), 2u);
}

}  // namespace
