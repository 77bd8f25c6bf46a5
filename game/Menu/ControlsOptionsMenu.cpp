/*
 * Connects rows of the layout, found by action name, to the key bindings, and the two mouse
 * settings to the game settings. A double-click on a slot sets m_pCaptureRow; while it is set,
 * key, button and wheel events go to completeCapture(), which rebinds the input and clears it
 * again. Events arrive from the caller or from the input logger when the GUI consumed them.
 * Changes only raise m_bBindingsChanged, and update(), meant to run every frame, saves the
 * bindings once no capture is pending. initialize() has to come first, since it fills the row map
 * that the rest works on.
 */
#include "game/Menu/ControlsOptionsMenu.h"

#include <cmath>
#include <cstdlib>

#include "game/Gui/FontHeights.h"
#include "game/Input/InputManager.h"
#include "game/Input/KeyBindings.h"
#include "game/Menu/MenuWidgets.h"
#include "game/Settings/GameSettings.h"

namespace {
const MyGUI::Colour kNormalKeyColour(0.45f, 0.45f, 0.45f, 1.0f);
const MyGUI::Colour kCaptureColour(1.0f, 0.5f, 0.0f, 1.0f);
const char* const kOnOffTexts[] = {"#{MENU_OPTION_OFF}", "#{MENU_OPTION_ON}"};
// Height at scale 1; initialize() multiplies it by the GUI scale and derives the scroll range from
// what exceeds the window.
constexpr int kContainerHeight = 1560;

// The last field is true in every filled slot, keys included, so a slot holding mouse button 0 can
// be told from an empty one.
const BindingSlot kClearedSlot{0, 0, 0, 0, false};

// Null when the row, the widget or the text box type is missing, so callers test the result before
// use.
MyGUI::TextBox* slotText(MyGUI::Widget* row, int slot)
{
    MyGUI::Widget* widget = row != nullptr ? row->findWidget(slot == 0 ? "Key0" : "Key1") : nullptr;
    return widget != nullptr ? widget->castType<MyGUI::TextBox>(false) : nullptr;
}

// Two releases never differ: holding a key repeats presses, never releases.
bool keyEventsDiffer(const KeyEvent& a, const KeyEvent& b)
{
    // State 0 is a press and 1 a release. Pressing one key after another therefore counts as a
    // difference, while releasing one after another does not.
    if (a.state != b.state) return true;
    return a.state == 0 && (a.key != b.key || a.modifiers != b.modifiers);
}

// The slot must be filled: with neither key nor wheel set it is taken for a mouse button, so a
// cleared slot would unbind button 0.
void unbind(const BindingSlot& slot)
{
    if (g_vorlixKeyBindings == nullptr) return;
    if (slot.key != 0)
        g_vorlixKeyBindings->setKeyBinding(EAction::None, slot.modifiers, slot.key);
    else if (slot.scroll != 0)
        g_vorlixKeyBindings->setScrollBinding(EAction::None, slot.modifiers, slot.scroll);
    else
        g_vorlixKeyBindings->setMouseButtonBinding(EAction::None, slot.modifiers, slot.mouseButton);
}

// Tests key, then wheel, then button in the same order as unbind(), so both reach the same table
// for a given slot.
void bind(EAction action, const BindingSlot& slot)
{
    if (g_vorlixKeyBindings == nullptr) return;
    if (slot.key != 0)
        g_vorlixKeyBindings->setKeyBinding(action, slot.modifiers, slot.key);
    else if (slot.scroll != 0)
        g_vorlixKeyBindings->setScrollBinding(action, slot.modifiers, slot.scroll);
    else
        g_vorlixKeyBindings->setMouseButtonBinding(action, slot.modifiers, slot.mouseButton);
}
}  // namespace

