#pragma once
// The in-game manual: a full-screen window over the darkened view with a tab per chapter and one
// page layout shown at a time. "Handbook.json" names each chapter's pages (a layout file each)
// and the tooltip of its tab. Prev and Next turn pages and cross into the neighbouring chapters;
// "Next" blinks while more pages follow. Opening and closing tell the local player's handbook
// tool "use" and "close". Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <json/value.h>

#include "game/Gui/GuiFrame.h"

namespace MyGUI {
class Widget;
struct ToolTipInfo;
struct MouseButton;
}  // namespace MyGUI

class HandbookGui {
public:
    struct Services {
        // The text of "$GAME_DATA/Gui/Handbook/Handbook.json"; empty when it cannot be read.
        std::function<std::string()> readHandbookFile;
        std::function<void(const char* sound)> playSound;
        // The local player's handbook tool hears "use" or "close".
        std::function<void(const char* state)> sendToolState;
        // A video button's link; only logged, as no overlay browser exists here.
        std::function<void(const std::string& link)> openLink;
    };

    static const std::vector<std::string>& chapterNames();

    HandbookGui();
    explicit HandbookGui(Services services);
    ~HandbookGui();
    HandbookGui(const HandbookGui&) = delete;
    HandbookGui& operator=(const HandbookGui&) = delete;

    // Builds the window, reads the book and selects the first chapter; hidden.
    void initialize(const GuiFrame& frame);
    // Builds the window again, on the same chapter and page, shown as it was.
    void onResize(const GuiFrame& frame);
    void destroyWindow();
    // False when it was open already.
    bool open();
    void close();
    bool isVisible() const { return m_bVisible; }
    void synchronizedUpdate(float dt);

    // Navigation, as the tabs and page buttons drive it.
    void selectChapter(const std::string& name);
    void nextPage();
    void previousPage();
    const std::string& currentChapter() const { return chapterNames()[m_currentChapter]; }
    std::uint32_t currentPage() const { return m_currentPage; }
    std::uint32_t pageCount() const;
    // "page/count"; "0/0" for a chapter without pages.
    std::string trackerText() const;
    // The layout file of the shown page; empty when the chapter has none.
    std::string pageLayout() const;
    bool isNextHighlighted() const { return m_bNextHighlighted; }
    // The tooltip of a chapter's tab (its first page's "tooltip").
    std::string chapterToolTip(const std::string& name) const;

private:
    void buildWindow(const GuiFrame& frame);
    void showPage();
    void rebuildPage();
    void playSound(const char* sound) const;
    std::uint32_t pageCountOf(std::uint32_t chapter) const;

    void onChapterClick(MyGUI::Widget* sender);
    void onCloseClick(MyGUI::Widget* sender);
    void onHighlight(MyGUI::Widget* sender, MyGUI::Widget* old);
    void onUnhighlight(MyGUI::Widget* sender, MyGUI::Widget* next);
    void onChapterToolTip(MyGUI::Widget* sender, const MyGUI::ToolTipInfo& info);
    void onPageButtonClick(MyGUI::Widget* sender);
    void onVideoClick(MyGUI::Widget* sender);
    void bindRightClick(MyGUI::Widget* widget);
    void onMousePressed(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton button);

    Services m_services;
    std::uint32_t m_currentChapter = 0;
    std::uint32_t m_currentPage = 0;
    Json::Value m_handbookInfo;
    bool m_bVisible = false;
    bool m_bHasNextPage = false;
    bool m_bNextHighlighted = false;
    bool m_bPageDirty = false;
    float m_fBlinkTime = 0.0f;
    MyGUI::Widget* m_pRoot = nullptr;
    MyGUI::Widget* m_pPage = nullptr;
    MyGUI::Widget* m_pPageLayout = nullptr;
    MyGUI::Widget* m_pToolTipPanel = nullptr;
};
