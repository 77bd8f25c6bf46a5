/*
 * Checks how KeyBindings looks up, searches, changes, loads and saves its bindings. The fixture
 * points the global g_keyBindingsFilePath, which load and save work on, at a file in a temporary
 * folder. Tests fill the tables from setDefaults, single set calls or JSON text, then read them
 * back through the on-foot and seated lookups. The console records what loading logs. Making a
 * second KeyBindings changes the global g_vorlixKeyBindings, so a test that does so has to put the
 * pointer back.
 */
#include "Framework/DirectoryManagerTestSupport.h"

#include "game/Input/KeyBindings.h"

#include <gtest/gtest.h>

#include <set>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Bits that combine with |: Alt and Shift together are 0x5, which is looked up as a combination of
// its own.
constexpr std::uint32_t kShift = 0x1, kCtrl = 0x2, kAlt = 0x4;

// The constructor body runs after the members exist, so m_temp can already give the path. The
// destructor body runs before they go, so the path is emptied while the folder's object still
// lives.
class KeyBindingsTest : public ::testing::Test {
protected:
    KeyBindingsTest() { g_keyBindingsFilePath = m_temp / "keybinds.json"; }
    ~KeyBindingsTest() override { g_keyBindingsFilePath.clear(); }

    // Replaces the whole file and hands back load's own result, so a test can expect false for
    // damaged text. What the tables held before the call is still there when load starts.
    bool loadText(const std::string& text)
    {
        writeFile(g_keyBindingsFilePath, text);
        return m_bindings.load();
    }

    testsupport::TempFolder m_temp;
    testsupport::RecordingConsole m_console;
    KeyBindings m_bindings;
};

// A lookup tries the exact modifiers first and the bare key second. 87 with Shift has no entry, so
// it gives Forward from (87, 0), while 81 with Shift has its own. It does not work the other way:
// 90 is bound with Alt, and without Alt it gives None.
TEST_F(KeyBindingsTest, DefaultLookupsFallBackToNoModifiers)
{
    m_bindings.setDefaults();
    struct KeyCase {
        std::uint32_t key, modifiers;
        EAction action;
    };
    const KeyCase keys[] = {
        {87, kShift, EAction::Forward},  // Shift has only Q of its own
        {81, kShift, EAction::PreviousCreateRotation},
        {81, 0, EAction::NextCreateRotation},
        {81, kAlt, EAction::NextHotbar},
        {81, kAlt | kShift, EAction::PreviousHotbar},
        {16, kShift, EAction::Sprint},  // the Shift key arrives with its own modifier
        {17, kCtrl, EAction::Crawl},
        {49, 0, EAction::MenuItem0},
        {48, 0, EAction::MenuItem9},
        {90, 0, EAction::None},
        {90, kAlt, EAction::HideGui},
    };
    for (const KeyCase& c : keys) EXPECT_EQ(m_bindings.getKeyAction(c.key, c.modifiers), c.action) << c.key;

    // Only the sign of the wheel step matters: 120 and 1 both mean up, -120 and -1 both mean down.
    // A step of 0 finds nothing here, although setScrollBinding accepts 0.
    struct WheelCase {
        std::int32_t direction;
        std::uint32_t modifiers;
        EAction action;
    };
    const WheelCase wheels[] = {
        {120, kAlt, EAction::ZoomIn},
        {1, kCtrl, EAction::PreviousMenuItem},
        {-120, 0, EAction::NextMenuItem},
        {-1, kShift, EAction::NextCreateRotation},
        {0, kAlt, EAction::None},
    };
    for (const WheelCase& c : wheels)
        EXPECT_EQ(m_bindings.getScrollAction(c.direction, c.modifiers), c.action) << c.direction;

    EXPECT_EQ(m_bindings.getMouseButtonAction(2, 0), EAction::Camera);
    EXPECT_EQ(m_bindings.getMouseButtonAction(1, kCtrl), EAction::Attack);
    EXPECT_EQ(m_bindings.getSeatedKeyAction(87, 0), ESeatedAction::Forward);
    EXPECT_EQ(m_bindings.getSeatedKeyAction(27, 0), ESeatedAction::Exit);
    // On foot button 2 is Camera. The seated table is a separate one and holds nothing for it.
    EXPECT_EQ(m_bindings.getSeatedMouseButtonAction(2, 0), ESeatedAction::None);
    EXPECT_EQ(m_bindings.getSeatedMouseButtonAction(0, 0), ESeatedAction::Create);
}