std::size_t ControlsOptionsMenu::sensitivityPosition(float mouseSpeed)
{
    // Rounding matters because floats fall just short of their step: 0.7 is stored as about
    // 0.69999999, which gives 59.999999 and would be cut to 59 instead of 60.
    const long position = std::lround((static_cast<double>(mouseSpeed) - 0.1) * 100.0);
    // Tested before the unsigned cast, which would turn a negative position into a huge one.
    // Speeds below 0.1 end at 0, and 2.5 gives 240, held to 189.
    if (position < 0) return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(position), kSensitivityPositions - 1);
}

float ControlsOptionsMenu::sensitivityOfPosition(std::size_t position)
{
    // Position 0 gives 0.10 and the last one, 189, gives 1.99.
    return static_cast<float>(static_cast<double>(position + 10) / 100.0);
}

void ControlsOptionsMenu::initialize(MyGUI::Widget* parent)
{
    // Both refer to widgets of an earlier build, so they are dropped before the layout is loaded
    // again.
    m_rows.clear();
    m_pCaptureRow = nullptr;
    loadMenuLayout("ControlOptions.layout", parent);
    m_pMainPanel = findMenuWidget(parent, "ControlsMainPanel");
    if (m_pMainPanel == nullptr) return;
    bindClick(findMenuWidget(m_pMainPanel, "Default"), this, &ControlsOptionsMenu::onToggleRestoreDialog);
    m_pMainPanel->eventMouseWheel += MyGUI::newDelegate(this, &ControlsOptionsMenu::onMouseWheel);
    m_fScale = rootGuiScale(parent);

    // The rows stand in one tall container inside the clipping window and scroll by moving it.
    m_pWindow = findMenuWidget(m_pMainPanel, "ControlWindow");
    // Stays null without a window; the lookups below then find no rows.
    m_pContainer = nullptr;
    if (m_pWindow != nullptr) {
        m_pContainer = m_pWindow->createWidget<MyGUI::Widget>(
            "PanelEmpty", MyGUI::IntCoord(0, 0, m_pWindow->getWidth(), static_cast<int>(kContainerHeight * m_fScale)),
            MyGUI::Align::Left | MyGUI::Align::Top);
        loadMenuLayout("ControlOptionsContainer.layout", m_pContainer);
        if (MyGUI::Widget* panel = findMenuWidget(m_pContainer, "MainPanel")) {
            panel->setCoord(0, 0, m_pContainer->getWidth(), m_pContainer->getHeight());
            panel->eventMouseWheel += MyGUI::newDelegate(this, &ControlsOptionsMenu::onMouseWheel);
        }
    }

    m_pScrollBar = findMenuWidgetAs<MyGUI::ScrollBar>(m_pMainPanel, "ContainerScroll");
    if (m_pScrollBar != nullptr) {
        m_pScrollBar->eventScrollChangePosition += MyGUI::newDelegate(this, &ControlsOptionsMenu::onContainerScroll);
        const int overflow = m_pContainer != nullptr && m_pWindow != nullptr ? m_pContainer->getHeight() - m_pWindow->getHeight() : 0;
        const float step = static_cast<float>(kScrollStep) * m_fScale;
        // One position per step plus the one at the top: at scale 1 a 600 high window leaves 960
        // over, so 960 / 40 + 1 = 25 positions. The lower bound of 0 keeps a window taller than
        // the container from giving a negative value to the unsigned cast.
        m_pScrollBar->setScrollRange(static_cast<std::size_t>(std::max(0.0f, static_cast<float>(overflow) / step + 1.0f)));
    }

    // Id 0 is left out because it stands for no action. The names double as the widget names of
    // the rows in the container layout.
    m_actionNames.clear();
    for (std::int32_t id = 1; id <= kActionCount; ++id)
        if (const char* name = actionName(static_cast<EAction>(id))) m_actionNames.emplace_back(name, id);

    m_pInvertedYRow = findMenuWidget(m_pContainer, "InvertedYAxis");
    if (m_pInvertedYRow != nullptr) {
        // Both arrows share one handler, which tells them apart by the sender's name.
        bindClick(m_pInvertedYRow->findWidget("Increase"), this, &ControlsOptionsMenu::onInvertYClick);
        bindClick(m_pInvertedYRow->findWidget("Decrease"), this, &ControlsOptionsMenu::onInvertYClick);
        m_pInvertedYRow->eventMouseWheel += MyGUI::newDelegate(this, &ControlsOptionsMenu::onMouseWheel);
        sizeLine(m_pInvertedYRow);
    }
    m_pSensitivitySlider = findMenuWidgetAs<MyGUI::ScrollBar>(m_pContainer, "Sensitivity");
    if (m_pSensitivitySlider != nullptr) {
        m_pSensitivitySlider->eventScrollChangePosition += MyGUI::newDelegate(this, &ControlsOptionsMenu::onSensitivityChanged);
        m_pSensitivitySlider->setScrollRange(kSensitivityPositions);
    }
    if (MyGUI::Widget* aim = findMenuWidget(m_pContainer, "AimSensitivity")) {
        aim->eventMouseWheel += MyGUI::newDelegate(this, &ControlsOptionsMenu::onMouseWheel);
        sizeLine(aim);
    }
    for (const auto& [name, id] : m_actionNames) {
        MyGUI::Widget* row = m_pContainer != nullptr ? m_pContainer->findWidget(name) : nullptr;
        // An action without a row in the layout gets no entry and cannot be rebound on this page.
        if (row == nullptr) continue;
        row->eventMouseWheel += MyGUI::newDelegate(this, &ControlsOptionsMenu::onMouseWheel);
        sizeLine(row);
        ActionRow entry;
        entry.value = static_cast<std::uint32_t>(id);
        entry.slots = {kClearedSlot, kClearedSlot};
        // The map is ordered by widget address, so loops over it follow neither the screen nor the
        // action ids.
        m_rows[row] = entry;
    }
    for (const auto& [row, entry] : m_rows) {
        for (const char* name : {"Key0", "Key1"}) {
            MyGUI::Widget* slot = row->findWidget(name);
            if (slot == nullptr) continue;
            bindSlot(slot);
            slot->eventMouseButtonDoubleClick += MyGUI::newDelegate(this, &ControlsOptionsMenu::onKeySlotDoubleClick);
            if (auto* text = slot->castType<MyGUI::TextBox>(false)) text->setTextColour(kNormalKeyColour);
        }
        // The action label can end a capture with a click or wheel turn but never starts one, as
        // it gets no double-click handler.
        if (MyGUI::Widget* action = row->findWidget("Action")) bindSlot(action);
    }
    m_restoreDialog.build("MENU_YN_MESSAGE_RESTORE_CONTROLS", [this] { onRestoreDefaults(); }, m_fScale);
    m_pMainPanel->setVisible(false);
}

