/*
 * Shows the cells of two containers and turns drags and shift-clicks into transaction records for
 * a queue; the containers themselves are only read here. open stores the two container ids, and
 * synchronize, which has to be called repeatedly, looks them up, fills the grids once and
 * afterwards refreshes them, closing the window when either container is gone. The MyGUI callbacks
 * translate a grid into box 0 or 1 and hand over to index-based methods such as startDrag,
 * dropResult and quickTransfer. Drawing and dragging work on the copies in m_cellsA and m_cellsB,
 * which are as recent as the last synchronize. m_drag holds the running drag from its start to its
 * drop result.
 */
#include "game/Gui/ContainerGui.h"

#include <MyGUI.h>

#include <algorithm>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/Gui/ItemGridServices.h"
#include "game/Gui/ItemGridSupport.h"
#include "game/Gui/ItemIcons.h"
#include "game/Player/MyPlayer.h"
#include "game/Session/GameInstance.h"

using containerdrag::CellItem;
using containerdrag::DragEnd;
using itemgrid::cellIndex;
using itemgrid::childWidget;

namespace {

// The functions read the game's globals when called, not when built, so the window may be
// constructed before those objects exist. An absent object gives a null container, an inventory id
// of -1 or a dropped transaction.
ContainerGui::Services gameContainerServices()
{
    ContainerGui::Services services;
    // Fills just the base part shared with other item grids; the container-specific functions
    // follow.
    static_cast<ItemGridServices&>(services) = ItemGridServices::game();
    services.findContainer = [](std::int32_t id) {
        return g_vorlixContainerManager != nullptr ? g_vorlixContainerManager->getContainer(id) : nullptr;
    };
    services.inventoryId = [] {
        const PlayerBase* player = g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->getPlayer() : nullptr;
        return player != nullptr ? player->getInventoryContainerId() : -1;
    };
    services.kindColour = itemKindColour;
    services.queueTransaction = [](std::vector<TransactionRecord> records) {
        if (g_vorlixClient2ServerEvents != nullptr) g_vorlixClient2ServerEvents->m_transactions.push_back(std::move(records));
    };
    return services;
}

// Copies every slot, empty ones included, so that a position in the result equals the slot number.
std::vector<CellItem> cellsOf(const Container2& container)
{
    std::vector<CellItem> cells;
    for (std::uint32_t slot = 0; slot < container.getSize(); ++slot) {
        const ItemData& item = container.getItem(static_cast<std::int32_t>(slot));
        cells.push_back({item.uuid, item.instanceId, container.getQuantity(static_cast<std::int32_t>(slot))});
    }
    return cells;
}

}  // namespace

ContainerGui::ContainerGui() : ContainerGui(gameContainerServices()) {}

// The tooltip is built from the member because the parameter has already been moved from. This
// needs m_services declared ahead of m_toolTip, as members are initialised in declaration order.
ContainerGui::ContainerGui(Services services) : m_services(std::move(services)), m_toolTip(m_services.toolTip) {}

ContainerGui::~ContainerGui() { destroyWindow(); }

// Called without a check for an empty function, unlike the optional services, so whoever supplies
// Services must set this one.
bool ContainerGui::survival() const { return m_services.survival(); }

