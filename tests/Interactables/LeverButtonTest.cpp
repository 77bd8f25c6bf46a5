// Levers and buttons: use requests, projectile hits, their sounds and their state channels.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "VorlixCommon/Interactables/ButtonController.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/SpotLightController.h"
#include "VorlixCommon/Interactables/ToneController.h"

using namespace controllertest;
using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

namespace {

// Exercises levers and buttons from request to state, sound and alert. One object plays both ends:
// use() writes the part's client request and feeds it straight back through readClientState()
// under a ServerScope, where it takes effect at once. Projectile hits take the other path and wait
// for commit(), which frame() runs together with the end of the tick. HookRecorder collects the
// sounds and alerts in order, so the tests can compare whole lists. The client test at the end
// sets up its own helpers, with no ServerScope.
class LeverButtonTest : public ::testing::Test {
protected:
    void use(LeverController& part)
    {
        BitStream request;
        part.writeClientState(request);
        // Must follow the write: clearing also resets a button's released bit, so clearing first
        // would turn a release into a press.
        part.clearClientStateDirty();
        BitStream in = readerOf(request);
        part.readClientState(in);
    }
    void press(ButtonController& button)
    {
        // A press needs both steps: the interaction prepares the request and use() delivers it.
        button.onInteract(nullptr);
        use(button);
    }
    void release(ButtonController& button)
    {
        button.onInteractRelease(nullptr);
        use(button);
    }
    void frame(LeverController& part)
    {
        // Commit applies a waiting hit, and postSynchronize(1) then ends the tick by dropping the
        // priority bonus of a change.
        part.commit();
        part.postSynchronize(1);
    }

    RecordingConsole log{AssertMode::Record};
    ServerScope server;
    FakeLinks links;
    HookRecorder hooks;
};

}  // namespace

TEST_F(LeverButtonTest, TwoUsesInOneTickEndAsBefore)
{
    auto lever = links.add<LeverController>(1);
    use(*lever);
    EXPECT_TRUE(lever->isActive());
    use(*lever);
    EXPECT_FALSE(lever->isActive());
    // The bonus records that something changed in this tick, not that the final state differs:
    // off, on, off still earns 10000.
    EXPECT_EQ(lever->getTickStatePriorityBonus(0), 10000);
    lever->postSynchronize(1);
    EXPECT_EQ(lever->getTickStatePriorityBonus(0), 0);
    EXPECT_EQ(hooks.sounds, (std::vector<std::string>{"Lever on", "Lever off"}));
}

TEST_F(LeverButtonTest, ProjectileTogglesALeverAtTheNextCommit)
{
    auto lever = links.add<LeverController>(1);
    // The hit is only remembered here; the state must not move before the commit.
    lever->onProjectile(ControllerHit{});
    EXPECT_FALSE(lever->isActive());
    frame(*lever);
    EXPECT_TRUE(lever->isActive());
    // A second frame without a new hit shows that the first commit used the hit up, or the lever
    // would toggle back.
    frame(*lever);
    EXPECT_TRUE(lever->isActive());
}

TEST_F(LeverButtonTest, ButtonIsOnWhileHeld)
{
    auto button = links.add<ButtonController>(1);
    press(*button);
    EXPECT_TRUE(button->isActive());
    // A commit must not end the hold; only the release does.
    frame(*button);
    EXPECT_TRUE(button->isActive());
    release(*button);
    EXPECT_FALSE(button->isActive());
    // Releasing an idle button changes nothing and plays nothing, which is why the list below
    // holds just two sounds.
    release(*button);
    EXPECT_FALSE(button->isActive());
    EXPECT_EQ(hooks.sounds, (std::vector<std::string>{"Button on", "Button off"}));
}

TEST_F(LeverButtonTest, ProjectileGivesAButtonAOneTickPulse)
{
    auto button = links.add<ButtonController>(1);
    button->onProjectile(ControllerHit{});
    frame(*button);
    EXPECT_TRUE(button->isActive());
    frame(*button);
    EXPECT_FALSE(button->isActive());
    // A third frame checks that the pulse ends for good: on, off, off.
    frame(*button);
    EXPECT_FALSE(button->isActive());
}

