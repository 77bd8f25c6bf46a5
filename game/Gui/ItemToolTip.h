#pragma once
// The tool-tip panel of an item window (the inventory and the container window each have one in
// their layout): the hovered item's name in its kind colour, weight class, description, count and
// a turning model. Hovering the item shown last changes nothing and plays nothing. Main thread.
#include <cstdint>
#include <functional>
#include <string>

#include "game/Gui/ContainerTransactions.h"
#include "game/Gui/ItemPreview.h"

namespace MyGUI {
class Widget;
class EditBox;
class TextBox;
}  // namespace MyGUI

class ItemToolTip {
public:
    // The GUI library's tool-tip kinds.
    enum class Kind { Hide = 0, Show = 1, Move = 2 };

    struct Services {
        std::function<std::string(const Uuid&)> title;
        std::function<std::string(const Uuid&)> description;
        std::function<std::string(const Uuid&)> weightText;
        std::function<std::string(const Uuid&)> kindColour;
        std::function<std::int32_t(const Uuid&)> maxStackSize;
        std::function<bool()> survival;
        std::function<void(const char* sound)> playSound;
    };

    // The game's item descriptions, shapes and audio.
    static Services gameServices(std::function<bool()> survival);

    explicit ItemToolTip(Services services);

    // The panel's widgets under the window's root, each time the window is built.
    void bind(MyGUI::Widget* root);
    void unbind();
    // A tool-tip event of an item box over a cell; null (no cell, or one without data) hides the
    // panel. True when the panel switched to another item.
    bool onToolTip(Kind kind, const containerdrag::CellItem* item);
    void hide();
    bool isShown() const { return m_bShown; }
    const containerdrag::CellItem& shownItem() const { return m_shown; }
    ItemPreview& preview() { return m_preview; }

private:
    Services m_services;
    MyGUI::Widget* m_pPanel = nullptr;
    MyGUI::EditBox* m_pName = nullptr;
    MyGUI::TextBox* m_pWeight = nullptr;
    MyGUI::EditBox* m_pDescription = nullptr;
    MyGUI::Widget* m_pProperty = nullptr;
    MyGUI::Widget* m_pLargeType = nullptr;
    MyGUI::TextBox* m_pLargeCount = nullptr;
    bool m_bShown = false;
    containerdrag::CellItem m_shown;
    ItemPreview m_preview;
};
