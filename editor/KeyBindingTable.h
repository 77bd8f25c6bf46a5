#pragma once
// The editor's shortcuts: each numbered action has a key and an optional modifier (Windows
// virtual-key codes). Actions are polled (is the key held now) or run a function object when
// their key is pressed. Nothing is held and nothing runs while the main window lacks the keyboard
// focus or an edit box takes text. One process-wide table, made on first use.
#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace ordwright {

enum Action : std::int32_t {
    FastMove = 0,
    MoveForward = 1,
    MoveBack = 2,
    MoveLeft = 3,
    MoveRight = 4,
    MoveUp = 5,
    MoveDown = 6,
    FocusSelection = 7,
    CameraLook = 8,
    UseTool = 9,
    ToolModifier = 10,
    ToolModifierShift = 11,
    DeleteSelection = 12,
    ToggleBlueprints = 13,
    PlaceCharacter = 14,
    SelectToolKey = 15,
    TranslateToolKey = 16,
    RotateToolKey = 17,
    ScaleToolKey = 18,
    ReloadShaders = 19,
    Unused20 = 20,
    ToggleStatistics = 21,
    ToggleWireframe = 22,
    Undo = 23,
    ToggleTerrainHelper = 24,
    ProceduralPlacement = 25,
    PlaceGrid = 26,
    ToggleLocalSpace = 27,
};

class KeyBindingTable {
public:
    struct Binding {
        std::int32_t key = 0;
        std::int32_t modifier = 0;
    };

    static constexpr std::int32_t kLeftShift = 0xA0;
    static constexpr std::int32_t kLeftControl = 0xA2;

    static KeyBindingTable& getInstance();

    void setDefaults();
    void bind(std::int32_t action, std::function<void()> f);
    bool isDown(std::int32_t action);
    void onKeyDown(std::int32_t key);
    bool dispatchModified(std::int32_t key, std::int32_t modifier);
    // Whether the editor's window has the keyboard focus; without a test the table assumes it has.
    void setFocusTest(std::function<bool()> test) { m_focusTest = std::move(test); }
    void clearKeyStates()
    {
        keyState.fill(0);
        m_unseen.fill(false);
        m_releaseDue.fill(false);
    }
    // A key or button goes down or up. A press and its release that fall between two frames (a
    // quick click at a few frames a second) still count: the key stays held until the frame
    // after the press has seen it.
    void press(std::uint32_t key);
    void release(std::uint32_t key);
    // The frame has read the held keys: releases held back for it take effect.
    void endFrame();
    Binding binding(std::int32_t action) { return m_actions[action]; }
    // Back to the state of first use: no bindings, no function objects, no keys held.
    void reset();

    std::array<std::int32_t, 256> keyState{};
    bool textInputActive = false;

private:
    static std::int64_t combination(std::int32_t key, std::int32_t modifier)
    {
        return static_cast<std::int64_t>(static_cast<std::uint32_t>(key)) +
               (static_cast<std::int64_t>(modifier) << 32);
    }
    bool accepting() const { return !textInputActive && (!m_focusTest || m_focusTest()); }

    std::unordered_map<std::int32_t, Binding> m_actions;
    std::unordered_map<std::int64_t, std::function<void()>> m_callbacks;
    std::function<bool()> m_focusTest;
    // Pressed since the last frame; released before a frame saw the press.
    std::array<bool, 256> m_unseen{};
    std::array<bool, 256> m_releaseDue{};
};

}  // namespace ordwright
