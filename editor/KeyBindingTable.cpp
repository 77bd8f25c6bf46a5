/*
 * Tracks which of 256 keys are down and ties action numbers to keys, either polled through isDown
 * or run as callbacks by onKeyDown. press and release feed the key states, and endFrame closes the
 * frame by applying postponed releases. Bindings must be in place before bind, which looks up the
 * action's key at that moment.
 */
#include "editor/KeyBindingTable.h"

namespace ordwright {

KeyBindingTable& KeyBindingTable::getInstance()
{
    static KeyBindingTable table;
    return table;
}

void KeyBindingTable::reset()
{
    m_actions.clear();
    m_callbacks.clear();
    clearKeyStates();
    textInputActive = false;
    m_focusTest = nullptr;
}

void KeyBindingTable::press(std::uint32_t key)
{
    if (key > 255)
        return;
    keyState[key] = 1;
    m_unseen[key] = true;
    // Pressing again within the frame cancels a postponed release, so the key stays down.
    m_releaseDue[key] = false;
}

void KeyBindingTable::release(std::uint32_t key)
{
    if (key > 255)
        return;
    // A key pressed and released within one frame stays down until endFrame, so polling in that
    // frame still sees it. Once endFrame has passed, a release takes effect at once.
    if (m_unseen[key])
        m_releaseDue[key] = true;
    else
        keyState[key] = 0;
}

void KeyBindingTable::endFrame()
{
    for (std::size_t key = 0; key < keyState.size(); ++key) {
        if (m_releaseDue[key])
            keyState[key] = 0;
        m_releaseDue[key] = m_unseen[key] = false;
    }
}

void KeyBindingTable::setDefaults()
{
    static constexpr struct {
        std::int32_t action, key, modifier;
    } kDefaults[] = {
        {0, 0xA0, 0},  {1, 0x57, 0},  {2, 0x53, 0},  {3, 0x41, 0},  {4, 0x44, 0},  {5, 0x45, 0},
        {6, 0x51, 0},  {10, 0xA2, 0}, {11, 0xA0, 0}, {7, 0x46, 0},  {12, 0x2E, 0}, {13, 0x48, 0},
        {8, 0x02, 0},  {9, 0x01, 0},  {15, 0x51, 0}, {16, 0x57, 0}, {17, 0x45, 0}, {18, 0x52, 0},
        {19, 0x78, 0}, {20, 0x79, 0}, {14, 0x20, 0}, {21, 0x49, 0}, {22, 0x7A, 0}, {23, 0x5A, 0xA2},
        {24, 0x48, 0xA2}, {25, 0x75, 0}, {26, 0x47, 0}, {27, 0x54, 0},
    };
    // Actions may share a key, as 1 and 16 share 0x57.
    for (const auto& entry : kDefaults)
        m_actions[entry.action] = {entry.key, entry.modifier};
}

void KeyBindingTable::bind(std::int32_t action, std::function<void()> f)
{
    const Binding b = m_actions[action];
    // Callbacks are stored by key combination, not by action. Binding a second action with the
    // same combination replaces the first callback, and changing an action's key later does not
    // move its callback.
    m_callbacks[combination(b.key, b.modifier)] = std::move(f);
}

bool KeyBindingTable::isDown(std::int32_t action)
{
    if (!accepting())
        return false;
    const Binding b = m_actions[action];
    // The binding's modifier is not tested here.
    return b.key >= 0 && b.key < 256 && keyState[static_cast<std::size_t>(b.key)] != 0;
}

void KeyBindingTable::onKeyDown(std::int32_t key)
{
    if (!accepting())
        return;
    // A modified combination goes first and ends the dispatch. If a modifier is held but has no
    // callback for this key, the plain binding runs instead.
    if (dispatchModified(key, kLeftControl) || dispatchModified(key, kLeftShift))
        return;
    const auto found = m_callbacks.find(combination(key, 0));
    if (found != m_callbacks.end() && found->second)
        found->second();
}

bool KeyBindingTable::dispatchModified(std::int32_t key, std::int32_t modifier)
{
    // The modifier's state comes from press, so press must have been called for it before this key
    // is dispatched.
    if (modifier < 0 || modifier >= 256 || keyState[static_cast<std::size_t>(modifier)] == 0)
        return false;
    const auto found = m_callbacks.find(combination(key, modifier));
    if (found == m_callbacks.end() || !found->second)
        return false;
    found->second();
    return true;
}

}  // namespace ordwright
