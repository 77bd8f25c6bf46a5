/*
 * Fills a generic page of numbered items from a map whose keys are the item names. The item name
 * is the link between widget and setting: refresh uses it to find the row for each item, and a
 * click finds its row through the name of the button's parent. Each OptionRow reads and steps its
 * own setting, so the code here only moves captions and clicks.
 */
#include "game/Menu/GraphicsOptionsMenu.h"

#include "game/Menu/MenuWidgets.h"
#include "game/Settings/GameSettings.h"

namespace {
// Items are looked up as ITEM_0 to ITEM_17; a number the layout lacks is skipped.
constexpr int kItems = 18;

// Wraps the bare tag as #{tag}, so MyGUI shows the text of the current language.
void setTagCaption(MyGUI::Widget* item, const char* child, const std::string& tag)
{
    MyGUI::Widget* widget = item->findWidget(child);
    if (auto* text = widget != nullptr ? widget->castType<MyGUI::TextBox>(false) : nullptr) text->setCaptionWithReplacing("#{" + tag + "}");
}

}  // namespace

GraphicsOptionsMenu::GraphicsOptionsMenu() : m_rows(graphicsOptionRows()) {}

void GraphicsOptionsMenu::initialize(MyGUI::Widget* parent)
{
    loadMenuLayout("OptionsMenuPage.layout", parent);
    m_pMainPanel = findMenuWidget(parent, "OptionsMenuPageMainPanel");
    bindClick(findMenuWidget(m_pMainPanel, "Default"), this, &GraphicsOptionsMenu::onToggleRestoreDialog);
    refresh();
    for (int i = 0; i < kItems; ++i) {
        const std::string name = "ITEM_" + std::to_string(i);
        MyGUI::Widget* item = m_pMainPanel != nullptr ? m_pMainPanel->findWidget(name) : nullptr;
        // Items without a row get no handlers; refresh has already hidden them.
        if (item == nullptr || m_rows.count(name) == 0) continue;
        bindClick(item->findWidget("Increase"), this, &GraphicsOptionsMenu::onChangeValue);
        bindClick(item->findWidget("Decrease"), this, &GraphicsOptionsMenu::onChangeValue);
    }
    m_restoreDialog.build("MENU_YN_MESSAGE_RESTORE_GRAPHICS", [this] { onRestoreDefaults(); }, rootGuiScale(parent));
    if (m_pMainPanel != nullptr) m_pMainPanel->setVisible(false);
}

void GraphicsOptionsMenu::refresh()
{
    if (m_pMainPanel == nullptr) return;
    for (int i = 0; i < kItems; ++i) {
        const std::string name = "ITEM_" + std::to_string(i);
        MyGUI::Widget* item = m_pMainPanel->findWidget(name);
        if (item == nullptr) continue;
        auto row = m_rows.find(name);
        if (row == m_rows.end()) {
            item->setVisible(false);
            continue;
        }
        if (g_vorlixGameSettings != nullptr) row->second.refresh(*g_vorlixGameSettings);
        setTagCaption(item, "Label", row->second.label);
        setTagCaption(item, "Value", row->second.shownTag());
    }
}

void GraphicsOptionsMenu::onChangeValue(MyGUI::Widget* sender)
{
    if (sender == nullptr || sender->getParent() == nullptr || g_vorlixGameSettings == nullptr) return;
    // The two buttons must be direct children of their item, since the parent's name is the key
    // into the map.
    MyGUI::Widget* item = sender->getParent();
    auto row = m_rows.find(item->getName());
    if (row == m_rows.end()) return;
    // Any sender not named "Increase" steps down.
    row->second.step(sender->getName() == "Increase", *g_vorlixGameSettings);
    setTagCaption(item, "Value", row->second.shownTag());
}

void GraphicsOptionsMenu::onToggleRestoreDialog(MyGUI::Widget*) { m_restoreDialog.toggle(); }

void GraphicsOptionsMenu::onRestoreDefaults()
{
    if (g_vorlixGameSettings != nullptr) {
        g_vorlixGameSettings->setDefaults(GameSettings::Graphics);
        g_vorlixGameSettings->setChanged(true);
    }
    // Reads all rows back, so the captions show the defaults just set.
    refresh();
}
