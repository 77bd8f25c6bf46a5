/*
 * Keeps the player's held movement keys and view angles. Key events set or clear four flags, which
 * getMoveDirection folds into one angle; look turns mouse counts into yaw and pitch and sums the
 * turn until clearLookDelta. The two free functions do arithmetic on the circle, so angles on
 * either side of 0 count as close; the vehicle camera steers the view with them.
 */
#include "game/Player/Viewer.h"

#include <cmath>
#include <numbers>

#include "game/Settings/GameSettings.h"

std::uint8_t* Viewer::movementFlag(EAction action)
{
    switch (action) {
    case EAction::Forward: return &m_forwardHeld;
    case EAction::Backward: return &m_backwardHeld;
    case EAction::StrafeLeft: return &m_strafeLeftHeld;
    case EAction::StrafeRight: return &m_strafeRightHeld;
    default: return nullptr;
    }
}

bool Viewer::onActionPressed(EAction action)
{
    std::uint8_t* flag = movementFlag(action);
    if (!flag) return false;
    *flag = 1;
    return true;
}

bool Viewer::onActionReleased(EAction action)
{
    std::uint8_t* flag = movementFlag(action);
    if (!flag) return false;
    *flag = 0;
    return true;
}

void Viewer::clearMovementFlags()
{
    m_forwardHeld = 0;
    m_backwardHeld = 0;
    m_strafeLeftHeld = 0;
    m_strafeRightHeld = 0;
}

void Viewer::clearLookDelta()
{
    m_yawDelta = 0.0;
    m_pitchDelta = 0.0;
}

bool Viewer::look(std::int32_t dx, std::int32_t dy)
{
    // Two lookups per mouse event: the options page may change either at any time.
    float speed = 1.0f;
    std::int32_t invert = 0;
    if (g_vorlixGameSettings != nullptr) {
        g_vorlixGameSettings->getFloat("MouseSpeed", speed);
        g_vorlixGameSettings->getInt("InvYAxisState", invert);
    }
    const double horizontal = static_cast<double>(dx) * speed;
    double vertical = static_cast<double>(dy) * speed;
    if (invert == 1) vertical = -vertical;

    const double oldYaw = m_yaw;
    const double oldPitch = m_pitch;
    const double factor = getSpeedFactor();
    m_yaw -= factor * horizontal * kRadiansPerCount;
    m_pitch -= factor * vertical * kRadiansPerCount;
    if (m_pitch > kPitchLimit) m_pitch = kPitchLimit;
    if (m_pitch < -kPitchLimit) m_pitch = -kPitchLimit;
    // Summed before the wrap: turning from 0.1 by -0.2 must count as -0.2, not as about +6.08.
    m_yawDelta += m_yaw - oldYaw;
    m_pitchDelta += m_pitch - oldPitch;
    while (m_yaw > Viewer::kFullTurn) m_yaw -= Viewer::kFullTurn;
    while (m_yaw < 0.0) m_yaw += Viewer::kFullTurn;
    return true;
}

bool Viewer::getMoveDirection(float& angle) const
{
    // Opposite keys cancel: left, right and forward together give x 0, y 1 and so pi/2.
    const int x = int(m_strafeRightHeld != 0) - int(m_strafeLeftHeld != 0);
    const int y = int(m_forwardHeld != 0) - int(m_backwardHeld != 0);
    if (x == 0 && y == 0) return false;
    angle = static_cast<float>(std::atan2(double(y), double(x)));
    return true;
}

double smoothAngle(double current, double target, double a, double b)
{
    // Lifts the smaller angle by a turn: from 0.1 to 6.2, current becomes about 6.38 and moves
    // back 0.18 instead of ahead 6.1.
    if (std::fabs(current - target) > std::numbers::pi) {
        if (current < target) current += Viewer::kFullTurn;
        else target += Viewer::kFullTurn;
    }
    // With dt 1/60 and rate 60 the exponent is 1, so a sixth of the gap closes.
    const double k = std::pow(0.8333333, a * b);
    return std::fmod(current + (1.0 - k) * (target - current), Viewer::kFullTurn);
}

double angleDifference(double a, double b)
{
    // fmod keeps the dividend's sign, hence the lift below. For a 0.1 and b 6.2, d goes from 6.1
    // to about -0.18 and the result is +0.18.
    double d = std::fmod(b - a, Viewer::kFullTurn);
    if (d < 0.0) d += Viewer::kFullTurn;
    if (d > std::numbers::pi) d -= Viewer::kFullTurn;
    return -d;
}
