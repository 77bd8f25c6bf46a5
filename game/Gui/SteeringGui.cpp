/*
 * Builds the seat's icon strip from MyGUI layouts and keeps its cells in step with the seat's
 * children. build() creates the grid, whose callbacks collect one slot widget per cell in m_slots;
 * fillCells() then writes uuids to m_cells and icons to the slots on refresh() and each update().
 * Whether the strip is drawn depends on two separate flags, m_bShown and m_bInterfaceAllowed,
 * which applyVisibility() combines.
 */
#include "game/Gui/SteeringGui.h"

#include <MyGUI.h>

#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"

SteeringGui::SteeringGui() : ControllerGuiBase(ControllerType_Seat, ControllerType_Steering) {}

void SteeringGui::initialize(const GuiFrame& frame) { build(frame); }

void SteeringGui::reload(const GuiFrame& frame)
{
    // build() leaves the new root hidden, so an open strip has to be shown again afterwards.
    build(frame);
    applyVisibility();
}

void SteeringGui::destroyWindow()
{
    if (m_root != nullptr && MyGUI::Gui::getInstancePtr() != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
        MyGUI::Gui::getInstance().destroyWidget(m_root);
    // The grid and the slots are children of the root, so these pointers are dropped together with
    // it, even when the GUI is already gone.
    m_root = nullptr;
    m_pGrid = nullptr;
    m_slots.clear();
}

void SteeringGui::build(const GuiFrame& frame)
{
    destroyWindow();
    m_slots.clear();
    m_pGrid = nullptr;
    // Kept because onRequestItemCoord needs the scale whenever the grid asks for a cell's size.
    m_frame = frame;
    MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr();
    if (gui == nullptr) return;
    // The strip takes the play-screen quickbar's place at the bottom of the frame.
    const int width = static_cast<int>(kCellSize * frame.scale.x) * static_cast<int>(kCellCount) + 8;
    // Sizes are cut to whole pixels per cell, as in onRequestItemCoord, so strip and cells agree:
    // at scale 0.75 a cell is 67 wide and the strip 67 * 10 + 8 = 678.
    const int height = static_cast<int>(kCellSize * frame.scale.y) + 8;
    // In a 1920 x 1080 frame at scale 1 the strip is 908 x 98 and sits at left + 506, top + 974,
    // which leaves 8 pixels below it.
    m_root = gui->createWidget<MyGUI::Widget>(
        "", MyGUI::IntCoord(frame.left + (frame.width - width) / 2, frame.top + frame.height - height - 8, width, height),
        MyGUI::Align::Bottom | MyGUI::Align::HCenter, "Wallpaper");
    MyGUI::LayoutManager::getInstance().loadLayout("Quickbar.layout", "", m_root);
    if (MyGUI::Widget* grid = m_root->findWidget("QuickbarGrid")) m_pGrid = grid->castType<MyGUI::ItemBox>(false);
    if (m_pGrid != nullptr) {
        m_pGrid->setCoord(0, 0, width, height);
        // The callbacks must be in place before the first addItem, as the grid creates and sizes
        // its cells through them.
        m_pGrid->requestCreateWidgetItem = MyGUI::newDelegate(this, &SteeringGui::onCreateItemWidget);
        m_pGrid->requestCoordItem = MyGUI::newDelegate(this, &SteeringGui::onRequestItemCoord);
        for (std::size_t i = 0; i < kCellCount; ++i) m_pGrid->addItem(MyGUI::Any::Null, i + 1 == kCellCount);
    }
    m_root->setVisible(false);
}

void SteeringGui::onCreateItemWidget(MyGUI::ItemBox*, MyGUI::Widget* item)
{
    MyGUI::LayoutManager::getInstance().loadLayout("QuickbarItemSlot.layout", "", item);
    // Creation order is the cell index that fillCells uses.
    m_slots.push_back(item);
}

void SteeringGui::onRequestItemCoord(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool)
{
    coord.set(0, 0, static_cast<int>(kCellSize * m_frame.scale.x), static_cast<int>(kCellSize * m_frame.scale.y));
}

Uuid SteeringGui::shapeUuidOf(const ControllerBase& controller)
{
    if (const auto& shape = controller.getHostChildShape(); shape && shape->getShape()) return shape->getShape()->getUuid();
    if (const auto* joint = dynamic_cast<const Joint*>(controller.getHostJoint().get())) return joint->getShapeUuid();
    return Uuid{};
}

void SteeringGui::fillCells()
{
    const std::shared_ptr<ControllerBase> seat = m_controller;
    if (!seat) return;
    const ControllerBase::ControllerList connections = seat->getChildren();
    for (std::size_t i = 0; i < kCellCount; ++i) {
        // A missing or null connection gives the nil uuid, and connections past the tenth are not
        // shown. The cell is stored before any widget is looked up, so cellItems() is right even
        // without a window.
        m_cells[i] = i < connections.size() && connections[i] ? shapeUuidOf(*connections[i]) : Uuid{};
        MyGUI::Widget* slot = i < m_slots.size() ? m_slots[i] : nullptr;
        MyGUI::Widget* icon = slot != nullptr ? slot->findWidget("ItemIcon") : nullptr;
        auto* image = icon != nullptr ? icon->castType<MyGUI::ImageBox>(false) : nullptr;
        if (image == nullptr) continue;
        image->setVisible(!m_cells[i].isNil());
        // The icon set may not be loaded; the image then keeps whatever item it had.
        if (!m_cells[i].isNil() && MyGUI::ResourceManager::getInstance().isExist("ItemIconsSet0")) {
            image->setItemResource("ItemIconsSet0");
            image->setItemGroup("ItemIcons");
            image->setItemName(m_cells[i].toString());
        }
        if (MyGUI::Widget* mark = slot->findWidget("ItemType")) mark->setVisible(!m_cells[i].isNil());
    }
    if (m_pGrid != nullptr) m_pGrid->redrawAllItems();
}

void SteeringGui::update() { fillCells(); }

void SteeringGui::refresh()
{
    fillCells();
    m_bShown = true;
    applyVisibility();
}

bool SteeringGui::close()
{
    m_controller.reset();
    m_bShown = false;
    // fillCells returns early without a controller, so the old uuids have to be cleared here.
    m_cells.fill(Uuid{});
    applyVisibility();
    return true;
}

// Despite being const, this closes the strip when the seat has no character. close() does not call
// back into isVisible(), and it clears both conditions tested below, so it runs once per
// departure.
bool SteeringGui::isVisible() const
{
    const auto* seat = dynamic_cast<const SeatController*>(m_controller.get());
    if (m_controller && (seat == nullptr || seat->getSeatedCharacter())) return m_bShown;
    // The player stood up (or the seat is gone): the strip closes.
    if (m_bShown || m_controller) const_cast<SteeringGui*>(this)->close();
    return false;
}

void SteeringGui::setInterfaceAllowed(bool allowed)
{
    // m_bShown stays as it is, so a strip that was open reappears when the interface is allowed
    // again.
    m_bInterfaceAllowed = allowed;
    applyVisibility();
}

void SteeringGui::applyVisibility()
{
    if (m_root != nullptr && MyGUI::Gui::getInstancePtr() != nullptr) m_root->setVisible(m_bShown && m_bInterfaceAllowed);
}
