/*
 * Builds the widgets for a caption: setCaption empties the stack panel, has m_markup split the
 * text into items and hands them to addItem, which starts a paragraph or fills the current one.
 * m_paragraph links these steps; a Paragraph item sets it, and words, links, images and tabs are
 * dropped while it is null. Link widgets carry their URL as a user string, which the click handler
 * passes on through eventLinkClick. Fonts and scale are read while widgets are created, so a later
 * change shows only after the next setCaption.
 */
#include "VorlixCommon/Gui/HyperTextBox.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <MyGUI_FontManager.h>
#include <MyGUI_IFont.h>
#include <MyGUI_ImageBox.h>
#include <MyGUI_ResourceImageSet.h>
#include <MyGUI_ResourceManager.h>
#include <MyGUI_TextBox.h>
#include <MyGUI_WidgetManager.h>

#include "VorlixCommon/Gui/ScrollViewPanel.h"
#include "VorlixCommon/Gui/StackPanel.h"
#include "VorlixCommon/Gui/WrapPanel.h"

namespace MyGUI {

namespace {

// MyGUI align flags: 2 left, 4 right, 8 top, 16 bottom. So 18 is left plus bottom, and 22 sets
// left, right and bottom, which stretches the width.
constexpr int kHyperParagraphAlign = 16;
constexpr int kHyperContentAlign = 18;  // left, bottom: words of a line share their baseline
constexpr int kHyperTopLeft = 10;
constexpr int kHyperStrikeAlign = 6;      // horizontal stretch, vertical centre
constexpr int kHyperUnderlineAlign = 22;  // horizontal stretch, bottom

// Two integers separated by blanks, nothing but blanks after them; anything else gives (0, 0).
types::TSize<int> parseHyperTextSpacer(const std::string& value)
{
    const char* cursor = value.c_str();
    int parts[2] = {0, 0};
    for (int& part : parts) {
        char* end = nullptr;
        // strtol reports overflow through errno and does not reset it on success, so a stale value
        // must be cleared first.
        errno = 0;
        const long parsed = std::strtol(cursor, &end, 10);
        // For "4 6" the second pass starts at the blank after 4 and reads 6; "4" alone ends here
        // because no digit is left.
        if (end == cursor || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return {};
        part = static_cast<int>(parsed);
        cursor = end;
    }
    for (; *cursor != '\0'; ++cursor)
        if (*cursor != ' ' && *cursor != '\t') return {};
    return {parts[0], parts[1]};
}

Colour hyperTextColour(const HyperTextStyle& style)
{
    return style.colourValue.empty() ? Colour::Black : Colour::parse(style.colourValue);
}

}  // namespace

void HyperTextBox::initialiseOverride()
{
    Base::initialiseOverride();
    Widget* scroll = nullptr;
    assignWidget(scroll, "ScrollViewPanel");
    // castType with false gives null on a wrong type instead of throwing; setCaption and addItem
    // accept null panels.
    m_scrollView = scroll != nullptr ? scroll->castType<ScrollViewPanel>(false) : nullptr;
    Widget* stack = nullptr;
    assignWidget(stack, "StackPanel");
    // Skins cannot nest children, so the paragraphs' stack is made in the view when the skin
    // does not name one.
    if (stack == nullptr && m_scrollView != nullptr)
        stack = m_scrollView->createWidget<StackPanel>("PanelEmpty", IntCoord(0, 0, 0, 0), Align::Default, "StackPanel");
    m_stackPanel = stack != nullptr ? stack->castType<StackPanel>(false) : nullptr;
    const struct {
        const char* key;
        std::string* member;
    } userStrings[] = {{"TextSkin", &m_textSkin},
                       {"ImageSkin", &m_imageSkin},
                       {"ParagraphSkin", &m_paragraphSkin},
                       {"LineSkin", &m_lineSkin},
                       {"LinkPointer", &m_linkPointer}};
    for (const auto& entry : userStrings)
        if (isUserString(entry.key)) *entry.member = getUserString(entry.key);
    updateDefaultFontHeight();
}

// Caches the height that addItem gives an empty line, so it has to run after a change of
// m_defaultFont; an unknown font gives 0.
void HyperTextBox::updateDefaultFontHeight()
{
    IFont* font = FontManager::getInstance().getByName(m_defaultFont);
    m_defaultFontHeight = font != nullptr ? font->getDefaultHeight() : 0;
}

void HyperTextBox::setPropertyOverride(const std::string& key, const std::string& value)
{
    if (key == "Spacer") {
        m_spacer = parseHyperTextSpacer(value);
    } else if (key == "DefaultFont") {
        m_defaultFont = value;
        updateDefaultFontHeight();
    } else if (key == "BoldFont") {
        m_boldFont = value;
    } else if (key == "ItalicFont") {
        m_italicFont = value;
    } else if (key == "BoldItalicFont") {
        m_boldItalicFont = value;
    } else if (key == "Header1Font") {
        m_header1Font = value;
    } else if (key == "Header2Font") {
        m_header2Font = value;
    } else if (key == "Header3Font") {
        m_header3Font = value;
    } else if (key == "FontShadow") {
        m_fontShadow = value == "True" || value == "true" || value == "1";
    } else {
        // Other keys go to the base class, and the return keeps the event below for keys handled
        // here.
        Base::setPropertyOverride(key, value);
        return;
    }
    eventChangeProperty(this, key, value);
}

void HyperTextBox::setCaption(const UString& value)
{
    if (m_stackPanel != nullptr) {
        while (m_stackPanel->getChildCount() > 0) WidgetManager::getInstance().destroyWidget(m_stackPanel->getChildAt(0));
    }
    // The old paragraph has just been destroyed with the stack's children, so its pointer must not
    // survive into the new items.
    m_paragraph = nullptr;
    for (const HyperTextItem& item : m_markup.parse(value.asUTF8())) addItem(item);
    m_paragraph = nullptr;
    // Only the vertical gap applies between paragraphs; inside them newParagraph sets both parts.
    if (m_stackPanel != nullptr) m_stackPanel->setSpacer(types::TSize<int>(0, m_spacer.height));
    if (m_scrollView != nullptr) m_scrollView->updateContent();
}

// Needs a non-null m_stackPanel, which addItem checks first. It leaves m_paragraph alone; the
// caller decides whether the new panel becomes the current one.
WrapPanel* HyperTextBox::newParagraph(Align contentAlign)
{
    WrapPanel* panel = m_stackPanel->createWidget<WrapPanel>(m_paragraphSkin, IntCoord(0, 0, 0, 0), Align(Align::Enum(kHyperParagraphAlign)));
    panel->setContentAlign(contentAlign);
    panel->setSpacer(m_spacer);
    return panel;
}

void HyperTextBox::addItem(const HyperTextItem& item)
{
    if (m_stackPanel == nullptr) return;
    switch (item.kind) {
    case HyperTextItemKind::Paragraph: {
        // -1 means the tag had no align attribute and selects 18; align='center' arrives as 8 and
        // is used as it is.
        const int align = item.align >= 0 ? item.align : kHyperContentAlign;
        m_paragraph = newParagraph(Align(Align::Enum(align)));
        if (item.floatAlign >= 0) {
            m_paragraph->setFloatMode(true);
            m_paragraph->setFloatAlign(Align(Align::Enum(item.floatAlign)));
        }
        break;
    }
    case HyperTextItemKind::EmptyLine: {
        WrapPanel* line = newParagraph(Align(Align::Enum(kHyperContentAlign)));
        line->setAlign(Align(Align::Enum(kHyperTopLeft)));
        // A panel measures a plain widget by its current size, so this child of width 0 stands in
        // for one line of default text.
        line->createWidget<Widget>("Default", IntCoord(0, 0, 0, m_defaultFontHeight), Align(Align::Enum(kHyperTopLeft)));
        break;
    }
    case HyperTextItemKind::Tab:
        // With a spacer width of 5 the tab is 20 wide.
        if (m_paragraph != nullptr)
            m_paragraph->createWidget<Widget>("Default", IntCoord(0, 0, 4 * m_spacer.width, 0), Align(Align::Enum(kHyperTopLeft)));
        break;
    case HyperTextItemKind::Words: addWords(item); break;
    case HyperTextItemKind::Link: addLink(item); break;
    case HyperTextItemKind::Image: addImage(item); break;
    }
}

// Bold and italic are tested before the headers, so bold text inside h1 uses the bold font, not
// the header font.
std::string HyperTextBox::fontFor(const HyperTextStyle& style) const
{
    if (style.bold && style.italic) return m_boldItalicFont;
    if (style.bold) return m_boldFont;
    if (style.italic) return m_italicFont;
    if (style.header1) return m_header1Font;
    if (style.header2) return m_header2Font;
    if (style.header3) return m_header3Font;
    return m_defaultFont;
}

// The width of 16 matches the boxes made by addWords, and the stretch alignment lets the line
// follow its box when that is resized. Mouse focus is off so that the line does not catch the
// mouse in place of its parent.
void HyperTextBox::addLine(Widget* parent, int top, Align align, const Colour& colour)
{
    Widget* line = parent->createWidget<Widget>(m_lineSkin, IntCoord(0, top, 16, 1), align);
    line->setColour(colour);
    line->setNeedMouseFocus(false);
}

void HyperTextBox::addWords(const HyperTextItem& item)
{
    if (m_paragraph == nullptr) return;
    const HyperTextStyle& style = item.style;
    const Colour colour = style.colour ? hyperTextColour(style) : Colour::Black;
    // One box per word lets the wrap panel break lines between words.
    for (const std::string& word : item.words) {
        TextBox* text = m_paragraph->createWidget<TextBox>(m_textSkin, IntCoord(0, 0, 16, 16), Align(Align::Enum(kHyperTopLeft)));
        text->setCaption(word);
        text->setFontName(fontFor(style));
        // The font must be set first, because the height read here depends on it; the product is
        // cut to an integer, so 15 at scale 1.5 gives 22.
        text->setFontHeight(static_cast<int>(static_cast<float>(text->getFontHeight()) * m_scale));
        text->setTextShadow(m_fontShadow);
        // Without a colour tag the skin's text colour stays, while strike and underline are drawn
        // black.
        if (style.colour) text->setTextColour(colour);
        if (style.strike) addLine(text, 0, Align(Align::Enum(kHyperStrikeAlign)), colour);
        if (style.underline) addLine(text, 15, Align(Align::Enum(kHyperUnderlineAlign)), colour);
    }
}

// Shared by text and image links: one handler serves both, since the URL travels with the widget.
void HyperTextBox::makeLink(Widget* widget, const std::string& url)
{
    widget->setPointer(m_linkPointer);
    widget->setUserString("URL", url);
    widget->eventMouseButtonClick += newDelegate(this, &HyperTextBox::notifyLinkClick);
}

void HyperTextBox::addLink(const HyperTextItem& item)
{
    if (m_paragraph == nullptr) return;
    const HyperTextStyle& style = item.style;
    TextBox* text = m_paragraph->createWidget<TextBox>(m_textSkin, IntCoord(0, 0, 16, 16), Align(Align::Enum(kHyperTopLeft)));
    text->setCaption(item.text);
    if (style.bold && style.italic)
        text->setFontName(m_boldItalicFont);
    else if (style.bold)
        text->setFontName(m_boldFont);
    else if (style.italic)
        text->setFontName(m_italicFont);
    makeLink(text, style.url);
    // The underline shows while the mouse is over the link.
    Widget* underline = text->createWidget<Widget>(m_lineSkin, IntCoord(0, 15, 16, 1), Align(Align::Enum(kHyperUnderlineAlign)));
    // The focus handlers toggle child 0 of the link, so the underline must stay the first child
    // created on it.
    underline->setColour(Colour::Black);
    underline->setNeedMouseFocus(false);
    underline->setVisible(false);
    text->eventMouseSetFocus += newDelegate(this, &HyperTextBox::notifyLinkSetFocus);
    text->eventMouseLostFocus += newDelegate(this, &HyperTextBox::notifyLinkLostFocus);
}

void HyperTextBox::addImage(const HyperTextItem& item)
{
    if (m_paragraph == nullptr) return;
    int width = item.style.imageWidth;
    int height = item.style.imageHeight;
    // One missing side is enough to replace both: width 32 without a height takes the full size of
    // the set's first image. When the name is not an image set, the tag's values stay.
    if (width == 0 || height == 0) {
        IResource* resource = ResourceManager::getInstance().getByName(item.text, false);
        if (ResourceImageSet* set = resource != nullptr ? resource->castType<ResourceImageSet>(false) : nullptr) {
            const IntSize size = set->getIndexInfo(size_t(0), size_t(0)).size;
            width = size.width;
            height = size.height;
        }
    }
    ImageBox* image = m_paragraph->createWidget<ImageBox>(m_imageSkin, IntCoord(0, 0, width, height), Align(Align::Enum(kHyperTopLeft)));
    if (item.text.find('.') != std::string::npos)
        image->setImageTexture(item.text);
    else
        image->setItemResource(item.text);
    if (item.style.link) makeLink(image, item.style.url);
}

void HyperTextBox::notifyLinkClick(Widget* sender) { eventLinkClick(this, sender->getUserString("URL")); }

void HyperTextBox::notifyLinkSetFocus(Widget* sender, Widget*)
{
    if (sender->getChildCount() > 0) sender->getChildAt(0)->setVisible(true);
}

void HyperTextBox::notifyLinkLostFocus(Widget* sender, Widget*)
{
    if (sender->getChildCount() > 0) sender->getChildAt(0)->setVisible(false);
}

}  // namespace MyGUI
