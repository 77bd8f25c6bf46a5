#pragma once
// The local player's view input: which movement keys are held, where the view points and how
// the mouse turns it. Angles are radians; Z is up, a yaw of 0 looks along +Y and grows
// counter-clockwise seen from above, a positive pitch looks up.
#include <cstdint>

#include "VorlixCommon/Framework/Aligned16.h"
#include "game/Input/Actions.h"

class Viewer : public Aligned16Base {
public:
    // Mouse look turns pi/1000 per count at speed 1.
    static constexpr double kRadiansPerCount = 0.0031415926535897933;
    // The pitch stops 1/4096 short of straight up or down, so the view direction never lines up
    // with the up vector of the look-at matrix.
    static constexpr double kPitchLimit = 1.5707963267948966 - 0.000244140625;
    static constexpr double kFullTurn = 6.283185307179586;

    Viewer() = default;
    virtual ~Viewer() = default;

    // Forward, Backward, StrafeLeft and StrafeRight set their flag; true when the action was one
    // of them.
    virtual bool onActionPressed(EAction action);
    virtual bool onActionReleased(EAction action);
    virtual void clearMovementFlags();
    virtual void clearLookDelta();
    // Scales mouse look (a tool may ask for a slower turn).
    virtual double getSpeedFactor() { return 1.0; }

    // Relative mouse movement in counts; right turns right, down looks down ("InvYAxisState" 1
    // swaps the vertical sense). Always true.
    bool look(std::int32_t dx, std::int32_t dy);
    // The direction of the held movement keys in the character's frame: pi/2 ahead, 0 right,
    // pi left, -pi/2 back. False, angle untouched, when they cancel out or none is held.
    bool getMoveDirection(float& angle) const;

    double getYaw() const { return m_yaw; }
    double getPitch() const { return m_pitch; }
    // The vehicle camera moves the view without adding to the look deltas.
    void setYaw(double yaw) { m_yaw = yaw; }
    void setPitch(double pitch) { m_pitch = pitch; }
    double getYawDelta() const { return m_yawDelta; }
    double getPitchDelta() const { return m_pitchDelta; }

    bool isForwardHeld() const { return m_forwardHeld != 0; }
    bool isBackwardHeld() const { return m_backwardHeld != 0; }
    bool isStrafeLeftHeld() const { return m_strafeLeftHeld != 0; }
    bool isStrafeRightHeld() const { return m_strafeRightHeld != 0; }

protected:
    std::uint8_t m_forwardHeld = 0;
    std::uint8_t m_backwardHeld = 0;
    std::uint8_t m_strafeLeftHeld = 0;
    std::uint8_t m_strafeRightHeld = 0;
    // Kept in [0, 2 pi]: the wrap only acts beyond the ends.
    double m_yaw = 0.0;
    // Within +-kPitchLimit.
    double m_pitch = 0.0;
    // Mouse look since the last clearLookDelta (after the pitch clamp, before the yaw wrap).
    double m_yawDelta = 0.0;
    double m_pitchDelta = 0.0;

private:
    // The held flag of a movement action; null for any other action.
    std::uint8_t* movementFlag(EAction action);
};

// Moves current towards target by the share 1 - 0.8333333^(a * b) along the shorter way round;
// with a = dt and b a rate this is the same motion per second at any frame rate. The result is
// taken modulo 2 pi.
double smoothAngle(double current, double target, double a, double b);
// The shortest signed angle that turns b into a (b + result is a, modulo 2 pi), in [-pi, pi).
double angleDifference(double a, double b);