void ControlsOptionsMenu::bindSlot(MyGUI::Widget* widget)
{
    // The GUI consumes input over these widgets, so it is routed to the capture from here; without
    // a running capture the button handler has no effect.
    widget->eventMouseWheel += MyGUI::newDelegate(this, &ControlsOptionsMenu::onMouseWheel);
    widget->eventMouseButtonPressed += MyGUI::newDelegate(this, &ControlsOptionsMenu::onKeySlotMouseButton);
    widget->eventMouseButtonReleased += MyGUI::newDelegate(this, &ControlsOptionsMenu::onKeySlotMouseButton);
}

void ControlsOptionsMenu::sizeLine(MyGUI::Widget* row)
{
    MyGUI::Widget* line = row->findWidget("Line");
    if (line == nullptr) return;
    // Text that is not a number reads as 0, which leaves the line's height as it is; a height of 1
    // with a minimum of 2 becomes 2.
    const int minimum = std::atoi(line->getUserString("MinHeight").c_str());
    line->setSize(line->getWidth(), std::max(line->getHeight(), minimum));
}

MyGUI::Widget* ControlsOptionsMenu::rowOf(const std::string& action) const
{
    for (const auto& [row, entry] : m_rows)
        if (row->getName() == action) return row;
    return nullptr;
}