void ContainerGui::createWindow(const GuiFrame& frame)
{
    // Makes a second call replace the window instead of leaving the old root behind. The container
    // ids are kept, which lets an open window return after a rebuild.
    destroyWindow();
    m_frame = frame;
    MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr();
    if (gui == nullptr) return;
    m_pRoot = gui->createWidget<MyGUI::Widget>("", MyGUI::IntCoord(frame.left, frame.top, frame.width, frame.height),
                                               MyGUI::Align::Default, "Overlapped");
    MyGUI::LayoutManager::getInstance().loadLayout("ContainerGui.layout", "", m_pRoot);
    if (MyGUI::Widget* background = m_pRoot->findWidget("Background")) {
        // Centred at the bottom edge: an 800 x 400 background in a 1280 x 720 frame goes to (240,
        // 320). The tooltip sits above it, right edges aligned, and stops at the top: a height of
        // 350 would give -30 and becomes 0.
        background->setPosition((frame.width - background->getWidth()) / 2, frame.height - background->getHeight());
        if (MyGUI::Widget* toolTip = m_pRoot->findWidget("ToolTip"))
            toolTip->setPosition(background->getRight() - toolTip->getWidth(), std::max(0, background->getTop() - toolTip->getHeight()));
    }
    m_pCaptionA = childWidget<MyGUI::TextBox>(m_pRoot, "ContainerAText");
    m_pCaptionB = childWidget<MyGUI::TextBox>(m_pRoot, "ContainerBText");
    m_pBoxA = childWidget<MyGUI::ItemBox>(m_pRoot, "ContainerA");
    m_pBoxB = childWidget<MyGUI::ItemBox>(m_pRoot, "ContainerB");
    for (MyGUI::ItemBox* box : {m_pBoxA, m_pBoxB}) {
        // A grid absent from the layout is skipped here and checked for null wherever it is used,
        // so the window works with the widgets it has.
        if (box == nullptr) continue;
        box->setNeedDragDrop(true);
        // The grids take no keys: the use key must still close the window after a click.
        box->setNeedKeyFocus(false);
        box->requestCreateWidgetItem = MyGUI::newDelegate(this, &ContainerGui::onCreateItemWidget);
        box->requestCoordItem = MyGUI::newDelegate(this, &ContainerGui::onRequestItemCoord);
        box->requestDrawItem = MyGUI::newDelegate(this, &ContainerGui::onDrawItem);
        box->eventStartDrag += MyGUI::newDelegate(this, &ContainerGui::onStartDrag);
        box->eventRequestDrop += MyGUI::newDelegate(this, &ContainerGui::onRequestDrop);
        box->eventDropResult += MyGUI::newDelegate(this, &ContainerGui::onDropResult);
        box->eventNotifyItem += MyGUI::newDelegate(this, &ContainerGui::onNotifyItem);
        box->setNeedToolTip(true);
        box->eventToolTip += MyGUI::newDelegate(this, &ContainerGui::onToolTip);
    }
    m_toolTip.bind(m_pRoot);
    // A window open across a resize shows the same two containers again, with fresh cells.
    m_bVisible = m_containerA != -1 && m_containerB != -1;
    // The new grids are empty, so the next synchronize has to add their items rather than merely
    // refresh them.
    m_bRebuildPending = m_bVisible;
    m_pRoot->setVisible(m_bVisible);
    // A drag begun in the destroyed grids will get no drop result, and left active it would block
    // every later drag and quick transfer.
    m_drag.reset();
}

