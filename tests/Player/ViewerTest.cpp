// Mouse look, the held movement keys and the angle helpers of the local player's view.
#include "game/Player/Viewer.h"
#include "game/Settings/GameSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Checks the view's arithmetic as plain numbers, in radians. The look tests set the start angles,
// send mouse counts through look, and compare both the resulting angles and the deltas that pile
// up beside them until cleared; counts to the right lower the yaw and counts downwards lower the
// pitch. The movement tests press and release actions and read the held keys back as one
// direction, or as none. The last tests call the free angle functions directly, without a viewer.
constexpr double kPi = std::numbers::pi;
// Expected angles are written as multiples of this, so they follow the constant if it changes: 10
// counts to the right from yaw 1.0 end at 1.0 - 10 * kStep.
constexpr double kStep = Viewer::kRadiansPerCount;

// A viewer whose speed factor stands for a tool that slows the turn.
class SlowableViewer : public Viewer {
public:
    // look picks the factor up through this override, and it scales both axes: 100 counts at 0.65
    // turn as far as 65 counts at 1.0.
    double getSpeedFactor() override { return m_factor; }
    double m_factor = 1.0;
};

struct LookCase {
    const char* name;
    std::int32_t dx;
    std::int32_t dy;
    std::optional<float> mouseSpeed;  // missing: 1.0
    // Left out, the setting is never written. Only the value 1 flips the pitch; the row with 2
    // moves like the one with none.
    std::optional<std::int32_t> invert;
    double factor;
    double startYaw;
    double startPitch;
    double yaw;
    double pitch;
    // The turn before wrapping: one count to the right from yaw 0 ends at 2 pi - kStep, yet the
    // delta is -kStep and not almost a full turn.
    double yawDelta;
    // The turn after the limit, unlike the yaw's: 1000 counts up from 1.5 add only limit - 1.5,
    // what the view really moved.
    double pitchDelta;
};

TEST(ViewerLookTest, MouseCountsTurnTheViewByTheSettingsAndTheSpeedFactor)
{
    const double limit = Viewer::kPitchLimit;
    const std::vector<LookCase> cases = {
        {"right turns right", 10, 0, std::nullopt, std::nullopt, 1.0, 1.0, 0.0, 1.0 - 10 * kStep, 0.0, -10 * kStep, 0.0},
        {"down looks down", 0, 10, std::nullopt, std::nullopt, 1.0, 1.0, 0.0, 1.0, -10 * kStep, 0.0, -10 * kStep},
        {"mouse speed scales both", 4, -6, 0.5f, std::nullopt, 1.0, 1.0, 0.0, 1.0 - 2 * kStep, 3 * kStep, -2 * kStep, 3 * kStep},
        {"inverted axis: down looks up", 0, 10, std::nullopt, 1, 1.0, 1.0, 0.0, 1.0, 10 * kStep, 0.0, 10 * kStep},
        {"only 1 inverts", 0, 10, std::nullopt, 2, 1.0, 1.0, 0.0, 1.0, -10 * kStep, 0.0, -10 * kStep},
        {"tool slow-down turns at 0.65", 100, 100, std::nullopt, std::nullopt, 0.65, 1.0, 0.0, 1.0 - 65 * kStep, -65 * kStep,
         -65 * kStep, -65 * kStep},
        {"pitch stops short of straight up", 0, -1000, std::nullopt, std::nullopt, 1.0, 1.0, 1.5, 1.0, limit, 0.0, limit - 1.5},
        {"pitch stops short of straight down", 0, 1000, std::nullopt, std::nullopt, 1.0, 1.0, -1.5, 1.0, -limit, 0.0,
         -limit + 1.5},
        {"yaw below 0 wraps to just under 2 pi", 1, 0, std::nullopt, std::nullopt, 1.0, 0.0, 0.0, 2 * kPi - kStep, 0.0, -kStep,
         0.0},
        {"yaw above 2 pi wraps; the delta is taken before", -3, 0, std::nullopt, std::nullopt, 1.0, 2 * kPi - kStep, 0.0,
         2 * kStep, 0.0, 3 * kStep, 0.0},
        {"a yaw of exactly 2 pi stays", 0, 0, std::nullopt, std::nullopt, 1.0, 2 * kPi, 0.0, 2 * kPi, 0.0, 0.0, 0.0},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Never handed to the viewer; it only has to exist while look runs for its values to
        // count. A new one per row keeps one row's speed or inversion out of the next.
        GameSettings settings;
        if (c.mouseSpeed) settings.setFloat("MouseSpeed", *c.mouseSpeed);
        if (c.invert) settings.setInt("InvYAxisState", *c.invert);
        SlowableViewer viewer;
        viewer.m_factor = c.factor;
        viewer.setYaw(c.startYaw);
        viewer.setPitch(c.startPitch);
        // True even for the last row, which moves by 0 counts.
        EXPECT_TRUE(viewer.look(c.dx, c.dy));
        EXPECT_NEAR(viewer.getYaw(), c.yaw, 1e-12);
        EXPECT_NEAR(viewer.getPitch(), c.pitch, 1e-12);
        EXPECT_NEAR(viewer.getYawDelta(), c.yawDelta, 1e-12);
        EXPECT_NEAR(viewer.getPitchDelta(), c.pitchDelta, 1e-12);
    }
}

