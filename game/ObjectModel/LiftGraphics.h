#pragma once
// What the game keeps to show one lift: the platform height it is drawn at, which follows the
// simulated level at the platform's own speed.
#include <memory>

class Lift;

class LiftGraphics {
public:
    void initialize(const std::shared_ptr<LiftGraphics>& self) { m_self = self; }
    // An empty pointer lets go of the lift (removal).
    void setLift(const std::shared_ptr<Lift>& lift) { m_lift = lift; }
    const std::shared_ptr<Lift>& getLift() const { return m_lift; }
    void preRender(float dt) { m_timeShown += dt; }

    // In levels.
    float getHeight() const { return m_height; }
    void setHeight(float height) { m_height = height; }
    float getTimeShown() const { return m_timeShown; }

private:
    std::weak_ptr<LiftGraphics> m_self;
    std::shared_ptr<Lift> m_lift;
    float m_height = 0.0f;
    float m_timeShown = 0.0f;
};
