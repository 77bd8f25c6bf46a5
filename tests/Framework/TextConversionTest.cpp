/*
 * Checks the conversions between UTF-8 and UTF-16 and the helpers that swap slashes. Valid text
 * must survive the way there and back, while malformed input turns into replacement characters
 * instead of failing or swallowing the characters around it.
 */
#include "VorlixCommon/Framework/TextConversion.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConversion, NonAsciiTextRoundTrips)
{
    const std::string texts[] = {
        "",
        "plain/path.txt",
        "C:/Users/Jos\xC3\xA9/\xC3\x85ngstr\xC3\xB6m",            // accented letters
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB",  // CJK
        "\xF0\x9F\x98\x80 beyond the basic plane",                 // needs a surrogate pair
    };
    for (const std::string& text : texts) EXPECT_EQ(wideToNarrow(narrowToWide(text)), text) << text;
    EXPECT_EQ(narrowToWide("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
    EXPECT_EQ(narrowToWide("\xC3\xA9"), std::u16string(u"\u00E9"));
}

TEST(TextConversion, MalformedInputBecomesReplacementCharacters)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string wide;
    };
    const Case cases[] = {
        {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"truncated sequence at the end", "a\xE6\x97", u"a\uFFFD"},
        {"truncated sequence before ASCII", "\xE6\x97z", u"\uFFFDz"},
        {"overlong encoding", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
        {"byte 0xFF", "\xFF", u"\uFFFD"},
    };
    // The number of replacements matters: neither byte of C0 AF can be part of a valid sequence,
    // so there are two, while a truncated sequence, an encoded surrogate or a value beyond the
    // range gives one for the whole.
    for (const Case& c : cases) EXPECT_EQ(narrowToWide(c.bytes), c.wide) << c.name;

    // A high surrogate without its partner is replaced and the b after it kept. The expected
    // literal is split because b would otherwise be read as part of the hex escape.
    EXPECT_EQ(wideToNarrow(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(wideToNarrow(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(TextConversion, SlashConversions)
{
    // Of the two conversions to UTF-16, this one also turns slashes into backslashes; narrowToWide
    // leaves them alone.
    EXPECT_EQ(utf8ToWide("a/b\\c/d"), std::u16string(u"a\\b\\c\\d"));
    EXPECT_EQ(narrowToWide("a/b\\c"), std::u16string(u"a/b\\c"));
    EXPECT_EQ(toForwardSlashes("a\\b/c"), "a/b/c");
    EXPECT_EQ(toBackslashes("a\\b/c"), "a\\b\\c");
}

}  // namespace
