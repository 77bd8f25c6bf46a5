/*
 * Shows a tooltip as a small widget tree loaded from ToolTip.layout, hung under a given parent or
 * directly under the GUI. The constructor builds it hidden, and show() then fills, sizes, places
 * or hides it for each tooltip event. After destroyRoot() the widget pointers are null, so show()
 * must not follow.
 */
#include "game/Gui/TileEditor/ToolTipPanel.h"

#include <MyGUI.h>

namespace tilebuilder {

ToolTipPanel::ToolTipPanel(MyGUI::Widget* parent, const MyGUI::IntCoord& coord)
{
    if (parent != nullptr) {
        m_root = parent->createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, 0, coord.width, coord.height),
                                                     MyGUI::Align::Center, "Info");
    } else {
        const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
        m_root = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, 0, view.width, view.height),
                                                                       MyGUI::Align::Center, "Info", "");
        // Only a root made without a parent is destroyed here; otherwise the parent widget owns it
        // and destroys it with its children.
        m_bOwnsRoot = true;
    }
    // The panel must not catch the mouse, or it would take the focus from the widget it describes.
    m_root->setNeedMouseFocus(false);
    MyGUI::LayoutManager::getInstance().loadLayout("ToolTip.layout", "", m_root);
    m_root->setSize(m_root->findWidget("ToolTipPanel")->getSize());
    m_text = m_root->findWidget("Text")->castType<MyGUI::TextBox>();
    m_root->setVisible(false);
}

void ToolTipPanel::destroyRoot()
{
    if (m_bOwnsRoot && m_root != nullptr) MyGUI::Gui::getInstance().destroyWidget(m_root);
    m_root = nullptr;
    m_text = nullptr;
}

void ToolTipPanel::show(const MyGUI::ToolTipInfo& info, const std::string& text, const MyGUI::IntPoint& point)
{
    const bool visible = info.type == MyGUI::ToolTipInfo::Show || info.type == MyGUI::ToolTipInfo::Move;
    m_root->setVisible(visible);
    if (!visible) return;
    m_text->setCaptionWithReplacing(text);
    // Measured after the caption is set, since the size depends on the new text; the panel and
    // root then shrink or grow to fit.
    const MyGUI::IntSize size = m_text->getTextSize();
    m_text->setSize(size);
    m_root->setSize(size);
    m_root->findWidget("ToolTipPanel")->setSize(size);
    m_root->findWidget("Text")->setSize(size);
    // Offset from the given point: (100, 50) puts the panel at (120, 74).
    m_root->setPosition(point.left + 20, point.top + 24);
}

std::unique_ptr<ToolTipPanel> createToolTipPanel(MyGUI::Widget** parent, const MyGUI::IntCoord& coord)
{
    return std::make_unique<ToolTipPanel>(parent != nullptr ? *parent : nullptr, coord);
}

}  // namespace tilebuilder