// The tooltip lets go of the root before the root is destroyed. With MyGUI already shut down the
// widgets are gone, so the pointers are only cleared. Calling it twice is harmless, as the root is
// null the second time.
void ContainerGui::destroyWindow()
{
    m_toolTip.unbind();
    if (m_pRoot != nullptr && MyGUI::Gui::getInstancePtr() != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
        MyGUI::Gui::getInstance().destroyWidget(m_pRoot);
    m_pRoot = nullptr;
    m_pBoxA = m_pBoxB = nullptr;
    m_pCaptionA = m_pCaptionB = nullptr;
}

// Keeps ids, not the shared pointers, so the window does not prolong a container's life. If either
// container is null, nothing changes and a window already open stays as it is. The cells appear
// with the next synchronize.
void ContainerGui::open(const std::shared_ptr<Container2>& a, const std::shared_ptr<Container2>& b,
                        const std::string& captionA, const std::string& captionB)
{
    if (!a || !b) return;
    m_containerA = a->getId();
    m_containerB = b->getId();
    // toTagsString escapes '#', which MyGUI would otherwise read as the start of a colour tag in
    // the caption.
    if (m_pCaptionA != nullptr) m_pCaptionA->setCaption(MyGUI::TextIterator::toTagsString(captionA));
    if (m_pCaptionB != nullptr) m_pCaptionB->setCaption(MyGUI::TextIterator::toTagsString(captionB));
    m_bRebuildPending = true;
    m_bVisible = true;
    if (m_pRoot != nullptr) m_pRoot->setVisible(true);
}

// Works whether or not the window is open, and always returns true.
bool ContainerGui::close()
{
    // At the end of the program the GUI may be gone before the session, with the widgets.
    if (MyGUI::Gui::getInstancePtr() == nullptr) {
        m_toolTip.unbind();
        m_pRoot = nullptr;
        m_pBoxA = m_pBoxB = nullptr;
        m_pCaptionA = m_pCaptionB = nullptr;
    }
    for (MyGUI::ItemBox* box : {m_pBoxA, m_pBoxB})
        if (box != nullptr) box->removeAllItems();
    // With no cells left, startDrag and quickTransfer turn down any index until the next open and
    // synchronize.
    m_cellsA.clear();
    m_cellsB.clear();
    m_toolTip.hide();
    m_toolTip.preview().clear();
    // An id of -1 means no container; with both at -1, synchronize returns at once.
    m_containerA = m_containerB = -1;
    // A clicked grid keeps the key focus, and with it every key, after the window is hidden.
    if (m_bVisible && MyGUI::InputManager::getInstancePtr() != nullptr) MyGUI::InputManager::getInstance().resetKeyFocusWidget();
    m_bVisible = false;
    if (m_pRoot != nullptr) m_pRoot->setVisible(false);
    return true;
}

// Runs in one of two ways: after open or createWindow it rebuilds the items and returns, otherwise
// it refreshes the copied cells and redraws the existing items.
void ContainerGui::synchronize()
{
    if (m_containerA == -1 && m_containerB == -1) return;
    // Looked up anew by id on each call, so a container that has been removed shows up as null and
    // closes the window.
    const auto a = m_services.findContainer ? m_services.findContainer(m_containerA) : nullptr;
    const auto b = m_services.findContainer ? m_services.findContainer(m_containerB) : nullptr;
    if (!a || !b) {
        if (m_bVisible) close();
        return;
    }
    if (m_bRebuildPending) {
        // Cleared before filling, so the grids are emptied and refilled once per request and not
        // on each call.
        m_bRebuildPending = false;
        m_cellsA = cellsOf(*a);
        m_cellsB = cellsOf(*b);
        for (auto [box, cells] : {std::pair{m_pBoxA, &m_cellsA}, std::pair{m_pBoxB, &m_cellsB}}) {
            if (box == nullptr) continue;
            box->removeAllItems();
            const std::size_t n = cells->size();
            for (std::size_t i = 0; i < n; ++i) box->addItem(MyGUI::Any::Null, i % std::max<std::size_t>(n - 1, 1) == 0);
        }
        return;
    }
    // Cells stand for slots by index, as far as both exist.
    for (auto [container, cells] : {std::pair{a.get(), &m_cellsA}, std::pair{b.get(), &m_cellsB}}) {
        const std::vector<CellItem> now = cellsOf(*container);
        // The number of cells stays fixed between rebuilds: if 10 cells are shown and the
        // container now has 12 slots, the first 10 are updated.
        for (std::size_t i = 0; i < now.size() && i < cells->size(); ++i) (*cells)[i] = now[i];
    }
    for (MyGUI::ItemBox* box : {m_pBoxA, m_pBoxB})
        if (box != nullptr) box->redrawAllItems();
}

std::int32_t ContainerGui::containerIdOf(std::int32_t box) const
{
    if (box == 0) return m_containerA;
    if (box == 1) return m_containerB;
    return -1;
}

CellItem ContainerGui::cellItem(std::int32_t box, std::int32_t cell) const
{
    // An unknown box or a cell out of range yields a default CellItem, so callers need no range
    // check of their own before reading.
    const std::vector<CellItem>* cells = box == 0 ? &m_cellsA : box == 1 ? &m_cellsB : nullptr;
    if (cells == nullptr || cell < 0 || static_cast<std::size_t>(cell) >= cells->size()) return {};
    return (*cells)[static_cast<std::size_t>(cell)];
}

// Text appears only in survival and only for items that stack, going by the stack limit and not
// the amount: a single piece of an item stacking to 64 shows "1", while an item with a limit of 1
// shows nothing.
std::string ContainerGui::countText(const CellItem& item, std::int32_t quantity) const
{
    if (!survival() || item.uuid.isNil()) return {};
    const std::int32_t stack = m_services.maxStackSize ? m_services.maxStackSize(item.uuid) : 1;
    return stack > 1 ? std::to_string(quantity) : std::string();
}

// The result tells the grid whether the cell may be dragged, which is not the same as m_drag being
// active: an empty cell returns true without setting m_drag.
bool ContainerGui::startDrag(std::int32_t box, std::int32_t cell, std::int32_t button, bool shift)
{
    if (box < 0 || cell < 0 || static_cast<std::size_t>(cell) >= (box == 0 ? m_cellsA : m_cellsB).size()) return false;
    // Shift-click is the quick transfer.
    if (m_drag.active() || shift) return false;
    const CellItem item = cellItem(box, cell);
    if (item.uuid.isNil()) return true;  // the empty cell may float; its drop sends nothing
    if (m_services.playSound) m_services.playSound("GUI Item clicked");
    // The quantity is fixed here from the button and the stack, and is later used for the drop as
    // well as for the counts drawn during the drag.
    m_drag = {containerIdOf(box), cell, containerdrag::dragQuantity(item.quantity, button, survival()), button};
    return true;
}

// Ends the drag on every path. The drop only queues records; the cells keep their copied contents
// until synchronize reads the containers again.
void ContainerGui::dropResult(bool accepted, std::int32_t senderBox, std::int32_t senderCell, std::int32_t receiverBox,
                              std::int32_t receiverCell)
{
    const auto a = m_services.findContainer ? m_services.findContainer(m_containerA) : nullptr;
    const auto b = m_services.findContainer ? m_services.findContainer(m_containerB) : nullptr;
    // An inactive m_drag covers the drop of an empty cell, which was allowed to float but carries
    // nothing.
    if (!accepted || !m_drag.active() || !a || !b || receiverBox < 0 || senderBox < 0) {
        m_drag.reset();
        return;
    }
    if (m_services.playSound) m_services.playSound("GUI Item released");
    // Both ends are described from the copied cells, so the records reflect the contents the
    // player saw at the last synchronize.
    const DragEnd from{containerIdOf(senderBox), senderCell, cellItem(senderBox, senderCell)};
    const DragEnd to{containerIdOf(receiverBox), receiverCell, cellItem(receiverBox, receiverCell)};
    const Container2& receiver = receiverBox == 0 ? *a : *b;
    const std::int32_t stack = m_services.maxStackSize ? m_services.maxStackSize(from.item.uuid) : 1;
    // The smaller of two limits holds: a container allowing 10 per slot with an item stacking to
    // 64 gives 10.
    const std::int32_t limit = std::min<std::int32_t>(receiver.getMaxQuantity(), stack);
    const std::int32_t inventory = m_services.inventoryId ? m_services.inventoryId() : -1;
    if (m_services.queueTransaction)
        m_services.queueTransaction(containerdrag::dropRecords(survival(), from, to, m_drag.quantity, limit, inventory));
    // Reset before the redraw, because onDrawItem subtracts the dragged quantity from the source
    // cell while the drag is active.
    m_drag.reset();
    for (MyGUI::ItemBox* box : {m_pBoxA, m_pBoxB})
        if (box != nullptr) box->redrawAllItems();
}

// Shift-click counterpart of a drag: the records name the other container but no target cell. It
// does nothing while a drag is active, so one press cannot both drag and transfer.
void ContainerGui::quickTransfer(std::int32_t box, std::int32_t cell, std::int32_t button, bool shift)
{
    const auto a = m_services.findContainer ? m_services.findContainer(m_containerA) : nullptr;
    const auto b = m_services.findContainer ? m_services.findContainer(m_containerB) : nullptr;
    if (!a || !b || box < 0 || !shift || m_drag.active()) return;
    const CellItem item = cellItem(box, cell);
    if (item.uuid.isNil()) return;
    const std::int32_t inventory = m_services.inventoryId ? m_services.inventoryId() : -1;
    const std::int32_t source = containerIdOf(box);
    // 1 - box swaps the two sides, 0 to 1 and 1 to 0. A box of -1 has been turned away above.
    const std::int32_t target = containerIdOf(1 - box);
    const std::int32_t quantity =
        containerdrag::quickTransferQuantity(item.quantity, button, survival(), source == inventory);
    if (m_services.playSound) m_services.playSound("GUI Item released");
    if (m_services.queueTransaction)
        m_services.queueTransaction(
            containerdrag::quickTransferRecords(survival(), DragEnd{source, cell, item}, target, quantity, inventory));
}

// ---- The item boxes' callbacks ------------------------------------------------------------------

std::int32_t ContainerGui::boxIndex(const MyGUI::DDContainer* box) const
{
    if (box != nullptr && box == m_pBoxA) return 0;
    if (box != nullptr && box == m_pBoxB) return 1;
    return -1;
}

void ContainerGui::onCreateItemWidget(MyGUI::ItemBox*, MyGUI::Widget* item)
{
    MyGUI::LayoutManager::getInstance().loadLayout("InventoryItemSlot.layout", "", item);
}

void ContainerGui::onRequestItemCoord(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool)
{
    // Cell size follows the frame's scale on each axis separately, with fractions cut off.
    coord.set(0, 0, static_cast<int>(kCellSize * m_frame.scale.x), static_cast<int>(kCellSize * m_frame.scale.y));
}

// Draws the grid cells as well as the floating copy under the cursor, told apart by info.drag.
// Grid widgets are reused for different cells, so each draw has to set visibility, icon, colours
// and caption anew.
void ContainerGui::onDrawItem(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info)
{
    const std::int32_t box = boxIndex(sender);
    const auto cell = static_cast<std::int32_t>(info.index);
    auto* type = childWidget<MyGUI::Widget>(item, "ItemType");
    auto* count = childWidget<MyGUI::TextBox>(item, "ItemCount");
    auto* icon = childWidget<MyGUI::ImageBox>(item, "ItemIcon");
    // Checked before any cell is read, because the grid may ask for a drawing that has no copied
    // cell behind it. Hiding the parts keeps a reused widget from showing its former item.
    if (box < 0 || info.index == MyGUI::ITEM_NONE || static_cast<std::size_t>(cell) >= (box == 0 ? m_cellsA : m_cellsB).size()) {
        for (MyGUI::Widget* w : {type, static_cast<MyGUI::Widget*>(count), static_cast<MyGUI::Widget*>(icon)})
            if (w != nullptr) w->setVisible(false);
        return;
    }
    const CellItem data = cellItem(box, cell);
    item->setVisible(true);
    if (type != nullptr) {
        type->setVisible(!info.drag);
        if (m_services.kindColour) type->setColour(MyGUI::Colour::parse(m_services.kindColour(data.uuid)));
    }
    if (icon != nullptr) {
        icon->setVisible(true);
        setItemIcon(icon, data.uuid);
        // A quantity of zero darkens the icon to 0.4 instead of hiding it.
        icon->setColour(data.quantity != 0 ? MyGUI::Colour(1, 1, 1, 1) : MyGUI::Colour(0.4f, 0.4f, 0.4f, 1));
    }
    if (count != nullptr) {
        const bool isSource = m_drag.startedAt(containerIdOf(box), cell);
        // While 4 of 10 pieces are dragged, the floating copy shows 4, the source cell 6 and the
        // other cells their full amount. The container itself still holds 10.
        const std::int32_t shown = info.drag ? m_drag.quantity : isSource ? data.quantity - m_drag.quantity : data.quantity;
        count->setVisible(true);
        count->setCaption(countText(data, shown));
    }
}

void ContainerGui::onStartDrag(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool& result)
{
    const bool shift = m_services.shiftHeld && m_services.shiftHeld();
    // The drag event does not carry the mouse button, so it comes from the services, with 0 when
    // none is supplied.
    const std::int32_t button = m_services.lastMouseButton ? m_services.lastMouseButton() : 0;
    result = startDrag(boxIndex(sender), cellIndex(info.sender_index), button, shift);
}

void ContainerGui::onRequestDrop(MyGUI::DDContainer*, const MyGUI::DDItemInfo& info, bool& result)
{
    // Survival needs a particular receiving cell; otherwise anywhere on one of the two grids will
    // do, even between cells.
    if (survival())
        result = info.receiver_index != MyGUI::ITEM_NONE;
    else
        result = boxIndex(info.receiver) >= 0;
}

void ContainerGui::onDropResult(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool result)
{
    dropResult(result, boxIndex(sender), cellIndex(info.sender_index), boxIndex(info.receiver), cellIndex(info.receiver_index));
}

void ContainerGui::onNotifyItem(MyGUI::ItemBox* sender, const MyGUI::IBNotifyItemData& info)
{
    // Only a press on an actual cell counts. Without shift the call goes through and quickTransfer
    // ignores it, leaving the press to the drag.
    if (info.notify != MyGUI::IBNotifyItemData::MousePressed || info.index == MyGUI::ITEM_NONE) return;
    const bool shift = m_services.shiftHeld && m_services.shiftHeld();
    quickTransfer(boxIndex(sender), static_cast<std::int32_t>(info.index), info.id.getValue(), shift);
}

// Outside the cells the tooltip still gets the event, but with a null item. The pointer otherwise
// refers to a local copy and is valid only during the call.
void ContainerGui::showToolTip(std::int32_t box, std::int32_t cell, ItemToolTip::Kind kind)
{
    const std::vector<CellItem>* cells = box == 0 ? &m_cellsA : box == 1 ? &m_cellsB : nullptr;
    const bool inside = cells != nullptr && cell >= 0 && static_cast<std::size_t>(cell) < cells->size();
    const CellItem item = inside ? (*cells)[static_cast<std::size_t>(cell)] : CellItem{};
    m_toolTip.onToolTip(kind, inside ? &item : nullptr);
}

void ContainerGui::onToolTip(MyGUI::Widget* sender, const MyGUI::ToolTipInfo& info)
{
    // castType(false) gives null for a sender that is no drag-and-drop container; boxIndex turns
    // that into -1, which showToolTip treats as outside.
    showToolTip(boxIndex(sender->castType<MyGUI::DDContainer>(false)), cellIndex(info.index), itemgrid::toolTipKind(info));
}

void ContainerGui::preRender(float dt)
{
    // The preview turns only while the window is shown, by the frame time passed in.
    if (m_bVisible) m_toolTip.preview().spin(dt);
}
