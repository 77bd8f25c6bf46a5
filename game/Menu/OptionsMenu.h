#pragma once
// The options screen: a row of tabs over a frame that shows one page at a time. Every page writes
// its changes into the settings at once; settings.json follows at the next state switch or exit.
#include <memory>

#include "game/Menu/AudioOptionsMenu.h"
#include "game/Menu/ControlsOptionsMenu.h"
#include "game/Menu/DisplayOptionsMenu.h"
#include "game/Menu/GraphicsOptionsMenu.h"
#include "game/Menu/MenuScreen.h"

namespace MyGUI {
class TextBox;
}

class OptionsMenu : public MenuScreen {
public:
    enum Tab : int { AudioTab = 0, ControlsTab = 1, GraphicsTab = 2, DisplayTab = 3 };

    explicit OptionsMenu(GameAudioManager* audio) : m_audioPage(audio) {}
    void initialize(MyGUI::Widget* parent) override;
    void setVisible(bool visible) override;
    bool isVisible() override;
    void showPage();
    int currentTab() const { return m_iCurrentTab; }
    GraphicsOptionsMenu& graphicsPage() { return m_graphicsPage; }
    AudioOptionsMenu& audioPage() { return m_audioPage; }
    ControlsOptionsMenu& controlsPage() { return m_controlsPage; }
    DisplayOptionsMenu& displayPage() { return m_displayPage; }
    // Once a frame: the key capture and its save, the display's count-down.
    void update(float dt);

    void onAudioTab(MyGUI::Widget* sender);
    void onControlsTab(MyGUI::Widget* sender);
    void onGraphicsTab(MyGUI::Widget* sender);
    void onDisplayTab(MyGUI::Widget* sender);

private:
    AudioOptionsMenu m_audioPage;
    GraphicsOptionsMenu m_graphicsPage;
    ControlsOptionsMenu m_controlsPage;
    DisplayOptionsMenu m_displayPage;
    int m_iCurrentTab = GraphicsTab;
    MyGUI::TextBox* m_pAudioTab = nullptr;
    MyGUI::TextBox* m_pControlsTab = nullptr;
    MyGUI::TextBox* m_pDisplayTab = nullptr;
    MyGUI::TextBox* m_pGraphicsTab = nullptr;
    MyGUI::Widget* m_pBackgroundLines = nullptr;
};
