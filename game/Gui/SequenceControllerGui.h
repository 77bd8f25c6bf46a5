#pragma once
// The sequence's window: one row per connection (a bearing's turn per frame or a piston's
// setting per frame), eleven cells a row, the time per frame and the loop switch. A cell is
// dragged sideways to change it (Shift for fine steps); nothing is sent until the window closes,
// which sends the whole edited sequence.
#include <cstdint>
#include <vector>

#include "game/Gui/ControllerGuiBase.h"
#include "game/Gui/SequenceEditor.h"
#include "game/Gui/SettingsWindowSupport.h"

namespace MyGUI {
class Button;
class ItemBox;
class ScrollBar;
struct IBDrawItemInfo;
struct MouseButton;
namespace types {
template <typename T>
struct TCoord;
}  // namespace types
typedef types::TCoord<int> IntCoord;
}  // namespace MyGUI

class SequenceControllerGui : public ControllerGuiBase {
public:
    static constexpr const char* kLayout = "TimedJointController.layout";
    static constexpr const char* kRowLayout = "SequenceList.layout";
    static constexpr const char* kCellLayout = "SequenceItem.layout";

    explicit SequenceControllerGui(SettingsWindowServices services = {});
    ~SequenceControllerGui() override;

    void initialize(const GuiFrame& frame) override;
    void reload(const GuiFrame& frame) override;
    bool close() override;
    bool onKeyEvent(const KeyEvent& event) override;
    void refresh() override;
    void synchronize() override;
    // A wheel turn over the rows moved the list: the scroll bar follows it here.
    void preRender(float dt) override;
    // The wheel over a row or a cell scrolls the rows list.
    void scrollRows(std::int32_t rel);

    // A drag by row and frame, as the cells' presses and the window's releases start and end it.
    void pressCell(std::size_t row, std::size_t frame, std::int32_t x);
    void releaseDrag(std::int32_t x);
    void onLoopClick();

    const std::vector<sequenceedit::Row>& rows() const { return m_rows; }
    std::uint8_t playMode() const { return m_uPlayMode; }
    MyGUI::ScrollBar* frameTimeSlider() const { return m_pFrameTime; }
    MyGUI::ScrollBar* jointScroll() const { return m_pJointScroll; }
    MyGUI::ItemBox* rowsList() const { return m_pJoints; }
    // The caption a cell shows now (a dragged one follows the mouse).
    std::string cellText(std::size_t row, std::size_t frame) const;

private:
    struct Drag {
        bool active = false;
        std::size_t row = 0;
        std::size_t frame = 0;
        std::int32_t pressX = 0;
        bool fine = false;
    };
    std::int32_t shownValue(std::size_t row, std::size_t frame) const;
    void build(const GuiFrame& frame);
    void redrawRows();
    void colourLoop();

    void notifyClose(MyGUI::Widget* sender);
    void notifyLoop(MyGUI::Widget* sender);
    void notifyReleased(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton id);
    void notifyCellPressed(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton id);
    void notifyJointScroll(MyGUI::ScrollBar* sender, std::size_t position);
    void notifyRowWheel(MyGUI::Widget* sender, int rel);
    void notifyCellWheel(MyGUI::Widget* sender, int rel);
    void requestCreateRow(MyGUI::ItemBox* sender, MyGUI::Widget* item);
    void requestCoordRow(MyGUI::ItemBox* sender, MyGUI::IntCoord& coord, bool drag);
    void requestDrawRow(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info);
    void requestCreateCell(MyGUI::ItemBox* sender, MyGUI::Widget* item);
    void requestCoordCell(MyGUI::ItemBox* sender, MyGUI::IntCoord& coord, bool drag);
    void requestDrawCell(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info);

    SettingsWindowServices m_services;
    GuiScale m_scale;
    std::vector<sequenceedit::Row> m_rows;
    std::uint8_t m_uPlayMode = 0;
    Drag m_drag;
    std::int32_t m_iMouseX = 0;
    std::int32_t m_iLastPreviewed = 0;
    bool m_bScrollSyncPending = false;
    MyGUI::ScrollBar* m_pFrameTime = nullptr;
    MyGUI::ScrollBar* m_pJointScroll = nullptr;
    MyGUI::ItemBox* m_pJoints = nullptr;
    MyGUI::Button* m_pLoop = nullptr;
    MyGUI::Widget* m_pNoConnections = nullptr;
};
