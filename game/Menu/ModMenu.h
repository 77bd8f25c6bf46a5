#pragma once
// The new game screen's block mods: one tile per block mod of the installed content, ticked or
// not with a click, all at once with Select all and Deselect all. The list is read again each time
// the panel is shown and whenever the content registry tells of block mods added or removed, so
// mods the workshop installs or takes away while the panel is open appear or go (and leave the
// ticks). A workshop mod's store icon opens its page in the store's overlay.
#include <string>
#include <vector>

#include <MyGUI_IUnlinkWidget.h>

#include "game/Application/ContentIdRef.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Services/ContentManager.h"

class SteamWorkshopManager;

namespace MyGUI {
class TextBox;
class Widget;
}  // namespace MyGUI

// The screen that holds the panel may go first: the menu hears of every widget the GUI destroys
// and forgets its own, so that it never destroys a tile twice.
class ModMenu : public MyGUI::IUnlinkWidget {
public:
    // The content, the registry and the workshop are the application's unless a test gives its
    // own. The registry's listeners are taken here, so the registry must outlive the menu.
    explicit ModMenu(ContentManager* content = nullptr, UserGeneratedContentManager* registry = nullptr,
                     SteamWorkshopManager* workshop = nullptr);
    ~ModMenu() override;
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
    void onWorkshopIconClicked(MyGUI::Widget* sender);
    void onSelectAllMods(MyGUI::Widget* sender);
    void onDeselectAllMods(MyGUI::Widget* sender);
    void onModsAdded(const UserGeneratedContentManager::ContentList& added);
    void onModsRemoved(const UserGeneratedContentManager::ContentList& removed);
    void _unlinkWidget(MyGUI::Widget* widget) override;

private:
    ContentManager* content() const;
    SteamWorkshopManager* workshop() const;
    bool hasWorkshopPage(const ContentManager::ItemInfo& mod) const;
    // The list index of the tile a widget lies in; -1 outside every tile.
    std::ptrdiff_t tileIndexOf(MyGUI::Widget* sender) const;
    bool isSelected(const ContentId& id) const;
    void drawTiles();
    void destroyTiles();

    ContentManager* m_pContent = nullptr;
    UserGeneratedContentManager* m_pRegistry = nullptr;
    SteamWorkshopManager* m_pWorkshop = nullptr;
    UserGeneratedContentManager::ListenerToken m_addedListener = 0;
    UserGeneratedContentManager::ListenerToken m_removedListener = 0;
    float m_fScale = 1.0f;
    MyGUI::Widget* m_pMainPanel = nullptr;
    MyGUI::Widget* m_pList = nullptr;
    std::vector<ContentManager::ItemInfo> m_mods;
    std::vector<MyGUI::Widget*> m_tiles;
    std::vector<ContentId> m_selection;
    bool m_bUnlinkerRegistered = false;
};

// The text as it fits the widget's text area: whole, or its longest fitting start and "...".
// The widget's caption is left as it was.
std::string fitTextToWidth(const std::string& text, MyGUI::TextBox* widget);
// The widget itself or its first ancestor named "MainPanel"; null when there is none.
MyGUI::Widget* findMainPanelAncestor(MyGUI::Widget* widget);
