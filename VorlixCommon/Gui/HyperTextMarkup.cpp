/*
 * Splits a caption at its tags and returns a flat list of items. parse finds each "<" to ">"
 * range, passes the text before it to addText and the tag to readTag, which either changes m_style
 * or m_inParagraph or appends an item. Items take a copy of m_style as it is at that moment, so a
 * tag affects only what follows it. Tags are not nested on a stack: a closing tag simply switches
 * its style off.
 */
#include "VorlixCommon/Gui/HyperTextMarkup.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

bool isMarkupBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A value other than "center" or "right" counts as left, so a misspelt one still gives a valid
// alignment.
std::int32_t markupAlignment(const std::string& value)
{
    if (value == "center") return 8;
    if (value == "right") return 12;
    return 10;
}

}  // namespace

std::int32_t HyperTextMarkup::parseInteger(const std::string& value)
{
    if (value.empty()) return 0;
    const char* begin = value.c_str();
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE) return 0;
    // Needed where long is wider than 32 bits: 3000000000 passes the errno test there and would be
    // cut by the cast.
    if (parsed < std::numeric_limits<std::int32_t>::min() || parsed > std::numeric_limits<std::int32_t>::max()) return 0;
    for (const char* c = end; *c != '\0'; ++c)
        if (*c != ' ' && *c != '\t') return 0;
    return static_cast<std::int32_t>(parsed);
}

// Splits at blanks, so a value cannot contain one. The name includes its "=", and value is written
// only on a match, so callers must test the result before using it.
bool HyperTextMarkup::findAttribute(const std::string& attributes, const std::string& name, std::string& value)
{
    bool found = false;
    std::size_t i = 0;
    while (i < attributes.size()) {
        while (i < attributes.size() && isMarkupBlank(attributes[i])) ++i;
        std::size_t end = i;
        while (end < attributes.size() && !isMarkupBlank(attributes[end])) ++end;
        const std::string token = attributes.substr(i, end - i);
        // name, an opening quote, the value, a closing quote
        if (token.size() > name.size() + 2 && token.compare(0, name.size(), name) == 0) {
            // For "value='#ff0000'" the name has 6 characters and the token 15, so 7 characters
            // from position 7 are taken, without the quotes. An empty pair of quotes fails the
            // length test and counts as not found.
            value = token.substr(name.size() + 1, token.size() - name.size() - 2);
            found = true;
        }
        i = end;
    }
    return found;
}

std::vector<HyperTextItem> HyperTextMarkup::parse(const std::string& text)
{
    std::vector<HyperTextItem> items;
    // Starting at the end means no text is pending, so anything before the first tag is dropped.
    std::size_t pending = text.size();  // text starts after a tag
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        // Runs before the tag is read, so the text gets the styles in force ahead of it. Between
        // adjacent tags pending equals i and nothing is added.
        if (pending < i && m_inParagraph) addText(text.substr(pending, i - pending), items);
        const std::size_t close = text.find('>', i);
        if (close == std::string::npos) {
            // Unterminated markup: the rest is text, so nothing is read twice.
            if (m_inParagraph) addText(text.substr(i), items);
            break;
        }
        readTag(text.substr(i, close - i + 1), items);
        pending = close + 1;
        i = close + 1;
    }
    // The box forgets its paragraph between captions too, so the next text needs a "<p>" of its
    // own.
    m_inParagraph = false;
    return items;
}

