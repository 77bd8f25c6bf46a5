/*
 * Shows the handbook window: chapter tabs, one page layout at a time and a tool tip panel, all
 * driven by a JSON object that maps chapter names to arrays of pages. Clicks change the chapter
 * and page numbers and mark the page dirty; synchronizedUpdate then swaps the page's widgets and
 * blinks the Next button. initialize reads the JSON and builds the window hidden, and a resize
 * rebuilds it at the same page. Files, sounds, tool state messages and links go through a set of
 * replaceable functions.
 */
#include "game/Gui/HandbookGui.h"

#include <MyGUI.h>
#include <MyGUI_ToolTipManager.h>

#include <algorithm>

#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Constants/BuiltInUuids.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "game/Player/MyPlayer.h"

namespace {

// Time between two toggles of the Next button, so a full on and off cycle takes twice this.
constexpr float kBlinkSeconds = 1.0f;

// The functions look up their globals when called, not here, so this set may be made before those
// managers exist.
HandbookGui::Services gameHandbookServices()
{
    HandbookGui::Services services;
    // With no directory manager the text is empty, which initialize logs as a missing file.
    services.readHandbookFile = [] {
        if (g_vorlixDirectoryManager == nullptr) return std::string();
        return readTextFile(g_vorlixDirectoryManager->getAbsolutePath("$GAME_DATA/Gui/Handbook/Handbook.json"));
    };
    services.playSound = [](const char* sound) {
        if (g_vorlixAudioManagerInterface != nullptr) g_vorlixAudioManagerInterface->playEvent(sound);
    };
    // The state belongs to the handbook tool the local player holds. With no player, no such tool
    // or no manager, nothing is queued and the window works on without it.
    services.sendToolState = [](const char* state) {
        const PlayerBase* player = g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->getPlayer() : nullptr;
        if (player == nullptr || g_vorlixToolManagerBase == nullptr || g_vorlixMessageManager == nullptr) return;
        const auto tool =
            g_vorlixToolManagerBase->findPlayerTool(handbookUuid, static_cast<std::int32_t>(player->getId()));
        if (!tool) return;
        BitStream payload;
        ToolStateEvent(static_cast<std::uint32_t>(tool->getId()), state).writePayload(payload);
        g_vorlixMessageManager->queueMessage(0, payload);
    };
    // No overlay browser exists here, and a link from a layout is not opened blind.
    services.openLink = [](const std::string& link) { logInfo("Handbook video: ", link); };
    return services;
}

// Does nothing for a widget that is no ImageBox or a name the resource manager does not know, so a
// missing picture leaves the current one in place.
void setTexture(MyGUI::Widget* widget, const std::string& name)
{
    if (auto* image = widget != nullptr ? widget->castType<MyGUI::ImageBox>(false) : nullptr) {
        if (MyGUI::ResourceManager::getInstance().isExist(name)) image->setImageTexture(name);
    }
}

// Walks the whole tree because a page may hold several widgets named "Video", where findWidget
// would return one.
void forEachVideo(MyGUI::Widget* widget, const std::function<void(MyGUI::Widget*)>& visit)
{
    if (widget == nullptr) return;
    if (widget->getName() == "Video") visit(widget);
    for (std::size_t i = 0; i < widget->getChildCount(); ++i) forEachVideo(widget->getChildAt(i), visit);
}

}  // namespace

// A mouse press is reported to the widget under the pointer, so the handler has to sit on the
// children too, not just on the root. It runs once over the new window and once over each newly
// loaded page; a second run over the same widgets would add the delegate twice.
void HandbookGui::bindRightClick(MyGUI::Widget* widget)
{
    if (widget == nullptr) return;
    widget->eventMouseButtonPressed += MyGUI::newDelegate(this, &HandbookGui::onMousePressed);
    for (std::size_t i = 0; i < widget->getChildCount(); ++i) bindRightClick(widget->getChildAt(i));
}

// The window takes the clicks over it before the GUI manager could see them: a right click
// anywhere on it closes it here.
void HandbookGui::onMousePressed(MyGUI::Widget*, int, int, MyGUI::MouseButton button)
{
    if (button == MyGUI::MouseButton::Right) close();
}

