#pragma once
// The palette of the "Ground Texture" tool over "GroundMaterialWindow": the eight ground materials
// as cells of an item box; a cell pressed becomes the material the brush paints, and the cell
// under the mouse names its material in a tool tip.
#include <memory>
#include <string>

#include <MyGUI_IBItemInfo.h>

namespace MyGUI {
class ItemBox;
class Widget;
struct ToolTipInfo;
}  // namespace MyGUI

namespace tilebuilder {

class ToolTipPanel;

class GroundMaterialWindow {
public:
    static constexpr int kMaterialCount = 8;
    static const char* materialName(int index);

    explicit GroundMaterialWindow(MyGUI::Widget* window);
    ~GroundMaterialWindow();

    MyGUI::Widget* window() const { return m_window; }
    MyGUI::ItemBox* list() const { return m_list; }
    ToolTipPanel& toolTip() const { return *m_toolTip; }

private:
    void onCreateItem(MyGUI::ItemBox* sender, MyGUI::Widget* item);
    void onCoordItem(MyGUI::ItemBox* sender, MyGUI::IntCoord& coord, bool drag);
    void onDrawItem(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info);
    void onNotifyItem(MyGUI::ItemBox* sender, const MyGUI::IBNotifyItemData& info);
    void onToolTip(MyGUI::Widget* sender, const MyGUI::ToolTipInfo& info);

    MyGUI::Widget* m_window;
    MyGUI::ItemBox* m_list;
    std::unique_ptr<ToolTipPanel> m_toolTip;
};

}  // namespace tilebuilder
