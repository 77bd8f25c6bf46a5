/*
 * Drives an InputManager by hand with key, text and mouse input and checks what reaches the GUI
 * sink and the input target, and in which order. Mouse records wait in a queue until update()
 * replays them, while a key goes through at once when no record is waiting. The GUI sink's
 * callbacks see input first, and their return value decides whether the target gets it too. The
 * target writes each call into one list of strings, so comparing that list checks content and
 * order together. Each test builds its own manager, so no held key or queued record carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "game/Input/InputManager.h"

namespace {

// Stands in for the game as receiver of input: each callback turns its event into a short text
// with decimal numbers, so key 0x57 is recorded as "press 87".
class RecordingTarget : public InputTarget {
public:
    bool onKeyPress(const KeyEvent* e) override { return note("press " + std::to_string(e->key)); }
    bool onKeyRelease(const KeyEvent* e) override { return note("release " + std::to_string(e->key)); }
    bool onMousePress(const MouseButtonEvent* e) override { return note("mouse press " + std::to_string(e->button)); }
    bool onMouseRelease(const MouseButtonEvent* e) override { return note("mouse release " + std::to_string(e->button)); }
    bool onMouseWheel(const MouseWheelEvent* e) override { return note("wheel " + std::to_string(e->delta)); }
    bool onMouseMove(const MouseMoveEvent* e) override
    {
        return note("move " + std::to_string(e->dx) + "," + std::to_string(e->dy) + " at " + std::to_string(e->x) + "," +
                    std::to_string(e->y));
    }
    // Returns true so that the callbacks can report the event as handled in the same statement;
    // the text sink of the queue-order test also calls it, to share this list.
    bool note(const std::string& what)
    {
        events.push_back(what);
        return true;
    }
    std::vector<std::string> events;
};

// Three presses without a release between them stand for keyboard auto-repeat. The GUI callback
// counts 3, the target sees one press, and the second release adds nothing because the key is
// already up.
TEST(InputManager, AHeldKeyGivesOnePressWhileTheGuiKeepsGettingRepeats)
{
    InputLogger logger;
    InputManager input;
    RecordingTarget target;
    input.setTarget(&target);
    int guiPresses = 0;
    // Returning false leaves the press unclaimed, so it goes on to the target.
    input.setGuiSink({.keyPress = [&](std::uint32_t, char32_t) {
        ++guiPresses;
        return false;
    }});
    for (int i = 0; i < 3; ++i) input.onKeyPress(0x57, 0x11, 0, true, U'w');
    input.onKeyRelease(0x57, 0x11, 0, true);
    input.onKeyRelease(0x57, 0x11, 0, true);
    EXPECT_EQ(target.events, (std::vector<std::string>{"press 87", "release 87"}));
    EXPECT_EQ(guiPresses, 3);
    EXPECT_EQ(logger.m_lastKey.state, 1u);
}

TEST(InputManager, KeysHeldWhenTheKeyboardGoesAreLetGoOfOnceAndPastTheGui)
{
    InputManager input;
    RecordingTarget target;
    input.setTarget(&target);
    // The GUI would swallow every release (an edit box with the key focus).
    input.setGuiSink({.keyRelease = [](std::uint32_t) { return true; }});
    input.onKeyPress(0x57, 0x11, 0, true, U'w');
    input.onKeyPress(0x10, 0x2A, 0, true, 0);
    // Lets go of the keys in ascending code order, not in the order they were pressed: 0x10 (16)
    // comes before 0x57 (87), though 0x57 went down first.
    input.releaseHeldKeys();
    EXPECT_FALSE(input.isKeyDown(0x57));
    EXPECT_FALSE(input.isKeyDown(0x10));
    // The real release that follows reaches the game no more.
    input.onKeyRelease(0x57, 0x11, 0, true);
    // No key is held by now, so this second call must add no further releases.
    input.releaseHeldKeys();
    EXPECT_EQ(target.events, (std::vector<std::string>{"press 87", "press 16", "release 16", "release 87"}));
}

TEST(InputManager, ACodeThatIsNotFinalComesFromTheScanCode)
{
    InputManager input;
    RecordingTarget target;
    input.setTarget(&target);
    // Replaces the scan code lookup with a fixed one: only 0x1D gives 0x11, any other scan code
    // gives 0.
    input.m_mapScanCode = [](std::uint32_t scan) { return scan == 0x1D ? 0x11u : 0u; };
    input.onKeyPress(0xA2, 0x1D, 0, false, 0);  // left Ctrl, mapped from its scan code
    // The lookup would give 0 for 0x9D, so the key stays 0x11 only if the lookup is skipped. That
    // key is already down from the line above, which is why the target sees a single "press 17".
    input.onKeyPress(0x11, 0x9D, 0, true, 0);   // right Ctrl keeps the device's code
    EXPECT_EQ(target.events, (std::vector<std::string>{"press 17"}));
    EXPECT_TRUE(input.isKeyDown(0x11));
}

// A release has to pass even with a window open, since the button may have gone down before the
// window opened and the target would otherwise keep it as held.
TEST(InputManager, AGuiWindowHoldsPressesBackButNotReleases)
{
    InputManager input;
    RecordingTarget target;
    input.setTarget(&target);
    bool windowOpen = true;
    input.setGuiSink({.isWindowOpen = [&] { return windowOpen; }});
    input.queueMousePress(0, 0);
    input.queueMouseRelease(0, 0);
    input.update();
    EXPECT_EQ(target.events, (std::vector<std::string>{"mouse release 0"}));
}

// A slow frame holds a whole click or drag: the GUI must get every record where it happened, or
// a press lands on whatever the pointer reached by the end of the frame.
TEST(InputManager, TheGuiAndTheTargetGetEveryRecordAtItsOwnPosition)
{
    InputManager input;
    RecordingTarget target;
    input.setTarget(&target);
    std::vector<std::string> gui;
    const auto at = [](std::int32_t x, std::int32_t y) { return std::to_string(x) + "," + std::to_string(y); };
    input.setGuiSink({.mousePress = [&](std::int32_t x, std::int32_t y, std::uint32_t) {
                          gui.push_back("press at " + at(x, y));
                          return false;
                      },
                      .mouseRelease = [&](std::int32_t x, std::int32_t y, std::uint32_t) {
                          gui.push_back("release at " + at(x, y));
                          return false;
                      },
                      .mouseMove = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
                          gui.push_back("move to " + at(x, y) + " wheel " + std::to_string(z));
                          return false;
                      }});
    // One frame: onto a cell, a press there, a quick drag with a wheel notch on the way, the drop.
    input.queueMouseMove(1, 0, 11, 10, 0);
    // Carries no position of its own; it takes the one left by the move before it, here 11,10.
    input.queueMousePress(0, 0);
    input.queueMouseMove(1, 1, 12, 11, 0);
    // The GUI has no separate wheel callback here: the notch arrives as a move at the unchanged
    // position 12,11 with wheel 120, and the next move still reports 120.
    input.queueMouseWheel(120, 0);
    input.queueMouseMove(300, 400, 312, 411, 0);
    input.queueMouseRelease(0, 0);
    input.update();
    EXPECT_EQ(gui, (std::vector<std::string>{"move to 11,10 wheel 0", "press at 11,10", "move to 12,11 wheel 0",
                                             "move to 12,11 wheel 120", "move to 312,411 wheel 120",
                                             "release at 312,411"}));
    EXPECT_EQ(target.events, (std::vector<std::string>{"move 1,0 at 11,10", "mouse press 0", "move 1,1 at 12,11",
                                                       "wheel 120", "move 300,400 at 312,411", "mouse release 0"}));
    EXPECT_EQ(input.queuedRecords(), 0u);
    // After the replay the manager holds the position of the last move and the wheel value, not
    // those from the start of the frame.
    EXPECT_EQ(input.m_iMouseX, 312);
    EXPECT_EQ(input.m_iMouseZ, 120);
}

// A slow frame's pump can hold a click and the key pressed right after it. What comes while mouse
// records wait goes behind them, so that the target sees one frame's input in the order it came;
// what comes first still goes at once.
TEST(InputManager, KeysTextAndTheLetGoOfKeysThatComeAfterMouseRecordsWaitBehindThem)
{
    // One row: pump feeds the input, beforeUpdate is what the target has seen right after it, and
    // afterUpdate is the whole list once update() has run, so it repeats the beforeUpdate entries.
    // keysDown names the keys still held at the end.
    struct Case {
        const char* name;
        std::function<void(InputManager&)> pump;
        std::vector<std::string> beforeUpdate;
        std::vector<std::string> afterUpdate;
        std::vector<std::uint32_t> keysDown;
    };
    const std::vector<Case> cases = {
        {"a click, then a key tap",
         [](InputManager& in) {
             in.queueMousePress(0, 0);
             in.queueMouseRelease(0, 0);
             in.onKeyPress(0x32, 0x03, 0, true, U'2');
             in.onKeyRelease(0x32, 0x03, 0, true);
         },
         {},
         {"mouse press 0", "mouse release 0", "press 50", "release 50"},
         {}},
        {"a key, then a click",
         [](InputManager& in) {
             in.onKeyPress(0x32, 0x03, 0, true, U'2');
             in.queueMousePress(0, 0);
             in.queueMouseRelease(0, 0);
         },
         {"press 50"},
         {"press 50", "mouse press 0", "mouse release 0"},
         {0x32}},
        {"a press, a key, the release",
         [](InputManager& in) {
             in.queueMousePress(0, 0);
             in.onKeyPress(0x32, 0x03, 0, true, U'2');
             in.queueMouseRelease(0, 0);
         },
         {},
         {"mouse press 0", "press 50", "mouse release 0"},
         {0x32}},
        {"a click, then typed text",
         [](InputManager& in) {
             in.queueMousePress(0, 0);
             in.onKeyPress(0x41, 0x1E, 0, true, U'a');
             in.onTextInput("a");
         },
         {},
         {"mouse press 0", "press 65", "gui text a"},
         {0x41}},
        // A key pressed after the click and the keyboard lost after it: no key stays down.
        {"a key held, a click, another key, the keyboard lost",
         [](InputManager& in) {
             // Nothing is queued yet, so this press goes through at once; the click then makes the
             // second key and the letting go wait. The held keys must be gathered when the letting
             // go is replayed: at the time of the call 0x41 has not been processed, and it would
             // stay down.
             in.onKeyPress(0x57, 0x11, 0, true, U'w');
             in.queueMousePress(0, 0);
             in.onKeyPress(0x41, 0x1E, 0, true, U'a');
             in.releaseHeldKeys();
         },
         {"press 87"},
         {"press 87", "mouse press 0", "press 65", "release 65", "release 87"},
         {}},
    };
    for (const Case& c : cases) {
        InputManager input;
        RecordingTarget target;
        input.setTarget(&target);
        // Text is written into the target's own list, which makes its order relative to keys and
        // clicks visible.
        input.setGuiSink({.text = [&](const std::string& utf8) { return target.note("gui text " + utf8); }});
        c.pump(input);
        EXPECT_EQ(target.events, c.beforeUpdate) << c.name;
        input.update();
        EXPECT_EQ(target.events, c.afterUpdate) << c.name;
        EXPECT_EQ(input.queuedRecords(), 0u) << c.name;
        // These are the three key codes used in the rows. A key counts as expected down when
        // keysDown holds it exactly once, so a code listed twice in a row would read as up.
        for (std::uint32_t vk : {0x32u, 0x41u, 0x57u})
            EXPECT_EQ(input.isKeyDown(vk), std::count(c.keysDown.begin(), c.keysDown.end(), vk) == 1) << c.name << " key " << vk;
    }
}

TEST(InputManager, TheQueueGrowsByEightRecords)
{
    InputManager input;
    EXPECT_EQ(input.queueCapacity(), 16u);
    // Seventeen moves are one more than the 16 places, so the queue grows once, to 16 + 8 = 24.
    // Moves are not merged, or the queue would not have to grow.
    for (int i = 0; i < 17; ++i) input.queueMouseMove(0, 0, i, i, 0);
    EXPECT_EQ(input.queueCapacity(), 24u);
    input.update();  // no target: dropped after the GUI step
    EXPECT_EQ(input.queuedRecords(), 0u);
}

}  // namespace
