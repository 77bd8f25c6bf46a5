#pragma once
// A widget that shows a small markup (see HyperTextMarkup.h) as ordinary widgets: a scroll view
// holding a stack of paragraphs, each a wrap panel of words, images, tabs and links. Its skin
// holds a ScrollViewPanel "ScrollViewPanel"; the StackPanel "StackPanel" of the paragraphs is
// that view's first child.
//
//   box->setCaption("<p align='center'><b>Press</b> <color value='#ffdd00'>E</color> to sit</p>");
//
// Styles left open at the end of a caption carry over to the next one. Main thread only.
#include <string>

#include <MyGUI_Colour.h>
#include <MyGUI_Delegate.h>
#include <MyGUI_Widget.h>

#include "VorlixCommon/Gui/HyperTextMarkup.h"

namespace MyGUI {

class ScrollViewPanel;
class StackPanel;
class WrapPanel;

class HyperTextBox : public Widget {
    MYGUI_RTTI_DERIVED(HyperTextBox)

public:
    // Replaces the whole content.
    void setCaption(const UString& value);

    // Font height factor of plain words, and the gaps between words, lines and paragraphs.
    void setScale(float scale) { m_scale = scale; }
    void setSpacer(const types::TSize<int>& spacer) { m_spacer = spacer; }
    const types::TSize<int>& getSpacer() const { return m_spacer; }
    bool getFontShadow() const { return m_fontShadow; }
    const std::string& getDefaultFont() const { return m_defaultFont; }
    int getDefaultFontHeight() const { return m_defaultFontHeight; }
    StackPanel* getStackPanel() const { return m_stackPanel; }

    // A link was clicked: (this box, the link's URL).
    delegates::MultiDelegate<HyperTextBox*, const std::string&> eventLinkClick;

protected:
    void initialiseOverride() override;
    void setPropertyOverride(const std::string& key, const std::string& value) override;

private:
    void addItem(const HyperTextItem& item);
    WrapPanel* newParagraph(Align contentAlign);
    void addWords(const HyperTextItem& item);
    void addLink(const HyperTextItem& item);
    void addImage(const HyperTextItem& item);
    void addLine(Widget* parent, int top, Align align, const Colour& colour);
    void makeLink(Widget* widget, const std::string& url);
    void updateDefaultFontHeight();
    std::string fontFor(const HyperTextStyle& style) const;

    void notifyLinkClick(Widget* sender);
    void notifyLinkSetFocus(Widget* sender, Widget* old);
    void notifyLinkLostFocus(Widget* sender, Widget* next);

    HyperTextMarkup m_markup;
    bool m_fontShadow = false;
    float m_scale = 1.0f;
    types::TSize<int> m_spacer;
    std::string m_textSkin = "TextBox";
    std::string m_paragraphSkin = "Default";
    std::string m_imageSkin = "ImageBox";
    std::string m_lineSkin = "WhiteSkin";
    std::string m_linkPointer = "link";
    std::string m_header1Font = "Default";
    std::string m_header2Font = "Default";
    std::string m_header3Font = "Default";
    std::string m_defaultFont = "Default";
    std::string m_boldFont = "Default";
    std::string m_italicFont = "Default";
    std::string m_boldItalicFont = "Default";
    StackPanel* m_stackPanel = nullptr;
    ScrollViewPanel* m_scrollView = nullptr;
    WrapPanel* m_paragraph = nullptr;
    int m_defaultFontHeight = 0;
};

}  // namespace MyGUI
