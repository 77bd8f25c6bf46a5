// A tool's animation roles: cross-fades, hand-over to the next role in third and first person,
// the mirrored start of an exit clip, and the idle role that follows the character's locomotion.
#include <gtest/gtest.h>

#include "game/Character/ToolAnimationController.h"
#include "support/TestSupport.h"

namespace {

using Controller = ToolAnimationController;
using Animation = ToolAnimationController::ToolAnimation;

// These tests run the controller on its own, with no character or skeleton behind it. Roles are
// entered with a clip, chosen by setAnimation or crossFade, and moved on by advance, which changes
// weights and clocks and hands over to the next role. Tests then read the roles directly or call
// apply, which pushes the clips to an output that records them in order. The view given at
// construction decides when a role hands over and which of the output's two update methods is
// called.
struct PushedAnimation {
    std::string clip;
    float time;
    float weight;
    bool looping;
};

class RecordingOutput : public ToolAnimationController::Output {
public:
    // The third person call carries no loop flag, so false is recorded here and says nothing about
    // the clip.
    void updateAnimation(const std::string& clip, float time, float weight) override { pushed.push_back({clip, time, weight, false}); }
    void updateFpAnimation(const std::string& clip, float time, float weight, bool looping) override
    {
        pushed.push_back({clip, time, weight, looping});
    }
    // A null blend is how the controller learns that the character is gone.
    const Controller::LocomotionBlend* locomotionBlend() const override { return hasCharacter ? &blend : nullptr; }

    // Returns the first push of the clip, or null if there was none. The pointer goes into the
    // vector, so another apply to the same output may invalidate it.
    const PushedAnimation* find(const std::string& clip) const
    {
        for (const PushedAnimation& each : pushed)
            if (each.clip == clip) return &each;
        return nullptr;
    }