TEST_F(LeverButtonTest, HitOnAHeldButtonWaitsForTheRelease)
{
    auto button = links.add<ButtonController>(1);
    press(*button);
    button->onProjectile(ControllerHit{});
    // The hit survives this commit because the button is held. After the release, the next commit
    // spends it as a normal pulse: on for one frame, then off.
    frame(*button);
    EXPECT_TRUE(button->isActive());
    release(*button);
    EXPECT_FALSE(button->isActive());
    frame(*button);
    EXPECT_TRUE(button->isActive());
    frame(*button);
    EXPECT_FALSE(button->isActive());
}

struct SoundCase {
    std::vector<ControllerType> children;
    bool sounds;
};

// Adds the parameter to the existing fixture, so the cases can use its helpers and recorded
// sounds.
class SwitchSoundTest : public LeverButtonTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SwitchSoundTest, SilentOnlyWhenEveryChildIsATone)
{
    auto lever = links.add<LeverController>(1);
    std::uint32_t id = 10;
    for (ControllerType type : GetParam().children) {
        std::shared_ptr<ControllerBase> child;
        // Any type other than tone or spotlight becomes a logic gate, so a case with a new type
        // needs its own branch here.
        if (type == ControllerType_Tone) child = links.add<ToneController>(id++);
        else if (type == ControllerType_SpotLight) child = links.add<SpotLightController>(id++);
        else child = links.add<LogicController>(id++);
        // Children are connected before the use because they decide whether the switch makes a
        // sound.
        ASSERT_TRUE(lever->connectController(child));
    }
    use(*lever);
    EXPECT_EQ(hooks.sounds.size(), GetParam().sounds ? 1u : 0u);
}

// The empty list is the edge case: "every child is a tone" holds trivially for it, yet a lever
// with no children must still sound.
INSTANTIATE_TEST_SUITE_P(Children, SwitchSoundTest,
                         ::testing::Values(SoundCase{{}, true}, SoundCase{{ControllerType_Tone}, false},
                                           SoundCase{{ControllerType_Tone, ControllerType_Tone}, false},
                                           SoundCase{{ControllerType_Tone, ControllerType_SpotLight}, true},
                                           SoundCase{{ControllerType_Logic}, true}));

TEST_F(LeverButtonTest, UsingAnUnconnectedPartStillRequestsAndAlerts)
{
    auto lever = links.add<LeverController>(1);
    auto button = links.add<ButtonController>(2);
    // A false result does not mean that nothing happened: the request is still marked for sending.
    EXPECT_FALSE(lever->onInteract(nullptr));
    EXPECT_TRUE(lever->isClientStateDirty());
    button->onInteract(nullptr);
    EXPECT_EQ(hooks.alerts, (std::vector<std::string>{"#{ALERT_SWITCH_NOT_CONNECTED}", "#{ALERT_BUTTON_NOT_CONNECTED}"}));

    ASSERT_TRUE(lever->connectController(links.add<LogicController>(3)));
    // Cleared so that the emptiness check below sees only alerts from the connected lever.
    hooks.alerts.clear();
    lever->onInteract(nullptr);
    EXPECT_TRUE(hooks.alerts.empty());
}