// No GameSettings object exists here at all, a different case from the table's rows, where the
// object exists but an entry is missing.
TEST(ViewerLookTest, WithoutSettingsTheSpeedIsOneAndTheAxisIsNotInverted)
{
    Viewer viewer;
    viewer.look(7, 3);
    EXPECT_NEAR(viewer.getYawDelta(), -7 * kStep, 1e-12);
    EXPECT_NEAR(viewer.getPitch(), -3 * kStep, 1e-12);
}

TEST(ViewerLookTest, DeltasAddUpUntilCleared)
{
    GameSettings settings;
    Viewer viewer;
    viewer.look(2, 1);
    viewer.look(3, 1);
    // 2 and 3 counts to the right sum to -5 steps: a second look adds to the delta and does not
    // replace it.
    EXPECT_NEAR(viewer.getYawDelta(), -5 * kStep, 1e-12);
    EXPECT_NEAR(viewer.getPitchDelta(), -2 * kStep, 1e-12);
    // Setting the angles directly (the vehicle camera) is not mouse look.
    viewer.setYaw(3.0);
    EXPECT_NEAR(viewer.getYawDelta(), -5 * kStep, 1e-12);
    viewer.clearLookDelta();
    EXPECT_EQ(viewer.getYawDelta(), 0.0);
    EXPECT_EQ(viewer.getPitchDelta(), 0.0);
}

TEST(ViewerMovementTest, HeldKeysGiveTheMoveDirection)
{
    struct Case {
        bool forward, backward, left, right;
        std::optional<double> angle;
    };
    // The angles are those of atan2(forward - backward, right - left), so right is 0 and forward
    // is pi / 2. Opposite keys cancel: forward, backward and right together give 0.0, while all
    // four leave no direction.
    const std::vector<Case> cases = {
        {false, false, false, false, std::nullopt},
        {true, false, false, false, kPi / 2},
        {false, true, false, false, -kPi / 2},
        {false, false, true, false, kPi},
        {false, false, false, true, 0.0},
        {true, false, false, true, kPi / 4},
        {true, false, true, false, 3 * kPi / 4},
        {false, true, true, false, -3 * kPi / 4},
        {false, true, false, true, -kPi / 4},
        {true, true, false, false, std::nullopt},
        {false, false, true, true, std::nullopt},
        {true, true, true, true, std::nullopt},
        {true, true, false, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.forward << c.backward << c.left << c.right);
        Viewer viewer;
        if (c.forward) viewer.onActionPressed(EAction::Forward);
        if (c.backward) viewer.onActionPressed(EAction::Backward);
        if (c.left) viewer.onActionPressed(EAction::StrafeLeft);
        if (c.right) viewer.onActionPressed(EAction::StrafeRight);
        // Lies outside the -pi to pi that a direction can have, so a write to the argument when
        // there is no direction would show.
        float angle = 123.0f;
        EXPECT_EQ(viewer.getMoveDirection(angle), c.angle.has_value());
        if (c.angle) EXPECT_NEAR(angle, *c.angle, 1e-6);
        else EXPECT_EQ(angle, 123.0f);
    }
}

TEST(ViewerMovementTest, OnlyTheFourMovementActionsAreTaken)
{
    // The upper bound is included, so the id equal to kActionCount must be refused as well.
    for (std::int32_t id = 0; id <= kActionCount; ++id) {
        const auto action = static_cast<EAction>(id);
        const bool movement = action == EAction::Forward || action == EAction::Backward || action == EAction::StrafeLeft ||
                              action == EAction::StrafeRight;
        // A new viewer for each id, so a key left held by an earlier one cannot supply the
        // direction.
        Viewer viewer;
        EXPECT_EQ(viewer.onActionPressed(action), movement) << id;
        float angle = 0.0f;
        EXPECT_EQ(viewer.getMoveDirection(angle), movement) << id;
        EXPECT_EQ(viewer.onActionReleased(action), movement) << id;
        EXPECT_FALSE(viewer.getMoveDirection(angle)) << id;
    }
}

