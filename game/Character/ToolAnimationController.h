#pragma once
// Cross-fades a tool's animation roles ("idle", "use", "sprint_into" ...) for one view of the
// tool: the third-person character or the first-person hands. Each role is a clip with its own
// clock and weight; the current role fades in over the blend time, every other role fades out,
// and a role that ends hands over to its next role.
//
// advance runs wherever the tool updates (the simulation step) and touches only the
// controller's own records; apply hands the weights to the models and runs on the main thread,
// in the tool's synchronize step, because the models' skeletons are posed there.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ToolAnimationController {
public:
    struct ToolAnimation {
        std::string clip;
        std::string nextRole;
        float nextBlendTime = 0.2f;
        float duration = 0.0f;
        float time = 0.0f;
        float weight = 0.0f;
        float speed = 1.0f;
        bool looping = false;
    };

    enum class View { ThirdPerson, FirstPerson };

    enum Movement : std::size_t {
        Idle = 0,
        IdleRelaxed,
        RunFwd,
        RunBwd,
        Sprint,
        Jump,
        JumpUp,
        JumpDown,
        Land,
        LandFwd,
        LandBwd,
        CrouchIdle,
        CrouchFwd,
        CrouchBwd,
        MovementCount
    };
    static constexpr std::size_t kLocomotionBlendCount = 19;
    using LocomotionBlend = std::array<float, kLocomotionBlendCount>;

    // Where apply sends the weights: the tool's character model and hands.
    class Output {
    public:
        virtual ~Output() = default;
        // Third person.
        virtual void updateAnimation(const std::string& clip, float time, float weight) = 0;
        virtual void updateFpAnimation(const std::string& clip, float time, float weight, bool looping) = 0;
        // The owner character's locomotion blend record; null when the character is gone.
        virtual const LocomotionBlend* locomotionBlend() const = 0;
    };

    explicit ToolAnimationController(View view) : m_view(view) {}
    View view() const { return m_view; }

    // Replaces any record under the role.
    void enter(const std::string& role, const ToolAnimation& animation) { m_animations[role] = animation; }
    bool setAnimation(const std::string& role, float blendTime);
    bool crossFade(const std::string& targetRole, const std::string& sourceRole, float blendTime);
    bool isCurrentAnimationIn(const std::vector<std::string>& roles) const;
    // False, with a warning, for a name outside the fourteen movements.
    bool setMovementAnimation(const std::string& movement, const std::string& clip);

    void advance(float dt);
    void apply(Output& output) const;
    // The fourteen movement clips at the owner's own locomotion blend, scaled by weight; the
    // idle pair at the given time.
    void applyMovement(Output& output, float time, float weight) const;

    const std::string& getCurrentRole() const { return m_currentRole; }
    float getBlendTime() const { return m_blendTime; }
    const std::map<std::string, ToolAnimation>& animations() const { return m_animations; }
    ToolAnimation* find(const std::string& role);
    const std::string& movementClip(Movement movement) const { return m_movementClips[movement]; }

private:
    void switchToNext(ToolAnimation& finished);

    View m_view;
    std::map<std::string, ToolAnimation> m_animations;
    std::string m_currentRole;
    std::array<std::string, MovementCount> m_movementClips;
    float m_blendTime = 0.2f;
    // 1 / the sum of all weights after the last advance (1 when they sum to 0).
    float m_factor = 1.0f;
};
