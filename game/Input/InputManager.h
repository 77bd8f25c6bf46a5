#pragma once
// Delivers keyboard and mouse input in the order it came: keys at once while the window events are
// pumped, mouse input queued during the pump and delivered by update() right after it. A key, typed
// text or the let-go of the held keys that comes while mouse records wait is queued behind them:
// a slow frame can hold a whole click and the key pressed right after it, and the key must not act
// before the click. Every event is offered to the GUI first; what it does not consume goes on to
// the one target (the application).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/Input/InputTarget.h"

// Offers an event to the GUI library; returns true when the GUI consumed it. Empty while no GUI
// exists, in which case input goes straight to the target.
struct GuiInputSink {
    std::function<bool(std::uint32_t scanCode, char32_t character)> keyPress;
    std::function<bool(std::uint32_t scanCode)> keyRelease;
    // Typed text (UTF-8), which arrives apart from the keys.
    std::function<bool(const std::string& utf8)> text;
    std::function<bool(std::int32_t x, std::int32_t y, std::uint32_t button)> mousePress;
    std::function<bool(std::int32_t x, std::int32_t y, std::uint32_t button)> mouseRelease;
    std::function<bool(std::int32_t x, std::int32_t y, std::int32_t z)> mouseMove;
    // True while a GUI window is open: presses are then held back from the game, releases not.
    std::function<bool()> isWindowOpen;
};

struct InputRecord {
    enum Kind : std::uint32_t { Button = 1, Wheel = 2, Move = 3, Key = 4, Text = 5, LetGoOfKeys = 6 };
    std::uint32_t kind = 0;
    // The pointer position and wheel total as of this record: what the GUI is given with it.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    MouseButtonEvent button;
    MouseWheelEvent wheel;
    MouseMoveEvent move;
    // A key that waited behind mouse records: its event (state 0 press, 1 release) as it came.
    KeyEvent key;
    std::uint32_t scanCode = 0;
    bool vkFinal = true;
    char32_t character = 0;
    std::string text;
};

// The last events, for GUI code that asks e.g. whether the last button event was a release.
class InputLogger {
public:
    InputLogger();
    ~InputLogger();
    KeyEvent m_lastKey;
    MouseButtonEvent m_lastMouseButton;
    MouseWheelEvent m_lastMouseWheel;
};
extern InputLogger* g_vorlixInputLogger;

class InputManager {
public:
    static constexpr std::uint32_t kNoKey = 255;

    InputManager();
    virtual ~InputManager() = default;

    void setTarget(InputTarget* target) { m_pTarget = target; }
    InputTarget* getTarget() const { return m_pTarget; }
    void setGuiSink(GuiInputSink sink) { m_gui = std::move(sink); }

    // vkFinal false: the code comes from the scan code (the device's own code is not final).
    void onKeyPress(std::uint32_t vk, std::uint32_t scanCode, std::uint32_t modifiers, bool vkFinal, char32_t character);
    void onKeyRelease(std::uint32_t vk, std::uint32_t scanCode, std::uint32_t modifiers, bool vkFinal);
    // Typed text goes to the GUI only: the game acts on keys.
    void onTextInput(const std::string& utf8);
    void queueMousePress(std::uint32_t button, std::uint32_t modifiers);
    void queueMouseRelease(std::uint32_t button, std::uint32_t modifiers);
    void queueMouseWheel(std::int32_t delta, std::uint32_t modifiers);
    void queueMouseMove(std::int32_t dx, std::int32_t dy, std::int32_t x, std::int32_t y, std::uint32_t modifiers);
    void update();
    // Lets go of every key the game holds down, as if each were released now (after the mouse
    // records waiting, when there are any); the GUI is not asked. For when the window loses the
    // keyboard: the real releases may never arrive, or reach some other window.
    void releaseHeldKeys();

    // Maps a scan code to a virtual-key code when the device gave none; the platform's table.
    std::function<std::uint32_t(std::uint32_t scanCode)> m_mapScanCode;

    bool isKeyDown(std::uint32_t vk) const { return vk < 256 && m_keyDown[vk] != 0; }
    std::size_t queuedRecords() const { return m_records.size(); }
    std::size_t queueCapacity() const { return m_records.capacity(); }

    std::int32_t m_iMouseX = 0;
    std::int32_t m_iMouseY = 0;
    std::int32_t m_iMouseZ = 0;

private:
    void push(InputRecord record);
    void deliverKeyPress(std::uint32_t vk, std::uint32_t scanCode, std::uint32_t modifiers, bool vkFinal, char32_t character);
    void deliverKeyRelease(std::uint32_t vk, std::uint32_t scanCode, std::uint32_t modifiers, bool vkFinal);
    void deliverText(const std::string& utf8);
    void letGoOfHeldKeys();

    InputTarget* m_pTarget = nullptr;
    GuiInputSink m_gui;
    std::array<std::uint8_t, 256> m_keyDown{};
    std::vector<InputRecord> m_records;
};
