#pragma once
// The hotbar of a seat: while the local player sits, a strip of ten cells at the bottom of the
// screen shows the icons of the parts wired to the seat, in connection order (a seat takes ten at
// most). It only shows them; the number keys that use them are the seat's.
#include <array>
#include <cstdint>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"
#include "game/Gui/ControllerGuiBase.h"

namespace MyGUI {
class ItemBox;
namespace types {
template <typename T>
struct TCoord;
}
using IntCoord = types::TCoord<int>;
}  // namespace MyGUI

class SteeringGui : public ControllerGuiBase {
public:
    static constexpr std::size_t kCellCount = 10;
    static constexpr int kCellSize = 90;

    SteeringGui();

    void initialize(const GuiFrame& frame) override;
    void reload(const GuiFrame& frame) override;
    // Nothing to destroy once the GUI itself is gone (it took the widgets with it).
    void destroyWindow() override;
    bool close() override;
    // Closes once the player has left the seat.
    bool isVisible() const override;
    void update() override;
    void refresh() override;
    // The strip shows while open and the interface is not hidden.
    void setInterfaceAllowed(bool allowed);

    // The uuid each cell shows; the nil uuid for an empty cell.
    const std::array<Uuid, kCellCount>& cellItems() const { return m_cells; }
    bool isShown() const { return m_bShown; }

    // The part's own shape: its host child shape's, or for a part hosted by a joint (a piston's
    // controller) the joint's.
    static Uuid shapeUuidOf(const ControllerBase& controller);

private:
    void build(const GuiFrame& frame);
    void fillCells();
    void applyVisibility();
    void onCreateItemWidget(MyGUI::ItemBox* sender, MyGUI::Widget* item);
    void onRequestItemCoord(MyGUI::ItemBox* sender, MyGUI::IntCoord& coord, bool drag);

    GuiFrame m_frame;
    MyGUI::ItemBox* m_pGrid = nullptr;
    bool m_bShown = false;
    bool m_bInterfaceAllowed = true;
    std::vector<MyGUI::Widget*> m_slots;
    std::array<Uuid, kCellCount> m_cells{};
};
