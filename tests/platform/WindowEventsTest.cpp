/*
 * Feeds hand-built SDL events into SDL's queue and compares the records that pollEvent hands back
 * with records written out by hand. The fixture's push and drain are the two ends of that path,
 * and nothing is translated until drain runs. SDL's queue and modifier state belong to the whole
 * process, so the fixture empties the one before each test and clears the other after it. The last
 * two tests need no video session: one shows that a posted quit is not reported then, the other
 * that a quit raised by a signal still is.
 */
#include "platform/window/QuitSignal.h"
#include "platform/window/Window.h"
#include "platform/window/WindowEvents.h"
#include "WindowTestEnvironment.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <vector>

namespace platform {
namespace {

class WindowEvents : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no case works on a session that
    // did not start.
    void SetUp() override
    {
        ASSERT_TRUE(m_video.isOk()) << m_video.getError();
        // Pumping first brings what session start-up left with the driver into the queue, where
        // the flush can remove it. A flush alone would miss it, and drain would return records no
        // test expects.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Mouse and wheel tests set the global modifier state; left in place, a held Shift would show
    // up in the next test's records.
    void TearDown() override { SDL_SetModState(KMOD_NONE); }

    // Takes the event by value, so a caller can change one field of its own copy and push it
    // again, as the window events below do.
    static void push(SDL_Event sdl)
    {
        sdl.common.timestamp = SDL_GetTicks();
        // SDL_PushEvent returns 1 when the event is queued, 0 when a filter dropped it and a
        // negative number on error. A failure here leaves only push, not the calling test, which
        // then fails again on its comparison.
        ASSERT_EQ(SDL_PushEvent(&sdl), 1) << SDL_GetError();
    }

    static std::vector<Event> drain()
    {
        std::vector<Event> events;
        Event event;
        // Stops at the first false. An event without a record must therefore be skipped inside
        // pollEvent; if it ended the loop, the records queued behind it would be missing.
        while (pollEvent(event))
            events.push_back(event);
        return events;
    }

    // Members are built in declaration order and destroyed in reverse, so this one is in place
    // before the session starts and outlives it.
    test::OffscreenVideo m_offscreen;
    VideoSession m_video;
};

// The key symbol stays zero, so the expected codes can come only from the scancode and the
// modifier bits. The window number must match the one in keyRecord.
SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, Uint16 mod, Uint8 repeat = 0)
{
    SDL_Event sdl{};
    sdl.type = type;
    sdl.key.windowID = 7;
    sdl.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    sdl.key.repeat = repeat;
    sdl.key.keysym.scancode = scancode;
    sdl.key.keysym.mod = mod;
    return sdl;
}

Event keyRecord(EventType type, std::uint32_t virtualKey, std::uint32_t scanCode, bool extended,
                bool repeat, std::uint32_t modifiers)
{
    Event event;
    event.type = type;
    event.windowId = 7;
    event.key = {virtualKey, scanCode, extended, repeat, modifiers};
    return event;
}

TEST_F(WindowEvents, KeysCarryCodesModifiersAndRepeat)
{
    push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL));
    push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_W, KMOD_LCTRL | KMOD_LSHIFT, 1));
    push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY, KMOD_NONE));  // no code: dropped
    push(keyEvent(SDL_KEYUP, SDL_SCANCODE_RCTRL, KMOD_NONE));
    push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_8, KMOD_NUM));
    push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_8, KMOD_NONE));
    push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F4, KMOD_LALT));

    // Left and right Ctrl share virtual key 0x11; the right one is marked extended and its scan
    // code is 0x1D + 0x80 = 0x9D. Keypad 8 keeps scan code 0x48 but changes from 0x68 to 0x26
    // without Num Lock, which itself is not reported as a modifier.
    const std::vector<Event> expected = {
        keyRecord(EventType::KeyDown, 0x11, 0x1D, false, false, ModifierCtrl),
        keyRecord(EventType::KeyDown, 0x57, 0x11, false, true, ModifierCtrl | ModifierShift),
        keyRecord(EventType::KeyUp, 0x11, 0x9D, true, false, 0),
        keyRecord(EventType::KeyDown, 0x68, 0x48, false, false, 0),
        keyRecord(EventType::KeyDown, 0x26, 0x48, false, false, 0),
        keyRecord(EventType::KeyDown, 0x73, 0x3E, false, false, ModifierAlt),
    };
    EXPECT_EQ(drain(), expected);
}

