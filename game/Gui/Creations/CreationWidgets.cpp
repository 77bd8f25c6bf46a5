/*
 * Hands out delegate ids, builds the darkened confirmation dialog and hides windows together with
 * their key focus.
 */
#include "game/Gui/Creations/CreationWidgets.h"

#include "game/Gui/FontHeights.h"
#include "game/Gui/SettingsWindowSupport.h"

#include <atomic>

std::int64_t nextGuiDelegateId()
{
    // Incremented before it is returned, so the first id is 0x43520001; the atomic keeps ids
    // distinct across threads.
    static std::atomic<std::int64_t> next{0x43520000};
    return ++next;
}

MyGUI::Widget* buildConfirmation(const char* message, float fontScale)
{
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    MyGUI::Widget* dialog = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>(
        "WhiteSkin", MyGUI::IntCoord(0, 0, view.width, view.height), MyGUI::Align::Default, "Info");
    MyGUI::LayoutManager::getInstance().loadLayout("GreyMsgBox.layout", "", dialog);
    dialog->setColour(MyGUI::Colour(0.0f, 0.0f, 0.0f, 1.0f));
    dialog->setAlpha(0.7f);
    MyGUI::Widget* panel = needWidget<MyGUI::Widget>(dialog, "MainPanel");
    // The panel itself stays opaque over the darkened view.
    panel->setInheritsAlpha(false);
    scaleWidgetTree(panel, {fontScale, fontScale});
    // Centred after scaling, which changes the panel's size: 600 wide in a 1920 view gives x =
    // 660.
    panel->setPosition((view.width - panel->getWidth()) / 2, (view.height - panel->getHeight()) / 2);
    needWidget<MyGUI::EditBox>(panel, "Message")->setCaptionWithReplacing(message);
    applyFontNames(dialog, fontScale);
    dialog->setVisible(false);
    return dialog;
}

void hideWindow(MyGUI::Widget* root)
{
    if (root == nullptr) return;
    root->setVisible(false);
    MyGUI::InputManager* input = MyGUI::InputManager::getInstancePtr();
    if (input == nullptr) return;
    // The focus usually sits on a descendant, so its parents are followed up to root. Focus held
    // in another window is left alone.
    for (MyGUI::Widget* widget = input->getKeyFocusWidget(); widget != nullptr; widget = widget->getParent()) {
        if (widget == root) {
            input->resetKeyFocusWidget();
            return;
        }
    }
}
