/*
 * Helpers the menu screens share for loading layouts, finding widgets by name and sizing or
 * placing them; failures are logged and reported by the return value.
 */
#include "game/Menu/MenuWidgets.h"

#include "VorlixCommon/Framework/Console.h"

void logMenuWidgetTypeError(const std::string& name) { LOG_ERROR("Menu widget '", name, "' has the wrong type"); }

MyGUI::Widget* findMenuWidget(MyGUI::Widget* root, const std::string& name)
{
    if (root == nullptr) return nullptr;
    // The root itself may be the widget asked for, so its name is compared before its descendants
    // are searched.
    MyGUI::Widget* widget = root->getName() == name ? root : root->findWidget(name);
    if (widget == nullptr) LOG_ERROR("Menu widget '", name, "' is missing");
    return widget;
}

bool loadMenuLayout(const std::string& layout, MyGUI::Widget* parent)
{
    // An empty result counts as failure, so a layout must create at least one root widget.
    if (MyGUI::LayoutManager::getInstance().loadLayout(layout, "", parent).empty()) {
        LOG_ERROR("Could not load '", layout, "'");
        return false;
    }
    return true;
}

GuiFrame menuFrameOf(MyGUI::Widget* parent)
{
    // Without a parent the whole view is the area to fit.
    if (parent != nullptr) return computeGuiFrame(parent->getWidth(), parent->getHeight());
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    return computeGuiFrame(view.width, view.height);
}

void placeAtBottom(MyGUI::Widget* panel, int parentHeight)
{
    if (panel != nullptr) panel->setPosition(panel->getLeft(), parentHeight - panel->getHeight());
}

float rootGuiScale(MyGUI::Widget* widget)
{
    while (widget != nullptr && widget->getParent() != nullptr) widget = widget->getParent();
    // A root 1080 high gives a scale of about 1, one 720 high about 0.667; without a widget the
    // scale is 1.
    return widget != nullptr ? static_cast<float>(widget->getHeight()) * 0.0009259259f : 1.0f;
}