// The pointer leads into m_rows and is valid until initialize() clears the map.
const ActionRow* ControlsOptionsMenu::actionRowOf(const std::string& action) const
{
    for (const auto& [row, entry] : m_rows)
        if (row->getName() == action) return &entry;
    return nullptr;
}

void ControlsOptionsMenu::setVisible(bool show)
{
    if (m_pMainPanel == nullptr) return;
    m_pMainPanel->setVisible(show);
    // Fewer than two positions means the container fits the window, so there is nothing to scroll.
    if (m_pScrollBar != nullptr && m_pScrollBar->getScrollRange() < 2) m_pScrollBar->setVisible(false);
    if (!show) return;
    m_bBindingsChanged = false;
    refreshBindings();
    showSettings();
}

void ControlsOptionsMenu::showSettings()
{
    if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->getInt("InvYAxisState", m_iInvertY);
    // The value indexes kOnOffTexts, so a stored 3 has to become 1 before it is used.
    m_iInvertY = std::clamp(m_iInvertY, 0, 1);
    if (m_pInvertedYRow != nullptr)
        if (auto* value = m_pInvertedYRow->findWidget("Value") ? m_pInvertedYRow->findWidget("Value")->castType<MyGUI::TextBox>(false) : nullptr)
            value->setCaptionWithReplacing(kOnOffTexts[m_iInvertY]);
    float speed = 0.5f;
    if (m_pSensitivitySlider != nullptr && g_vorlixGameSettings != nullptr && g_vorlixGameSettings->getFloat("MouseSpeed", speed))
        m_pSensitivitySlider->setScrollPosition(sensitivityPosition(speed));
}

void ControlsOptionsMenu::refreshBindings()
{
    for (auto& [row, entry] : m_rows) {
        const auto action = static_cast<EAction>(entry.value);
        for (int n = 0; n < 2; ++n) {
            BindingSlot slot = kClearedSlot;
            slot.mouse = true;
            // One count runs through all three searches, which is why their order matters. For an
            // action with one key and one mouse button, n = 0 finds the key; for n = 1 the key
            // search only raises the count to 1 and the button search then matches index 1.
            std::int32_t count = 0;
            bool found = false;
            if (g_vorlixKeyBindings != nullptr) {
                found = g_vorlixKeyBindings->findKeyBinding(action, slot.modifiers, slot.key, count, n) ||
                        g_vorlixKeyBindings->findMouseButtonBinding(action, slot.modifiers, slot.mouseButton, count, n) ||
                        g_vorlixKeyBindings->findScrollBinding(action, slot.modifiers, slot.scroll, count, n);
            }
            // A failed search must not store the local slot, as its mouse flag already marks it as
            // filled.
            entry.slots[static_cast<std::size_t>(n)] = found ? slot : kClearedSlot;
        }
        updateRowTexts(row);
    }
}

void ControlsOptionsMenu::updateRowTexts(MyGUI::Widget* row)
{
    auto entry = m_rows.find(row);
    if (entry == m_rows.end()) return;
    for (int n = 0; n < 2; ++n)
        if (MyGUI::TextBox* text = slotText(row, n)) text->setCaptionWithReplacing(bindingText(entry->second.slots[static_cast<std::size_t>(n)]));
}

// Stricter than isCapturing(): with the panel hidden, a pending capture takes no input.
bool ControlsOptionsMenu::captureRunning() const
{
    return MyGUI::Gui::getInstancePtr() != nullptr && m_pMainPanel != nullptr && m_pMainPanel->getVisible() &&
           m_pCaptureRow != nullptr;
}

