#pragma once
// The new game screen's block mods: one tile per block mod of the installed content, ticked or
// not with a click, all at once with Select all and Deselect all. The list is read again each time
// the panel is shown, so mods installed or removed meanwhile appear or go (and leave the ticks).
#include <string>
#include <vector>

#include "game/Application/ContentIdRef.h"
#include "game/Services/ContentManager.h"

namespace MyGUI {
class TextBox;
class Widget;
}  // namespace MyGUI

class ModMenu {
public:
    // The content is the application's unless a test gives its own.
    explicit ModMenu(ContentManager* content = nullptr) : m_pContent(content) {}
    ~ModMenu();
    ModMenu(const ModMenu&) = delete;
    ModMenu& operator=(const ModMenu&) = delete;

    void initialize(MyGUI::Widget* parent);
    MyGUI::Widget* mainPanel() const { return m_pMainPanel; }
    // Shows the panel over the current list of mods, or hides it.
    void setVisible(bool visible);
    void refreshModList();
    // The ticked mods in the list's order.
    std::vector<ContentId> getSelectedMods() const;
    const std::vector<MyGUI::Widget*>& tiles() const { return m_tiles; }
    std::size_t tileWidth() const;

    void onModTileClicked(MyGUI::Widget* sender);
    void onSelectAllMods(MyGUI::Widget* sender);
    void onDeselectAllMods(MyGUI::Widget* sender);

private:
    ContentManager* content() const;
    bool isSelected(const ContentId& id) const;
    void drawTiles();
    void destroyTiles();

    ContentManager* m_pContent = nullptr;
    float m_fScale = 1.0f;
    MyGUI::Widget* m_pMainPanel = nullptr;
    MyGUI::Widget* m_pList = nullptr;
    std::vector<ContentManager::ItemInfo> m_mods;
    std::vector<MyGUI::Widget*> m_tiles;
    std::vector<ContentId> m_selection;
};

// The text as it fits the widget's text area: whole, or its longest fitting start and "...".
// The widget's caption is left as it was.
std::string fitTextToWidth(const std::string& text, MyGUI::TextBox* widget);
// The widget itself or its first ancestor named "MainPanel"; null when there is none.
MyGUI::Widget* findMainPanelAncestor(MyGUI::Widget* widget);
