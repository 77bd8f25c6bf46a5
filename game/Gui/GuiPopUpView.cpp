// The pop-ups' widgets: one dimmed full-view root on layer "Info", the seven layouts' panels
// centred in it, one shown at a time.
#include <MyGUI.h>

#include <algorithm>
#include <cctype>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "game/Gui/GuiPopUpManager.h"

namespace {

// Both tables are indexed by PopUpKind, so their entries must stand in the enum's order. A kind
// added to the enum without entries here still compiles, and its slots are null pointers.
constexpr const char* kPopUpLayouts[PopUpKind_Count] = {
    "MessageGui.layout",         "MessageLargeGui.layout",     "MessageGuiNoTitle.layout",    "YNMessageGui.layout",
    "YNMessageGuiNoTitle.layout", "MessageGuiLoadingBar.layout", "MessageGuiTextInput.layout",
};
constexpr const char* kPopUpPanels[PopUpKind_Count] = {
    "MessageMainPanel",          "MessageLargeMainPanel",      "MessageNoTitleMainPanel",     "YNMessageMainPanel",
    "YNMessageNoTitleMainPanel", "MessageLoadingBarMainPanel", "MessageTextInputMainPanel",
};

// Null stands for three cases: no panel, no child of that name, or a child of another type, since
// castType(false) gives null instead of throwing. Callers can therefore pass m_current unchecked
// and need one test on the result.
template <typename T>
T* findPopUpChild(MyGUI::Widget* panel, const char* name)
{
    if (panel == nullptr) return nullptr;
    MyGUI::Widget* widget = panel->findWidget(name);
    return widget != nullptr ? widget->castType<T>(false) : nullptr;
}

// Word wrap breaks a line only at a blank, so a word wider than the box (a file's whole path) would
// run out of it and be cut off. Such a word is broken where it reaches the box's edge: after its
// last '/' that still fits, or else at the edge itself.
std::string breakLongWords(MyGUI::TextBox* box, const std::string& text)
{
    // An edit box draws its text in its client, whose text view knows the font.
    const MyGUI::ISubWidgetText* view = box->getSubWidgetText();
    if (view == nullptr && box->getClientWidget() != nullptr) view = box->getClientWidget()->getSubWidgetText();
    if (view == nullptr) return text;
    // Without a text view, a font or a usable width nothing can be measured, and the text goes
    // back unbroken.
    MyGUI::IFont* font = MyGUI::FontManager::getInstance().getByName(view->getFontName());
    // A little short of the edge, where the text cursor of an edit box takes its room.
    const int limit = box->getTextRegion().width - 4;
    if (font == nullptr || limit <= 0) return text;
    // Glyph sizes are kept for the font's default height: a font of default height 20 drawn at 30
    // has its widths multiplied by 1.5.
    const float scale = font->getDefaultHeight() > 0 ? float(view->getFontHeight()) / float(font->getDefaultHeight()) : 1.0f;
    const auto advance = [&](MyGUI::UString::unicode_char c) {
        const MyGUI::GlyphInfo* glyph = font->getGlyphInfo(c);
        return glyph == nullptr ? 0.0f : (glyph->bearingX + glyph->advance) * scale;
    };
    const auto isHex = [](MyGUI::UString::unicode_char c) { return c < 128 && std::isxdigit(int(c)) != 0; };
    // In UTF-32 one element is one code point, so a break put in at an index cannot split an
    // encoded character.
    const MyGUI::UString::utf32string in = MyGUI::UString(text).asUTF32();
    MyGUI::UString::utf32string out;
    out.reserve(in.size() + 8);
    // wordStart and lastSlash are indices into out, not in; the two drift apart by one with each
    // break inserted.
    std::size_t wordStart = 0, lastSlash = MyGUI::UString::utf32string::npos;
    float width = 0.0f;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const MyGUI::UString::unicode_char c = in[i];
        // The width starts again at each blank because it measures the current word, not the line.
        // Wrapping between words stays with the box.
        if (c == ' ' || c == '\n' || c == '\t') {
            out.push_back(c);
            wordStart = out.size();
            lastSlash = MyGUI::UString::utf32string::npos;
            width = 0.0f;
            continue;
        }
        // "#rrggbb" changes the colour and takes no room; "##" draws one '#'.
        if (c == '#' && i + 6 < in.size() && std::all_of(in.begin() + std::ptrdiff_t(i) + 1, in.begin() + std::ptrdiff_t(i) + 7, isHex)) {
            out.append(in, i, 7);
            i += 6;
            continue;
        }
        // Both characters of "##" are copied in one step and counted as one glyph. Skipping the
        // second keeps it from being read as the start of a colour code, as in "##aabbcc".
        const bool escaped = c == '#' && i + 1 < in.size() && in[i + 1] == '#';
        const float w = advance(c);
        // With a limit of 100 and glyphs 10 wide, "/aaaa/bbbbbbb" fits ten characters; the
        // eleventh would make 110. The break goes after the second slash, the four b's already
        // copied move to the new line, and width restarts at 40. The second condition keeps a
        // single glyph wider than the box from getting an empty line before it.
        if (width + w > float(limit) && out.size() > wordStart) {
            const std::size_t cut = lastSlash != MyGUI::UString::utf32string::npos ? lastSlash + 1 : out.size();
            out.insert(cut, 1, MyGUI::UString::unicode_char('\n'));
            // The rest of the word now begins behind the inserted newline. Slashes before it
            // belong to the finished line, so lastSlash is forgotten, or the next break would land
            // there again.
            wordStart = cut + 1;
            lastSlash = MyGUI::UString::utf32string::npos;
            width = 0.0f;
            for (std::size_t j = wordStart; j < out.size(); ++j) width += out[j] == '#' ? 0.0f : advance(out[j]);
        }
        out.push_back(c);
        if (escaped) out.push_back(in[++i]);
        if (c == '/' || c == '\\') lastSlash = out.size() - 1;
        width += w;
    }
    return MyGUI::UString(out).asUTF8();
}

