/*
 * Shows a logic gate's mode and sends a new one when a mode button is clicked. initialize finds
 * the widgets and connects the clicks, refresh copies the gate's mode into the window and makes it
 * visible, and showMode does the drawing for both refresh and clicks. The position in kModes is at
 * once the gate's mode number, the button index and the value sent to the gate, so the order of
 * the table must not change.
 */
#include "game/Gui/LogicControllerGui.h"

#include <MyGUI.h>

#include "VorlixCommon/Interactables/LogicController.h"

// Three rows are enough because these gates treat both inputs alike: the middle row, with A true
// and B false, also stands for the reverse. For Xor, "TFT" reads true, false, gives true.
const std::array<LogicControllerGui::Mode, 6> LogicControllerGui::kModes = {{
    {"And", "#{CONTROLLER_LOGIC_DESCRIPTION_AND}", {"FFF", "TFF", "TTT"}},
    {"Or", "#{CONTROLLER_LOGIC_DESCRIPTION_OR}", {"FFF", "TFT", "TTT"}},
    {"Xor", "#{CONTROLLER_LOGIC_DESCRIPTION_XOR}", {"FFF", "TFT", "TTF"}},
    {"Nand", "#{CONTROLLER_LOGIC_DESCRIPTION_NAND}", {"FFT", "TFT", "TTF"}},
    {"Nor", "#{CONTROLLER_LOGIC_DESCRIPTION_NOR}", {"FFT", "TFF", "TTF"}},
    {"Xnor", "#{CONTROLLER_LOGIC_DESCRIPTION_XNOR}", {"FFT", "TFF", "TTT"}},
}};

LogicControllerGui::LogicControllerGui(SettingsWindowServices services)
    : ControllerGuiBase(ControllerType_Logic), m_services(std::move(services))
{
}

LogicControllerGui::~LogicControllerGui() = default;

void LogicControllerGui::initialize(const GuiFrame& frame)
{
    m_root = createSettingsWindow(frame, kLayout,
                                  {"Background", "Button", "Description", "And", "Or", "Xor", "Nand", "Nor", "Xnor",
                                   "TruthTable_0", "TruthTable_1", "TruthTable_2"});
    // Cleared before the test of m_root, so a window that could not be made leaves null pointers,
    // which showMode skips, and none from the window before.
    m_pButton = nullptr;
    m_pDescription = nullptr;
    m_modeButtons.fill(nullptr);
    m_truthTable.fill(nullptr);
    if (m_root == nullptr) return;
    m_pButton = m_root->findWidget("Button")->castType<MyGUI::Button>();
    m_pButton->eventMouseButtonClick += MyGUI::newDelegate(this, &LogicControllerGui::notifyClose);
    m_pDescription = m_root->findWidget("Description")->castType<MyGUI::EditBox>();
    for (std::size_t i = 0; i < kModes.size(); ++i) {
        m_modeButtons[i] = m_root->findWidget(kModes[i].button)->castType<MyGUI::Button>();
        m_modeButtons[i]->eventMouseButtonClick += MyGUI::newDelegate(this, &LogicControllerGui::notifyModeClick);
    }
    for (std::size_t i = 0; i < m_truthTable.size(); ++i)
        m_truthTable[i] = m_root->findWidget("TruthTable_" + std::to_string(i))->castType<MyGUI::ImageBox>();
}

void LogicControllerGui::reload(const GuiFrame& frame)
{
    // Has to be read before destroyWindow takes the window away; refresh then makes the new one
    // visible again.
    const bool visible = isVisible();
    destroyWindow();
    initialize(frame);
    if (visible && m_controller) refresh();
}

bool LogicControllerGui::onKeyEvent(const KeyEvent& event)
{
    if (event.state != 0 || m_services.keyAction(event.key, event.modifiers) != EAction::Use) return false;
    close();
    return true;
}

void LogicControllerGui::refresh()
{
    const auto* gate = dynamic_cast<const LogicController*>(m_controller.get());
    if (gate == nullptr) return;
    // A mode beyond the table is shown as the last entry, so 9 appears as Xnor; the gate itself is
    // not changed.
    showMode(std::min<std::size_t>(gate->getMode(), kModes.size() - 1));
    if (m_root != nullptr) m_root->setVisible(true);
}

void LogicControllerGui::onModeButtonClick(std::size_t mode)
{
    auto* gate = dynamic_cast<LogicController*>(m_controller.get());
    if (gate == nullptr || mode >= kModes.size()) return;
    // The window changes at once, ahead of any answer to the request.
    showMode(mode);
    // The same mode again is asked for again: the host's answer decides.
    gate->requestMode(static_cast<std::uint8_t>(mode));
}

void LogicControllerGui::showMode(std::size_t mode)
{
    for (std::size_t i = 0; i < m_modeButtons.size(); ++i)
        if (m_modeButtons[i] != nullptr) m_modeButtons[i]->setStateSelected(i == mode);
    if (m_pDescription != nullptr) m_pDescription->setCaptionWithReplacing(kModes[mode].description);
    for (std::size_t i = 0; i < m_truthTable.size(); ++i) {
        // Recorded even when there is no image box, so shownTruthTable follows the mode without a
        // window.
        m_shownRows[i] = kModes[mode].rows[i];
        if (m_truthTable[i] != nullptr) m_truthTable[i]->setItemName(m_shownRows[i]);
    }
}

// All six buttons share this handler, so the sender is compared with the stored pointers to find
// its mode number.
void LogicControllerGui::notifyModeClick(MyGUI::Widget* sender)
{
    for (std::size_t i = 0; i < m_modeButtons.size(); ++i)
        if (m_modeButtons[i] == sender) onModeButtonClick(i);
}

void LogicControllerGui::notifyClose(MyGUI::Widget*) { close(); }
