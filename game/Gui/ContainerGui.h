#pragma once
// The window of two item containers side by side (a chest and the local player's inventory, or
// any two a script names). Every slot is one cell of an item box, re-read every frame; dragging
// a cell onto another, or Shift-clicking one, queues a container transaction for the server. The
// window never changes a container itself: the server applies the records, and the changed
// containers come back by replication. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Network/ProtocolMessages.h"
#include "game/Gui/ContainerTransactions.h"
#include "game/Gui/GuiFrame.h"
#include "game/Gui/ItemBoxForward.h"
#include "game/Gui/ItemGridServices.h"
#include "game/Gui/ItemToolTip.h"

class Container2;

namespace MyGUI {
class TextBox;
}

class ContainerGui {
public:
    static constexpr std::int32_t kSurvivalGameMode = ItemGridServices::kSurvivalGameMode;
    static constexpr std::int32_t kCellSize = 98;

    struct Services : ItemGridServices {
        std::function<std::shared_ptr<Container2>(std::int32_t id)> findContainer;
        std::function<std::int32_t()> inventoryId;
        // Kind colour of an item as "#rrggbb".
        std::function<std::string(const Uuid& uuid)> kindColour;
        std::function<void(std::vector<TransactionRecord> records)> queueTransaction;
    };

    ContainerGui();
    explicit ContainerGui(Services services);
    ~ContainerGui();
    ContainerGui(const ContainerGui&) = delete;
    ContainerGui& operator=(const ContainerGui&) = delete;

    // Builds the (hidden) window in the frame; again after a resize, keeping the ids.
    void createWindow(const GuiFrame& frame);
    void destroyWindow();
    // Shows the two containers; nothing happens when either is missing.
    void open(const std::shared_ptr<Container2>& a, const std::shared_ptr<Container2>& b, const std::string& captionA,
              const std::string& captionB);
    bool close();
    // Every frame: fills the cells after an open, refreshes them, closes when a container is gone.
    void synchronize();
    // Every frame: the tool tip's model turns while the window is open.
    void preRender(float dt);
    bool isVisible() const { return m_bVisible; }
    std::int32_t containerAId() const { return m_containerA; }
    std::int32_t containerBId() const { return m_containerB; }

    // What a cell shows as its count: a number in survival for items that stack, else nothing.
    std::string countText(const containerdrag::CellItem& item, std::int32_t quantity) const;
    // The drag and the drop as the item boxes report them, by box (0 A, 1 B) and cell; -1 for a
    // box of another window. True when the drag may start.
    bool startDrag(std::int32_t box, std::int32_t cell, std::int32_t button, bool shift);
    void dropResult(bool accepted, std::int32_t senderBox, std::int32_t senderCell, std::int32_t receiverBox,
                    std::int32_t receiverCell);
    void quickTransfer(std::int32_t box, std::int32_t cell, std::int32_t button, bool shift);
    // A tool-tip event of box 0 or 1 over a cell (-1 none).
    void showToolTip(std::int32_t box, std::int32_t cell, ItemToolTip::Kind kind);
    ItemToolTip& toolTip() { return m_toolTip; }

private:
    bool survival() const;
    std::int32_t containerIdOf(std::int32_t box) const;
    containerdrag::CellItem cellItem(std::int32_t box, std::int32_t cell) const;
    std::int32_t boxIndex(const MyGUI::DDContainer* box) const;

    void onCreateItemWidget(MyGUI::ItemBox* sender, MyGUI::Widget* item);
    void onRequestItemCoord(MyGUI::ItemBox* sender, MyGUI::IntCoord& coord, bool drag);
    void onDrawItem(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info);
    void onStartDrag(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool& result);
    void onRequestDrop(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool& result);
    void onDropResult(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool result);
    void onNotifyItem(MyGUI::ItemBox* sender, const MyGUI::IBNotifyItemData& info);
    void onToolTip(MyGUI::Widget* sender, const MyGUI::ToolTipInfo& info);

    Services m_services;
    // The running drag from a container's slot.
    containerdrag::RunningDrag m_drag;
    std::int32_t m_containerA = -1;
    std::int32_t m_containerB = -1;
    GuiFrame m_frame;
    bool m_bVisible = false;
    bool m_bRebuildPending = false;
    MyGUI::Widget* m_pRoot = nullptr;
    MyGUI::ItemBox* m_pBoxA = nullptr;
    MyGUI::ItemBox* m_pBoxB = nullptr;
    MyGUI::TextBox* m_pCaptionA = nullptr;
    MyGUI::TextBox* m_pCaptionB = nullptr;
    // The cells' items while no item box holds them (no GUI, in tests).
    std::vector<containerdrag::CellItem> m_cellsA, m_cellsB;
    ItemToolTip m_toolTip;
};