// Each name is at once the tab widget's name, the member name in Handbook.json and the stem of the
// tab's picture, so a rename must reach all of them. The order gives the chapter numbers and the
// path the page buttons take from chapter to chapter.
const std::vector<std::string>& HandbookGui::chapterNames()
{
    static const std::vector<std::string> names = {"HowToPlay", "Tutorial", "Bearing", "Lift", "ConnectTool", "Seat",
                                                   "Engine", "Thruster", "Triggers", "Controller", "LogicGate", "FAQ"};
    return names;
}

HandbookGui::HandbookGui() : HandbookGui(gameHandbookServices()) {}

// Any of the functions may be left unset: each is tested before it is called.
HandbookGui::HandbookGui(Services services) : m_services(std::move(services)) {}

// The widgets hold delegates to this object and must not outlive it.
HandbookGui::~HandbookGui() { destroyWindow(); }

void HandbookGui::playSound(const char* sound) const
{
    if (m_services.playSound) m_services.playSound(sound);
}

void HandbookGui::initialize(const GuiFrame& frame)
{
    const std::string text = m_services.readHandbookFile ? m_services.readHandbookFile() : std::string();
    std::string errors;
    if (text.empty())
        LOG_ERROR("The handbook has no chapters: Handbook.json is missing or empty");
    else if (!parseJsonText(text, m_handbookInfo, errors))
        LOG_ERROR("The handbook has no chapters: Handbook.json does not parse: ", errors);
    // The lookups by chapter name need an object; JsonCpp fails on an array or a text there. An
    // empty object makes every chapter count zero pages.
    if (!m_handbookInfo.isObject()) m_handbookInfo = Json::Value(Json::objectValue);
    buildWindow(frame);
    m_currentChapter = 0;
    m_currentPage = 0;
    // showPage works out whether a next page exists, and rebuildPage loads the page at once
    // instead of in the next update, so the window is complete before it is first opened.
    showPage();
    rebuildPage();
    m_bVisible = false;
    if (m_pRoot != nullptr) m_pRoot->setVisible(false);
}

// The chapter, the page and the open state survive; only the widgets are made anew.
void HandbookGui::onResize(const GuiFrame& frame)
{
    buildWindow(frame);
    rebuildPage();
    if (m_pRoot != nullptr) m_pRoot->setVisible(m_bVisible);
}

