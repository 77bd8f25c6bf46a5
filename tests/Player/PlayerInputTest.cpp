// The local player's input: held-button states over frames, the on-foot actions, the seated
// tables that a seat sees first, zoom and hotbar limits, and the sprint direction rule.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "game/Input/KeyBindings.h"
#include "game/Player/MyPlayer.h"
#include "game/Settings/GameSettings.h"

namespace {

constexpr std::uint32_t kKeyW = 87, kKeyA = 65, kKeyD = 68, kKeyS = 83, kKeySpace = 32, kKeyE = 69, kKeyC = 67,
                        kKeyX = 88, kKeyV = 86, kKeyShift = 16, kKeyCtrl = 17, kKeyEscape = 27;
constexpr std::uint32_t kLeftButton = 0, kRightButton = 1;

// A seat that records what the seated tables hand it and takes only the actions it is told to.
class RecordingSeat : public SeatController {
public:
    RecordingSeat() : SeatController(900) {}
    bool onAction(std::int32_t action) override
    {
        log.push_back("press " + std::to_string(action));
        return action != 0 && action != takesNot;
    }
    bool onActionRelease(std::int32_t action) override
    {
        log.push_back("release " + std::to_string(action));
        return action != 0 && action != takesNot;
    }
    std::vector<std::string> log;
    std::int32_t takesNot = -1;
};

// The player with a stand-in character and seat, so that input runs without a session.
class TestPlayer : public MyPlayer {
public:
    TestPlayer() : MyPlayer(1) {}
    std::shared_ptr<Character> getCharacter() const override { return character; }
    bool isSeated() const override { return seat != nullptr; }
    std::shared_ptr<ControllerBase> getSeat() const override { return seat; }

    std::shared_ptr<Character> character;
    std::shared_ptr<RecordingSeat> seat;
};

struct ButtonCase {
    const char* name;
    // Per frame: the events of that frame, then the state the frame's consumers see.
    std::vector<std::pair<std::string, std::int32_t>> frames;
};

class PlayerInputTest : public ::testing::Test {
public:
    PlayerInputTest()
    {
        m_bindings.setDefaults();
        m_savedAlert = controllerAlertHook;
        controllerAlertHook = [this](const std::string& text, float seconds) {
            m_alerts.push_back(text + " " + std::to_string(seconds).substr(0, 3));
        };
    }
    ~PlayerInputTest() override
    {
        controllerAlertHook = m_savedAlert;
    }

    bool key(std::uint32_t code, bool press = true)
    {
        KeyEvent event;
        event.state = press ? 0 : 1;
        event.key = code;
        return press ? m_player.onKeyPress(&event) : m_player.onKeyRelease(&event);
    }
    bool button(std::uint32_t code, bool press = true)
    {
        MouseButtonEvent event;
        event.state = press ? 0 : 1;
        event.button = code;
        return press ? m_player.onMousePress(&event) : m_player.onMouseRelease(&event);
    }
    bool wheel(std::int32_t delta, std::uint32_t modifiers = 0)
    {
        MouseWheelEvent event;
        event.delta = delta;
        event.modifiers = modifiers;
        return m_player.onMouseWheel(&event);
    }
    // Plays a case's frames on one button from a player with nothing held: each frame's events
    // ('p' press, 'r' release, 'k' the hotbar's second key), then the state the frame's consumers
    // see, then the frame's synchronize.
    void playFrames(const char* buttonName, std::uint32_t code, const ButtonCase& c);
    void giveCharacter() { m_player.character = std::make_shared<Character>(5); }
    void sitDown()
    {
        giveCharacter();
        m_player.seat = std::make_shared<RecordingSeat>();
    }

