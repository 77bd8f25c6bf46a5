/*
 * Decides when each keyboard and mouse call reaches the GUI and the target. Mouse calls are
 * stamped and stored until update() replays them; key, text and let-go calls are delivered at once
 * while the queue is empty and join it otherwise. Both routes end in the same deliver functions
 * and letGoOfHeldKeys(), so a key acts alike whether it waited or not. The held-key table they
 * share turns a repeating key into one press for the target and tells which keys are still to be
 * released. Since the queue is emptied only at the end of update(), keys keep waiting behind a
 * mouse record until update() has run.
 */
#include "game/Input/InputManager.h"

#include "VorlixCommon/Framework/Assert.h"

InputLogger* g_vorlixInputLogger = nullptr;

// Registers itself as the one global logger. Delivery code tests the pointer before each use, so
// input also works while no logger exists.
InputLogger::InputLogger()
{
    VORLIX_ASSERT(g_vorlixInputLogger == nullptr);
    g_vorlixInputLogger = this;
}

InputLogger::~InputLogger()
{
    if (g_vorlixInputLogger == this) g_vorlixInputLogger = nullptr;
}

namespace {
// The queue starts with room for 16 records and grows by 8 whenever a push finds it full.
constexpr std::size_t kInitialRecords = 16;
constexpr std::size_t kGrowRecords = 8;
}  // namespace

InputManager::InputManager() { m_records.reserve(kInitialRecords); }

// Stamps the record with the current position and wheel total, so callers must update those
// members first. With moves to (10, 10) and (50, 50) and a press between them, the press keeps
// (10, 10).
void InputManager::push(InputRecord record)
{
    record.x = m_iMouseX;
    record.y = m_iMouseY;
    record.z = m_iMouseZ;
    // Reserving by hand replaces the vector's own growth: a full queue of 16 asks for room for 24,
    // then 32.
    if (m_records.size() == m_records.capacity()) m_records.reserve(m_records.capacity() + kGrowRecords);
    m_records.push_back(record);
}

namespace {
InputRecord keyRecord(std::uint32_t state, std::uint32_t vk, std::uint32_t scanCode, std::uint32_t modifiers, bool vkFinal,
                      char32_t character)
{
    InputRecord record;
    record.kind = InputRecord::Key;
    record.key = {state, vk, modifiers};
    record.scanCode = scanCode;
    record.vkFinal = vkFinal;
    record.character = character;
    return record;
}
}  // namespace

// The device's code is queued as it came, together with vkFinal; the scan code is mapped only at
// delivery.
void InputManager::onKeyPress(std::uint32_t vk, std::uint32_t scanCode, std::uint32_t modifiers, bool vkFinal, char32_t character)
{
    if (!m_records.empty()) {
        push(keyRecord(0, vk, scanCode, modifiers, vkFinal, character));
        return;
    }
    deliverKeyPress(vk, scanCode, modifiers, vkFinal, character);
}

void InputManager::onKeyRelease(std::uint32_t vk, std::uint32_t scanCode, std::uint32_t modifiers, bool vkFinal)
{
    if (!m_records.empty()) {
        push(keyRecord(1, vk, scanCode, modifiers, vkFinal, 0));
        return;
    }
    deliverKeyRelease(vk, scanCode, modifiers, vkFinal);
}

void InputManager::onTextInput(const std::string& utf8)
{
    if (!m_records.empty()) {
        InputRecord record;
        record.kind = InputRecord::Text;
        record.text = utf8;
        push(std::move(record));
        return;
    }
    deliverText(utf8);
}

void InputManager::releaseHeldKeys()
{
    if (!m_records.empty()) {
        InputRecord record;
        record.kind = InputRecord::LetGoOfKeys;
        push(std::move(record));
        return;
    }
    letGoOfHeldKeys();
}

void InputManager::deliverKeyPress(std::uint32_t vk, std::uint32_t scanCode, std::uint32_t modifiers, bool vkFinal,
                                   char32_t character)
{
    bool newPress = false;
    KeyEvent event{0, vk, modifiers};
    // kNoKey stands for a press without a usable code: it skips the held-key table and the logger
    // and is offered to the GUI alone.
    if (vk != kNoKey) {
        if (!vkFinal && m_mapScanCode) vk = m_mapScanCode(scanCode);
        event.key = vk;
        // Only the change from up to down counts as a new press. It is recorded before the GUI is
        // asked, so the key is marked held even when the GUI consumes the press.
        if (vk < 256 && m_keyDown[vk] == 0) {
            m_keyDown[vk] = 1;
            newPress = true;
            if (g_vorlixInputLogger != nullptr) g_vorlixInputLogger->m_lastKey = event;
        }
    }
    // A held key keeps repeating into the GUI although the game sees one press.
    if (m_gui.keyPress && m_gui.keyPress(scanCode, character)) return;
    if (m_pTarget == nullptr || vk == kNoKey) return;
    if (vk >= 256) {
        VORLIX_ASSERT(0 && "Unhandled key press");
        return;
    }
    if (newPress) m_pTarget->onKeyPress(&event);
}

void InputManager::deliverText(const std::string& utf8)
{
    if (m_gui.text && !utf8.empty()) (void)m_gui.text(utf8);
}

