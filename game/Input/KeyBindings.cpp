/*
 * Keeps which action each key, mouse button and wheel direction triggers, on foot and seated, and
 * carries these bindings to and from a JSON file. Each mode has four tables (keys, buttons, wheel
 * up, wheel down), all sorted first by the exact set of modifiers. Changes to an on-foot binding
 * are copied to its seated counterpart through m_seatedActionOf, both in the setters and in
 * load(), where a list under the seated action's own name then replaces the copies. An entry
 * holding 0 is an input bound to nothing, which lookups treat differently from a missing entry.
 */
#include "game/Input/KeyBindings.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Services/PopUpManager.h"

#include <json/json.h>

KeyBindings* g_vorlixKeyBindings = nullptr;

namespace {

// These bits must agree with the modifiers in the input events, because the combined value is
// itself the table key: Alt with Shift is 0x5.
constexpr std::uint32_t kShift = 0x1;
constexpr std::uint32_t kCtrl = 0x2;
constexpr std::uint32_t kAlt = 0x4;

// Tries the exact modifier set, then no modifiers at all, in at most two passes. Ctrl+Shift (0x3)
// thus falls back to the plain key, never to Ctrl or Shift alone. That lets a plain binding work
// while an unrelated modifier is held.
template <typename Table>
std::int32_t lookupInput(const Table& table, std::uint32_t code, std::uint32_t modifiers)
{
    for (;;) {
        const auto outer = table.find(modifiers);
        if (outer != table.end()) {
            const auto inner = outer->second.find(code);
            // An entry holding 0 is returned as well, which stops the fallback: with 0 stored
            // under Shift for a key, Shift plus that key does nothing although the plain key is
            // bound.
            if (inner != outer->second.end()) return inner->second;
        }
        if (modifiers == 0) return 0;
        modifiers = 0;
    }
}

// The same fallback as lookupInput(), one level shallower: the table itself stands for the
// direction, so a modifier set leads straight to an action.
std::int32_t lookupScroll(const std::map<std::uint32_t, std::int32_t>& table, std::uint32_t modifiers)
{
    auto found = table.find(modifiers);
    if (found == table.end() && modifiers != 0) found = table.find(0);
    return found == table.end() ? 0 : found->second;
}

// Finds the binding number index of an action, in ascending order of modifier set and then of
// code. The count is the caller's and goes on from its present value, so one numbering can run
// across several tables. With two keys and one button bound and index 2, the key search returns
// false with count 2 and the button search then matches at once. On false the other outputs are
// left untouched.
template <typename Table>
bool findInInputTable(const Table& table, std::int32_t action, std::uint32_t& modifiers, std::uint32_t& code,
                      std::int32_t& count, std::int32_t index)
{
    for (const auto& [set, inputs] : table) {
        for (const auto& [input, bound] : inputs) {
            if (bound != action) continue;
            if (count == index) {
                modifiers = set;
                code = input;
                return true;
            }
            ++count;
        }
    }
    return false;
}

bool findInScrollTable(const std::map<std::uint32_t, std::int32_t>& table, std::int32_t action,
                       std::int32_t direction, std::uint32_t& modifiers, std::int32_t& directionOut,
                       std::int32_t& count, std::int32_t index)
{
    for (const auto& [set, bound] : table) {
        if (bound != action) continue;
        if (count == index) {
            modifiers = set;
            directionOut = direction;
            return true;
        }
        ++count;
    }
    return false;
}

// Writes only the modifiers that are set, since readBindingEntry() takes an absent one as off.
// Modifiers 0x5 with "K" and 81 give an object with Shift and Alt true and K 81.
Json::Value bindingObject(std::uint32_t modifiers, const char* inputMember, std::int32_t code)
{
    Json::Value entry(Json::objectValue);
    if (modifiers & kShift) entry["Shift"] = true;
    if (modifiers & kCtrl) entry["Ctrl"] = true;
    if (modifiers & kAlt) entry["Alt"] = true;
    entry[inputMember] = code;
    return entry;
}

template <typename NameOf>
void saveInputTable(const std::map<std::uint32_t, std::map<std::uint32_t, std::int32_t>>& table,
                    const char* inputMember, NameOf nameOf, Json::Value& keyBinds)
{
    for (const auto& [set, inputs] : table) {
        for (const auto& [input, action] : inputs) {
            // Action 0 has no name, so inputs bound to nothing are not written. Appending under a
            // name not yet present creates its array, and the same array collects the action's
            // bindings from the other tables.
            if (const char* name = nameOf(action))
                keyBinds[name].append(bindingObject(set, inputMember, static_cast<std::int32_t>(input)));
        }
    }
}

template <typename NameOf>
void saveScrollTable(const std::map<std::uint32_t, std::int32_t>& table, std::int32_t direction, NameOf nameOf,
                     Json::Value& keyBinds)
{
    for (const auto& [set, action] : table) {
        if (const char* name = nameOf(action)) keyBinds[name].append(bindingObject(set, "MS", direction));
    }
}

const char* onFootName(std::int32_t action)
{
    return actionName(static_cast<EAction>(action));
}

const char* seatedName(std::int32_t action)
{
    return seatedActionName(static_cast<ESeatedAction>(action));
}

// An empty indentation makes JsonCpp write the value on one line, which keeps a log message
// compact.
std::string compactText(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

}  // namespace

KeyBindings::KeyBindings()
{
    VORLIX_ASSERT(g_vorlixKeyBindings == nullptr);
    g_vorlixKeyBindings = this;
    // Relies on the ids running from 1 to kActionCount without gaps and on each having a name.
    for (std::int32_t id = 1; id <= kActionCount; ++id) {
        const auto action = static_cast<EAction>(id);
        m_actionIds.emplace(actionName(action), action);
        const ESeatedAction seated = seatedCounterpart(action);
        // Actions without a counterpart get no entry at all. The setters then leave the seated
        // tables alone, whereas a counterpart of None would write 0 there.
        if (seated != ESeatedAction::None) m_seatedActionOf.emplace(action, seated);
    }
    // Unbinding on foot also unbinds the seated twin.
    m_seatedActionOf.emplace(EAction::None, ESeatedAction::None);
    for (std::int32_t id = 1; id <= kSeatedActionCount; ++id) {
        const auto action = static_cast<ESeatedAction>(id);
        m_seatedActionIds.emplace(seatedActionName(action), action);
    }
}

KeyBindings::~KeyBindings()
{
    if (g_vorlixKeyBindings == this) g_vorlixKeyBindings = nullptr;
}

void KeyBindings::clearBindings()
{
    m_keyTable.clear();
    m_mouseButtonTable.clear();
    m_scrollUpTable.clear();
    m_scrollDownTable.clear();
    m_seatedKeyTable.clear();
    m_seatedMouseButtonTable.clear();
    m_seatedScrollUpTable.clear();
    m_seatedScrollDownTable.clear();
}

// Fills the tables directly rather than through the setters, so nothing is copied from on foot to
// seated: the seated defaults come entirely from their own list.
void KeyBindings::setDefaults()
{
    clearBindings();
    for (const DefaultBinding& binding : defaultBindings()) {
        switch (binding.input) {
        case EBindingInput::Key:
            m_keyTable[binding.modifiers][static_cast<std::uint32_t>(binding.code)] = binding.action;
            break;
        case EBindingInput::MouseButton:
            m_mouseButtonTable[binding.modifiers][static_cast<std::uint32_t>(binding.code)] = binding.action;
            break;
        case EBindingInput::MouseScroll:
            (binding.code > 0 ? m_scrollUpTable : m_scrollDownTable)[binding.modifiers] = binding.action;
            break;
        case EBindingInput::None:
            break;
        }
    }
    for (const DefaultBinding& binding : defaultSeatedBindings()) {
        // Every input that is not a key is filed as a mouse button here, so the seated defaults
        // may hold keys and mouse buttons only.
        auto& table = binding.input == EBindingInput::Key ? m_seatedKeyTable : m_seatedMouseButtonTable;
        table[binding.modifiers][static_cast<std::uint32_t>(binding.code)] = binding.action;
    }
}

EAction KeyBindings::getKeyAction(std::uint32_t key, std::uint32_t modifiers) const
{
    return static_cast<EAction>(lookupInput(m_keyTable, key, modifiers));
}

EAction KeyBindings::getMouseButtonAction(std::uint32_t button, std::uint32_t modifiers) const
{
    return static_cast<EAction>(lookupInput(m_mouseButtonTable, button, modifiers));
}

EAction KeyBindings::getScrollAction(std::int32_t direction, std::uint32_t modifiers) const
{
    // Without a direction there is no table to choose, so 0 means no action rather than down.
    if (direction == 0) return EAction::None;
    return static_cast<EAction>(lookupScroll(direction > 0 ? m_scrollUpTable : m_scrollDownTable, modifiers));
}

ESeatedAction KeyBindings::getSeatedKeyAction(std::uint32_t key, std::uint32_t modifiers) const
{
    return static_cast<ESeatedAction>(lookupInput(m_seatedKeyTable, key, modifiers));
}

ESeatedAction KeyBindings::getSeatedMouseButtonAction(std::uint32_t button, std::uint32_t modifiers) const
{
    return static_cast<ESeatedAction>(lookupInput(m_seatedMouseButtonTable, button, modifiers));
}

ESeatedAction KeyBindings::getSeatedScrollAction(std::int32_t direction, std::uint32_t modifiers) const
{
    if (direction == 0) return ESeatedAction::None;
    return static_cast<ESeatedAction>(
        lookupScroll(direction > 0 ? m_seatedScrollUpTable : m_seatedScrollDownTable, modifiers));
}

// The caller sets count to 0 before the first search and hands it on to the button and wheel
// searches to number all bindings of an action in one row.
bool KeyBindings::findKeyBinding(EAction action, std::uint32_t& modifiers, std::uint32_t& key,
                                 std::int32_t& count, std::int32_t index) const
{
    return findInInputTable(m_keyTable, static_cast<std::int32_t>(action), modifiers, key, count, index);
}

bool KeyBindings::findMouseButtonBinding(EAction action, std::uint32_t& modifiers, std::uint32_t& button,
                                         std::int32_t& count, std::int32_t index) const
{
    return findInInputTable(m_mouseButtonTable, static_cast<std::int32_t>(action), modifiers, button, count, index);
}

bool KeyBindings::findScrollBinding(EAction action, std::uint32_t& modifiers, std::int32_t& direction,
                                    std::int32_t& count, std::int32_t index) const
{
    const auto id = static_cast<std::int32_t>(action);
    // Wheel up is numbered before wheel down. The second search runs only when the first found
    // nothing, and it continues with the count the first one left.
    return findInScrollTable(m_scrollUpTable, id, 1, modifiers, direction, count, index) ||
           findInScrollTable(m_scrollDownTable, id, -1, modifiers, direction, count, index);
}

// Index 0 with a fresh count gives the first match, which is the one with the lowest modifier set
// and, within that, the lowest key code.
bool KeyBindings::findFirstSeatedKeyBinding(ESeatedAction action, std::uint32_t& modifiers, std::uint32_t& key) const
{
    std::int32_t count = 0;
    return findInInputTable(m_seatedKeyTable, static_cast<std::int32_t>(action), modifiers, key, count, 0);
}

bool KeyBindings::findFirstSeatedMouseButtonBinding(ESeatedAction action, std::uint32_t& modifiers,
                                                    std::uint32_t& button) const
{
    std::int32_t count = 0;
    return findInInputTable(m_seatedMouseButtonTable, static_cast<std::int32_t>(action), modifiers, button, count, 0);
}

bool KeyBindings::findFirstSeatedScrollBinding(ESeatedAction action, std::uint32_t& modifiers,
                                               std::int32_t& direction) const
{
    std::int32_t count = 0;
    const auto id = static_cast<std::int32_t>(action);
    return findInScrollTable(m_seatedScrollUpTable, id, 1, modifiers, direction, count, 0) ||
           findInScrollTable(m_seatedScrollDownTable, id, -1, modifiers, direction, count, 0);
}

// Replaces whatever this input did before but leaves the action's other inputs bound. Passing None
// stores 0 in both modes, because the constructor pairs None with None.
void KeyBindings::setKeyBinding(EAction action, std::uint32_t modifiers, std::uint32_t key)
{
    m_keyTable[modifiers][key] = static_cast<std::int32_t>(action);
    const auto seated = m_seatedActionOf.find(action);
    // For an action without a counterpart the seated table keeps what it had, so the same key can
    // go on serving another action while seated.
    if (seated != m_seatedActionOf.end())
        m_seatedKeyTable[modifiers][key] = static_cast<std::int32_t>(seated->second);
}

void KeyBindings::setMouseButtonBinding(EAction action, std::uint32_t modifiers, std::uint32_t button)
{
    m_mouseButtonTable[modifiers][button] = static_cast<std::int32_t>(action);
    const auto seated = m_seatedActionOf.find(action);
    if (seated != m_seatedActionOf.end())
        m_seatedMouseButtonTable[modifiers][button] = static_cast<std::int32_t>(seated->second);
}

void KeyBindings::setScrollBinding(EAction action, std::uint32_t modifiers, std::int32_t direction)
{
    // Direction 0 counts as down on both sides.
    (direction < 1 ? m_scrollDownTable : m_scrollUpTable)[modifiers] = static_cast<std::int32_t>(action);
    const auto seated = m_seatedActionOf.find(action);
    if (seated != m_seatedActionOf.end())
        (direction > 0 ? m_seatedScrollUpTable : m_seatedScrollDownTable)[modifiers] =
            static_cast<std::int32_t>(seated->second);
}

// Stores 0 instead of erasing, so the inputs stay in the tables as bound to nothing. Changing
// values in place also keeps the loops' iterators valid.
void KeyBindings::clearSeatedBindings(ESeatedAction action)
{
    const auto id = static_cast<std::int32_t>(action);
    for (InputTable* table : {&m_seatedKeyTable, &m_seatedMouseButtonTable}) {
        for (auto& [set, inputs] : *table) {
            for (auto& [input, bound] : inputs) {
                if (bound == id) bound = 0;
            }
        }
    }
    for (ScrollTable* table : {&m_seatedScrollUpTable, &m_seatedScrollDownTable}) {
        for (auto& [set, bound] : *table) {
            if (bound == id) bound = 0;
        }
    }
}

// Adds Alt+1, 2 and 3, Alt+Q and Alt+Shift+Q as hotbar keys, on foot only.
void KeyBindings::addHotbarBindings()
{
    struct Hotbar {
        std::uint32_t modifiers;
        std::uint32_t key;
        EAction action;
    };
    const Hotbar hotbar[] = {
        {kAlt, 49, EAction::SelectHotbar1}, {kAlt, 50, EAction::SelectHotbar2},
        {kAlt, 51, EAction::SelectHotbar3}, {kAlt, 81, EAction::NextHotbar},
        {kAlt | kShift, 81, EAction::PreviousHotbar},
    };
    for (const Hotbar& binding : hotbar) {
        // Indexing creates a missing slot with value 0, so one test covers both an absent entry
        // and one bound to nothing. A combination already in use keeps its action.
        std::int32_t& slot = m_keyTable[binding.modifiers][binding.key];
        if (slot == 0) slot = static_cast<std::int32_t>(binding.action);
    }
}

// Reads one binding object, for example Alt true and K 81 into Key, 0x4 and 81. Modifier bits are
// added to the value passed in, so the caller must start from 0. A member that is unknown or of
// the wrong type is logged and skipped while the rest still counts; the result is false when no
// input member was usable.
bool KeyBindings::readBindingEntry(const Json::Value& entry, EBindingInput& input, std::uint32_t& modifiers,
                                   std::int32_t& code) const
{
    if (!entry.isObject()) {
        LOG_ERROR("Unknown input type in key binding configuration: ", compactText(entry));
        return false;
    }
    bool found = false;
    // Member names come sorted byte-wise, so of several input members the last of K, MB, MS wins.
    for (const std::string& name : entry.getMemberNames()) {
        const Json::Value& value = entry[name];
        if ((name == "MB" || name == "K" || name == "MS") && value.isInt()) {
            input = name == "K" ? EBindingInput::Key
                  : name == "MB" ? EBindingInput::MouseButton
                                 : EBindingInput::MouseScroll;
            code = value.asInt();
            found = true;
        } else if ((name == "Alt" || name == "Ctrl" || name == "Shift") && value.isBool()) {
            // A modifier written as false is valid and changes nothing.
            if (value.asBool()) modifiers |= name == "Alt" ? kAlt : name == "Ctrl" ? kCtrl : kShift;
        } else {
            LOG_ERROR("Unknown input type in key binding configuration: ", compactText(entry));
        }
    }
    return found;
}

bool KeyBindings::load()
{
    const std::string& path = g_keyBindingsFilePath;
    if (path.empty()) return false;
    const std::string text = readKeyBindingsFile(path);
    if (text.empty()) return false;
    // Up to here a return leaves the current bindings as they were. From here on they are gone,
    // and a parse failure returns false with all tables empty.
    clearBindings();

    Json::Value root;
    std::string errors;
    if (!parseUserJsonFile(text, root, errors)) {
        LOG_ERROR("Failed to parse ", path, ":\n", errors);
        keepDamagedUserFile(path, text);
        return false;
    }
    // JsonCpp's find() takes the name as a begin and end pointer, hence the length of 8, and gives
    // null for a missing member without adding it.
    const Json::Value* keyBinds = root.find("KeyBinds", "KeyBinds" + 8);
    // Gives null for a missing name or a value that is not an array, which both passes skip. It
    // also covers the null "KeyBinds" that save() writes when nothing is bound.
    const auto bindingsOf = [&](const char* name) -> const Json::Value* {
        if (!keyBinds || !keyBinds->isObject()) return nullptr;
        const Json::Value* member = keyBinds->find(name, name + std::char_traits<char>::length(name));
        return member && member->isArray() ? member : nullptr;
    };

    // The on-foot pass comes first because it also fills the seated tables, which the second pass
    // may override. If two actions claim the same input, the one with the higher id wins, as it is
    // stored later.
    for (std::int32_t id = 1; id <= kActionCount; ++id) {
        const auto action = static_cast<EAction>(id);
        const char* name = actionName(action);
        const Json::Value* list = bindingsOf(name);
        if (!list) continue;
        const auto twin = m_seatedActionOf.find(action);
        const bool hasTwin = twin != m_seatedActionOf.end();
        const std::int32_t seated = hasTwin ? static_cast<std::int32_t>(twin->second) : 0;
        for (const Json::Value& entry : *list) {
            EBindingInput input = EBindingInput::None;
            std::uint32_t modifiers = 0;
            std::int32_t code = 0;
            // The result can be ignored: an entry without a usable input leaves input at None,
            // which the switch skips.
            readBindingEntry(entry, input, modifiers, code);
            // A negative code wraps, -1 becoming 4294967295, and saveInputTable() casts it back to
            // the same number.
            const auto input32 = static_cast<std::uint32_t>(code);
            switch (input) {
            case EBindingInput::Key:
                m_keyTable[modifiers][input32] = id;
                if (hasTwin) m_seatedKeyTable[modifiers][input32] = seated;
                break;
            case EBindingInput::MouseButton:
                m_mouseButtonTable[modifiers][input32] = id;
                if (hasTwin) m_seatedMouseButtonTable[modifiers][input32] = seated;
                break;
            case EBindingInput::MouseScroll:
                // Only the sign of a wheel code matters: 3 binds wheel up just as 1 does, and is
                // saved as 1. Zero names no direction and is dropped.
                if (code == 0) {
                    LOG_WARNING("Wierd mouse scroll bind:", name);
                } else {
                    (code > 0 ? m_scrollUpTable : m_scrollDownTable)[modifiers] = id;
                    if (hasTwin) (code > 0 ? m_seatedScrollUpTable : m_seatedScrollDownTable)[modifiers] = seated;
                }
                break;
            case EBindingInput::None:
                break;
            }
        }
    }

    for (std::int32_t id = 1; id <= kSeatedActionCount; ++id) {
        const auto action = static_cast<ESeatedAction>(id);
        const char* name = seatedActionName(action);
        const Json::Value* list = bindingsOf(name);
        if (!list) continue;
        // A seated action's own list replaces what the on-foot pass copied for it, so the copies
        // go first. An empty array therefore leaves the action without inputs, while a missing one
        // keeps the copies.
        clearSeatedBindings(action);
        for (const Json::Value& entry : *list) {
            EBindingInput input = EBindingInput::None;
            std::uint32_t modifiers = 0;
            std::int32_t code = 0;
            readBindingEntry(entry, input, modifiers, code);
            const auto input32 = static_cast<std::uint32_t>(code);
            switch (input) {
            case EBindingInput::Key:
                m_seatedKeyTable[modifiers][input32] = id;
                break;
            case EBindingInput::MouseButton:
                m_seatedMouseButtonTable[modifiers][input32] = id;
                break;
            case EBindingInput::MouseScroll:
                if (code == 0)
                    LOG_WARNING("Wierd mouse scroll bind:", name);
                else
                    (code > 0 ? m_seatedScrollUpTable : m_seatedScrollDownTable)[modifiers] = id;
                break;
            case EBindingInput::None:
                break;
            }
        }
    }

    const Json::Value* version = root.find("Version", "Version" + 7);
    // A missing or non-integer version counts as -1 and so as older than 1.
    const std::int32_t fileVersion = version && version->isInt() ? version->asInt() : -1;
    // Runs after both passes so that combinations the file uses itself are respected. A file
    // written by save() has version 1 and is left alone, so hotbar keys the player has rebound or
    // removed do not return.
    if (fileVersion < 1) addHotbarBindings();
    return true;
}

// Writes on-foot and seated bindings under separate names, since load() reads each seated action's
// list on its own.
bool KeyBindings::save()
{
    Json::Value keyBinds;  // null until the first binding is appended
    saveInputTable(m_keyTable, "K", onFootName, keyBinds);
    saveInputTable(m_mouseButtonTable, "MB", onFootName, keyBinds);
    saveScrollTable(m_scrollUpTable, 1, onFootName, keyBinds);
    saveScrollTable(m_scrollDownTable, -1, onFootName, keyBinds);
    saveInputTable(m_seatedKeyTable, "K", seatedName, keyBinds);
    saveInputTable(m_seatedMouseButtonTable, "MB", seatedName, keyBinds);
    saveScrollTable(m_seatedScrollUpTable, 1, seatedName, keyBinds);
    saveScrollTable(m_seatedScrollDownTable, -1, seatedName, keyBinds);

    Json::Value root(Json::objectValue);
    root["KeyBinds"] = keyBinds;
    // Must stay at 1 or above, or load() would add the hotbar keys again to every saved file.
    root["Version"] = 1;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    const std::string text = writer.write(root);
#pragma GCC diagnostic pop
    // The flag is a member and not a local, so it outlives this call and is there for the next
    // save.
    return tellUserFileWrite("key bindings", writeKeyBindingsFile(g_keyBindingsFilePath, text), m_bWriteFailureTold);
}

// load() takes an empty result as nothing to load and keeps the current bindings.
std::string readKeyBindingsFile(const std::string& path)
{
    return readTextFile(path);
}

WriteResult writeKeyBindingsFile(const std::string& path, const std::string& text)
{
    return writeStringToFile(path, text);
}
