/*
 * Keeps one MyGUI overlay that is built hidden and later shown, toggled or hidden by its owner.
 * Clicks on Yes and No arrive here and are passed to the callbacks that build stored. The widget
 * pointer is the shared state: it is null before build and after destroy, and the other methods
 * check it, so they do nothing or give an empty result then.
 */
#include "game/Menu/RestoreDialog.h"

#include "game/Gui/FontHeights.h"
#include "game/Menu/MenuWidgets.h"

RestoreDialog::~RestoreDialog() { destroy(); }

void RestoreDialog::destroy()
{
    // The dialog can outlive MyGUI at shutdown; without a widget manager there is nothing left to
    // destroy through, so only the pointer is cleared.
    if (m_pDialog != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
        MyGUI::WidgetManager::getInstance().destroyWidget(m_pDialog);
    m_pDialog = nullptr;
}

void RestoreDialog::build(const std::string& messageTag, std::function<void()> onYes, float scale, std::function<void()> onNo)
{
    destroy();
    m_onYes = std::move(onYes);
    m_onNo = std::move(onNo);
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    m_pDialog = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>("WhiteSkin", MyGUI::IntCoord(0, 0, view.width, view.height),
                                                                     MyGUI::Align::Bottom, "Info");
    loadMenuLayout("MsgBox.layout", m_pDialog);
    m_pDialog->setColour(MyGUI::Colour(0.0f, 0.0f, 0.0f, 1.0f));
    m_pDialog->setAlpha(0.7f);
    if (MyGUI::Widget* panel = findMenuWidget(m_pDialog, "MainPanel")) {
        // Without this the panel would take on the overlay's 0.7 alpha and its text and buttons
        // would be see-through too.
        panel->setInheritsAlpha(false);
        // Centres the panel: a 600 wide panel in a 1920 wide view starts at x = 660.
        panel->setPosition((view.width - panel->getWidth()) / 2, (view.height - panel->getHeight()) / 2);
    }
    setMessage("#{" + messageTag + "}");
    bindClick(findMenuWidget(m_pDialog, "Yes"), this, &RestoreDialog::onYes);
    bindClick(findMenuWidget(m_pDialog, "No"), this, &RestoreDialog::onNo);
    applyFontNames(m_pDialog, scale);
    m_pDialog->setVisible(false);
}

void RestoreDialog::toggle()
{
    if (m_pDialog != nullptr) m_pDialog->setVisible(!m_pDialog->getVisible());
}

void RestoreDialog::setMessage(const std::string& text)
{
    MyGUI::Widget* widget = m_pDialog != nullptr ? m_pDialog->findWidget("Message") : nullptr;
    if (auto* message = widget != nullptr ? widget->castType<MyGUI::EditBox>(false) : nullptr) message->setCaptionWithReplacing(text);
}

std::string RestoreDialog::message() const
{
    MyGUI::Widget* widget = m_pDialog != nullptr ? m_pDialog->findWidget("Message") : nullptr;
    return widget != nullptr ? widget->castType<MyGUI::TextBox>()->getCaption().asUTF8() : std::string();
}

void RestoreDialog::show()
{
    if (m_pDialog != nullptr) m_pDialog->setVisible(true);
}

void RestoreDialog::hide()
{
    if (m_pDialog != nullptr) m_pDialog->setVisible(false);
}

bool RestoreDialog::isVisible() const { return m_pDialog != nullptr && m_pDialog->getVisible(); }

void RestoreDialog::onYes(MyGUI::Widget*)
{
    // Hidden before the callback runs, so a callback that shows the dialog again has the last
    // word.
    hide();
    if (m_onYes) m_onYes();
}

void RestoreDialog::onNo(MyGUI::Widget*)
{
    // A callback for No decides itself whether the dialog closes; only without one does toggle
    // hide it.
    if (m_onNo)
        m_onNo();
    else
        toggle();
}
