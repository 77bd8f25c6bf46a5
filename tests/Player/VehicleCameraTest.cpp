// The seated view: camera up vector, and the free, follow and strict-follow vehicle camera modes.
#include "game/Player/VehicleCamera.h"
#include "game/Player/Viewer.h"
#include "game/Settings/GameSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr float kFrame = 1.0f / 60.0f;
constexpr std::int32_t kFree = 1;
constexpr std::int32_t kFollow = 2;
constexpr std::int32_t kStrict = 3;

// A seat facing along the heading (radians from +X), its nose raised by `nosePitch`.
SeatAxes seatFacing(double heading, double nosePitch = 0.0)
{
    SeatAxes axes;
    const float c = float(std::cos(nosePitch));
    axes.forward = btVector3(float(std::cos(heading)) * c, float(std::sin(heading)) * c, float(std::sin(nosePitch)));
    // Rolled a little, so the seat's up is not world up.
    axes.up = btVector3(0.2f, 0.0f, 0.98f).normalized();
    return axes;
}

// The shortest distance between two angles.
double angleGap(double a, double b) { return std::fabs(angleDifference(a, b)); }

struct Seated {
    Viewer viewer;
    VehicleCamera camera;
    btVector3 targetUp{1, 0, 0};
    bool wasSeated = false;

    void frame(const SeatAxes& axes, std::int32_t mode, std::int32_t zoom = 0, float dt = kFrame)
    {
        camera.apply(viewer, true, &axes, wasSeated, zoom, mode, dt, targetUp);
        wasSeated = true;
    }
};

