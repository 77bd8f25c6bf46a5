#pragma once
// The logic gate's window: six mode buttons, the mode's description and its truth table in three
// pictures. A click switches the gate at once (the request goes to the host with the next tick);
// nothing is sent on closing.
#include <array>
#include <string>

#include "game/Gui/ControllerGuiBase.h"
#include "game/Gui/SettingsWindowSupport.h"

namespace MyGUI {
class Button;
class EditBox;
class ImageBox;
}  // namespace MyGUI

class LogicControllerGui : public ControllerGuiBase {
public:
    struct Mode {
        const char* button;
        const char* description;
        // The truth table's rows as image items: inputs A and B, then the output ("T" or "F").
        std::array<const char*, 3> rows;
    };
    // Indexed by the gate's mode: AND, OR, XOR, NAND, NOR, XNOR.
    static const std::array<Mode, 6> kModes;
    static constexpr const char* kLayout = "LogicGui.layout";

    explicit LogicControllerGui(SettingsWindowServices services = {});
    ~LogicControllerGui() override;

    void initialize(const GuiFrame& frame) override;
    void reload(const GuiFrame& frame) override;
    bool onKeyEvent(const KeyEvent& event) override;
    void refresh() override;
    // A mode button's click by its mode number.
    void onModeButtonClick(std::size_t mode);

    // The image items the truth table shows (the image box gives no item name back).
    const std::array<std::string, 3>& shownTruthTable() const { return m_shownRows; }

private:
    void showMode(std::size_t mode);
    void notifyModeClick(MyGUI::Widget* sender);
    void notifyClose(MyGUI::Widget* sender);

    SettingsWindowServices m_services;
    MyGUI::Button* m_pButton = nullptr;
    MyGUI::EditBox* m_pDescription = nullptr;
    std::array<MyGUI::Button*, 6> m_modeButtons{};
    std::array<MyGUI::ImageBox*, 3> m_truthTable{};
    std::array<std::string, 3> m_shownRows;
};
