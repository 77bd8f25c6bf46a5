/*
 * Exercises the global function hooks through which game code reaches audio, controller GUI,
 * camera shake and similar services. With defaults in place a call does nothing and returns false
 * or null; once a test assigns a target, calls go to it with their arguments unchanged. The audio,
 * GUI and camera shake hooks tested for this each belong to one of three reset functions, which
 * puts the default back. Because the hooks are shared by the whole process, a test must reset what
 * it uses.
 */
#include "VorlixCommon/Constants/CameraShake.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/MathTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Position and velocity differ in each component, so a hook that swapped the two arguments would
// be caught.
const Vec3f kPosition{1.0f, 2.0f, 3.0f};
const Vec3f kVelocity{-4.0f, 5.0f, -6.0f};

TEST(Hooks, DefaultsAnswerNothingAndNeverThrow)
{
    // Earlier tests in the same process may have assigned targets, so the defaults are restored
    // before they are examined.
    resetAudioHooks();
    resetControllerGuiHooks();
    resetCameraShakeCallback();
    EXPECT_FALSE(controllerOpenGuiHook(nullptr));
    EXPECT_EQ(controllerCreateAudioEventHook("Horn"), nullptr);
    EXPECT_EQ(liftCreateAudioEventHook("Lift usage"), nullptr);
    EXPECT_EQ(springJointCreateAudioEventHook("Suspension"), nullptr);
    EXPECT_EQ(pistonJointCreateAudioEventHook("Piston"), nullptr);
    // These hooks return nothing to inspect, so the check is that calling them without a target is
    // harmless.
    EXPECT_NO_THROW(controllerAlertHook("#{ALERT_DRIVERS_SEAT_ON_LIFT}", 8.0f));
    EXPECT_NO_THROW(controllerPlayAudioHook("Button on", kPosition, kVelocity, false));
    EXPECT_NO_THROW(clientCommunicationPlayAudioHook("PaintTool - Paint", {{"Material", 1.0f}}, kPosition, kVelocity, false));
    EXPECT_NO_THROW(g_cameraShakeCallback(kPosition, 1.0f, 2.0f));
    EXPECT_NO_THROW(playerWarningHook(3, "WARNING_TUNNELING"));
    EXPECT_NO_THROW(assertHook("x", "File", 1));
}

// Each hook reaches the installed target with the caller's values until its owner's reset, after
// which a late call reaches nobody.
TEST(Hooks, InstalledTargetRunsUntilItsOwnersReset)
{
    // The installed lambdas all count into this one variable by reference.
    int calls = 0;
    // Checks and counts in one step, so a target that uses it must not increment calls itself.
    const auto expectVectors = [&](const Vec3f& position, const Vec3f& velocity) {
        EXPECT_EQ(position, kPosition);
        EXPECT_EQ(velocity, kVelocity);
        ++calls;
    };
    // A row pairs a target with the reset that owns its hook; naming another group's reset would
    // leave the target installed and fail the last check.
    struct Row {
        const char* name;
        std::function<void()> install;
        std::function<void()> call;
        void (*reset)();
    };
    // In the audio event targets the comma expression counts the call and then yields null, the
    // same answer as the default, so the count alone tells whether the target ran.
    const Row rows[] = {
        {"alert",
            [&] {
                controllerAlertHook = [&](const std::string& text, float seconds) {
                    EXPECT_EQ(text, "#{ALERT_MAX_CONNECTIONS_SENSOR}");
                    EXPECT_EQ(seconds, 4.0f);
                    ++calls;
                };
            },
            [] { controllerAlertHook("#{ALERT_MAX_CONNECTIONS_SENSOR}", 4.0f); }, resetControllerGuiHooks},
        {"open GUI",
            [&] {
                controllerOpenGuiHook = [&](std::shared_ptr<ControllerBase>) {
                    ++calls;
                    return true;
                };
            },
            [] { controllerOpenGuiHook(nullptr); }, resetControllerGuiHooks},
        {"controller audio event",
            [&] { controllerCreateAudioEventHook = [&](const std::string&) { return ++calls, nullptr; }; },
            [] { controllerCreateAudioEventHook("Horn"); }, resetAudioHooks},
        {"lift audio event", [&] { liftCreateAudioEventHook = [&](const std::string&) { return ++calls, nullptr; }; },
            [] { liftCreateAudioEventHook("Lift usage"); }, resetAudioHooks},
        {"spring audio event",
            [&] { springJointCreateAudioEventHook = [&](const std::string&) { return ++calls, nullptr; }; },
            [] { springJointCreateAudioEventHook("Suspension"); }, resetAudioHooks},
        {"piston audio event",
            [&] { pistonJointCreateAudioEventHook = [&](const std::string&) { return ++calls, nullptr; }; },
            [] { pistonJointCreateAudioEventHook("Piston"); }, resetAudioHooks},
        {"controller one-shot",
            [&] {
                controllerPlayAudioHook = [&](const std::string&, const Vec3f& position, const Vec3f& velocity,
                                              bool) { expectVectors(position, velocity); };
            },
            [] { controllerPlayAudioHook("Button on", kPosition, kVelocity, true); }, resetAudioHooks},
        {"server one-shot",
            [&] {
                clientCommunicationPlayAudioHook = [&](const std::string&, const AudioParameters& parameters,
                                                       const Vec3f& position, const Vec3f& velocity, bool) {
                    EXPECT_EQ(parameters.at("Material"), 2.0f);
                    expectVectors(position, velocity);
                };
            },
            [] { clientCommunicationPlayAudioHook("PaintTool - Paint", {{"Material", 2.0f}}, kPosition, kVelocity, false); },
            resetAudioHooks},
        {"camera shake",
            [&] {
                g_cameraShakeCallback = [&](const Vec3f& position, float strength, float radius) {
                    // A camera shake carries no velocity, so the expected value is passed in to
                    // satisfy the second comparison.
                    expectVectors(position, kVelocity);
                    EXPECT_EQ(strength, 0.5f);
                    EXPECT_EQ(radius, 3.0f);
                };
            },
            [] { g_cameraShakeCallback(kPosition, 0.5f, 3.0f); }, resetCameraShakeCallback},
    };
    for (const Row& row : rows) {
        // Counting restarts per row, so one failing row does not disturb the next.
        calls = 0;
        row.install();
        row.call();
        EXPECT_EQ(calls, 1) << row.name;
        row.reset();
        // The count goes 0, 1 and stays 1; a target that survived the reset would make it 2. The
        // reset also matters beyond this check, because the targets refer to locals of this test
        // that are gone once it returns.
        row.call();
        EXPECT_EQ(calls, 1) << row.name << ": reached after the reset";
    }
}

}  // namespace