void ControlsOptionsMenu::onKeySlotDoubleClick(MyGUI::Widget* sender)
{
    // Only a direct child of a known row may start a capture; completeCapture() relies on that
    // when it looks the row up.
    if (sender == nullptr || m_rows.count(sender->getParent()) == 0) return;
    if (auto* text = sender->castType<MyGUI::TextBox>(false)) text->setTextColour(kCaptureColour);
    m_pCaptureRow = sender->getParent();
    m_iCaptureSlot = sender->getName() == "Key0" ? 0 : 1;
    // A key released before the capture began is not the one to bind: only a key pressed while
    // capturing completes it.
    m_lastKeyEvent = KeyEvent{};
    // The key stays 0, so a release alone cannot complete the capture. Copying the state keeps
    // update() from seeing the logger's old release as a new event.
    if (g_vorlixInputLogger != nullptr) m_lastKeyEvent.state = g_vorlixInputLogger->m_lastKey.state;
}

bool ControlsOptionsMenu::onKeyEvent(const KeyEvent& event)
{
    if (!captureRunning()) return false;
    const KeyEvent last = m_lastKeyEvent;
    m_lastKeyEvent = event;
    // The key and its modifiers come from the stored press, not from the release. With Ctrl held,
    // pressing K stores modifiers 0x2, and Ctrl+K is bound even if Ctrl is let go first.
    if (event.state == 1 && last.key != 0 && last.state == 0) completeCapture(BindingSlot{last.modifiers, last.key, 0, 0, true});
    return true;
}

bool ControlsOptionsMenu::onMouseButtonEvent(const MouseButtonEvent& event)
{
    if (!captureRunning()) return false;
    completeCapture(BindingSlot{event.modifiers, 0, event.button, 0, true});
    return true;
}

bool ControlsOptionsMenu::onMouseWheelEvent(const MouseWheelEvent& event)
{
    if (!captureRunning()) return false;
    // Only the direction is kept: a delta of 120 becomes 1 and -120 becomes -1.
    completeCapture(BindingSlot{event.modifiers, 0, 0, event.delta > 0 ? 1 : -1, true});
    return true;
}

void ControlsOptionsMenu::onKeySlotMouseButton(MyGUI::Widget*, int, int, MyGUI::MouseButton)
{
    // The GUI's arguments carry no modifiers, so the logger's last button event is used instead.
    if (g_vorlixInputLogger != nullptr) onMouseButtonEvent(g_vorlixInputLogger->m_lastMouseButton);
}

void ControlsOptionsMenu::completeCapture(BindingSlot slot)
{
    // A modifier key bound by itself must not also require its own bit: Shift with modifiers 0x1
    // becomes 0, and Shift pressed with Ctrl, 0x3, becomes 0x2.
    if (slot.key == 0x10) slot.modifiers &= ~InputModifier::Shift;
    if (slot.key == 0x11) slot.modifiers &= ~InputModifier::Ctrl;
    if (slot.key == 0x12) slot.modifiers &= ~InputModifier::Alt;
    // An input belongs to one action: it leaves the row that had it.
    for (auto& [row, entry] : m_rows) {
        // Clearing the slot is enough for the other row, since bind() below overwrites the input's
        // single table entry. If the input was already in the target slot, that slot is emptied
        // too and the unbind below is skipped.
        for (BindingSlot& other : entry.slots) {
            if (other == slot) {
                other = kClearedSlot;
                updateRowTexts(row);
                break;
            }
        }
    }
    ActionRow& target = m_rows[m_pCaptureRow];
    BindingSlot& captured = target.slots[static_cast<std::size_t>(m_iCaptureSlot)];
    // The slot's former input is released before the new one is bound; the test keeps an empty
    // slot away from unbind().
    if (captured.mouse || captured.key != 0 || captured.scroll != 0) unbind(captured);
    captured = slot;
    bind(static_cast<EAction>(target.value), slot);
    updateRowTexts(m_pCaptureRow);
    for (int n = 0; n < 2; ++n)
        if (MyGUI::TextBox* text = slotText(m_pCaptureRow, n)) text->setTextColour(kNormalKeyColour);
    // Ends the capture, which lets the next update() go on to the save.
    m_pCaptureRow = nullptr;
    m_bBindingsChanged = true;
}