// The find methods search by action. index picks which of its bindings is wanted, and count is
// read and raised by the search, so the caller must set it to 0 before a new search.
TEST_F(KeyBindingsTest, EveryActionHasADefaultAndIndexSearchesShareOneCount)
{
    m_bindings.setDefaults();
    std::uint32_t modifiers = 0, code = 0;
    std::int32_t direction = 0;
    // Ids start at 1 because 0 is None. With index 0, the first table that holds the action ends
    // the || chain, and count starts afresh for each action.
    for (std::int32_t id = 1; id <= kActionCount; ++id) {
        std::int32_t count = 0;
        const auto action = static_cast<EAction>(id);
        const bool found = m_bindings.findKeyBinding(action, modifiers, code, count, 0) ||
                           m_bindings.findMouseButtonBinding(action, modifiers, code, count, 0) ||
                           m_bindings.findScrollBinding(action, modifiers, direction, count, 0);
        EXPECT_TRUE(found) << actionName(action);
    }
    for (std::int32_t id = 1; id <= kSeatedActionCount; ++id) {
        const auto action = static_cast<ESeatedAction>(id);
        EXPECT_TRUE(m_bindings.findFirstSeatedKeyBinding(action, modifiers, code) ||
                    m_bindings.findFirstSeatedMouseButtonBinding(action, modifiers, code))
            << seatedActionName(action);
        // The defaults bind no seated action to the wheel, so each must be reachable by key or
        // button.
        EXPECT_FALSE(m_bindings.findFirstSeatedScrollBinding(action, modifiers, direction));
    }

    // A set, because the test does not care which of the two Inventory keys comes first.
    std::set<std::uint32_t> inventoryKeys;
    for (std::int32_t index = 0; index < 2; ++index) {
        std::int32_t count = 0;
        ASSERT_TRUE(m_bindings.findKeyBinding(EAction::Inventory, modifiers, code, count, index));
        EXPECT_EQ(modifiers, 0u);
        inventoryKeys.insert(code);
    }
    EXPECT_EQ(inventoryKeys, (std::set<std::uint32_t>{73, 66}));
    std::int32_t count = 0;
    // Index 2 is one past the last key. The failed search leaves the 2 keys it passed in count,
    // and the button search goes on from there and adds none.
    EXPECT_FALSE(m_bindings.findKeyBinding(EAction::Inventory, modifiers, code, count, 2));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(m_bindings.findMouseButtonBinding(EAction::Inventory, modifiers, code, count, 2));
    EXPECT_EQ(count, 2);

    // ZoomIn: key X first, then the wheel; the shared count carries across the tables.
    count = 0;
    // Index 1 asks for ZoomIn's second binding. The key search passes X and raises count to 1, the
    // button search adds nothing, and so the wheel entry matches as number 1. With count set back
    // to 0 between the calls, the wheel entry would be number 0 and not be found.
    EXPECT_FALSE(m_bindings.findKeyBinding(EAction::ZoomIn, modifiers, code, count, 1));
    EXPECT_FALSE(m_bindings.findMouseButtonBinding(EAction::ZoomIn, modifiers, code, count, 1));
    ASSERT_TRUE(m_bindings.findScrollBinding(EAction::ZoomIn, modifiers, direction, count, 1));
    EXPECT_EQ(modifiers, kAlt);
    EXPECT_EQ(direction, 1);
    count = 0;
    ASSERT_TRUE(m_bindings.findScrollBinding(EAction::NextMenuItem, modifiers, direction, count, 0));
    EXPECT_EQ(modifiers, 0u);
    EXPECT_EQ(direction, -1);
}

// A change to an on-foot binding is carried to the seated action of the same name, where there is
// one.
TEST_F(KeyBindingsTest, SettingBindingsFollowsTheSeatedTwin)
{
    m_bindings.setDefaults();
    m_bindings.setKeyBinding(EAction::None, kShift, 87);
    EXPECT_EQ(m_bindings.getKeyAction(87, kShift), EAction::None);  // the stored 0 stops the fallback
    EXPECT_EQ(m_bindings.getKeyAction(87, 0), EAction::Forward);

    m_bindings.setKeyBinding(EAction::Forward, 0, 84);
    EXPECT_EQ(m_bindings.getSeatedKeyAction(84, 0), ESeatedAction::Forward);
    // Sprint takes 84 on foot only, so the two tables now differ for this key.
    m_bindings.setKeyBinding(EAction::Sprint, 0, 84);
    EXPECT_EQ(m_bindings.getKeyAction(84, 0), EAction::Sprint);
    EXPECT_EQ(m_bindings.getSeatedKeyAction(84, 0), ESeatedAction::Forward);
    // Setting None clears the seated entry too, unlike Sprint above.
    m_bindings.setKeyBinding(EAction::None, 0, 87);
    EXPECT_EQ(m_bindings.getSeatedKeyAction(87, 0), ESeatedAction::None);

    m_bindings.setMouseButtonBinding(EAction::Use, kCtrl, 3);
    EXPECT_EQ(m_bindings.getSeatedMouseButtonAction(3, kCtrl), ESeatedAction::Use);
    m_bindings.setScrollBinding(EAction::Jump, kCtrl, 0);  // direction 0 counts as down
    EXPECT_EQ(m_bindings.getScrollAction(-1, kCtrl), EAction::Jump);
    std::uint32_t modifiers = 0;
    std::int32_t direction = 0;
    ASSERT_TRUE(m_bindings.findFirstSeatedScrollBinding(ESeatedAction::Jump, modifiers, direction));
    EXPECT_EQ(direction, -1);

    ASSERT_TRUE(m_bindings.save());
    const std::string text = readFile(g_keyBindingsFilePath);
    // Modifiers that are not held are left out of the file instead of being written as false.
    EXPECT_EQ(text.find("\"Shift\" : false"), std::string::npos);
    ASSERT_TRUE(m_bindings.load());
    EXPECT_EQ(m_bindings.getKeyAction(87, kShift), EAction::None);  // unbound: not saved, so no entry
    EXPECT_EQ(m_bindings.getKeyAction(87, 0), EAction::None);
}

