#pragma once
// The markup of the hypertext box, read into the items the box turns into widgets:
// paragraphs ("<p align='center' float='left'>" ... "</p>"), "<b>", "<i>", "<s>", "<u>",
// "<h1>" to "<h3>", "<color value='#ff0000'>", "<url value='x'>", "<img width='32' height='32'>",
// "<br/>" (an empty line between paragraphs) and "<t/>" (a tab inside one).
//
// Text counts only inside a paragraph and only when a tag follows it; the styles and the open
// colour, link and image tags carry over from one text to the next, the open paragraph does not.
// A "<" without a closing ">" is shown as text with everything after it.
#include <cstdint>
#include <string>
#include <vector>

struct HyperTextStyle {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool underline = false;
    bool image = false;
    bool header1 = false;
    bool header2 = false;
    bool header3 = false;
    bool colour = false;
    bool link = false;
    std::string colourValue;  // the colour tag's value, e.g. "#ff0000"; empty: black
    std::string url;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
};

enum class HyperTextItemKind {
    Paragraph,  // a new paragraph; align and floatAlign as given (-1 when absent)
    EmptyLine,  // "<br/>" outside a paragraph
    Tab,        // "<t/>" inside a paragraph
    Words,      // plain text, one entry of `words` per word
    Link,       // the whole text as one clickable box
    Image,      // `text` names a texture file (with a ".") or an image resource
};

struct HyperTextItem {
    HyperTextItemKind kind = HyperTextItemKind::Words;
    HyperTextStyle style;
    std::vector<std::string> words;
    std::string text;
    // MyGUI alignment values: 10 left, 8 centre, 12 right.
    std::int32_t align = -1;
    std::int32_t floatAlign = -1;
};

class HyperTextMarkup {
public:
    // Reads one caption; the style state carries over to the next call.
    std::vector<HyperTextItem> parse(const std::string& text);

    const HyperTextStyle& style() const { return m_style; }

    // An integer attribute: 0 unless the value is an integer followed only by spaces and tabs.
    static std::int32_t parseInteger(const std::string& value);
    // The last value of an attribute ("value=") in the part of a tag after its name.
    static bool findAttribute(const std::string& attributes, const std::string& name, std::string& value);

private:
    void readTag(const std::string& tag, std::vector<HyperTextItem>& items);
    void addText(const std::string& text, std::vector<HyperTextItem>& items);

    HyperTextStyle m_style;
    bool m_inParagraph = false;
};