// Mirrors deliverKeyPress(): a release reaches the target only if the key was marked held, so a
// second release of the same key is dropped there. The GUI is still offered both.
void InputManager::deliverKeyRelease(std::uint32_t vk, std::uint32_t scanCode, std::uint32_t modifiers, bool vkFinal)
{
    bool released = false;
    KeyEvent event{1, vk, modifiers};
    if (vk != kNoKey) {
        if (!vkFinal && m_mapScanCode) vk = m_mapScanCode(scanCode);
        event.key = vk;
        if (vk < 256 && m_keyDown[vk] != 0) {
            m_keyDown[vk] = 0;
            released = true;
            if (g_vorlixInputLogger != nullptr) g_vorlixInputLogger->m_lastKey = event;
        }
    }
    if (m_gui.keyRelease && m_gui.keyRelease(scanCode)) return;
    if (m_pTarget == nullptr || vk == kNoKey) return;
    if (vk >= 256) {
        VORLIX_ASSERT(0 && "Unhandled key release");
        return;
    }
    if (released) m_pTarget->onKeyRelease(&event);
}

void InputManager::letGoOfHeldKeys()
{
    for (std::uint32_t vk = 0; vk < m_keyDown.size(); ++vk) {
        if (m_keyDown[vk] == 0) continue;
        // Marked up before the target is called, so isKeyDown() already answers false inside the
        // handler, and a real release arriving later is not passed to the target again.
        m_keyDown[vk] = 0;
        const KeyEvent event{1, vk, 0};
        if (g_vorlixInputLogger != nullptr) g_vorlixInputLogger->m_lastKey = event;
        if (m_pTarget != nullptr) m_pTarget->onKeyRelease(&event);
    }
}

void InputManager::queueMousePress(std::uint32_t button, std::uint32_t modifiers)
{
    InputRecord record;
    record.kind = InputRecord::Button;
    record.button = {0, button, modifiers};
    push(record);
}

void InputManager::queueMouseRelease(std::uint32_t button, std::uint32_t modifiers)
{
    InputRecord record;
    record.kind = InputRecord::Button;
    record.button = {1, button, modifiers};
    push(record);
}

void InputManager::queueMouseWheel(std::int32_t delta, std::uint32_t modifiers)
{
    // Added before push() so that the record carries the total including this step: from 240, a
    // delta of -120 gives z 120.
    m_iMouseZ += delta;
    InputRecord record;
    record.kind = InputRecord::Wheel;
    record.wheel = {delta, modifiers};
    push(record);
}

void InputManager::queueMouseMove(std::int32_t dx, std::int32_t dy, std::int32_t x, std::int32_t y, std::uint32_t modifiers)
{
    m_iMouseX = x;
    m_iMouseY = y;
    InputRecord record;
    record.kind = InputRecord::Move;
    record.move = {dx, dy, x, y, modifiers};
    push(record);
}

void InputManager::update()
{
    // The GUI gets each record with the position and wheel total of its own moment. A slow frame
    // holds a whole click or a quick drag: given the position of the frame's last move, a press
    // would land on whatever the pointer had reached by then, not on what it was pressed over.
    // Keys and text that came after mouse records wait in the queue too, in their place.
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        // Taken by value because a handler may cause new input to be queued, which can reallocate
        // the vector. Such records are appended and still delivered by this same loop, as the size
        // is read again on each pass.
        const InputRecord record = m_records[i];
        switch (record.kind) {
        case InputRecord::Button:
            if (g_vorlixInputLogger != nullptr) g_vorlixInputLogger->m_lastMouseButton = record.button;
            if (record.button.state == 0) {
                if (m_gui.mousePress && m_gui.mousePress(record.x, record.y, record.button.button)) break;
                // A press the GUI did not consume is still kept from the target while a window is
                // open.
                if (m_gui.isWindowOpen && m_gui.isWindowOpen()) break;
                if (m_pTarget != nullptr) m_pTarget->onMousePress(&record.button);
            } else {
                if (m_gui.mouseRelease && m_gui.mouseRelease(record.x, record.y, record.button.button)) break;
                if (m_pTarget != nullptr) m_pTarget->onMouseRelease(&record.button);
            }
            break;
        case InputRecord::Wheel:
            if (g_vorlixInputLogger != nullptr) g_vorlixInputLogger->m_lastMouseWheel = record.wheel;
            // The GUI learns of the wheel through mouseMove, as a changed total at an unchanged
            // position; the target gets the delta.
            if (m_gui.mouseMove && m_gui.mouseMove(record.x, record.y, record.z)) break;
            if (m_pTarget != nullptr) m_pTarget->onMouseWheel(&record.wheel);
            break;
        case InputRecord::Move:
            if (m_gui.mouseMove && m_gui.mouseMove(record.x, record.y, record.z)) break;
            if (m_pTarget != nullptr) m_pTarget->onMouseMove(&record.move);
            break;
        case InputRecord::Key:
            if (record.key.state == 0) {
                deliverKeyPress(record.key.key, record.scanCode, record.key.modifiers, record.vkFinal, record.character);
            } else {
                deliverKeyRelease(record.key.key, record.scanCode, record.key.modifiers, record.vkFinal);
            }
            break;
        case InputRecord::Text: deliverText(record.text); break;
        case InputRecord::LetGoOfKeys: letGoOfHeldKeys(); break;
        default:
            break;
        }
    }
    // Clearing comes last: until here the queue counts as not empty, so keys arriving during
    // delivery line up behind the remaining records.
    m_records.clear();
}
