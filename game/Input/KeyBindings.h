#pragma once
// Which action an input triggers: keys, mouse buttons and wheel directions, each with the
// modifier set held at the time (0x1 Shift, 0x2 Ctrl, 0x4 Alt), in one family of tables for the
// player on foot and one for the player seated. Stored per user in "keybinds.json". Main thread
// only.
#include "VorlixCommon/Framework/WriteResult.h"
#include "game/Input/Actions.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

class KeyBindings {
public:
    KeyBindings();
    ~KeyBindings();
    KeyBindings(const KeyBindings&) = delete;
    KeyBindings& operator=(const KeyBindings&) = delete;

    // Rebuilds every table from g_keyBindingsFilePath. False when there is no path, no file, an
    // empty file or text that does not parse; the caller then enters the defaults.
    bool load();
    // Writes every binding; true when the file was replaced (a failed write keeps the old file and
    // is told to the player, tellUserFileWrite).
    bool save();
    void setDefaults();

    // A combination without a binding of its own falls back to the same input without modifiers.
    // An input explicitly unbound (set to 0) does not fall back.
    EAction getKeyAction(std::uint32_t key, std::uint32_t modifiers) const;
    EAction getMouseButtonAction(std::uint32_t button, std::uint32_t modifiers) const;
    // Any direction above 0 is up, below 0 down; 0 triggers nothing.
    EAction getScrollAction(std::int32_t direction, std::uint32_t modifiers) const;
    ESeatedAction getSeatedKeyAction(std::uint32_t key, std::uint32_t modifiers) const;
    ESeatedAction getSeatedMouseButtonAction(std::uint32_t button, std::uint32_t modifiers) const;
    ESeatedAction getSeatedScrollAction(std::int32_t direction, std::uint32_t modifiers) const;

    // The index-th binding of an action, counted across keys, then mouse buttons, then wheel (up
    // before down) with one count the caller starts at 0 and passes from call to call. Bindings
    // are visited by ascending modifier set, then ascending code.
    bool findKeyBinding(EAction action, std::uint32_t& modifiers, std::uint32_t& key, std::int32_t& count,
                        std::int32_t index) const;
    bool findMouseButtonBinding(EAction action, std::uint32_t& modifiers, std::uint32_t& button,
                                std::int32_t& count, std::int32_t index) const;
    bool findScrollBinding(EAction action, std::uint32_t& modifiers, std::int32_t& direction,
                           std::int32_t& count, std::int32_t index) const;
    bool findFirstSeatedKeyBinding(ESeatedAction action, std::uint32_t& modifiers, std::uint32_t& key) const;
    bool findFirstSeatedMouseButtonBinding(ESeatedAction action, std::uint32_t& modifiers,
                                           std::uint32_t& button) const;
    bool findFirstSeatedScrollBinding(ESeatedAction action, std::uint32_t& modifiers,
                                      std::int32_t& direction) const;

    // Binds the input to the action (EAction::None unbinds) and the same input of the seated
    // tables to the action's seated counterpart, when it has one.
    void setKeyBinding(EAction action, std::uint32_t modifiers, std::uint32_t key);
    void setMouseButtonBinding(EAction action, std::uint32_t modifiers, std::uint32_t button);
    void setScrollBinding(EAction action, std::uint32_t modifiers, std::int32_t direction);

private:
    // modifier set -> input code -> action id; entries holding 0 mark an unbound input.
    using InputTable = std::map<std::uint32_t, std::map<std::uint32_t, std::int32_t>>;
    // modifier set -> action id.
    using ScrollTable = std::map<std::uint32_t, std::int32_t>;

    void clearBindings();
    void clearSeatedBindings(ESeatedAction action);
    void addHotbarBindings();
    bool readBindingEntry(const Json::Value& entry, EBindingInput& input, std::uint32_t& modifiers,
                          std::int32_t& code) const;

    std::unordered_map<std::string, EAction> m_actionIds;
    std::unordered_map<std::string, ESeatedAction> m_seatedActionIds;
    std::map<EAction, ESeatedAction> m_seatedActionOf;
    // A failed save was shown to the player; cleared by the next save that lands.
    bool m_bWriteFailureTold = false;
    InputTable m_keyTable;
    InputTable m_mouseButtonTable;
    ScrollTable m_scrollUpTable;
    ScrollTable m_scrollDownTable;
    InputTable m_seatedKeyTable;
    InputTable m_seatedMouseButtonTable;
    ScrollTable m_seatedScrollUpTable;
    ScrollTable m_seatedScrollDownTable;
};

extern KeyBindings* g_vorlixKeyBindings;

// The file's whole text without a leading byte-order mark; empty when it cannot be read.
std::string readKeyBindingsFile(const std::string& path);
// True when the file was replaced by the text.
WriteResult writeKeyBindingsFile(const std::string& path, const std::string& text);
