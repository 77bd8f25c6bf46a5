#pragma once
// The GUI library's types that an item grid's callbacks name (the cells' widgets, the drag and
// drop, the draw, press and tool-tip events), declared without its headers.
namespace MyGUI {
class Widget;
class ItemBox;
class DDContainer;
struct DDItemInfo;
struct IBDrawItemInfo;
struct IBNotifyItemData;
struct ToolTipInfo;
namespace types {
template <typename T>
struct TCoord;
}
using IntCoord = types::TCoord<int>;
}  // namespace MyGUI
