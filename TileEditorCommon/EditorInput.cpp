/*
 * Maps actions to keys and released keys to callbacks. Held actions are polled through
 * isActionDown, while bindAction files a callback under the action's current key for fireShortcut
 * to find, so changing an action's key later does not move its shortcut.
 */
#include "TileEditorCommon/EditorInput.h"

namespace tilebuilder {

EditorInput::EditorInput()
{
    const std::pair<std::uint32_t, std::uint32_t> defaults[] = {
        {Action_Fast, vk::LeftShift}, {Action_Forward, 'W'},       {Action_Backward, 'S'},       {Action_Left, 'A'},
        {Action_Right, 'D'},          {Action_Up, ' '},            {Action_Down, vk::LeftControl}, {Action_Focus, 'F'},
        {Action_Look, vk::RightButton}, {Action_Modifier, vk::LeftControl}, {Action_Duplicate, vk::LeftShift},
        {Action_Delete, 46},          {Action_BlueprintFlag, 'H'}, {Action_PlaceCharacter, ' '}, {Action_GizmoMove, 'Q'},
        {Action_GizmoRotate, 'W'},    {Action_GizmoScale, 'E'},    {Action_ReloadTextures, 116}, {Action_Information, 'I'},
        {Action_PlaceGrid, 'G'},      {Action_GridSnap, 'S'},
    };
    for (const auto& [action, key] : defaults) actionKeys[action] = {key, 0};
}

bool EditorInput::isActionDown(std::uint32_t action) const
{
    // Looking up an unknown action inserts an entry with key 0, hence the mutable map.
    const ActionKey& entry = actionKeys[action];
    if (!m_bFocused) return false;
    return isKeyDown(entry.key);
}

void EditorInput::bindAction(std::uint32_t action, std::function<void()> callback)
{
    const ActionKey& entry = actionKeys[action];
    // The key fills the low 32 bits and the modifier the high 32. Actions sharing both share one
    // slot, and the last bound wins.
    shortcuts[std::uint64_t(entry.key) | std::uint64_t(entry.modifier) << 32] = std::move(callback);
}

void EditorInput::fireShortcut(std::uint32_t key)
{
    if (!m_bFocused) return;
    // Control is tried before Shift and one callback fires at most; a held modifier without a
    // shortcut falls through to the plain key.
    for (std::uint32_t modifier : {std::uint32_t(vk::LeftControl), std::uint32_t(vk::LeftShift)}) {
        if (!isKeyDown(modifier)) continue;
        const auto found = shortcuts.find(std::uint64_t(key) | std::uint64_t(modifier) << 32);
        if (found != shortcuts.end() && found->second) {
            found->second();
            return;
        }
    }
    const auto found = shortcuts.find(key);
    if (found != shortcuts.end() && found->second) found->second();
}

}  // namespace tilebuilder