void ControlsOptionsMenu::update()
{
    if (m_pCaptureRow != nullptr) {
        // Keys the GUI consumed never reach the state; the logger still saw them.
        if (g_vorlixInputLogger != nullptr && keyEventsDiffer(g_vorlixInputLogger->m_lastKey, m_lastKeyEvent))
            onKeyEvent(g_vorlixInputLogger->m_lastKey);
        return;
    }
    if (!m_bBindingsChanged) return;
    if (g_vorlixKeyBindings != nullptr) g_vorlixKeyBindings->save();
    // Lowered whatever save() returns, so a failed write is not repeated every frame.
    m_bBindingsChanged = false;
}

void ControlsOptionsMenu::onMouseWheel(MyGUI::Widget*, int delta)
{
    // A running capture takes the wheel turn first, and the page then stays where it is.
    if (g_vorlixInputLogger != nullptr && onMouseWheelEvent(g_vorlixInputLogger->m_lastMouseWheel)) return;
    if (m_pScrollBar == nullptr) return;
    std::size_t position = m_pScrollBar->getScrollPosition();
    if (delta > 0 && position > 0) --position;
    else if (delta < 0 && position + 1 < m_pScrollBar->getScrollRange()) ++position;
    scrollTo(position);
    m_pScrollBar->setScrollPosition(position);
}

void ControlsOptionsMenu::onContainerScroll(MyGUI::ScrollBar*, std::size_t position) { scrollTo(position); }

void ControlsOptionsMenu::scrollTo(std::size_t position)
{
    if (m_pContainer == nullptr) return;
    // Moving the container up shows lower rows: position 3 at scale 1.5 puts its top at -180.
    const float top = -static_cast<float>(kScrollStep) * m_fScale * static_cast<float>(position);
    m_pContainer->setPosition(m_pContainer->getLeft(), static_cast<int>(top));
}

void ControlsOptionsMenu::onInvertYClick(MyGUI::Widget* sender)
{
    if (sender == nullptr) return;
    // The limits keep the value at 0 or 1, so it stays a valid index into kOnOffTexts.
    if (sender->getName() == "Decrease" && m_iInvertY > 0) --m_iInvertY;
    if (sender->getName() == "Increase" && m_iInvertY < 1) ++m_iInvertY;
    if (m_pInvertedYRow != nullptr)
        if (auto* value = m_pInvertedYRow->findWidget("Value") ? m_pInvertedYRow->findWidget("Value")->castType<MyGUI::TextBox>(false) : nullptr)
            value->setCaptionWithReplacing(kOnOffTexts[m_iInvertY]);
    if (g_vorlixGameSettings != nullptr) {
        g_vorlixGameSettings->setInt("InvYAxisState", m_iInvertY);
        g_vorlixGameSettings->setChanged(true);
    }
    m_bBindingsChanged = true;
}

void ControlsOptionsMenu::onSensitivityChanged(MyGUI::ScrollBar*, std::size_t position)
{
    if (g_vorlixGameSettings != nullptr) {
        g_vorlixGameSettings->setFloat("MouseSpeed", sensitivityOfPosition(position));
        g_vorlixGameSettings->setChanged(true);
    }
    // The same flag serves the settings, so moving the slider also makes update() write the key
    // bindings.
    m_bBindingsChanged = true;
}

void ControlsOptionsMenu::onToggleRestoreDialog(MyGUI::Widget*) { m_restoreDialog.toggle(); }

void ControlsOptionsMenu::onRestoreDefaults()
{
    m_restoreDialog.hide();
    if (g_vorlixKeyBindings != nullptr) g_vorlixKeyBindings->setDefaults();
    if (g_vorlixGameSettings != nullptr) {
        g_vorlixGameSettings->setDefaults(GameSettings::Controls);
        g_vorlixGameSettings->setChanged(true);
    }
    // Slots and settings are read back only after both resets, so the page shows the defaults; the
    // bindings are saved by a later update().
    refreshBindings();
    showSettings();
    m_bBindingsChanged = true;
}
