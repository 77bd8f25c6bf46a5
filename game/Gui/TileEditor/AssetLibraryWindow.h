#pragma once
// The asset library over "AssetLibraryWindow": the terrain assets of one category as a grid of
// icons, the category chosen from the menu of "CategoryButton", an asset's name as a tool tip,
// and an icon dragged out of the grid placed in the tile under the mouse. "SteamWorkshop" opens
// the workshop's page of terrain asset mods. The assets come from the running editor's asset
// manager.
#include <memory>
#include <string>
#include <vector>

#include <MyGUI_DDItemInfo.h>
#include <MyGUI_IBItemInfo.h>
#include <MyGUI_Types.h>

#include "VorlixCommon/Framework/Uuid.h"

namespace MyGUI {
class Button;
class DDContainer;
class ItemBox;
class MenuControl;
class MenuItem;
class PopupMenu;
class Widget;
struct ToolTipInfo;
}  // namespace MyGUI

namespace tilebuilder {

class ToolTipPanel;

class AssetLibraryWindow {
public:
    explicit AssetLibraryWindow(MyGUI::Widget* root);
    ~AssetLibraryWindow();
    AssetLibraryWindow(const AssetLibraryWindow&) = delete;
    AssetLibraryWindow& operator=(const AssetLibraryWindow&) = delete;

    // Rebuilds the menu ("All", then the categories) and keeps the chosen category while it is
    // still offered; otherwise every category is listed.
    void setCategories(const std::vector<std::string>& categories);
    void onCategorySelected(MyGUI::MenuItem* item);
    void fillAssetList(const std::vector<Uuid>& assets);

    MyGUI::Widget* root() const { return m_root; }
    MyGUI::Button* categoryButton() const { return m_categoryButton; }
    MyGUI::PopupMenu* categoryMenu() const { return m_categoryMenu; }
    MyGUI::ItemBox* assetList() const { return m_assetList; }
    ToolTipPanel& toolTip() const { return *m_toolTip; }
    // "" while every category is listed.
    const std::string& selectedCategory() const { return m_selectedCategory; }
    // The uuid of the list's item (nil past the end).
    Uuid assetAt(std::size_t index) const;

    void onStartDrag(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool& result);
    void onDropResult(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool result);
    void onToolTip(MyGUI::Widget* sender, const MyGUI::ToolTipInfo& info);

private:
    void onMenuAccept(MyGUI::MenuControl* sender, MyGUI::MenuItem* item);
    void onCreateItem(MyGUI::ItemBox* sender, MyGUI::Widget* item);
    void onCoordItem(MyGUI::ItemBox* sender, MyGUI::IntCoord& coord, bool drag);
    void onDrawItem(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info);
    void onRequestDrop(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool& result);
    void onWorkshop(MyGUI::Widget* sender);

    MyGUI::Widget* m_root;
    MyGUI::Button* m_categoryButton = nullptr;
    MyGUI::PopupMenu* m_categoryMenu = nullptr;
    MyGUI::ItemBox* m_assetList = nullptr;
    std::unique_ptr<ToolTipPanel> m_toolTip;
    std::string m_selectedCategory;
};

}  // namespace tilebuilder