void HyperTextMarkup::readTag(const std::string& tag, std::vector<HyperTextItem>& items)
{
    struct Flag {
        const char* open;
        const char* close;
        bool HyperTextStyle::*flag;
    };
    static const Flag kFlags[] = {
        {"<h1>", "</h1>", &HyperTextStyle::header1}, {"<h2>", "</h2>", &HyperTextStyle::header2},
        {"<h3>", "</h3>", &HyperTextStyle::header3}, {"<b>", "</b>", &HyperTextStyle::bold},
        {"<i>", "</i>", &HyperTextStyle::italic},    {"<s>", "</s>", &HyperTextStyle::strike},
        {"<u>", "</u>", &HyperTextStyle::underline},
    };
    // These tags must match exactly, while the tags with attributes below are matched by prefix. A
    // tag that matches nothing is ignored, though it still splits the text around it.
    for (const Flag& flag : kFlags) {
        if (tag == flag.open) {
            m_style.*flag.flag = true;
            return;
        }
        if (tag == flag.close) {
            m_style.*flag.flag = false;
            return;
        }
    }
    // The attributes: after the tag's name, before the final ">".
    const auto attributesAfter = [&tag](std::size_t nameLength) { return tag.substr(nameLength, tag.size() - 1 - nameLength); };
    std::string value;
    if (startsWith(tag, "<color")) {
        m_style.colour = true;
        // Clears the value of an earlier colour tag, so that a tag without a usable value falls
        // back to black instead of reusing it.
        m_style.colourValue.clear();
        if (findAttribute(attributesAfter(6), "value=", value)) m_style.colourValue = value;
    } else if (tag == "</color>") {
        m_style.colour = false;
    } else if (startsWith(tag, "<url")) {
        m_style.link = true;
        m_style.url.clear();
        if (findAttribute(attributesAfter(4), "value=", value)) m_style.url = value;
    } else if (tag == "</url>") {
        m_style.link = false;
    } else if (startsWith(tag, "<p")) {
        HyperTextItem paragraph;
        paragraph.kind = HyperTextItemKind::Paragraph;
        const std::string attributes = attributesAfter(2);
        if (findAttribute(attributes, "align=", value)) paragraph.align = markupAlignment(value);
        if (findAttribute(attributes, "float=", value)) paragraph.floatAlign = markupAlignment(value);
        paragraph.style = m_style;
        items.push_back(std::move(paragraph));
        m_inParagraph = true;
    } else if (tag == "</p>") {
        m_inParagraph = false;
    } else if (startsWith(tag, "<img")) {
        m_style.image = true;
        // The size belongs to this tag alone; a side left at 0 makes the box look up the image's
        // own size.
        m_style.imageWidth = 0;
        m_style.imageHeight = 0;
        const std::string attributes = attributesAfter(4);
        if (findAttribute(attributes, "width=", value)) m_style.imageWidth = parseInteger(value);
        if (findAttribute(attributes, "height=", value)) m_style.imageHeight = parseInteger(value);
    } else if (tag == "</img>") {
        m_style.image = false;
    } else if (tag == "<br/>") {
        if (!m_inParagraph) {
            HyperTextItem line;
            line.kind = HyperTextItemKind::EmptyLine;
            line.style = m_style;
            items.push_back(std::move(line));
        }
    } else if (tag == "<t/>") {
        if (m_inParagraph) {
            HyperTextItem tab;
            tab.kind = HyperTextItemKind::Tab;
            tab.style = m_style;
            items.push_back(std::move(tab));
        }
    }
}

void HyperTextMarkup::addText(const std::string& text, std::vector<HyperTextItem>& items)
{
    HyperTextItem item;
    item.style = m_style;
    // Image is tested before link: an image name inside a url tag becomes an Image item whose
    // style still has link set, and the box makes that image clickable. Image and link texts are
    // kept whole, blanks included.
    if (m_style.image) {
        item.kind = HyperTextItemKind::Image;
        item.text = text;
    } else if (m_style.link) {
        item.kind = HyperTextItemKind::Link;
        item.text = text;
    } else {
        item.kind = HyperTextItemKind::Words;
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && isMarkupBlank(text[i])) ++i;
            std::size_t end = i;
            while (end < text.size() && !isMarkupBlank(text[end])) ++end;
            if (end > i) item.words.push_back(text.substr(i, end - i));
            i = end;
        }
        // Blanks between two tags give no words and therefore no item.
        if (item.words.empty()) return;
    }
    items.push_back(std::move(item));
}