TEST_F(LeverButtonTest, CapacityAlertsNameTheKind)
{
    auto lever = links.add<LeverController>(1);
    auto button = links.add<ButtonController>(2);
    // Fills both parts to the limit of 255. The lever's gates take ids 10 to 264 and the button's
    // 1010 to 1264, so none collide.
    for (std::uint32_t id = 10; id < 10 + 255; ++id) {
        auto gate = links.add<LogicController>(id);
        ASSERT_TRUE(lever->connectController(gate));
        ASSERT_TRUE(button->connectController(links.add<LogicController>(id + 1000)));
    }
    // Zero slots for a seated connection raises no alert, while zero for a full logic connection
    // does. The order matters, as the next check needs the alert list still empty.
    EXPECT_EQ(lever->getFreeChildSlots(ConnectionType_Seated, true), 0);
    EXPECT_TRUE(hooks.alerts.empty());
    EXPECT_EQ(lever->getFreeChildSlots(ConnectionType_Logic, true), 0);
    EXPECT_EQ(button->getFreeChildSlots(ConnectionType_Logic, true), 0);
    EXPECT_EQ(hooks.alerts, (std::vector<std::string>{"#{ALERT_MAX_CONNECTIONS_SWITCH}", "#{ALERT_MAX_CONNECTIONS_BUTTON}"}));
}

TEST_F(LeverButtonTest, LoadedStateIsSilent)
{
    auto lever = links.add<LeverController>(1);
    Json::Value stored;
    stored["active"] = true;
    // Loading sets the state directly, with no commit and no sound.
    lever->loadJson(stored, 4, true);
    EXPECT_TRUE(lever->isActive());
    EXPECT_TRUE(hooks.sounds.empty());
    Json::Value saved;
    lever->saveJson(saved);
    EXPECT_TRUE(saved["active"].asBool());
}

TEST_F(LeverButtonTest, ButtonClientStateIsTheReleasedBit)
{
    auto button = links.add<ButtonController>(1);
    button->onInteractRelease(nullptr);
    BitStream released;
    button->writeClientState(released);
    // The released flag is a single bit, and the first bit written lands at the top of the byte: 1
    // gives 0x80, 0 gives 0x00.
    EXPECT_EQ(bytesOf(released), std::vector<std::uint8_t>{0x80});
    button->clearClientStateDirty();
    EXPECT_FALSE(button->isClientStateDirty());
    BitStream pressed;
    button->writeClientState(pressed);
    EXPECT_EQ(bytesOf(pressed), std::vector<std::uint8_t>{0x00});
}

TEST(LeverClientTest, ClientPlaysTheStreamAndItsSound)
{
    RecordingConsole log{AssertMode::Record};
    FakeLinks links;
    HookRecorder hooks;
    auto lever = links.add<LeverController>(1);
    BitStream on;
    on.write(true);
    BitStream in = readerOf(on);
    lever->readTickState(10, in);
    // Playback at 12 is past tick 10, so the state read above is due on the next game tick.
    links.playbackTick = 12;
    lever->onGameTick(1);
    EXPECT_TRUE(lever->isActive());
    // A repeated tick must not replay the sound; the list still holds one entry.
    lever->onGameTick(1);
    EXPECT_EQ(hooks.sounds, std::vector<std::string>{"Lever on"});
}

struct ButtonRequestCase {
    bool wasActive;
    bool released;
    bool active;
};

class ButtonRequestTest : public LeverButtonTest, public ::testing::WithParamInterface<ButtonRequestCase> {};

// Only a press on an idle button turns it on; every other request leaves it off.
TEST_P(ButtonRequestTest, RequestOnAnIdleOrHeldButton)
{
    const ButtonRequestCase& c = GetParam();
    auto button = links.add<ButtonController>(1);
    if (c.wasActive) press(*button);
    // Checks the starting state first, so that a failed setup is not mistaken for a wrong answer
    // to the request.
    ASSERT_EQ(button->isActive(), c.wasActive);
    if (c.released) release(*button);
    else press(*button);
    EXPECT_EQ(button->isActive(), c.active);
}

// The last case is the surprising one: a second press with no release between turns the button off
// instead of keeping it on.
INSTANTIATE_TEST_SUITE_P(Requests, ButtonRequestTest,
                         ::testing::Values(ButtonRequestCase{false, false, true}, ButtonRequestCase{false, true, false},
                                           ButtonRequestCase{true, true, false}, ButtonRequestCase{true, false, false}));
