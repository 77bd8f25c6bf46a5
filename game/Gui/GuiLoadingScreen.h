#pragma once
// The start screen (first load) and the loading screen (a loading tip and a progress bar), over
// the GUI's "StartScreen.layout" and "LoadingScreen.layout". The load state writes the members
// below and calls refresh() once a frame to show them. Without a GUI it only keeps the values.
#include <cstdint>
#include <string>
#include <vector>

namespace MyGUI {
class ProgressBar;
class TextBox;
class Widget;
}  // namespace MyGUI

// The hints of a LoadingScreenTexts.json text, in file order; none for text that is not such a file.
std::vector<std::string> parseLoadingTexts(const std::string& content);

class GuiLoadingScreen {
public:
    GuiLoadingScreen();
    ~GuiLoadingScreen();
    GuiLoadingScreen(const GuiLoadingScreen&) = delete;
    GuiLoadingScreen& operator=(const GuiLoadingScreen&) = delete;

    // Loads both layouts, hidden.
    void initialize();
    // The start screen on the first load, otherwise the loading screen with a random tip from
    // "$GAME_DATA/Gui/Language/#{LANGUAGE}/LoadingScreenTexts.json"; the shown time restarts.
    void show(bool visible, bool firstLoad);
    void resize(std::int32_t width, std::int32_t height);
    // Puts m_shownText and the progress into the widgets.
    void refresh();
    bool isStartScreenVisible() const { return m_bStartScreenVisible; }

    std::string m_text;
    std::string m_shownText;
    std::uint32_t m_uProgressRange = 100;
    std::uint32_t m_uProgressPosition = 0;
    float m_fShownTime = 0.0f;
    bool m_bStartScreenVisible = false;
    bool m_bLoadingScreenVisible = false;

private:
    std::vector<std::string> readTips() const;
    void destroyWidgets();

    MyGUI::Widget* m_pStartScreen = nullptr;
    MyGUI::Widget* m_pLoadingScreen = nullptr;
    MyGUI::TextBox* m_pInfoText = nullptr;
    MyGUI::ProgressBar* m_pLoadingBar = nullptr;
};
