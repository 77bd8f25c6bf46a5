#pragma once
// The tile editor's own small input layer: which virtual keys are down, the key of every editor
// action, and the shortcuts fired when a key is released.
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace tilebuilder {

enum EditorAction : std::uint32_t {
    Action_Fast = 0,
    Action_Forward = 1,
    Action_Backward = 2,
    Action_Left = 3,
    Action_Right = 4,
    Action_Up = 5,
    Action_Down = 6,
    Action_Focus = 7,
    Action_Look = 8,
    Action_Modifier = 9,
    Action_Duplicate = 10,
    Action_Delete = 11,
    Action_BlueprintFlag = 12,
    Action_PlaceCharacter = 13,
    Action_GizmoMove = 15,
    Action_GizmoRotate = 16,
    Action_GizmoScale = 17,
    Action_ReloadTextures = 19,
    Action_Information = 20,
    Action_PlaceGrid = 25,
    Action_GridSnap = 26,
};

namespace vk {
enum : std::uint32_t { LeftButton = 1, RightButton = 2, Shift = 16, Control = 17, LeftShift = 160, LeftControl = 162 };
}

class EditorInput {
public:
    struct ActionKey {
        std::uint32_t key = 0;
        std::uint32_t modifier = 0;
    };

    // The default keys of every action.
    EditorInput();

    bool isActionDown(std::uint32_t action) const;
    void bindAction(std::uint32_t action, std::function<void()> callback);
    void fireShortcut(std::uint32_t key);
    void setKey(std::uint32_t key, bool down)
    {
        if (key < 256) keysDown[key] = down ? 1 : 0;
    }
    bool isKeyDown(std::uint32_t key) const { return key < 256 && keysDown[key] != 0; }
    // Without the keyboard focus no action is down and no shortcut fires.
    void setFocus(bool focused) { m_bFocused = focused; }

    std::uint32_t keysDown[256] = {};
    mutable std::unordered_map<std::uint32_t, ActionKey> actionKeys;
    std::unordered_map<std::uint64_t, std::function<void()>> shortcuts;

private:
    bool m_bFocused = true;
};

}  // namespace tilebuilder
