/*
 * Builds the greeting window from its layout and hides or shows it without rebuilding. m_bVisible
 * outlives the widgets, so setVisible may be called before initialize and takes effect once the
 * window is built.
 */
#include "game/Gui/WelcomeMessageGui.h"

#include <MyGUI.h>

WelcomeMessageGui::~WelcomeMessageGui() { destroyWindow(); }

void WelcomeMessageGui::initialize(const GuiFrame& frame)
{
    destroyWindow();
    // Without a GUI nothing is built, and m_pRoot stays null after the destroy above.
    MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr();
    if (gui == nullptr) return;
    m_pRoot = gui->createWidget<MyGUI::Widget>("", MyGUI::IntCoord(frame.left, frame.top, frame.width, frame.height),
                                               MyGUI::Align::Default, "Overlapped");
    MyGUI::LayoutManager::getInstance().loadLayout("WelcomeMessage.layout", "", m_pRoot);
    // Centred in the frame the manager passes, which is centred in the view: after a resize the
    // render view may not have its new size yet.
    if (MyGUI::Widget* panel = m_pRoot->findWidget("MainPanel"))
        panel->setPosition((frame.width - panel->getWidth()) / 2, (frame.height - panel->getHeight()) / 2);
    // Closing only hides the window, so the clicked button is not destroyed inside its own event
    // and setVisible(true) can bring the window back.
    if (MyGUI::Widget* close = m_pRoot->findWidget("Close"))
        close->eventMouseButtonClick += MyGUI::newDelegate(this, &WelcomeMessageGui::onCloseClick);
    // Applied last to the finished window; as the flag starts false, a first build stays hidden
    // unless setVisible(true) came before it.
    m_pRoot->setVisible(m_bVisible);
}

void WelcomeMessageGui::destroyWindow()
{
    if (m_pRoot != nullptr && MyGUI::Gui::getInstancePtr() != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
        MyGUI::Gui::getInstance().destroyWidget(m_pRoot);
    m_pRoot = nullptr;
}

void WelcomeMessageGui::setVisible(bool visible)
{
    m_bVisible = visible;
    if (m_pRoot != nullptr) m_pRoot->setVisible(visible);
}

void WelcomeMessageGui::onCloseClick(MyGUI::Widget*) { setVisible(false); }