TEST_F(KeyBindingsTest, LoadReadsBindingObjectsAndSeatedOverrides)
{
    // One file text with the lookups it must lead to. The check gets a const reference, so it can
    // read the bindings but not change them for the next case.
    struct Case {
        const char* name;
        std::string file;
        std::function<void(const KeyBindings&)> check;
    };
    const Case cases[] = {
        {"on-foot binding copies to the seated twin",
         R"({"KeyBinds": {"Forward": [{"K": 87}]}, "Version": 1})",
         [](const KeyBindings& b) {
             EXPECT_EQ(b.getKeyAction(87, 0), EAction::Forward);
             EXPECT_EQ(b.getSeatedKeyAction(87, 0), ESeatedAction::Forward);
         }},
        {"a seated member replaces the copied bindings",
         R"({"KeyBinds": {"Forward": [{"K": 87}], "C_Forward": [{"K": 73}]}, "Version": 1})",
         [](const KeyBindings& b) {
             EXPECT_EQ(b.getSeatedKeyAction(73, 0), ESeatedAction::Forward);
             EXPECT_EQ(b.getSeatedKeyAction(87, 0), ESeatedAction::None);
         }},
        {"modifiers, several inputs, letter case",
         "\xEF\xBB\xBF" R"({"KeyBinds": {"Jump": [{"K": 87, "Shift": false}, {"K": 32, "MB": 1, "Ctrl": true}],
                             "forward": [{"K": 70}], "Chat": [{"MS": -1, "Alt": true}]}, "Version": 1})",
         [](const KeyBindings& b) {
             // A modifier written as false counts as not held, and the byte order mark ahead of
             // the text does not stop the parser.
             EXPECT_EQ(b.getKeyAction(87, 0), EAction::Jump);
             EXPECT_EQ(b.getMouseButtonAction(1, kCtrl), EAction::Jump);  // MB sorts after K
             // One object gives one binding: with both K and MB present the button wins, and key
             // 32 stays free.
             EXPECT_EQ(b.getKeyAction(32, kCtrl), EAction::None);
             // Action names must match in letter case, so "forward" binds nothing.
             EXPECT_EQ(b.getKeyAction(70, 0), EAction::None);
             EXPECT_EQ(b.getScrollAction(-1, kAlt), EAction::Chat);
         }},
        {"no version adds the free hotbar keys",
         R"({"KeyBinds": {"Chat": [{"K": 49, "Alt": true}]}})",
         [](const KeyBindings& b) {
             // Alt with 49 is taken by Chat, and the added hotbar keys do not push it out.
             // SelectHotbar1 therefore ends up with no key at all, as the search below shows.
             EXPECT_EQ(b.getKeyAction(49, kAlt), EAction::Chat);
             EXPECT_EQ(b.getKeyAction(50, kAlt), EAction::SelectHotbar2);
             EXPECT_EQ(b.getKeyAction(51, kAlt), EAction::SelectHotbar3);
             EXPECT_EQ(b.getKeyAction(81, kAlt), EAction::NextHotbar);
             EXPECT_EQ(b.getKeyAction(81, kAlt | kShift), EAction::PreviousHotbar);
             std::uint32_t modifiers = 0, key = 0;
             std::int32_t count = 0;
             EXPECT_FALSE(b.findKeyBinding(EAction::SelectHotbar1, modifiers, key, count, 0));
         }},
        {"version 1 adds nothing",
         R"({"KeyBinds": null, "Version": 1})",
         [](const KeyBindings& b) { EXPECT_EQ(b.getKeyAction(50, kAlt), EAction::None); }},
        {"shapes of other kinds bind nothing",
         R"({"KeyBinds": {"Forward": [3, [1], {"K": "W"}, {"MS": 0}], "Use": {"K": 69}}, "Version": "1"})",
         [](const KeyBindings& b) {
             EXPECT_EQ(b.getKeyAction(87, 0), EAction::None);
             EXPECT_EQ(b.getKeyAction(69, 0), EAction::None);
             EXPECT_EQ(b.getKeyAction(81, kAlt), EAction::NextHotbar);  // a text version reads as absent
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the defaults, so a key that reads as None afterwards proves that
        // load emptied the tables before filling them.
        m_bindings.setDefaults();
        ASSERT_TRUE(loadText(c.file));
        c.check(m_bindings);
    }
    // The console is not cleared between the cases, so these are totals over all of them.
    EXPECT_EQ(m_console.count("Wierd mouse scroll bind:Forward"), 1);
    EXPECT_EQ(m_console.count("Unknown input type in key binding configuration:"), 3);
}

