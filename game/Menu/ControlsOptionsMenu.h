#pragma once
// The options screen's "Controls" page: every bindable action with two binding slots, the mouse
// sensitivity and the inverted Y axis. A double-click on a slot captures the next key (taken
// when it is released, with the modifiers held when it was pressed), mouse button or wheel turn
// and binds it at once; keybinds.json is written in the first frame after the capture ends.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/Gui/KeyNames.h"
#include "game/Input/InputTarget.h"
#include "game/Menu/RestoreDialog.h"

namespace MyGUI {
class ScrollBar;
class Widget;
struct MouseButton;
}  // namespace MyGUI

class ControlsOptionsMenu {
public:
    static constexpr int kScrollStep = 40;
    static constexpr std::size_t kSensitivityPositions = 190;

    void initialize(MyGUI::Widget* parent);
    void setVisible(bool show);
    MyGUI::Widget* panel() const { return m_pMainPanel; }
    void update();

    // Input the GUI did not consume; true only while a capture takes it.
    bool onKeyEvent(const KeyEvent& event);
    bool onMouseButtonEvent(const MouseButtonEvent& event);
    bool onMouseWheelEvent(const MouseWheelEvent& event);

    void onKeySlotDoubleClick(MyGUI::Widget* sender);
    void onKeySlotMouseButton(MyGUI::Widget* sender, int left, int top, MyGUI::MouseButton button);
    void onMouseWheel(MyGUI::Widget* sender, int delta);
    void onContainerScroll(MyGUI::ScrollBar* sender, std::size_t position);
    void onInvertYClick(MyGUI::Widget* sender);
    void onSensitivityChanged(MyGUI::ScrollBar* sender, std::size_t position);
    void onToggleRestoreDialog(MyGUI::Widget* sender);
    void onRestoreDefaults();

    bool isCapturing() const { return m_pCaptureRow != nullptr; }
    bool bindingsChanged() const { return m_bBindingsChanged; }
    // The row of an action by its name; null when the layout has none.
    MyGUI::Widget* rowOf(const std::string& action) const;
    const ActionRow* actionRowOf(const std::string& action) const;
    MyGUI::ScrollBar* scrollBar() const { return m_pScrollBar; }
    MyGUI::Widget* container() const { return m_pContainer; }
    RestoreDialog& restoreDialog() { return m_restoreDialog; }

    // The slider position of a sensitivity and back, to the nearest step: 0.5 shows 40 and 40
    // stores 0.5, so the value no longer drifts down a step on every save.
    static std::size_t sensitivityPosition(float mouseSpeed);
    static float sensitivityOfPosition(std::size_t position);

private:
    void refreshBindings();
    void updateRowTexts(MyGUI::Widget* row);
    void completeCapture(BindingSlot slot);
    bool captureRunning() const;
    void scrollTo(std::size_t position);
    void showSettings();
    void sizeLine(MyGUI::Widget* row);
    void bindSlot(MyGUI::Widget* widget);

    float m_fScale = 1.0f;
    MyGUI::Widget* m_pMainPanel = nullptr;
    MyGUI::Widget* m_pWindow = nullptr;
    MyGUI::Widget* m_pContainer = nullptr;
    MyGUI::ScrollBar* m_pScrollBar = nullptr;
    RestoreDialog m_restoreDialog;
    bool m_bBindingsChanged = false;
    MyGUI::Widget* m_pCaptureRow = nullptr;
    int m_iCaptureSlot = 0;
    KeyEvent m_lastKeyEvent;
    MyGUI::Widget* m_pInvertedYRow = nullptr;
    MyGUI::ScrollBar* m_pSensitivitySlider = nullptr;
    std::map<MyGUI::Widget*, ActionRow> m_rows;
    std::vector<std::pair<std::string, std::int32_t>> m_actionNames;
    std::int32_t m_iInvertY = 0;
};
