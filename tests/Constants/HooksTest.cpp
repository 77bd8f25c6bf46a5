#include "VorlixCommon/Constants/CameraShake.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The hooks take vectors by reference and the defaults never look at them, so these tests need
// no vector type of their own (one here could disagree with the engine's).
alignas(16) const unsigned char vectorStorage[16] = {};
const Vec3f& anyVector = *reinterpret_cast<const Vec3f*>(vectorStorage);

}  // namespace

TEST(Hooks, DefaultsAnswerNothingAndNeverThrow)
{
    resetAudioHooks();
    resetControllerGuiHooks();
    resetCameraShakeCallback();
    const Vec3f& zero = anyVector;
    EXPECT_FALSE(controllerOpenGuiHook(nullptr));
    EXPECT_EQ(controllerCreateAudioEventHook("Horn"), nullptr);
    EXPECT_EQ(liftCreateAudioEventHook("Lift usage"), nullptr);
    EXPECT_EQ(springJointCreateAudioEventHook("Suspension"), nullptr);
    EXPECT_EQ(pistonJointCreateAudioEventHook("Piston"), nullptr);
    EXPECT_NO_THROW(controllerAlertHook("#{ALERT_DRIVERS_SEAT_ON_LIFT}", 8.0f));
    EXPECT_NO_THROW(controllerPlayAudioHook("Button on", zero, zero, false));
    EXPECT_NO_THROW(clientCommunicationPlayAudioHook("PaintTool - Paint", {{"Material", 1.0f}}, zero, zero, false));
    EXPECT_NO_THROW(g_cameraShakeCallback(zero, 1.0f, 2.0f));
    EXPECT_NO_THROW(playerWarningHook(3, "WARNING_TUNNELING"));
    EXPECT_NO_THROW(assertHook("x", "File", 1));
}

TEST(Hooks, InstalledTargetRunsUntilReset)
{
    std::string alert;
    float seconds = 0;
    controllerAlertHook = [&](const std::string& text, float s) { alert = text; seconds = s; };
    controllerOpenGuiHook = [](std::shared_ptr<ControllerBase>) { return true; };
    controllerAlertHook("#{ALERT_MAX_CONNECTIONS_SENSOR}", 4.0f);
    EXPECT_EQ(alert, "#{ALERT_MAX_CONNECTIONS_SENSOR}");
    EXPECT_EQ(seconds, 4.0f);
    EXPECT_TRUE(controllerOpenGuiHook(nullptr));

    // The GUI's clean-up: a late call from an interactable reaches nobody.
    resetControllerGuiHooks();
    alert.clear();
    controllerAlertHook("late", 1.0f);
    EXPECT_TRUE(alert.empty());
    EXPECT_FALSE(controllerOpenGuiHook(nullptr));

    float strength = 0;
    g_cameraShakeCallback = [&](const Vec3f&, float s, float) { strength = s; };
    g_cameraShakeCallback(anyVector, 0.5f, 3.0f);
    EXPECT_EQ(strength, 0.5f);
    resetCameraShakeCallback();
    g_cameraShakeCallback(anyVector, 0.9f, 3.0f);
    EXPECT_EQ(strength, 0.5f);
}