// Two kinds of failure: with no file or an empty one the tables stay as they were and nothing is
// logged, while damaged text leaves them empty.
TEST_F(KeyBindingsTest, UnreadableFilesReturnFalse)
{
    m_bindings.setDefaults();
    EXPECT_FALSE(m_bindings.load());  // no file: tables untouched, nothing logged
    EXPECT_EQ(m_bindings.getKeyAction(87, 0), EAction::Forward);
    EXPECT_FALSE(loadText(""));
    EXPECT_EQ(m_bindings.getKeyAction(87, 0), EAction::Forward);
    EXPECT_TRUE(m_console.lines().empty());

    // A damaged file is logged and kept aside; the caller falls back to the defaults.
    for (const char* damaged : {"{\"KeyBinds\": {", "[1, 2]"}) {
        m_console.clear();
        EXPECT_FALSE(loadText(damaged)) << damaged;
        EXPECT_EQ(m_bindings.getKeyAction(87, 0), EAction::None);
        ASSERT_EQ(m_console.lines().size(), 2u) << damaged;
        EXPECT_NE(m_console.lines()[0].text.find("Failed to parse " + g_keyBindingsFilePath + ":\n"), std::string::npos);
        EXPECT_EQ(m_console.lines()[0].flags, LogFlag::Error);
        EXPECT_NE(m_console.lines()[1].text.find("Kept the damaged file"), std::string::npos);
    }

    const std::string path = g_keyBindingsFilePath;
    g_keyBindingsFilePath.clear();
    EXPECT_FALSE(m_bindings.load());
    g_keyBindingsFilePath = path;
}

// Saving, loading into another instance and saving again must give the same bytes, so neither step
// may lose or reorder a binding.
TEST_F(KeyBindingsTest, SaveAndLoadReproduceTheTables)
{
    m_bindings.setDefaults();
    // A binding that differs from the defaults, so that finding it in the other instance shows it
    // came from the file.
    m_bindings.setScrollBinding(EAction::LiftUp, kCtrl, 1);
    ASSERT_TRUE(m_bindings.save());
    const std::string first = readFile(g_keyBindingsFilePath);
    EXPECT_NE(first.find("\"Version\" : 1"), std::string::npos);

    KeyBindings* const saved = g_vorlixKeyBindings;
    {
        KeyBindings other;  // reports the singleton check, replaces the global for its lifetime
        ASSERT_TRUE(other.load());
        EXPECT_EQ(other.getScrollAction(1, kCtrl), EAction::LiftUp);
        EXPECT_EQ(other.getSeatedKeyAction(87, 0), ESeatedAction::Forward);
        // The second Inventory key, to show that an action with several bindings keeps them all.
        EXPECT_EQ(other.getKeyAction(66, 0), EAction::Inventory);
        ASSERT_TRUE(other.save());
    }
    // Put back after the block, when the other instance has been destroyed, so that the global
    // does not stay changed for what follows.
    g_vorlixKeyBindings = saved;
    EXPECT_EQ(readFile(g_keyBindingsFilePath), first);

    KeyBindings* const kept = g_vorlixKeyBindings;
    // With the global null, the next instance is made as the first one in a program would be.
    g_vorlixKeyBindings = nullptr;
    {
        KeyBindings empty;
        // Empty tables are written as null, and load must accept that as a good file with no
        // bindings.
        ASSERT_TRUE(empty.save());
        EXPECT_NE(readFile(g_keyBindingsFilePath).find("\"KeyBinds\" : null"), std::string::npos);
        EXPECT_TRUE(empty.load());
        EXPECT_EQ(empty.getKeyAction(87, 0), EAction::None);
    }
    g_vorlixKeyBindings = kept;

    // A file that cannot be replaced is a failed save; the old file stays.
    const std::string path = g_keyBindingsFilePath;
    // The folder in this path was not created, so the file cannot be written.
    g_keyBindingsFilePath = m_temp / "missing/keybinds.json";
    EXPECT_FALSE(m_bindings.save());
    g_keyBindingsFilePath = path;
}

}  // namespace