// The other three pointers lie below the root and die with it, so all four are cleared together.
// If the GUI is already gone, its widgets went with it and nothing is destroyed here.
void HandbookGui::destroyWindow()
{
    if (m_pRoot != nullptr && MyGUI::Gui::getInstancePtr() != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
        MyGUI::Gui::getInstance().destroyWidget(m_pRoot);
    m_pRoot = m_pPage = m_pPageLayout = m_pToolTipPanel = nullptr;
}

void HandbookGui::buildWindow(const GuiFrame& frame)
{
    destroyWindow();
    MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr();
    if (gui == nullptr) return;
    // The whole view, which the frame lies centred in (the render view may not have its new size
    // yet when a resize rebuilds the window).
    const MyGUI::IntSize view(2 * frame.left + frame.width, 2 * frame.top + frame.height);
    m_pRoot = gui->createWidget<MyGUI::Widget>("WhiteSkin", MyGUI::IntCoord(frame.left, frame.top, frame.width, frame.height),
                                               MyGUI::Align::Default, "Back");
    m_pRoot->setColour(MyGUI::Colour(0, 0, 0, 1));
    m_pRoot->setAlpha(0.6f);
    MyGUI::LayoutManager::getInstance().loadLayout("HandbookGui.layout", "", m_pRoot);
    // The layout was loaded while the root had the frame's size; growing the root to the view
    // afterwards lets aligned children follow by their own alignment.
    m_pRoot->setCoord(0, 0, view.width, view.height);
    // Centred in the full view and kept opaque, so that the root's 0.6 alpha darkens just the
    // surroundings.
    if (MyGUI::Widget* panel = m_pRoot->findWidget("MainPanel")) {
        panel->setPosition((view.width - panel->getWidth()) / 2, (view.height - panel->getHeight()) / 2);
        panel->setInheritsAlpha(false);
    }
    m_pPage = m_pRoot->findWidget("Page");
    m_pToolTipPanel = m_pRoot->findWidget("ToolTipPanel");
    for (const std::string& name : chapterNames()) {
        MyGUI::Widget* tab = m_pRoot->findWidget(name);
        if (tab == nullptr) continue;
        tab->eventMouseButtonClick += MyGUI::newDelegate(this, &HandbookGui::onChapterClick);
        tab->eventMouseSetFocus += MyGUI::newDelegate(this, &HandbookGui::onHighlight);
        tab->eventMouseLostFocus += MyGUI::newDelegate(this, &HandbookGui::onUnhighlight);
        // MyGUI sends eventToolTip only to widgets that ask for it.
        tab->setNeedToolTip(true);
        tab->eventToolTip += MyGUI::newDelegate(this, &HandbookGui::onChapterToolTip);
    }
    if (MyGUI::Widget* close = m_pRoot->findWidget("Close")) {
        close->eventMouseButtonClick += MyGUI::newDelegate(this, &HandbookGui::onCloseClick);
        close->eventMouseSetFocus += MyGUI::newDelegate(this, &HandbookGui::onHighlight);
        close->eventMouseLostFocus += MyGUI::newDelegate(this, &HandbookGui::onUnhighlight);
    }
    if (m_pToolTipPanel != nullptr) m_pToolTipPanel->setVisible(false);
    // Comes last so that the loaded layout's widgets are covered; the page itself is not there yet
    // and is bound in rebuildPage.
    bindRightClick(m_pRoot);
}

// Returns false and does nothing when already open, so a repeated call sends no second "use". The
// page last read is still loaded.
bool HandbookGui::open()
{
    if (m_bVisible) return false;
    // The tool tip manager is shared by the whole GUI, so the zero delay is not limited to the
    // handbook's tabs.
    if (MyGUI::ToolTipManager* tips = MyGUI::ToolTipManager::getInstancePtr()) tips->setDelayVisible(0.0f);
    m_bVisible = true;
    if (m_pRoot != nullptr) m_pRoot->setVisible(true);
    playSound("Handbook - Open");
    if (m_services.sendToolState) m_services.sendToolState("use");
    return true;
}

void HandbookGui::close()
{
    if (!m_bVisible) return;
    m_bVisible = false;
    if (m_pRoot != nullptr) m_pRoot->setVisible(false);
    // Hidden by itself as well, or a tool tip that was up at closing would be back at the next
    // opening.
    if (m_pToolTipPanel != nullptr) m_pToolTipPanel->setVisible(false);
    playSound("Handbook - Close");
    if (m_services.sendToolState) m_services.sendToolState("close");
}

// The chapter must be a valid index into chapterNames. A chapter missing from the JSON reads as a
// null value here, which is no array and counts as 0 pages.
std::uint32_t HandbookGui::pageCountOf(std::uint32_t chapter) const
{
    const Json::Value& pages = m_handbookInfo[chapterNames()[chapter]];
    return pages.isArray() ? pages.size() : 0;
}

std::uint32_t HandbookGui::pageCount() const { return pageCountOf(m_currentChapter); }

// Page numbers count from 0 inside and from 1 on screen: page 0 of 5 reads "1/5", and a chapter
// without pages reads "0/0".
std::string HandbookGui::trackerText() const
{
    const std::uint32_t count = pageCount();
    return std::to_string(count == 0 ? 0 : m_currentPage + 1) + "/" + std::to_string(count);
}

// Empty when the chapter has no such page or the page names no layout; rebuildPage then leaves the
// page area blank.
std::string HandbookGui::pageLayout() const
{
    if (m_currentPage >= pageCount()) return {};
    const Json::Value& page = m_handbookInfo[currentChapter()][m_currentPage];
    return page.isObject() && page["layout"].isString() ? page["layout"].asString() : std::string();
}

// A chapter's tool tip is stored in its first page's entry.
std::string HandbookGui::chapterToolTip(const std::string& name) const
{
    const Json::Value& pages = m_handbookInfo[name];
    if (!pages.isArray() || pages.empty() || !pages[0].isObject() || !pages[0]["tooltip"].isString()) return {};
    return pages[0]["tooltip"].asString();
}

// Always lands on the first page, also when the chapter is already the current one. An unknown
// name changes nothing.
void HandbookGui::selectChapter(const std::string& name)
{
    const auto& names = chapterNames();
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return;
    m_currentChapter = static_cast<std::uint32_t>(found - names.begin());
    m_currentPage = 0;
    playSound("Handbook - Turn page");
    showPage();
}

void HandbookGui::nextPage()
{
    // Written as page + 1 < count because count - 1 would wrap round for a chapter with 0 pages.
    // Past the last page the next chapter follows; at the end of the last chapter nothing happens.
    if (m_currentPage + 1 < pageCount()) {
        ++m_currentPage;
    } else if (m_currentChapter + 1 < chapterNames().size()) {
        selectChapter(chapterNames()[m_currentChapter + 1]);
    } else {
        return;
    }
    playSound("Handbook - Turn page");
    showPage();
}

// Going back over a chapter's start lands on the last page of the chapter before: with 3 pages
// there, on page 2. The count is read after selectChapter because pageCount looks at the current
// chapter.
void HandbookGui::previousPage()
{
    if (m_currentPage > 0) {
        --m_currentPage;
    } else if (m_currentChapter > 0) {
        selectChapter(chapterNames()[m_currentChapter - 1]);
        // A chapter without pages stays on page 0 instead of wrapping round.
        const std::uint32_t count = pageCount();
        m_currentPage = count > 0 ? count - 1 : 0;
    } else {
        return;
    }
    playSound("Handbook - Turn page");
    // Needed after the page number is final: selectChapter worked out m_bHasNextPage for page 0,
    // which for a chapter of 3 pages is true, while on page 2 it is false.
    showPage();
}

void HandbookGui::showPage()
{
    // Looks at the current chapter alone, so Next stops blinking on a chapter's last page although
    // it still leads to the next chapter.
    m_bHasNextPage = m_currentPage + 1 < pageCount();
    if (!m_bHasNextPage) {
        m_fBlinkTime = 0.0f;
        m_bNextHighlighted = false;
    }
    // The page's own buttons call here: its widgets are replaced in the next update, not inside
    // their own click.
    m_bPageDirty = true;
}

// Replaces the page's widgets at once, so it must not be called from a click on one of them;
// handlers go through showPage.
void HandbookGui::rebuildPage()
{
    m_bPageDirty = false;
    if (m_pPage == nullptr) return;
    if (m_pPageLayout != nullptr) MyGUI::Gui::getInstance().destroyWidget(m_pPageLayout);
    m_pPageLayout = nullptr;
    const std::string layout = pageLayout();
    if (layout.empty()) return;
    const MyGUI::VectorWidgetPtr widgets = MyGUI::LayoutManager::getInstance().loadLayout(layout, "", m_pPage);
    if (widgets.empty()) return;
    // The first top-level widget stands for the whole page and is the one destroyed at the next
    // rebuild, so a page layout has to keep everything under a single widget.
    m_pPageLayout = widgets.front();
    if (MyGUI::Widget* toggle = m_pPageLayout->findWidget("PageToggle")) {
        for (const char* name : {"Prev", "Next"})
            if (MyGUI::Widget* button = toggle->findWidget(name))
                button->eventMouseButtonClick += MyGUI::newDelegate(this, &HandbookGui::onPageButtonClick);
        if (MyGUI::Widget* tracker = toggle->findWidget("Tracker"))
            if (auto* text = tracker->castType<MyGUI::TextBox>(false)) text->setCaption(trackerText());
    }
    forEachVideo(m_pPageLayout, [this](MyGUI::Widget* video) {
        video->eventMouseButtonClick += MyGUI::newDelegate(this, &HandbookGui::onVideoClick);
    });
    bindRightClick(m_pPageLayout);
}

// The dirty page is replaced first, so that the blinking looks for "Next" in the layout now on
// screen.
void HandbookGui::synchronizedUpdate(float dt)
{
    if (m_bPageDirty) rebuildPage();
    if (!m_bHasNextPage) {
        m_fBlinkTime = 0.0f;
        return;
    }
    m_fBlinkTime += dt;
    if (m_fBlinkTime <= kBlinkSeconds) return;
    // The remainder is kept so the rhythm does not drift: 0.6 s and 0.6 s make 1.2, the button
    // toggles and 0.2 stays. One call toggles at most once, so a long dt is worked off over the
    // following updates.
    m_fBlinkTime -= kBlinkSeconds;
    m_bNextHighlighted = !m_bNextHighlighted;
    MyGUI::Widget* next = m_pPageLayout != nullptr ? m_pPageLayout->findWidget("Next") : nullptr;
    if (auto* button = next != nullptr ? next->castType<MyGUI::Button>(false) : nullptr) button->setStateSelected(m_bNextHighlighted);
}

// ---- Widget events ------------------------------------------------------------------------------

void HandbookGui::onChapterClick(MyGUI::Widget* sender) { selectChapter(sender->getName()); }

void HandbookGui::onCloseClick(MyGUI::Widget*) { close(); }

// Hovering the "Seat" tab asks for "Seat on.png", and leaving it for "Seat.png". The current
// chapter's tab does not react to hovering and makes no sound.
void HandbookGui::onHighlight(MyGUI::Widget* sender, MyGUI::Widget*)
{
    if (sender->getName() == currentChapter()) return;
    setTexture(sender, sender->getName() + " on.png");
    playSound("Handbook - Highlight");
}

void HandbookGui::onUnhighlight(MyGUI::Widget* sender, MyGUI::Widget*) { setTexture(sender, sender->getName() + ".png"); }

void HandbookGui::onChapterToolTip(MyGUI::Widget* sender, const MyGUI::ToolTipInfo& info)
{
    if (m_pToolTipPanel == nullptr) return;
    if (info.type == MyGUI::ToolTipInfo::Show) m_pToolTipPanel->setVisible(true);
    if (info.type == MyGUI::ToolTipInfo::Hide) m_pToolTipPanel->setVisible(false);
    auto* text = m_pToolTipPanel->findWidget("Text") != nullptr
                     ? m_pToolTipPanel->findWidget("Text")->castType<MyGUI::TextBox>(false)
                     : nullptr;
    if (text == nullptr) return;
    // The caption must be set before measuring, since the panel takes the text's width. The blanks
    // on both sides serve as margins.
    text->setCaptionWithReplacing("  " + chapterToolTip(sender->getName()) + "  ");
    const int width = text->getTextSize().width;
    m_pToolTipPanel->setSize(width, m_pToolTipPanel->getHeight());
    text->setSize(width, text->getHeight());
    MyGUI::Widget* panel = m_pRoot->findWidget("MainPanel");
    const int left = panel != nullptr ? panel->getLeft() : 0;
    const int top = panel != nullptr ? panel->getTop() : 0;
    // Centres the panel over the tab and lifts it above the main panel. With the main panel at
    // 100, a tab at 200 that is 60 wide and a text 100 wide, left is 100 + 200 - 20 = 280, so both
    // centres lie at 330. A height of 40 puts it 60 above the main panel's top, which leaves a gap
    // of 20.
    m_pToolTipPanel->setPosition(left + sender->getLeft() - (width - sender->getWidth()) / 2,
                                 top - static_cast<int>(m_pToolTipPanel->getHeight() * 1.5f));
}

// Both buttons share this handler and are told apart by widget name, so the layouts must call them
// "Prev" and "Next".
void HandbookGui::onPageButtonClick(MyGUI::Widget* sender)
{
    if (sender->getName() == "Next")
        nextPage();
    else if (sender->getName() == "Prev")
        previousPage();
}

// The link is the user string "Link" set on the video widget in its layout, passed on as it
// stands.
void HandbookGui::onVideoClick(MyGUI::Widget* sender)
{
    if (m_services.openLink) m_services.openLink(sender->getUserString("Link"));
}