TEST(VehicleCameraTest, UpVectorAndWhatEachModeTouches)
{
    struct Case {
        const char* name;
        bool seated;
        bool axesFound;
        std::int32_t mode;
        std::int32_t zoom;
        btVector3 targetUp;
        bool viewMoves;
        bool previousKept;  // previousYaw and the others written
    };
    const SeatAxes axes = seatFacing(2.0);
    const std::vector<Case> cases = {
        {"on foot: world up, nothing else", false, true, kFollow, 0, btVector3(0, 0, 1), false, false},
        {"seat part or body gone: nothing at all", true, false, kFollow, 0, btVector3(1, 0, 0), false, false},
        {"free, first person: the view rolls with the seat", true, true, kFree, 0, axes.up, false, false},
        {"free, third person: world up", true, true, kFree, 3, btVector3(0, 0, 1), false, false},
        {"no mode set: only the previous values", true, true, 0, 0, axes.up, false, true},
        {"unknown mode: only the previous values", true, true, 7, 2, btVector3(0, 0, 1), false, true},
        {"follow", true, true, kFollow, 0, axes.up, true, true},
        {"strict follow", true, true, kStrict, 2, btVector3(0, 0, 1), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer viewer;
        viewer.setYaw(0.5);
        viewer.setPitch(0.1);
        VehicleCamera camera;
        btVector3 targetUp(1, 0, 0);
        // Already seated and the vehicle turned away from the kept offset, so a following mode
        // moves the view.
        camera.yawOffset = 1.0f;
        camera.previousYaw = 0.5f;
        camera.previousPitch = 0.1f;
        camera.previousSeatedZoom = c.zoom;
        camera.apply(viewer, c.seated, c.axesFound ? &axes : nullptr, true, c.zoom, c.mode, kFrame, targetUp);
        EXPECT_LT((targetUp - c.targetUp).length(), 1e-6f);
        EXPECT_EQ(viewer.getYaw() != 0.5, c.viewMoves);
        if (c.previousKept) {
            EXPECT_FLOAT_EQ(camera.previousYaw, float(viewer.getYaw()));
            EXPECT_EQ(camera.previousSeatedZoom, c.zoom);
            EXPECT_FLOAT_EQ(camera.previousYawOffset, camera.yawOffset);
        } else {
            EXPECT_FLOAT_EQ(camera.previousYaw, 0.5f);
            EXPECT_FLOAT_EQ(camera.previousYawOffset, 0.0f);
        }
    }
}

TEST(VehicleCameraTest, FreeModeLeavesTheViewWhereTheMousePutItWhenTheVehicleTurns)
{
    Seated seat;
    seat.viewer.setYaw(1.0);
    for (int i = 0; i < 120; ++i) seat.frame(seatFacing(0.01 * i), kFree);
    EXPECT_EQ(seat.viewer.getYaw(), 1.0);
}

TEST(VehicleCameraTest, EnteringInFollowModeKeepsTheViewThenFollowsTheHeading)
{
    for (const std::int32_t zoom : {0, 4}) {
        SCOPED_TRACE(zoom);
        Seated seat;
        seat.viewer.setYaw(1.0);
        seat.frame(seatFacing(2.5), kFollow, zoom);
        EXPECT_NEAR(seat.viewer.getYaw(), 1.0, 1e-6);
        // The vehicle turns by 0.7: after a while the view has turned with it.
        for (int i = 0; i < 600; ++i) seat.frame(seatFacing(3.2), kFollow, zoom);
        EXPECT_LT(angleGap(seat.viewer.getYaw(), 1.7), 1e-4);
    }
}

TEST(VehicleCameraTest, FollowIsFasterInFirstPerson)
{
    auto share = [](std::int32_t zoom) {
        Seated seat;
        seat.viewer.setYaw(1.0);
        seat.frame(seatFacing(0.0), kFollow, zoom);
        seat.frame(seatFacing(0.5), kFollow, zoom, 1.0f / 120.0f);
        return (seat.viewer.getYaw() - 1.0) / 0.5;
    };
    EXPECT_NEAR(share(0), 1.0 - std::pow(0.8333333, 150.0 / 120.0), 1e-5);
    EXPECT_NEAR(share(3), 1.0 - std::pow(0.8333333, 60.0 / 120.0), 1e-5);
}

TEST(VehicleCameraTest, MouseLookWhileFollowingMovesTheKeptOffset)
{
    GameSettings settings;
    Seated seat;
    seat.viewer.setYaw(1.0);
    seat.frame(seatFacing(0.0), kFollow);
    seat.viewer.look(-100, 0);  // turns left by 0.1 pi
    for (int i = 0; i < 600; ++i) seat.frame(seatFacing(0.0), kFollow);
    EXPECT_LT(angleGap(seat.viewer.getYaw(), 1.0 + 0.1 * kPi), 1e-4);
    EXPECT_LT(angleGap(seat.camera.yawOffset, angleDifference(1.0, 0.0) + 0.1 * kPi), 1e-4);
}

TEST(VehicleCameraTest, StrictFollowAlsoFollowsTheVehiclePitch)
{
    struct Case {
        const char* name;
        double yaw;
        double nosePitch;
        double pitch;  // where the view ends, from the kept offset and the sign rule
    };
    // Entering level at pitch 0.2 keeps an offset of 0.2; the vehicle's pitch term is
    // asin(-forward.z), its sign flipped while looking backwards (offset of pi or more).
    const std::vector<Case> cases = {
        {"looking ahead, nose up", 0.3, 0.4, 0.2 - 0.4},
        {"looking ahead, nose down", 0.3, -0.3, 0.2 + 0.3},
        {"looking back, nose up", 0.3 + kPi, 0.4, 0.2 + 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seated seat;
        seat.viewer.setYaw(c.yaw);
        seat.viewer.setPitch(0.2);
        // A few level frames first: the kept yaw offset settles into [0, 2 pi), which decides
        // the sign rule.
        for (int i = 0; i < 3; ++i) seat.frame(seatFacing(0.0), kStrict, 2);
        EXPECT_NEAR(seat.viewer.getPitch(), 0.2, 1e-6);
        for (int i = 0; i < 600; ++i) seat.frame(seatFacing(0.0, c.nosePitch), kStrict, 2);
        EXPECT_NEAR(seat.viewer.getPitch(), c.pitch, 1e-4);
    }
}

TEST(VehicleCameraTest, StrictFollowNeverPitchesPastTheMouseLookLimit)
{
    for (const double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        Seated seat;
        seat.viewer.setPitch(sign * 1.5);
        seat.frame(seatFacing(0.0), kStrict, 2);
        // The vehicle's pitch pushes the target half a radian beyond straight up (or down).
        for (int i = 0; i < 600; ++i) {
            seat.frame(seatFacing(0.0, -sign * 0.5), kStrict, 2);
            ASSERT_LE(std::fabs(seat.viewer.getPitch()), Viewer::kPitchLimit) << i;
        }
        EXPECT_DOUBLE_EQ(seat.viewer.getPitch(), sign * Viewer::kPitchLimit);
    }
}

TEST(VehicleCameraTest, ChangingTheSeatedZoomTakesThePitchOffsetAfresh)
{
    Seated seat;
    seat.viewer.setPitch(0.2);
    seat.frame(seatFacing(0.0), kStrict, 2);
    for (int i = 0; i < 60; ++i) seat.frame(seatFacing(0.0, 0.3), kStrict, 2);
    const double pitch = seat.viewer.getPitch();
    // Same zoom: the offset is carried and mouse look moves it. New zoom: it is taken from the
    // view as it is, so the view stays.
    seat.viewer.setPitch(pitch + 0.1);
    seat.frame(seatFacing(0.0, 0.3), kStrict, 5);
    EXPECT_NEAR(seat.camera.pitchOffset, angleDifference(pitch + 0.1, std::asin(-std::sin(0.3))), 1e-5);
    EXPECT_NEAR(seat.viewer.getPitch(), pitch + 0.1, 1e-5);
}

TEST(VehicleCameraTest, TheModeComesFromTheSettingsAndIsZeroWhenMissing)
{
    EXPECT_EQ(vehicleCameraModeSetting(), 0);
    GameSettings settings;
    EXPECT_EQ(vehicleCameraModeSetting(), 0);
    settings.setInt("VehicleCameraMode", 3);
    EXPECT_EQ(vehicleCameraModeSetting(), 3);
}

}  // namespace
