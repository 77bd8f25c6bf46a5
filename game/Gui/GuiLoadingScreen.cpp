/*
 * Keeps two hidden MyGUI widget trees and shows one of them according to a pair of flags. Flags,
 * tip and progress live in the object and not in the widgets, so resize() can throw the widgets
 * away, build new ones and restore what was showing. show() picks a tip from the current
 * language's JSON file, and refresh() copies tip and progress to the widgets. A widget pointer is
 * null without a GUI or after a failed load, so each is tested before use.
 */
#include "game/Gui/GuiLoadingScreen.h"


#include <json/json.h>
#include <MyGUI.h>

#include "VorlixCommon/Constants/StartupConstants.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Gui/FontHeights.h"
#include "game/Gui/GuiFrame.h"

namespace {
// The layout in a 16:9 box centred in the view, its fonts at the box's scale.
MyGUI::Widget* loadRoot(const std::string& layout)
{
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    const GuiFrame frame = computeGuiFrame(view.width, view.height);
    MyGUI::Widget* box = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>(
        "PanelEmpty", MyGUI::IntCoord(frame.left, frame.top, frame.width, frame.height), MyGUI::Align::Bottom, "Back");
    // An empty result means the layout did not load. The box made for it is destroyed again, so
    // the caller gets a filled box or null.
    if (MyGUI::LayoutManager::getInstance().loadLayout(layout, "", box).empty()) {
        LOG_ERROR("Could not load '", layout, "'");
        MyGUI::Gui::getInstance().destroyWidget(box);
        return nullptr;
    }
    box->setVisible(false);
    // A box 720 high gives about 0.667, so the fonts shrink with the layout.
    applyFontNames(box, static_cast<float>(frame.height) * 0.0009259259f);
    return box;
}
}  // namespace

GuiLoadingScreen::GuiLoadingScreen() = default;

GuiLoadingScreen::~GuiLoadingScreen() { destroyWidgets(); }

void GuiLoadingScreen::destroyWidgets()
{
    // The GUI may already be gone at shutdown, and its widgets with it.
    if (MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr(); gui != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr) {
        if (m_pStartScreen != nullptr) gui->destroyWidget(m_pStartScreen);
        if (m_pLoadingScreen != nullptr) gui->destroyWidget(m_pLoadingScreen);
    }
    // Cleared with or without a GUI, so a second call finds nothing left to destroy. The text and
    // the bar belong to the loading screen's tree and went with it.
    m_pStartScreen = nullptr;
    m_pLoadingScreen = nullptr;
    m_pInfoText = nullptr;
    m_pLoadingBar = nullptr;
}

void GuiLoadingScreen::initialize()
{
    if (MyGUI::Gui::getInstancePtr() == nullptr) return;
    // The old trees go first, which makes a repeated call replace the screens instead of stacking
    // them.
    destroyWidgets();
    m_pLoadingScreen = loadRoot("LoadingScreen.layout");
    m_pStartScreen = loadRoot("StartScreen.layout");
    if (m_pLoadingScreen != nullptr) {
        // With false, castType gives null for a widget of another type instead of throwing.
        if (MyGUI::Widget* text = m_pLoadingScreen->findWidget("InfoText")) m_pInfoText = text->castType<MyGUI::TextBox>(false);
        if (MyGUI::Widget* bar = m_pLoadingScreen->findWidget("LoadingBar")) m_pLoadingBar = bar->castType<MyGUI::ProgressBar>(false);
    }
}

std::vector<std::string> GuiLoadingScreen::readTips() const
{
    std::vector<std::string> tips;
    if (MyGUI::LanguageManager::getInstancePtr() == nullptr || g_vorlixDirectoryManager == nullptr) return tips;
    std::string path = MyGUI::LanguageManager::getInstance()
                           .replaceTags("$GAME_DATA/Gui/Language/#{LANGUAGE}/LoadingScreenTexts.json")
                           .asUTF8();
    // The reader drops a leading byte-order mark and never throws, whatever the file holds.
    return parseLoadingTexts(readTextFile(path));
}

std::vector<std::string> parseLoadingTexts(const std::string& content)
{
    std::vector<std::string> tips;
    Json::Value root;
    std::string errors;
    // The order of the tests matters: root must be known to be an object before a member is asked
    // for by name.
    if (content.empty() || !parseJsonText(content, root, errors) || !root.isObject() ||
        !root["LoadingTexts"].isArray()) {
        return tips;
    }
    // Elements that are not objects are skipped; a missing "text" is an empty hint.
    for (const Json::Value& entry : root["LoadingTexts"]) {
        if (!entry.isObject()) continue;
        tips.push_back(entry["text"].isString() ? entry["text"].asString() : std::string());
    }
    return tips;
}

void GuiLoadingScreen::show(bool visible, bool firstLoad)
{
    // At most one flag is set, and hiding clears both.
    m_bStartScreenVisible = visible && firstLoad;
    m_bLoadingScreenVisible = visible && !firstLoad;
    if (visible && !firstLoad) {
        std::vector<std::string> tips = readTips();
        // The remainder keeps the index inside the list: a random 23 with 7 tips gives tip 2. The
        // empty test before it prevents a remainder by zero.
        m_text = tips.empty() ? std::string() : tips[static_cast<std::size_t>(vorlixRand()) % tips.size()];
        m_shownText = m_text;
    }
    m_fShownTime = 0.0f;
    if (m_pStartScreen != nullptr) m_pStartScreen->setVisible(m_bStartScreenVisible);
    if (m_pLoadingScreen != nullptr) m_pLoadingScreen->setVisible(m_bLoadingScreenVisible);
    refresh();
}

void GuiLoadingScreen::resize(std::int32_t /*width*/, std::int32_t /*height*/)
{
    // The boxes are built again for the render manager's new size; what shows stays shown.
    if (m_pStartScreen == nullptr && m_pLoadingScreen == nullptr) return;
    // initialize() leaves both screens hidden with fresh widgets, so the flags, the tip and the
    // progress are all applied again below.
    initialize();
    if (m_pStartScreen != nullptr) m_pStartScreen->setVisible(m_bStartScreenVisible);
    if (m_pLoadingScreen != nullptr) m_pLoadingScreen->setVisible(m_bLoadingScreenVisible);
    refresh();
}

void GuiLoadingScreen::refresh()
{
    // Tips are plain text: a '#' in one must not start a colour or a tag.
    if (m_pInfoText != nullptr) m_pInfoText->setCaption(MyGUI::TextIterator::toTagsString(m_shownText));
    if (m_pLoadingBar != nullptr) {
        m_pLoadingBar->setProgressRange(m_uProgressRange);
        m_pLoadingBar->setProgressPosition(std::min(m_uProgressPosition, m_uProgressRange));
    }
}