TEST_F(WindowEvents, MouseButtonsAreRenumberedAndCarryPositionAndModifiers)
{
    // SDL's button events carry no modifiers, so the record has to take them from this global
    // state.
    SDL_SetModState(KMOD_RSHIFT);
    // The second number is the expected button, with 99 marking a button that must give no record.
    const std::pair<Uint8, std::uint32_t> buttons[] = {
        {SDL_BUTTON_LEFT, MouseButtonLeft},     {SDL_BUTTON_RIGHT, MouseButtonRight},
        {SDL_BUTTON_MIDDLE, MouseButtonMiddle}, {SDL_BUTTON_X1, MouseButtonFourth},
        {SDL_BUTTON_X2, MouseButtonFifth},      {6, 99},  // an unknown button is dropped
    };
    std::vector<Event> expected;
    for (const auto& [sdlButton, button] : buttons) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event sdl{};
            sdl.type = type;
            sdl.button.windowID = 3;
            sdl.button.button = sdlButton;
            // A different x for each button ties a record to its event: the right button is 3 in
            // SDL, so its x is 13.
            sdl.button.x = 10 + sdlButton;
            sdl.button.y = 20;
            push(sdl);
            // The event has already been pushed; only the expectation is left out, so a record for
            // it would make the lists differ.
            if (button == 99)
                continue;
            Event event;
            event.type = type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown
                                                     : EventType::MouseButtonUp;
            event.windowId = 3;
            event.mouseButton = {button, 10 + sdlButton, 20, ModifierShift};
            expected.push_back(event);
        }
    }
    EXPECT_EQ(drain(), expected);
}

TEST_F(WindowEvents, WheelCountsOneTwentyPerNotch)
{
    // The precise amount times 120 is expected when it is not zero, so 0.25 gives 30; otherwise
    // the whole steps count, so y = 1 with 0.0 gives 120. A flipped direction reverses the sign.
    struct WheelCase {
        Sint32 y;
        float preciseY;
        Uint32 direction;
        std::int32_t delta;  // 0: no event
    };
    const WheelCase cases[] = {
        {1, 1.0f, SDL_MOUSEWHEEL_NORMAL, 120},
        {-2, -2.0f, SDL_MOUSEWHEEL_NORMAL, -240},
        {0, 0.25f, SDL_MOUSEWHEEL_NORMAL, 30},
        {1, 0.0f, SDL_MOUSEWHEEL_NORMAL, 120},
        {1, 1.0f, SDL_MOUSEWHEEL_FLIPPED, -120},
        {0, 0.0f, SDL_MOUSEWHEEL_NORMAL, 0},  // sideways only
    };
    SDL_SetModState(KMOD_LALT);
    std::vector<std::int32_t> deltas;
    for (const WheelCase& c : cases) {
        SDL_Event sdl{};
        sdl.type = SDL_MOUSEWHEEL;
        // Set in every case, so sideways movement that leaked into the delta would be noticed.
        sdl.wheel.x = 1;
        sdl.wheel.y = c.y;
        sdl.wheel.preciseY = c.preciseY;
        sdl.wheel.direction = c.direction;
        push(sdl);
        if (c.delta != 0)
            deltas.push_back(c.delta);
    }
    std::vector<std::int32_t> seen;
    for (const Event& event : drain()) {
        // Fatal, so that the wheel data of a record of another type is not read.
        ASSERT_EQ(event.type, EventType::MouseWheel);
        EXPECT_EQ(event.mouseWheel.modifiers, ModifierAlt);
        seen.push_back(event.mouseWheel.delta);
    }
    EXPECT_EQ(seen, deltas);
}

