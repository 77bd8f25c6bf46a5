#pragma once
// The view while seated: the camera up vector (the seat's up in the first-person vehicle view,
// world up otherwise) and, in the follow modes, the yaw (and in strict follow also the pitch)
// pulled smoothly towards the vehicle's heading plus an offset the mouse keeps.
#include <cstdint>

#include <LinearMath/btVector3.h>

class Character;
class Viewer;

// The seat's part in the world: its local Y (up) and local Z (forward) axes, and its centre, where
// the seated character sits.
struct SeatAxes {
    btVector3 up{0, 0, 1};
    btVector3 forward{0, 1, 0};
    btVector3 point{0, 0, 0};
};

// The character's seat part at the seat body's drawn (interpolated) transform. False when the
// character is not seated or the seat's part or body physics is missing.
bool findSeatAxes(const Character& character, SeatAxes& axes);

// "VehicleCameraMode": 1 free, 2 follow, 3 strict follow; 0 when missing.
std::int32_t vehicleCameraModeSetting();

class VehicleCamera {
public:
    // Yaw follows the heading this fast (rate of smoothAngle) in first person and otherwise;
    // strict follow moves the pitch at kPitchRate.
    static constexpr double kFirstPersonYawRate = 150.0;
    static constexpr double kThirdPersonYawRate = 60.0;
    static constexpr double kPitchRate = 50.0;

    // One frame, in the synchronized update before the rig: finds the seat axes and reads the
    // mode setting, then as apply.
    void update(Viewer& viewer, const Character& character, bool wasSeated, std::int32_t zoomSeated, float dt,
                btVector3& targetUp);
    // seated false: targetUp becomes world up and nothing else changes. Seated with no axes (the
    // seat's part or body is gone): nothing changes at all.
    void apply(Viewer& viewer, bool seated, const SeatAxes* axes, bool wasSeated, std::int32_t zoomSeated,
               std::int32_t mode, float dt, btVector3& targetUp);

    // Kept from frame to frame and from one seat visit to the next; all start at 0.
    float yawOffset = 0.0f;
    float pitchOffset = 0.0f;
    float previousYaw = 0.0f;
    float previousPitch = 0.0f;
    float previousYawOffset = 0.0f;
    std::int32_t previousSeatedZoom = 0;
};