    KeyBindings m_bindings;
    GameSettings m_settings;
    TestPlayer m_player;
    std::function<void(const std::string&, float)> m_savedAlert;
    std::vector<std::string> m_alerts;
};

// ---- Held buttons over frames -------------------------------------------------------------------

void PlayerInputTest::playFrames(const char* buttonName, std::uint32_t code, const ButtonCase& c)
{
    constexpr std::uint32_t kKeyDigit2 = 50;  // the hotbar's second slot
    m_player.onActionPressed(EAction::Cancel);
    m_player.synchronize(0);
    m_player.synchronize(0);
    int frame = 0;
    for (const auto& [events, expected] : c.frames) {
        for (char e : events) {
            if (e == 'k') {
                key(kKeyDigit2);
                key(kKeyDigit2, false);
            } else {
                button(code, e == 'p');
            }
        }
        const std::int32_t seen = code == kRightButton ? m_player.getAttackState() : m_player.getCreateState();
        EXPECT_EQ(seen, expected) << buttonName << ": " << c.name << ", frame " << frame;
        m_player.synchronize(0);
        ++frame;
    }
}

TEST_F(PlayerInputTest, HeldButtonsMoveThroughTheirStatesOncePerFrame)
{
    const std::vector<ButtonCase> cases = {
        {"press, hold, release", {{"p", 1}, {"", 2}, {"r", 3}, {"", 0}}},
        // Both in one frame: the press shows this frame and the release the next, not a stuck hold.
        {"click within one frame", {{"pr", 1}, {"", 3}, {"", 0}}},
        {"click, then a new press before the frame ends", {{"prp", 1}, {"", 2}}},
        {"a release without a press", {{"r", 0}, {"", 0}}},
        {"a second press while held starts over", {{"p", 1}, {"", 2}, {"p", 1}, {"", 2}}},
    };
    const std::vector<std::pair<const char*, std::uint32_t>> buttons = {{"attack", kRightButton}, {"create", kLeftButton}};
    for (const auto& [buttonName, code] : buttons) {
        for (const ButtonCase& c : cases) playFrames(buttonName, code, c);
    }
}

TEST_F(PlayerInputTest, UseStartsOnlyFromUpAndAClickWithinOneFrameStillEnds)
{
    key(kKeyE);
    EXPECT_EQ(m_player.getUseState(), 1);
    m_player.synchronize(0);
    key(kKeyE);  // a repeat while held does not restart it
    EXPECT_EQ(m_player.getUseState(), 2);
    key(kKeyE, false);
    EXPECT_EQ(m_player.getUseState(), 3);
    m_player.synchronize(0);
    EXPECT_EQ(m_player.getUseState(), 0);

    key(kKeyE);
    key(kKeyE, false);
    m_player.synchronize(0);
    EXPECT_EQ(m_player.getUseState(), 3);
}

TEST_F(PlayerInputTest, CancelDropsHeldButtonsAndIsFreeOtherwise)
{
    EXPECT_FALSE(key(kKeyEscape));
    button(kRightButton);
    button(kLeftButton);
    EXPECT_TRUE(key(kKeyEscape));
    EXPECT_EQ(m_player.getAttackState(), 0);
    EXPECT_EQ(m_player.getCreateState(), 0);
}

// ---- Movement keys and state bits --------------------------------------------------------------

struct MoveCase {
    std::vector<std::uint32_t> keys;
    bool moving;
    float direction;
};

TEST_F(PlayerInputTest, MovementKeysGiveTheDirectionInTheCharactersFrame)
{
    giveCharacter();
    constexpr float pi = std::numbers::pi_v<float>;
    const std::vector<MoveCase> cases = {
        {{}, false, 0.0f},
        {{kKeyW}, true, pi / 2},
        {{kKeyS}, true, -pi / 2},
        {{kKeyD}, true, 0.0f},
        {{kKeyA}, true, pi},
        {{kKeyW, kKeyD}, true, pi / 4},
        {{kKeyW, kKeyS}, false, 0.0f},
    };
    for (const MoveCase& c : cases) {
        for (std::uint32_t k : c.keys) key(k);
        m_player.onGameTick(1);
        EXPECT_EQ((m_player.getStateFlags() & PlayerState::Moving) != 0, c.moving) << c.keys.size();
        if (c.moving) EXPECT_NEAR(m_player.getMovementDirection(), c.direction, 1e-6f);
        for (std::uint32_t k : c.keys) key(k, false);
    }
}

struct SprintCase {
    const char* name;
    std::vector<std::uint32_t> keys;
    bool sprinting;
};

TEST_F(PlayerInputTest, SprintOnlyWhileMovingWithinFortyFiveDegreesOfAhead)
{
    giveCharacter();
    const std::vector<SprintCase> cases = {
        {"ahead", {kKeyShift, kKeyW}, true},
        {"ahead and right", {kKeyShift, kKeyW, kKeyD}, true},
        {"ahead and left", {kKeyShift, kKeyW, kKeyA}, true},
        {"right", {kKeyShift, kKeyD}, false},
        {"left", {kKeyShift, kKeyA}, false},
        {"back", {kKeyShift, kKeyS}, false},
        {"back and right", {kKeyShift, kKeyS, kKeyD}, false},
        {"standing", {kKeyShift}, false},
        {"ahead without the sprint key", {kKeyW}, false},
    };
    for (const SprintCase& c : cases) {
        for (std::uint32_t k : c.keys) key(k);
        m_player.onGameTick(1);
        m_player.synchronize(1);
        EXPECT_EQ((m_player.getStateFlags() & PlayerState::Sprinting) != 0, c.sprinting) << c.name;
        for (std::uint32_t k : c.keys) key(k, false);
        m_player.onGameTick(1);
        m_player.synchronize(1);
    }
}

TEST_F(PlayerInputTest, ForwardPressedLaterWhileSprintIsHeldStartsTheSprint)
{
    giveCharacter();
    key(kKeyShift);
    key(kKeyS);
    m_player.onGameTick(1);
    m_player.synchronize(1);
    EXPECT_EQ(m_player.getStateFlags() & PlayerState::Sprinting, 0);
    key(kKeyS, false);
    key(kKeyW);
    m_player.onGameTick(1);
    m_player.synchronize(1);
    EXPECT_NE(m_player.getStateFlags() & PlayerState::Sprinting, 0);
}

TEST_F(PlayerInputTest, JumpAndCrawlBitsFollowTheirKeys)
{
    // Without a character: the jump still comes and goes with its key; crawling needs a body.
    key(kKeySpace);
    EXPECT_NE(m_player.getStateFlags() & PlayerState::Jump, 0);
    key(kKeySpace, false);
    EXPECT_EQ(m_player.getStateFlags() & PlayerState::Jump, 0);
    key(kKeyCtrl);
    EXPECT_EQ(m_player.getStateFlags() & PlayerState::Crawl, 0);

    giveCharacter();
    key(kKeyCtrl);
    EXPECT_NE(m_player.getStateFlags() & PlayerState::Crawl, 0);
    key(kKeyCtrl, false);
    EXPECT_EQ(m_player.getStateFlags() & PlayerState::Crawl, 0);

    key(kKeySpace);
    key(kKeyCtrl);
    key(kKeyW);
    m_player.clearMovementFlags();
    m_player.onGameTick(1);
    EXPECT_EQ(m_player.getStateFlags() & (PlayerState::Jump | PlayerState::Crawl | PlayerState::Moving), 0);
}

// ---- Zoom and hotbar limits --------------------------------------------------------------------

TEST_F(PlayerInputTest, ZoomStepsStayWithinTheirRangeOnFootAndSeated)
{
    EXPECT_EQ(m_player.getZoomOnFoot(), 0);
    key(kKeyX);  // in from first person stays there
    EXPECT_EQ(m_player.getZoomOnFoot(), 0);
    for (int i = 0; i < 12; ++i) key(kKeyC);
    EXPECT_EQ(m_player.getZoomOnFoot(), MyPlayer::kMaxZoom);

    sitDown();
    m_player.seat->takesNot = 0;
    EXPECT_EQ(m_player.getZoomSeated(), 5);  // a first seat shows the vehicle from behind
    key(kKeyX);
    EXPECT_EQ(m_player.getZoomSeated(), 4);
    EXPECT_EQ(m_player.getZoomOnFoot(), MyPlayer::kMaxZoom);
}

// The Camera key switches between first person and the third-person step last left, on foot and
// seated alike; the zoom keys still choose the step.
TEST_F(PlayerInputTest, TheCameraKeyTogglesFirstAndThirdPerson)
{
    const auto tap = [this](std::uint32_t code) {
        key(code);
        key(code, false);
    };
    tap(kKeyV);
    EXPECT_EQ(m_player.getZoomOnFoot(), 5);  // first press from first person: a view from behind
    tap(kKeyC);
    tap(kKeyC);
    tap(kKeyV);
    EXPECT_EQ(m_player.getZoomOnFoot(), 0);
    tap(kKeyV);
    EXPECT_EQ(m_player.getZoomOnFoot(), 7);  // back to the step it left

    sitDown();
    m_player.seat->takesNot = 0;
    tap(kKeyX);
    tap(kKeyV);
    EXPECT_EQ(m_player.getZoomSeated(), 0);
    EXPECT_EQ(m_player.getZoomOnFoot(), 7);
    tap(kKeyV);
    EXPECT_EQ(m_player.getZoomSeated(), 4);
}

struct HotbarCase {
    const char* name;
    std::int32_t startSlot;
    std::int32_t startRow;
    EAction action;
    std::int32_t slot;
    std::int32_t row;
    bool buttonsDropped;
};

TEST_F(PlayerInputTest, HotbarSlotsStopAtTheEndsAndRowsGoRound)
{
    const std::vector<HotbarCase> cases = {
        {"next slot", 3, 0, EAction::NextMenuItem, 4, 0, true},
        {"next slot from the last", 9, 0, EAction::NextMenuItem, 9, 0, false},
        {"previous slot from the first", 0, 0, EAction::PreviousMenuItem, 0, 0, false},
        {"slot by number", 2, 0, EAction::MenuItem7, 7, 0, true},
        {"the slot already chosen", 7, 0, EAction::MenuItem7, 7, 0, false},
        {"next row from the last", 0, 2, EAction::NextHotbar, 0, 0, true},
        {"previous row from the first", 0, 0, EAction::PreviousHotbar, 0, 2, true},
        {"third row", 0, 0, EAction::SelectHotbar3, 0, 2, true},
    };
    for (const HotbarCase& c : cases) {
        m_player.tools().selectHotbarSlot(c.startSlot);
        m_player.tools().setHotbarIndex(c.startRow);
        m_player.onActionPressed(EAction::Attack);
        m_player.onActionPressed(EAction::Create);
        EXPECT_TRUE(m_player.onActionPressed(c.action)) << c.name;
        EXPECT_EQ(m_player.tools().hotbarSlot(), c.slot) << c.name;
        EXPECT_EQ(m_player.tools().hotbarRow(), c.row) << c.name;
        EXPECT_EQ(m_player.getAttackState() == 0 && m_player.getCreateState() == 0, c.buttonsDropped) << c.name;
    }
}

// A hotbar key in the frame of a click, as a slow frame takes them: a click whose release came
// before the key goes on through its states for the item it was made with; a button still down
// when the key comes is let go of, its release then finding nothing.
TEST_F(PlayerInputTest, AHotbarKeyAfterAClicksReleaseLeavesTheClickAndDropsAHeldButton)
{
    const std::vector<ButtonCase> cases = {
        {"click and key in one frame", {{"prk", 1}, {"", 3}, {"", 0}}},
        {"press; release and key in the next frame", {{"p", 1}, {"rk", 3}, {"", 0}}},
        {"held; release and key", {{"p", 1}, {"", 2}, {"rk", 3}, {"", 0}}},
        {"key while the press is down", {{"pk", 0}, {"r", 0}, {"", 0}}},
        {"key between press and release in one frame", {{"pkr", 0}, {"", 0}}},
        {"key while held", {{"p", 1}, {"k", 0}, {"r", 0}}},
    };
    const std::vector<std::pair<const char*, std::uint32_t>> buttons = {{"attack", kRightButton}, {"create", kLeftButton}};
    for (const auto& [buttonName, code] : buttons) {
        for (const ButtonCase& c : cases) {
            m_player.tools().selectHotbarSlot(0);
            playFrames(buttonName, code, c);
            EXPECT_EQ(m_player.tools().hotbarSlot(), 1) << buttonName << ": " << c.name;
        }
    }
}

TEST_F(PlayerInputTest, SeatedThePlayerDoesNotScrollThroughTheHotbar)
{
    sitDown();
    m_player.seat->takesNot = 0;
    m_player.tools().selectHotbarSlot(3);
    EXPECT_TRUE(m_player.onActionPressed(EAction::NextMenuItem));
    EXPECT_EQ(m_player.tools().hotbarSlot(), 3);
}

// ---- Seated tables -------------------------------------------------------------------------------

struct SeatedCase {
    const char* name;
    std::function<bool(PlayerInputTest&)> input;
    std::vector<std::string> seatSees;
    bool used;
};

TEST_F(PlayerInputTest, SeatedTheSeatSeesTheSeatedBindingsFirst)
{
    // Scrolling up drives the seat forward in this set of bindings.
    m_bindings.setScrollBinding(EAction::Forward, 0, 1);
    const std::vector<SeatedCase> cases = {
        {"W press", [](PlayerInputTest& t) { return t.key(kKeyW); }, {"press 3"}, true},
        {"W release", [](PlayerInputTest& t) { return t.key(kKeyW, false); }, {"release 3"}, true},
        {"Escape", [](PlayerInputTest& t) { return t.key(kKeyEscape); }, {"press 17"}, true},
        {"left button", [](PlayerInputTest& t) { return t.button(kLeftButton); }, {"press 19"}, true},
        {"right button release", [](PlayerInputTest& t) { return t.button(kRightButton, false); }, {"release 18"}, true},
        // A wheel notch is a press and a release of the seated scroll binding.
        {"wheel up", [](PlayerInputTest& t) { return t.wheel(120); }, {"press 3", "release 3"}, true},
        // Unbound seated input reaches the seat as action 0, which it refuses; the on-foot
        // binding then gets it.
        {"C on foot binding", [](PlayerInputTest& t) { return t.key(kKeyC); }, {"press 0"}, true},
    };
    for (const SeatedCase& c : cases) {
        sitDown();
        EXPECT_EQ(c.input(*this), c.used) << c.name;
        EXPECT_EQ(m_player.seat->log, c.seatSees) << c.name;
    }
    // What the seat refused went on to the on-foot action: C zoomed the seated view out.
    EXPECT_EQ(m_player.getZoomSeated(), 6);
}

TEST_F(PlayerInputTest, SeatedCrawlCyclesTheVehicleCameraMode)
{
    sitDown();
    const std::vector<std::string> expected = {
        "#{MENU_OPTIONS_DISPLAY_VEHICLE_CAMERA_MODE_FREE} 2.0",
        "#{MENU_OPTIONS_DISPLAY_VEHICLE_CAMERA_MODE_FOLLOW} 2.0",
        "#{MENU_OPTIONS_DISPLAY_VEHICLE_CAMERA_MODE_STRICT_FOLLOW} 2.0",
        "#{MENU_OPTIONS_DISPLAY_VEHICLE_CAMERA_MODE_FREE} 2.0",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) m_player.onActionPressed(EAction::Crawl);
    EXPECT_EQ(m_alerts, expected);
    std::int32_t mode = 0;
    EXPECT_TRUE(m_settings.getInt("VehicleCameraMode", mode));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(m_player.getStateFlags() & PlayerState::Crawl, 0);
}

// ---- Inventory and the mouse ---------------------------------------------------------------------

TEST_F(PlayerInputTest, TheOpenInventoryKeepsTheMouse)
{
    m_player.toggleInventory();
    ASSERT_TRUE(m_player.tools().isInventoryOpen());
    EXPECT_TRUE(m_player.isGuiOpen());
    MouseMoveEvent move;
    move.dx = 100;
    EXPECT_FALSE(m_player.onMouseMove(&move));
    EXPECT_FALSE(button(kLeftButton));
    EXPECT_FALSE(wheel(120));
    EXPECT_EQ(m_player.getYaw(), 0.0);

    m_player.toggleInventory();
    EXPECT_FALSE(m_player.isGuiOpen());
    EXPECT_TRUE(m_player.onMouseMove(&move));
    EXPECT_NE(m_player.getYaw(), 0.0);
}

TEST_F(PlayerInputTest, TheInventoryKeyDoesNotOpenOverAnotherWindow)
{
    m_player.setGuiOpen(true);
    key(73);  // I
    EXPECT_FALSE(m_player.tools().isInventoryOpen());
    m_player.setGuiOpen(false);
    key(73);
    EXPECT_TRUE(m_player.tools().isInventoryOpen());
    key(73);
    EXPECT_FALSE(m_player.tools().isInventoryOpen());
}

TEST_F(PlayerInputTest, MouseLookTurnsRightAndDownAndStopsShortOfStraightUp)
{
    MouseMoveEvent move;
    move.dx = 10;
    m_player.onMouseMove(&move);
    // Right lowers the yaw, which wraps into 0..2 pi.
    EXPECT_NEAR(m_player.getYaw(), 2.0 * std::numbers::pi - 10 * 0.0031415926535897933, 1e-9);
    move = {};
    move.dy = -100000;
    m_player.onMouseMove(&move);
    EXPECT_NEAR(m_player.getPitch(), std::numbers::pi / 2.0 - 1.0 / 4096.0, 1e-12);
}

}  // namespace