TEST_F(WindowEvents, MotionTextAndWindowEvents)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = 2;
    motion.motion.x = 640;
    motion.motion.y = 360;
    motion.motion.xrel = -5;
    motion.motion.yrel = 3;
    push(motion);

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = 2;
    std::strcpy(text.text.text, "\xC3\xA9");  // é
    push(text);

    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    editing.edit.windowID = 2;
    std::strcpy(editing.edit.text, "\xE3\x81\x8B");  // か
    editing.edit.start = 1;
    editing.edit.length = 0;
    push(editing);

    // The long form hands over text that the pump must free.
    SDL_Event editingLong{};
    editingLong.type = SDL_TEXTEDITING_EXT;
    editingLong.editExt.windowID = 2;
    // The push copies the pointer, not the text, so the string must live until drain. It comes
    // from SDL's allocator because it has to be released with SDL_free.
    editingLong.editExt.text = SDL_strdup("a very long composition");
    editingLong.editExt.start = 2;
    editingLong.editExt.length = 4;
    push(editingLong);

    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    window.window.windowID = 2;
    window.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    window.window.data1 = 800;
    window.window.data2 = 600;
    push(window);
    window.window.event = SDL_WINDOWEVENT_MOVED;  // no record
    push(window);
    window.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(window);
    window.window.event = SDL_WINDOWEVENT_CLOSE;
    push(window);
    postQuit();

    const std::vector<Event> events = drain();
    // Eight pushes and one posted quit make nine, less the move, which has no record. The check is
    // fatal because the lines below index up to 7.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].type, EventType::MouseMove);
    // Relative motion comes first, then the position in the window.
    EXPECT_EQ(events[0].mouseMove, (MouseMoveData{-5, 3, 640, 360, 0}));
    EXPECT_EQ(events[1].type, EventType::TextInput);
    EXPECT_EQ(events[1].text.utf8, "\xC3\xA9");
    EXPECT_EQ(events[2].type, EventType::TextEditing);
    EXPECT_EQ(events[2].text, (TextData{"\xE3\x81\x8B", 1, 0}));
    EXPECT_EQ(events[3].type, EventType::TextEditing);
    EXPECT_EQ(events[3].text, (TextData{"a very long composition", 2, 4}));
    EXPECT_EQ(events[4].type, EventType::Resized);
    EXPECT_EQ(events[4].size, (SizeData{800, 600}));
    EXPECT_EQ(events[5].type, EventType::FocusLost);
    EXPECT_EQ(events[6].type, EventType::CloseRequested);
    EXPECT_EQ(events[6].windowId, 2u);
    EXPECT_EQ(events[7].type, EventType::Quit);
}

TEST(WindowEventsWithoutVideo, PollReportsNothing)
{
    // Checks that no earlier test left SDL's event system running, since the result depends on
    // that.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u);
    Event event;
    EXPECT_FALSE(pollEvent(event));
    // Without a session the posted quit is not reported by the next poll.
    postQuit();
    EXPECT_FALSE(pollEvent(event));
}

// The handlers are the process's own; each case puts the previous ones back.
TEST(QuitSignals, SigintAndSigtermBecomeOneQuitEventAndFireOnlyOnce)
{
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction oldInterrupt {};
        struct sigaction oldTerminate {};
        ::sigaction(SIGINT, nullptr, &oldInterrupt);
        ::sigaction(SIGTERM, nullptr, &oldTerminate);
        // Clears a signal still pending from before, so that the first check starts from false.
        takeQuitSignal();

        // Installed anew in each pass, because a handler is gone once its signal has fired.
        installQuitSignalHandlers();
        EXPECT_FALSE(isQuitSignalled());
        // raise returns only after the handler has run in this thread, so the flag can be checked
        // at once without waiting.
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(isQuitSignalled()) << signal;

        // Heard without a video session too: the loop may be waiting, not pumping SDL.
        Event event;
        ASSERT_TRUE(pollEvent(event)) << signal;
        EXPECT_EQ(event.type, EventType::Quit);
        // Polling takes the signal as well as reporting it, which is why the next poll finds
        // nothing.
        EXPECT_FALSE(isQuitSignalled());
        EXPECT_FALSE(pollEvent(event)) << "one signal, one quit";

        // A second signal would end the process at once, should the clean shutdown hang.
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;

        ::sigaction(SIGINT, &oldInterrupt, nullptr);
        ::sigaction(SIGTERM, &oldTerminate, nullptr);
    }
}

}  // namespace
}  // namespace platform