// Widget side of the pop-ups: clicks go to the manager, which must outlive this object because it
// is held by reference. build must run before show has any effect. The button delegates hold this
// pointer, which is why the destructor destroys the widgets.
class MyGuiPopUpView : public PopUpView {
public:
    explicit MyGuiPopUpView(GuiPopUpManager& manager) : m_manager(manager) {}
    ~MyGuiPopUpView() override { destroyRoot(); }

    // Can be called again, for instance for a new view size: the old widgets go first, and
    // everything ends hidden with no current panel. Without a GUI the root stays null and the
    // other methods do nothing.
    void build() override
    {
        destroyRoot();
        MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr();
        if (gui == nullptr) return;
        const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
        m_root = gui->createWidget<MyGUI::Widget>("WhiteSkin", MyGUI::IntCoord(0, 0, view.width, view.height),
                                                  MyGUI::Align::Stretch, "Info");
        // Black at 0.6 alpha over the full view is what darkens the picture behind the box.
        m_root->setColour(MyGUI::Colour(0.0f, 0.0f, 0.0f, 1.0f));
        m_root->setAlpha(0.6f);
        for (int kind = 0; kind < PopUpKind_Count; ++kind) {
            MyGUI::LayoutManager::getInstance().loadLayout(kPopUpLayouts[kind], "", m_root);
            MyGUI::Widget* panel = m_root->findWidget(kPopUpPanels[kind]);
            if (panel == nullptr) ::assertFailed("root != nullptr", "PopUpManager", __LINE__);
            m_panels[kind] = panel;
            // A null slot stays in m_panels, so the loops and show test for it.
            if (panel == nullptr) continue;
            // The dimming is the root's own; the boxes are drawn opaque.
            panel->setInheritsAlpha(false);
            const MyGUI::IntSize size = panel->getSize();
            panel->setPosition((view.width - size.width) / 2, (view.height - size.height) / 2);
            // One list of names serves all seven layouts: a button that a panel lacks is skipped
            // by bindClick. "Button" and "Yes" both confirm, "No" and "Cancel" both cancel, while
            // "Ok" hands over the typed text, as Enter in the input box does.
            bindClick(panel, "Button", &MyGuiPopUpView::clickOk);
            bindClick(panel, "Yes", &MyGuiPopUpView::clickOk);
            bindClick(panel, "No", &MyGuiPopUpView::clickCancel);
            bindClick(panel, "Cancel", &MyGuiPopUpView::clickCancel);
            bindClick(panel, "Ok", &MyGuiPopUpView::clickAccept);
            if (auto* input = findPopUpChild<MyGUI::EditBox>(panel, "Input"))
                input->eventEditSelectAccept += MyGUI::newDelegate(this, &MyGuiPopUpView::enterAccept);
            panel->setVisible(false);
        }
        m_current = nullptr;
        m_root->setVisible(false);
    }

