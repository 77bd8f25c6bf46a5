#include "game/Menu/OptionsMenu.h"

#include "game/Menu/MenuWidgets.h"

namespace {
const MyGUI::Colour kSelected(1.0f, 0.5f, 0.0f, 1.0f);
}  // namespace

void OptionsMenu::initialize(MyGUI::Widget* parent)
{
    const int height = parent != nullptr ? parent->getHeight() : 0;
    loadMenuLayout("OptionsMenu.layout", parent);
    m_pPanel = findMenuWidget(parent, "OptionsMainPanel");
    placeAtBottom(m_pPanel, height);
    const float scale = rootGuiScale(parent);

    m_pControlsTab = findMenuWidgetAs<MyGUI::TextBox>(m_pPanel, "Controls");
    m_pAudioTab = findMenuWidgetAs<MyGUI::TextBox>(m_pPanel, "Audio");
    m_pGraphicsTab = findMenuWidgetAs<MyGUI::TextBox>(m_pPanel, "Graphics");
    m_pDisplayTab = findMenuWidgetAs<MyGUI::TextBox>(m_pPanel, "Display");
    bindClick(m_pControlsTab, this, &OptionsMenu::onControlsTab);
    bindClick(m_pAudioTab, this, &OptionsMenu::onAudioTab);
    bindClick(m_pGraphicsTab, this, &OptionsMenu::onGraphicsTab);
    bindClick(m_pDisplayTab, this, &OptionsMenu::onDisplayTab);
    // The tabs follow "Controls" left to right, as wide as their captions, 25 px apart at 1080.
    MyGUI::TextBox* previous = nullptr;
    for (MyGUI::TextBox* tab : {m_pControlsTab, m_pAudioTab, m_pGraphicsTab, m_pDisplayTab}) {
        if (tab == nullptr) continue;
        if (previous != nullptr) tab->setPosition(previous->getRight() + static_cast<int>(25.0f * scale), previous->getTop());
        const MyGUI::IntSize text = tab->getTextSize();
        tab->setSize(static_cast<int>(static_cast<float>(text.width) * scale), text.height);
        previous = tab;
    }
    if (MyGUI::Widget* frame = findMenuWidget(m_pPanel, "OptionsFrame")) {
        m_audioPage.initialize(frame);
        m_graphicsPage.initialize(frame);
        m_controlsPage.initialize(frame);
        m_displayPage.initialize(frame);
    }
    m_pBackgroundLines = findMenuWidget(m_pPanel, "BackgroundLines");
    setVisible(m_bVisible);
}

void OptionsMenu::setVisible(bool visible)
{
    if (m_pPanel != nullptr) m_pPanel->setVisible(visible);
    m_bVisible = visible;
    if (m_pMenuButton != nullptr) m_pMenuButton->setStateSelected(visible);
    if (visible) showPage();
}

bool OptionsMenu::isVisible() { return m_pPanel != nullptr && m_pPanel->getVisible(); }

void OptionsMenu::showPage()
{
    for (MyGUI::TextBox* tab : {m_pAudioTab, m_pControlsTab, m_pGraphicsTab, m_pDisplayTab})
        if (tab != nullptr) tab->setTextColour(MyGUI::Colour::White);
    if (m_pBackgroundLines != nullptr) m_pBackgroundLines->setVisible(false);
    m_audioPage.setVisible(false);
    if (m_graphicsPage.panel() != nullptr) m_graphicsPage.panel()->setVisible(false);
    if (m_controlsPage.panel() != nullptr) m_controlsPage.panel()->setVisible(false);
    m_displayPage.setVisible(false);
    MyGUI::TextBox* selected = nullptr;
    switch (m_iCurrentTab) {
    case AudioTab:
        selected = m_pAudioTab;
        m_audioPage.setVisible(true);
        break;
    case GraphicsTab:
        selected = m_pGraphicsTab;
        if (m_graphicsPage.panel() != nullptr) m_graphicsPage.panel()->setVisible(true);
        m_graphicsPage.refresh();
        break;
    case ControlsTab:
        selected = m_pControlsTab;
        m_controlsPage.setVisible(true);
        break;
    default:
        selected = m_pDisplayTab;
        m_displayPage.setVisible(true);
        break;
    }
    if (selected != nullptr) selected->setTextColour(kSelected);
    if (m_pBackgroundLines != nullptr) m_pBackgroundLines->setVisible(m_iCurrentTab != ControlsTab);
}

void OptionsMenu::update(float dt)
{
    m_controlsPage.update();
    m_displayPage.update(dt);
}

void OptionsMenu::onAudioTab(MyGUI::Widget*)
{
    m_iCurrentTab = AudioTab;
    showPage();
}

void OptionsMenu::onControlsTab(MyGUI::Widget*)
{
    m_iCurrentTab = ControlsTab;
    showPage();
}

void OptionsMenu::onGraphicsTab(MyGUI::Widget*)
{
    m_iCurrentTab = GraphicsTab;
    showPage();
}

void OptionsMenu::onDisplayTab(MyGUI::Widget*)
{
    m_iCurrentTab = DisplayTab;
    showPage();
}
