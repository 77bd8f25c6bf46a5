/*
 * Keeps one reusable tool-tip panel that is built hidden and then shown, moved or hidden through
 * show. createWindow must run before show has an effect, and it stores the frame's scale for later
 * positioning. The text widget is a child of the root, so both pointers are cleared together.
 */
#include "game/Gui/ToolTipGui.h"

#include <MyGUI.h>

ToolTipGui::~ToolTipGui() { destroyWindow(); }

// The offset grows with the GUI scale: at 1.5, a mouse at (100, 200) puts the panel at (130, 236).
void ToolTipGui::panelPosition(const GuiScale& scale, std::int32_t x, std::int32_t y, std::int32_t& left, std::int32_t& top)
{
    left = x + static_cast<std::int32_t>(20.0f * scale.x);
    top = y + static_cast<std::int32_t>(24.0f * scale.y);
}

void ToolTipGui::createWindow(const GuiFrame& frame)
{
    destroyWindow();
    m_scale = frame.scale;
    MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr();
    if (gui == nullptr) return;
    m_root = gui->createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, 0, frame.width, frame.height),
                                              MyGUI::Align::Default, "Info");
    // Keeps the panel from taking mouse focus from the widget it describes.
    m_root->setNeedMouseFocus(false);
    MyGUI::LayoutManager::getInstance().loadLayout("ToolTip.layout", "", m_root);
    if (MyGUI::Widget* panel = m_root->findWidget("ToolTipPanel")) m_root->setSize(panel->getSize());
    if (MyGUI::Widget* text = m_root->findWidget("Text")) m_text = text->castType<MyGUI::TextBox>(false);
    m_root->setVisible(false);
}

void ToolTipGui::destroyWindow()
{
    // MyGUI may already be shut down when the destructor gets here, so both singletons are tested
    // before the call.
    if (m_root != nullptr && MyGUI::Gui::getInstancePtr() != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
        MyGUI::Gui::getInstance().destroyWidget(m_root);
    m_root = nullptr;
    m_text = nullptr;
}

void ToolTipGui::show(Kind kind, const std::string& text, std::int32_t x, std::int32_t y)
{
    if (m_root == nullptr) return;
    if (kind == Show) {
        MyGUI::IntSize size;
        if (m_text != nullptr) {
            m_text->setCaptionWithReplacing(text);
            // Measured only after the caption is set, since the size depends on the replaced text.
            size = m_text->getTextSize();
            m_text->setSize(size);
        }
        m_root->setSize(size);
        if (MyGUI::Widget* panel = m_root->findWidget("ToolTipPanel")) panel->setSize(size);
        m_root->setVisible(true);
    } else if (kind == Hide) {
        m_root->setVisible(false);
    }
    std::int32_t left = 0;
    std::int32_t top = 0;
    panelPosition(m_scale, x, y, left, top);
    m_root->setPosition(left, top);
}