    // Fills the panel before making it visible. Out-of-range kinds are ignored, as are calls
    // before build.
    void show(int kind, const std::string& title, const std::string& text) override
    {
        if (m_root == nullptr || kind < 0 || kind >= PopUpKind_Count) return;
        m_root->setVisible(true);
        // The panels share one root and one centre, so the previous one has to be hidden or two
        // boxes would overlap.
        for (MyGUI::Widget* panel : m_panels)
            if (panel != nullptr) panel->setVisible(false);
        m_current = m_panels[kind];
        if (m_current == nullptr) return;
        auto* titleBox = findPopUpChild<MyGUI::TextBox>(m_current, "Title");
        // A text-input title is shown as given, without tag replacing, and the box takes the key
        // focus so that typing can start at once.
        if (kind == PopUpKind_TextInput) {
            if (titleBox != nullptr) titleBox->setCaption(title);
            if (auto* input = findPopUpChild<MyGUI::EditBox>(m_current, "Input"))
                MyGUI::InputManager::getInstance().setKeyFocusWidget(input);
        } else {
            if (titleBox != nullptr && kind != PopUpKind_MessageNoTitle && kind != PopUpKind_YesNoNoTitle)
                titleBox->setCaptionWithReplacing(title);
            // Tags are replaced before the long words are broken, since the widths must be those
            // of the text that is drawn.
            if (auto* message = findPopUpChild<MyGUI::TextBox>(m_current, "Message"))
                message->setCaption(breakLongWords(message, MyGUI::LanguageManager::getInstance().replaceTags(text).asUTF8()));
        }
        m_current->setVisible(true);
        MyGUI::LayerManager::getInstance().upLayerItem(m_current);
    }

    // Works on the panel that show chose last. A panel without a "LoadingBar" gets just the
    // message, and with no current panel nothing happens. The text is set as it is: no tags
    // replaced, no long words broken.
    void setProgress(unsigned range, unsigned position, const std::string& text) override
    {
        if (auto* bar = findPopUpChild<MyGUI::ProgressBar>(m_current, "LoadingBar")) {
            bar->setProgressRange(range);
            bar->setProgressPosition(position);
        }
        if (auto* message = findPopUpChild<MyGUI::TextBox>(m_current, "Message")) message->setCaption(text);
    }

    // Hiding the root hides its panels too. m_current is kept, so a late setProgress still finds
    // its widgets.
    void hide() override
    {
        if (m_root != nullptr) m_root->setVisible(false);
    }

    // Reads the text-input panel directly, so it works whichever panel is current. getOnlyText
    // leaves out colour codes, and the box is emptied so that the next use starts blank.
    std::string takeInputText() override
    {
        auto* input = findPopUpChild<MyGUI::EditBox>(m_panels[PopUpKind_TextInput], "Input");
        if (input == nullptr) return {};
        std::string text = input->getOnlyText().asUTF8();
        input->setCaption("");
        return text;
    }

private:
    void bindClick(MyGUI::Widget* panel, const char* name, void (MyGuiPopUpView::*handler)(MyGUI::Widget*))
    {
        if (auto* button = findPopUpChild<MyGUI::Button>(panel, name))
            button->eventMouseButtonClick += MyGUI::newDelegate(this, handler);
    }

    void clickOk(MyGUI::Widget*) { m_manager.onOk(); }
    void clickCancel(MyGUI::Widget*) { m_manager.onCancel(); }
    void clickAccept(MyGUI::Widget*) { m_manager.onAcceptText(); }
    void enterAccept(MyGUI::EditBox*) { m_manager.onAcceptText(); }

    // The GUI may already be shut down when this runs, and its widgets are gone with it; then the
    // pointers are just dropped. Destroying the root also destroys the panels below it, so those
    // pointers must be cleared together.
    void destroyRoot()
    {
        if (m_root != nullptr && MyGUI::Gui::getInstancePtr() != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
            MyGUI::Gui::getInstance().destroyWidget(m_root);
        m_root = nullptr;
        m_current = nullptr;
        for (MyGUI::Widget*& panel : m_panels) panel = nullptr;
    }

    GuiPopUpManager& m_manager;
    MyGUI::Widget* m_root = nullptr;
    MyGUI::Widget* m_current = nullptr;
    // Indexed by PopUpKind; owned by m_root, not by this array.
    MyGUI::Widget* m_panels[PopUpKind_Count] = {};
};

}  // namespace

// The view returned has no widgets yet: build creates them.
std::unique_ptr<PopUpView> makeMyGuiPopUpView(GuiPopUpManager& manager)
{
    return std::make_unique<MyGuiPopUpView>(manager);
}