TEST(ViewerMovementTest, ReleaseAndClearDropTheHeldKeys)
{
    Viewer viewer;
    viewer.onActionPressed(EAction::Forward);
    viewer.onActionPressed(EAction::StrafeLeft);
    viewer.onActionReleased(EAction::Forward);
    EXPECT_FALSE(viewer.isForwardHeld());
    EXPECT_TRUE(viewer.isStrafeLeftHeld());
    viewer.onActionPressed(EAction::Backward);
    viewer.onActionPressed(EAction::StrafeRight);
    viewer.clearMovementFlags();
    float angle = 0.0f;
    EXPECT_FALSE(viewer.getMoveDirection(angle));
    // Looks at the flags one by one because left and right cancel: if both had stayed held,
    // getMoveDirection would still have found no direction.
    EXPECT_FALSE(viewer.isBackwardHeld() || viewer.isStrafeLeftHeld() || viewer.isStrafeRightHeld());
}

TEST(AngleTest, AngleDifferenceIsTheShortestTurnFromTheSecondToTheFirst)
{
    struct Case {
        double a, b, difference;
    };
    // Results lie from -pi up to, but not including, pi, so a half turn gives -pi in either order.
    // Inputs may lie outside one turn: 7.0 against 1.0 is 6.0 apart, which becomes 6.0 - 2 pi,
    // about -0.283.
    const std::vector<Case> cases = {
        {1.0, 0.5, 0.5},
        {0.5, 1.0, -0.5},
        {0.1, 2 * kPi - 0.1, 0.2},
        {2 * kPi - 0.1, 0.1, -0.2},
        {0.0, kPi, -kPi},
        {kPi, 0.0, -kPi},
        {7.0, 1.0, 6.0 - 2 * kPi},
        {-1.0, 1.0, -2.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(angleDifference(c.a, c.b), c.difference, 1e-12) << c.a << " " << c.b;
    }
}

TEST(AngleTest, SmoothAngleMovesAFixedShareAlongTheShorterWay)
{
    // About 0.1667: each unit of a * b leaves 0.8333333 of the gap, so 1.0 towards 2.0 ends near
    // 1.1667.
    const double share = 1.0 - std::pow(0.8333333, 1.0);  // a * b = 1
    struct Case {
        double current, target, a, b, result;
    };
    // Only the product of a and b counts, and a product of 0 leaves the angle alone. Results come
    // back within one turn: 0.1 towards 6.2 steps down by about 0.0305 through the shorter gap and
    // ends near 0.0695.
    const std::vector<Case> cases = {
        {1.0, 2.0, 0.5, 2.0, 1.0 + share},
        {2.0, 1.0, 1.0, 1.0, 2.0 - share},
        // Across 0: 6.2 -> 0.1 goes up through 2 pi, not down.
        {6.2, 0.1, 1.0, 1.0, std::fmod(6.2 + share * (0.1 + 2 * kPi - 6.2), 2 * kPi)},
        {0.1, 6.2, 1.0, 1.0, std::fmod(0.1 + 2 * kPi + share * (6.2 - 0.1 - 2 * kPi), 2 * kPi)},
        {1.0, 3.0, 0.0, 60.0, 1.0},
        // A long frame gets (nearly) there in one step.
        {1.0, 3.0, 1.0, 150.0, 3.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(smoothAngle(c.current, c.target, c.a, c.b), c.result, 1e-9) << c.current << " -> " << c.target;
    }
    // The same second in one or in two frames ends at the same angle.
    const double once = smoothAngle(0.5, 2.5, 1.0 / 30.0, 60.0);
    // Two steps with a product of 1 leave 0.8333333 squared of the gap, the same as one step with
    // 2. Both take 0.5 to about 1.1111, so the frame rate does not change the motion.
    const double twice = smoothAngle(smoothAngle(0.5, 2.5, 1.0 / 60.0, 60.0), 2.5, 1.0 / 60.0, 60.0);
    EXPECT_NEAR(once, twice, 1e-9);
}

}  // namespace
