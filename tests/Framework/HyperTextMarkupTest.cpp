#include "VorlixCommon/Gui/HyperTextMarkup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The words of every plain-text item, in order.
Words allWords(const std::vector<HyperTextItem>& items)
{
    Words words;
    for (const HyperTextItem& item : items)
        if (item.kind == HyperTextItemKind::Words) words.insert(words.end(), item.words.begin(), item.words.end());
    return words;
}

TEST(HyperTextMarkup, CentredPromptIsOneParagraphWithOneEntryPerWord)
{
    HyperTextMarkup markup;
    const auto items = markup.parse("<p align='center'>Press  E\tto use</p>");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, HyperTextItemKind::Paragraph);
    EXPECT_EQ(items[0].align, 8);
    EXPECT_EQ(items[0].floatAlign, -1);
    EXPECT_EQ(items[1].words, (Words{"Press", "E", "to", "use"}));
}

TEST(HyperTextMarkup, TextCountsOnlyInsideAParagraphAndBeforeATag)
{
    const struct {
        const char* text;
        Words words;
    } cases[] = {
        {"before <p>inside</p> between <p>again</p> after", {"inside", "again"}},
        {"<p>no closing tag after this", {}},
        {"<p>a < b</p>", {"a"}},
        {"<p>a < b", {"a", "<", "b"}},
        {"<p>x<unknown>y</p>", {"x", "y"}},
        {"<p>one<p>two</p>", {"one", "two"}},
        {"", {}},
        {"<", {}},
        {"<p><", {"<"}},
    };
    for (const auto& c : cases) {
        HyperTextMarkup markup;
        EXPECT_EQ(allWords(markup.parse(c.text)), c.words) << c.text;
    }
}

TEST(HyperTextMarkup, StylesNestAndCarryOverToTheNextText)
{
    HyperTextMarkup markup;
    auto items = markup.parse("<p><b>bold<i>both</b>italic</i>plain<b>open</p>");
    ASSERT_EQ(items.size(), 6u);
    EXPECT_TRUE(items[1].style.bold && !items[1].style.italic);
    EXPECT_TRUE(items[2].style.bold && items[2].style.italic);
    EXPECT_TRUE(!items[3].style.bold && items[3].style.italic);
    EXPECT_TRUE(!items[4].style.bold && !items[4].style.italic);
    EXPECT_TRUE(items[5].style.bold);
    items = markup.parse("<p>still bold</p>");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[1].style.bold) << "a <b> left open keeps the next text bold";
}

TEST(HyperTextMarkup, ColoursLinksAndImages)
{
    HyperTextMarkup markup;
    const auto items = markup.parse(
        "<p float='left'><img width='32' height=\"32\">Icon.png</img>beside<color value='#ff0000'>red</color>"
        "<url value='x'>two words</url><img>ItemIconsSet0</img></p>");
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].floatAlign, 10);
    EXPECT_EQ(items[1].kind, HyperTextItemKind::Image);
    EXPECT_EQ(items[1].text, "Icon.png");
    EXPECT_EQ(items[1].style.imageWidth, 32);
    EXPECT_EQ(items[1].style.imageHeight, 32);
    EXPECT_EQ(items[2].words, Words{"beside"});
    EXPECT_FALSE(items[2].style.colour);
    EXPECT_TRUE(items[3].style.colour);
    EXPECT_EQ(items[3].style.colourValue, "#ff0000");
    EXPECT_EQ(items[4].kind, HyperTextItemKind::Link);
    EXPECT_EQ(items[4].text, "two words");
    EXPECT_EQ(items[4].style.url, "x");
    EXPECT_EQ(items[5].kind, HyperTextItemKind::Image);
    EXPECT_EQ(items[5].style.imageWidth, 0) << "a new image tag forgets the old size";
}

TEST(HyperTextMarkup, BreaksOnlyBetweenParagraphsAndTabsOnlyInside)
{
    HyperTextMarkup markup;
    const auto items = markup.parse("<br/><p>a<br/><t/>b</p><t/><br/>");
    std::vector<HyperTextItemKind> kinds;
    for (const auto& item : items) kinds.push_back(item.kind);
    EXPECT_EQ(kinds, (std::vector<HyperTextItemKind>{HyperTextItemKind::EmptyLine, HyperTextItemKind::Paragraph,
                                                     HyperTextItemKind::Words, HyperTextItemKind::Tab,
                                                     HyperTextItemKind::Words, HyperTextItemKind::EmptyLine}));
}

TEST(HyperTextMarkup, AttributeValues)
{
    const struct {
        const char* attributes;
        const char* name;
        bool found;
        const char* value;
    } cases[] = {
        {" value='a'", "value=", true, "a"},
        {" value='a' value='b'", "value=", true, "b"},
        {" value=''", "value=", false, ""},
        {" value='a b'", "value=", false, ""},
        {" value='ab' c", "value=", true, "ab"},
        {"\nwidth=\"12\"\t", "width=", true, "12"},
        {" height='3'", "width=", false, ""},
    };
    for (const auto& c : cases) {
        std::string value;
        EXPECT_EQ(HyperTextMarkup::findAttribute(c.attributes, c.name, value), c.found) << c.attributes;
        if (c.found) EXPECT_EQ(value, c.value) << c.attributes;
    }
    EXPECT_EQ(HyperTextMarkup::parseInteger("32"), 32);
    EXPECT_EQ(HyperTextMarkup::parseInteger("-4 \t"), -4);
    EXPECT_EQ(HyperTextMarkup::parseInteger("4x"), 0);
    EXPECT_EQ(HyperTextMarkup::parseInteger("abc"), 0);
    EXPECT_EQ(HyperTextMarkup::parseInteger("99999999999"), 0);
}

}  // namespace
