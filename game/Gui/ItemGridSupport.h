#pragma once
// What the item windows' sources (the inventory screen, the container window and their tool tip)
// share about their widgets: a named widget of a cell or a layout, an item box's index as a cell
// number, and a tool-tip event's kind.
#include <cstddef>
#include <cstdint>

#include <MyGUI.h>

#include "game/Gui/ItemToolTip.h"

namespace itemgrid {

// The named widget below the parent as a T; null without a parent, such a widget or that type.
template <typename T>
T* childWidget(MyGUI::Widget* parent, const char* name)
{
    MyGUI::Widget* widget = parent != nullptr ? parent->findWidget(name) : nullptr;
    return widget != nullptr ? widget->castType<T>(false) : nullptr;
}

// An item box's index as a cell: -1 for none.
inline std::int32_t cellIndex(std::size_t index) { return index == MyGUI::ITEM_NONE ? -1 : static_cast<std::int32_t>(index); }

inline ItemToolTip::Kind toolTipKind(const MyGUI::ToolTipInfo& info)
{
    return info.type == MyGUI::ToolTipInfo::Hide   ? ItemToolTip::Kind::Hide
           : info.type == MyGUI::ToolTipInfo::Show ? ItemToolTip::Kind::Show
                                                   : ItemToolTip::Kind::Move;
}

}  // namespace itemgrid
