/*
 * Turns the seated character's view along with its vehicle. Each frame, update looks up the seat
 * axes and the mode and hands them to apply, which picks the up vector and, in the follow modes,
 * eases the viewer's yaw (in strict follow also its pitch) towards the vehicle's angle plus a kept
 * offset. The values stored at the end of apply let the next frame tell mouse look from the
 * camera's own pull.
 */
#include "game/Player/VehicleCamera.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "game/Player/Viewer.h"
#include "game/Settings/DisplayOptions.h"
#include "game/Settings/GameSettings.h"

// A missing link anywhere between seat and body proxy returns early and leaves axes untouched.
bool findSeatAxes(const Character& character, SeatAxes& axes)
{
    std::shared_ptr<ControllerBase> seat = character.getSeatController();
    if (!seat) return false;
    std::shared_ptr<ChildShape> host = seat->getHostChildShape();
    if (!host) return false;
    std::shared_ptr<NetObj> body = host->getParentBody();
    if (!body || g_vorlixGOMBase == nullptr) return false;
    std::shared_ptr<BodyPhysicsProxy> proxy = g_vorlixGOMBase->getBodyProxy(body->getId());
    if (!proxy) return false;
    // The part's axes in its body, then the body's drawn orientation.
    const btTransform drawn = proxy->getInterpolatedWorldTransform();
    const btTransform local = host->getLocalTransform();
    const btMatrix3x3 basis = drawn.getBasis() * local.getBasis();
    // Column 1 of a rotation matrix is where it takes the Y axis, column 2 where it takes Z.
    axes.up = basis.getColumn(1);
    axes.forward = basis.getColumn(2);
    axes.point = drawn(local.getOrigin());
    return true;
}

std::int32_t vehicleCameraModeSetting()
{
    std::int32_t mode = 0;
    if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->getInt("VehicleCameraMode", mode);
    return mode;
}

void VehicleCamera::update(Viewer& viewer, const Character& character, bool wasSeated, std::int32_t zoomSeated, float dt,
                           btVector3& targetUp)
{
    const bool seated = character.isSeated();
    SeatAxes axes;
    const bool found = seated && findSeatAxes(character, axes);
    apply(viewer, seated, found ? &axes : nullptr, wasSeated, zoomSeated, vehicleCameraModeSetting(), dt, targetUp);
}

void VehicleCamera::apply(Viewer& viewer, bool seated, const SeatAxes* axes, bool wasSeated, std::int32_t zoomSeated,
                          std::int32_t mode, float dt, btVector3& targetUp)
{
    if (!seated) {
        targetUp = btVector3(0, 0, 1);
        return;
    }
    if (axes == nullptr) return;

    const bool firstPerson = zoomSeated == 0;
    // The first-person view rolls with the vehicle; the views from outside stay level.
    targetUp = firstPerson ? axes->up : btVector3(0, 0, 1);
    if (mode == static_cast<std::int32_t>(EVehicleCameraMode::Free)) return;

    if (mode == static_cast<std::int32_t>(EVehicleCameraMode::Follow) ||
        mode == static_cast<std::int32_t>(EVehicleCameraMode::StrictFollow)) {
        const btVector3& forward = axes->forward;
        // Heading counts from +X but yaw from +Y; the offset absorbs the quarter turn. Facing +Y,
        // heading is pi/2, so a view ahead at yaw 0 gets offset -pi/2 on entry, wrapped to 3 pi/2
        // a frame later.
        const double heading = std::atan2(double(forward.y()), double(forward.x()));
        // Mouse look since the last frame moves the kept offset; entering the seat takes the
        // offset from the current view, so the view does not jump.
        if (wasSeated) yawOffset = float(std::fmod(double(yawOffset) + (viewer.getYaw() - double(previousYaw)) + Viewer::kFullTurn, Viewer::kFullTurn));
        else yawOffset = float(angleDifference(viewer.getYaw(), heading));
        // Offset and heading can each be as low as -pi, so the added turn keeps the sum from going
        // negative.
        const double yawTarget = std::fmod(double(yawOffset) + heading + Viewer::kFullTurn, Viewer::kFullTurn);
        viewer.setYaw(smoothAngle(viewer.getYaw(), yawTarget, dt, firstPerson ? kFirstPersonYawRate : kThirdPersonYawRate));

        if (mode == static_cast<std::int32_t>(EVehicleCameraMode::StrictFollow)) {
            // Rounding may push the component just past 1, where asin would return NaN.
            const double s = std::clamp(-double(forward.z()), -1.0, 1.0);
            double p = 0.0;
            // Makes up for the sign change of p: when p goes from 0.2 to -0.2, the correction is
            // +0.4, so offset plus p, and with it the target, stays put.
            double correction = 0.0;
            // Looking backwards over the vehicle sees its pitch with the other sign; crossing pi
            // flips the kept offset with it.
            if (yawOffset < std::numbers::pi) {
                p = std::asin(s);
                if (previousYawOffset >= std::numbers::pi) correction = -2.0 * p;
            } else {
                p = -std::asin(s);
                if (previousYawOffset < std::numbers::pi) correction = -2.0 * p;
            }
            const double pitch = viewer.getPitch();
            // A zoom change takes the pitch offset afresh from the current view; the yaw offset
            // carries on through it.
            if (wasSeated && previousSeatedZoom == zoomSeated)
                pitchOffset = float(std::fmod(double(pitchOffset) + ((pitch + correction) - double(previousPitch)) + Viewer::kFullTurn, Viewer::kFullTurn));
            else pitchOffset = float(angleDifference(pitch + correction, p));
            const double pitchTarget = std::fmod(double(pitchOffset) + p + Viewer::kFullTurn, Viewer::kFullTurn);
            // Puts the signed pitch in the target's range: -0.2 becomes about 6.08, and the
            // subtraction after smoothing makes it negative again.
            const double current = std::fmod(pitch + Viewer::kFullTurn, Viewer::kFullTurn);
            double smoothed = smoothAngle(current, pitchTarget, dt, kPitchRate);
            if (smoothed > std::numbers::pi) smoothed -= Viewer::kFullTurn;
            // Mouse look never passes the limit; following the vehicle must not either.
            viewer.setPitch(std::clamp(smoothed, -Viewer::kPitchLimit, Viewer::kPitchLimit));
        }
    }
    previousSeatedZoom = zoomSeated;
    previousYawOffset = yawOffset;
    // Read back after smoothing, so the camera's own turn is not added to the offset as mouse look
    // next frame.
    previousYaw = float(viewer.getYaw());
    previousPitch = float(viewer.getPitch());
}