    std::vector<PushedAnimation> pushed;
    Controller::LocomotionBlend blend{};
    bool hasCharacter = true;
};

// Fields not set here, such as weight, time and speed, keep their defaults. With an empty next
// role a clip has no follow-up, and nextBlend then has no role to lead to.
Animation clip(const std::string& name, float duration, bool looping = false, const std::string& next = "", float nextBlend = 0.2f)
{
    Animation animation;
    animation.clip = name;
    animation.duration = duration;
    animation.looping = looping;
    animation.nextRole = next;
    animation.nextBlendTime = nextBlend;
    return animation;
}

TEST(ToolAnimationController, BlendTimeSetsHowFastTheCurrentRoleTakesOver)
{
    struct Case {
        float blendTime;
        float dt;
        float useWeight;
        float idleWeight;
    };
    // A step moves the weights by dt / blendTime: 0.05 / 0.2 = 0.25 for the new role, and idle
    // drops by the same amount to 0.75. A blend time of 0 switches completely in one step instead
    // of dividing by it.
    for (const Case& test : {Case{0.0f, 0.01f, 1.0f, 0.0f}, Case{0.2f, 0.05f, 0.25f, 0.75f}, Case{0.5f, 0.1f, 0.2f, 0.8f}}) {
        SCOPED_TRACE(test.blendTime);
        for (Controller::View view : {Controller::View::ThirdPerson, Controller::View::FirstPerson}) {
            Controller controller(view);
            controller.enter("idle", clip("tool_idle", 1.0f, true));
            controller.enter("use", clip("tool_use", 1.0f, true));
            ASSERT_TRUE(controller.setAnimation("idle", 0.0f));
            // The idle role needs this step to reach full weight, so that the fade below starts
            // from exactly 1.
            controller.advance(0.01f);
            ASSERT_EQ(controller.find("idle")->weight, 1.0f);
            ASSERT_TRUE(controller.setAnimation("use", test.blendTime));
            controller.advance(test.dt);
            EXPECT_FLOAT_EQ(controller.find("use")->weight, test.useWeight);
            EXPECT_FLOAT_EQ(controller.find("idle")->weight, test.idleWeight);
        }
    }
}

TEST(ToolAnimationController, UnknownRolesAreRefused)
{
    Controller controller(Controller::View::ThirdPerson);
    controller.enter("idle", clip("tool_idle", 1.0f, true));
    EXPECT_FALSE(controller.setAnimation("use", 0.2f));
    // The first name is the role to enter and the second the one it leaves. Either being unknown
    // refuses the call, and the current role stays as it was.
    EXPECT_FALSE(controller.crossFade("use", "idle", 0.2f));
    EXPECT_FALSE(controller.crossFade("idle", "use", 0.2f));
    EXPECT_EQ(controller.getCurrentRole(), "");
}

TEST(ToolAnimationController, AThirdPersonRoleHandsOverWhenItsClipEnds)
{
    Controller controller(Controller::View::ThirdPerson);
    controller.enter("hold", clip("tool_hold", 1.0f, true));
    controller.enter("use", clip("tool_use", 2.0f, false, "hold", 0.3f));
    controller.setAnimation("use", 0.2f);
    controller.advance(1.0f);
    // A clock away from 0 shows that the hand-over restarts the next role instead of letting it go
    // on from where it was.
    controller.find("hold")->time = 0.7f;
    controller.advance(0.5f);
    EXPECT_EQ(controller.getCurrentRole(), "use");
    // The clock reaches the clip's full 2 s here. The new blend time, 0.3, comes from the role
    // that ended, not from the 0.2 it was started with.
    controller.advance(0.5f);
    EXPECT_EQ(controller.getCurrentRole(), "hold");
    EXPECT_EQ(controller.find("hold")->time, 0.0f);
    EXPECT_FLOAT_EQ(controller.getBlendTime(), 0.3f);
    // A looping role never hands over.
    controller.advance(2.5f);
    EXPECT_EQ(controller.getCurrentRole(), "hold");
    // A role without a follow-up hands over to an empty one.
    controller.enter("swing", clip("tool_swing", 0.5f));
    controller.setAnimation("swing", 0.0f);
    controller.advance(0.6f);
    EXPECT_EQ(controller.getCurrentRole(), "");
    EXPECT_NE(controller.find(""), nullptr);
}

TEST(ToolAnimationController, AFirstPersonRoleHandsOverOneBlendBeforeItsEnd)
{
    Controller controller(Controller::View::FirstPerson);
    controller.enter("idle", clip("fp_idle", 1.0f, true));
    controller.enter("use", clip("fp_use", 1.0f, false, "idle", 0.2f));
    controller.setAnimation("use", 0.1f);
    // The hand-over is due at 1.0 - 0.2 = 0.8 s, so that the blend is over when the clip is. Seven
    // steps reach 0.7 s and the eighth crosses the mark.
    for (int step = 0; step < 7; ++step) controller.advance(0.1f);
    EXPECT_EQ(controller.getCurrentRole(), "use");
    controller.advance(0.1f);
    EXPECT_EQ(controller.getCurrentRole(), "idle");
    // Without a next role a clip is held at its end.
    Controller held(Controller::View::FirstPerson);
    held.enter("pose", clip("fp_pose", 0.5f));
    held.setAnimation("pose", 0.1f);
    // One step far past the end: the clock is cut to the clip's 0.5 s and the role stays current.
    held.advance(2.0f);
    EXPECT_EQ(held.getCurrentRole(), "pose");
    EXPECT_EQ(held.find("pose")->time, 0.5f);
}

TEST(ToolAnimationController, FirstPersonClocksRunAtTheirSpeed)
{
    Controller controller(Controller::View::FirstPerson);
    Animation fast = clip("fp_fast", 10.0f, true);
    fast.speed = 2.5f;
    controller.enter("fast", fast);
    // 0.2 s at speed 2.5 gives 0.5 s. The role was never made current, so the clock of a first
    // person role runs without it.
    controller.advance(0.2f);
    EXPECT_FLOAT_EQ(controller.find("fast")->time, 0.5f);
}

TEST(ToolAnimationController, CrossFadeStartsAnExitClipAtTheMirroredPoint)
{
    struct Case {
        const char* name;
        const char* current;
        float sourceTime;
        float sourceDuration;
        float blendTime;
        float targetTime;
        float expectedBlend;
        float targetWeight;
    };
    // Leaving the source role a quarter in starts the exit clip at (1 - 0.25) * 2.0 = 1.5 s, the
    // matching pose when the exit plays the entry backwards. A source past its end, or without
    // length, counts as finished and gives 0. In these three cases the blend time is 0.2 whatever
    // was asked; from another role the asked one is used and the clip starts at 0.
    for (const Case& test : {Case{"from the source, a quarter in", "into", 0.25f, 1.0f, 0.0f, 1.5f, 0.2f, 0.0f},
                             Case{"from the source, past its end", "into", 3.0f, 1.0f, 0.5f, 0.0f, 0.2f, 0.0f},
                             Case{"from a source of no length", "into", 0.5f, 0.0f, 0.5f, 0.0f, 0.2f, 0.0f},
                             Case{"from another role", "idle", 0.25f, 1.0f, 0.4f, 0.0f, 0.4f, 0.0f},
                             Case{"from another role at once", "idle", 0.25f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}}) {
        SCOPED_TRACE(test.name);
        Controller controller(Controller::View::FirstPerson);
        controller.enter("idle", clip("fp_idle", 1.0f, true));
        controller.enter("into", clip("fp_into", test.sourceDuration));
        controller.enter("exit", clip("fp_exit", 2.0f));
        // A leftover time, so that a start at 0 is seen to be set. The 0.7 below serves the same
        // end for the blend time.
        controller.find("exit")->time = 0.9f;
        controller.setAnimation(test.current, 0.7f);
        // Set after setAnimation, so that choosing the role cannot change the source time under
        // test.
        controller.find("into")->time = test.sourceTime;
        ASSERT_TRUE(controller.crossFade("exit", "into", test.blendTime));
        EXPECT_EQ(controller.getCurrentRole(), "exit");
        EXPECT_FLOAT_EQ(controller.find("exit")->time, test.targetTime);
        EXPECT_FLOAT_EQ(controller.getBlendTime(), test.expectedBlend);
        // No advance has run yet: with a blend time of 0 the new role has its full weight at once,
        // otherwise it starts from 0.
        EXPECT_FLOAT_EQ(controller.find("exit")->weight, test.targetWeight);
    }
}

TEST(ToolAnimationController, ApplyNormalisesTheWeights)
{
    Controller controller(Controller::View::ThirdPerson);
    controller.enter("a", clip("clip_a", 5.0f, true));
    controller.enter("b", clip("clip_b", 5.0f, true));
    controller.find("a")->weight = 0.6f;
    controller.find("b")->weight = 0.9f;
    controller.setAnimation("b", 0.3f);
    // The step is 0.03 / 0.3 = 0.1, which takes the weights to 0.5 and 1.0. Their sum is 1.5, so
    // apply has to divide by it for the pushed weights to add up to 1.
    controller.advance(0.03f);
    RecordingOutput output;
    controller.apply(output);
    ASSERT_EQ(output.pushed.size(), 2u);
    EXPECT_FLOAT_EQ(output.find("clip_a")->weight, 0.5f / 1.5f);
    EXPECT_FLOAT_EQ(output.find("clip_b")->weight, 1.0f / 1.5f);

    // With all weights 0 every clip is still pushed, with weight 0.
    Controller silent(Controller::View::FirstPerson);
    silent.enter("a", clip("clip_a", 5.0f, true));
    silent.enter("b", clip("clip_b", 5.0f, false));
    // No role was chosen, so all the weights stay 0 and their sum cannot be used as a divisor.
    silent.advance(0.1f);
    RecordingOutput fp;
    silent.apply(fp);
    ASSERT_EQ(fp.pushed.size(), 2u);
    for (const PushedAnimation& each : fp.pushed) EXPECT_EQ(each.weight, 0.0f);
    EXPECT_TRUE(fp.find("clip_a")->looping);
    EXPECT_FALSE(fp.find("clip_b")->looping);
}

TEST(ToolAnimationController, TheIdleRoleFollowsTheCharactersLocomotion)
{
    Controller controller(Controller::View::ThirdPerson);
    const char* const clips[] = {"t_idle", "t_relaxed", "t_run", "t_run_bwd", "t_sprint", "t_jump", "t_jump_up", "t_jump_down",
                                 "t_land", "t_land_fwd", "t_land_bwd", "t_crouch_idle", "t_crouch_fwd", "t_crouch_bwd"};
    const char* const movements[] = {"idle", "idleRelaxed", "runFwd", "runBwd", "sprint", "jump", "jumpUp", "jumpDown",
                                     "land", "landFwd", "landBwd", "crouchIdle", "crouchFwd", "crouchBwd"};
    // The two lists run in parallel, so an entry added to one needs its partner at the same place
    // in the other.
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(controller.setMovementAnimation(movements[i], clips[i]));
    controller.enter("idle", clip("unused", 1.0f, true));
    controller.setAnimation("idle", 0.0f);
    controller.advance(0.01f);
    RecordingOutput output;
    // Every entry gets its own value, so a clip that reads the wrong one fails. For t_run, the
    // weight must be entry 1, 0.02, and the time entry 3, 0.04.
    for (std::size_t i = 0; i < output.blend.size(); ++i) output.blend[i] = 0.01f * float(i + 1);
    controller.apply(output);
    struct Expected {
        const char* clip;
        std::size_t time;
        std::size_t weight;
    };
    // Clips of one movement share a clock: both directions of a run, the rise and fall of a jump,
    // the three landings and the three crouched clips. Their weights are separate.
    for (const Expected& e : {Expected{"t_run", 3, 1}, Expected{"t_run_bwd", 3, 2}, Expected{"t_sprint", 5, 4}, Expected{"t_jump", 7, 6},
                              Expected{"t_jump_up", 10, 8}, Expected{"t_jump_down", 10, 9}, Expected{"t_land", 14, 11},
                              Expected{"t_land_fwd", 14, 12}, Expected{"t_land_bwd", 14, 13}, Expected{"t_crouch_fwd", 18, 16},
                              Expected{"t_crouch_bwd", 18, 17}, Expected{"t_crouch_idle", 18, 15}}) {
        SCOPED_TRACE(e.clip);
        const PushedAnimation* pushed = output.find(e.clip);
        ASSERT_NE(pushed, nullptr);
        EXPECT_FLOAT_EQ(pushed->time, output.blend[e.time]);
        EXPECT_FLOAT_EQ(pushed->weight, output.blend[e.weight]);
    }
    EXPECT_FLOAT_EQ(output.find("t_idle")->weight, output.blend[0]);
    EXPECT_FLOAT_EQ(output.find("t_relaxed")->weight, 0.0f);
    // In third person the idle role's own clip is replaced by the movement clips and must not be
    // pushed beside them.
    EXPECT_EQ(output.find("unused"), nullptr);

    // Without the character nothing is pushed.
    RecordingOutput gone;
    gone.hasCharacter = false;
    controller.apply(gone);
    EXPECT_TRUE(gone.pushed.empty());
}

TEST(ToolAnimationController, AfterSixSecondsIdleRelaxesOnlyWhenARelaxedClipIsSet)
{
    struct Case {
        const char* relaxedClip;
        float seconds;
        float idle;
        float relaxed;
    };
    // The relaxed pose takes over from 6 s within 0.2 s: at 6.1 s it has 0.1 / 0.2 = 0.5, and at 7
    // s all of it. The role's clip is 1 s long and loops, yet the time is counted past that
    // length. A relaxed weight of -1 marks the case where the clip must not be pushed.
    for (const Case& test : {Case{"t_relaxed", 5.0f, 1.0f, 0.0f}, Case{"t_relaxed", 6.1f, 0.5f, 0.5f}, Case{"t_relaxed", 7.0f, 0.0f, 1.0f},
                             Case{"", 60.0f, 1.0f, -1.0f}}) {
        SCOPED_TRACE(test.seconds);
        Controller controller(Controller::View::ThirdPerson);
        controller.setMovementAnimation("idle", "t_idle");
        controller.setMovementAnimation("idleRelaxed", test.relaxedClip);
        controller.enter("idle", clip("unused", 1.0f, true));
        controller.setAnimation("idle", 0.0f);
        controller.advance(test.seconds);
        RecordingOutput output;
        output.blend[0] = 1.0f;
        controller.apply(output);
        EXPECT_NEAR(output.find("t_idle")->weight, test.idle, 1e-5f);
        // Every movement clip is pushed, the relaxed idle only when it is set.
        if (test.relaxed >= 0.0f) EXPECT_NEAR(output.find("t_relaxed")->weight, test.relaxed, 1e-5f);
        EXPECT_EQ(output.pushed.size(), test.relaxed >= 0.0f ? 14u : 13u);
    }
}

TEST(ToolAnimationController, AnUnknownMovementNameIsReportedAndChangesNothing)
{
    testsupport::RecordingConsole console;
    Controller controller(Controller::View::ThirdPerson);
    controller.setMovementAnimation("runFwd", "t_run");
    EXPECT_FALSE(controller.setMovementAnimation("walk", "t_walk"));
    EXPECT_EQ(console.count("There is no movement animation by the name: walk"), 1) << console.dump();
    // The clip set before the refused call must survive it.
    EXPECT_EQ(controller.movementClip(Controller::RunFwd), "t_run");
}

TEST(ToolAnimationController, AnIdleRoleThatFadedOutRestartsItsClock)
{
    Controller controller(Controller::View::ThirdPerson);
    controller.enter("idle", clip("unused", 1.0f, true));
    controller.enter("use", clip("tool_use", 5.0f, true));
    controller.setAnimation("idle", 0.0f);
    controller.advance(0.5f);
    EXPECT_FLOAT_EQ(controller.find("idle")->time, 0.5f);
    controller.setAnimation("use", 0.0f);
    controller.advance(0.5f);
    // Once its weight is gone the role's clock goes back to 0 instead of running on to 1.0, so the
    // next idle begins afresh.
    EXPECT_EQ(controller.find("idle")->time, 0.0f);
}

}  // namespace
