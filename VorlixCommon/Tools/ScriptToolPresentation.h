#pragma once
// What a tool script asks of its tool's client behaviour: animations, joints, cameras and models
// of the holder and of the local hands, the HUD's crosshair and texts, and the holder's movement.
//
// Scripts run on the simulation chore while the main thread draws: the operations that change
// what is drawn are requests that the behaviour carries out in its synchronize step; the reads
// answer from the holder's last game tick. The bare interface is a tool without a behaviour:
// every request is dropped and every read gives its default.
#include <LinearMath/btVector3.h>

#include <optional>
#include <string>
#include <vector>

class ScriptToolPresentation {
public:
    struct AnimationInfo {
        std::string name;
        float duration = 1.0f;
        bool looping = false;
    };

    virtual ~ScriptToolPresentation() = default;

    // Third person: the holder's model, while it shows this tool. weight -1 keeps the weight.
    virtual void updateAnimation(const std::string& name, float time, float weight) {}
    // False (with a warning) for a state outside the fourteen movements.
    virtual bool setMovementAnimation(const std::string& state, const std::string& name) { return false; }
    virtual void updateMovementAnimation(float time, float weight) {}
    virtual std::optional<AnimationInfo> getAnimationInfo(const std::string& name) const { return std::nullopt; }
    // Angles in degrees about X, Y and Z; the weight clamped to 0..1.
    virtual void updateJoint(const std::string& joint, const btVector3& angles, float weight) {}
    virtual void updateCamera(float distance, float fieldOfView, const btVector3& offset, float weight) {}
    // False when the list is refused (too many, or a path outside the tool's content).
    virtual bool queueTpRenderables(const std::vector<std::string>& paths) { return true; }

    // First person: the local player's hands only.
    virtual void updateFpAnimation(const std::string& name, float time, float weight, bool looping) {}
    virtual std::optional<AnimationInfo> getFpAnimationInfo(const std::string& name) const { return std::nullopt; }
    virtual bool queueFpRenderables(const std::vector<std::string>& paths) { return true; }
    virtual void updateFpCamera(float fieldOfView, const btVector3& offset, float weight, float bob) {}
    virtual bool isInFirstPersonView() const { return false; }

    // The holder as its last tick left it.
    virtual bool isCrouching() const { return false; }
    virtual bool isSprinting() const { return false; }
    virtual bool isOnGround() const { return false; }
    virtual btVector3 getPosition() const { return btVector3(0, 0, 0); }
    virtual btVector3 getDirection() const { return btVector3(0, 0, 0); }
    virtual btVector3 getMovementVelocity() const { return btVector3(0, 0, 0); }
    virtual btVector3 getRelativeMoveDirection() const { return btVector3(0, 0, 0); }
    virtual float getMovementSpeedFraction() const { return 0.0f; }
    virtual btVector3 getTpJointPos(const std::string& joint) const { return btVector3(0, 0, 0); }
    virtual btVector3 getTpJointDir(const std::string& joint) const { return btVector3(0, 1, 0); }
    virtual btVector3 getFpJointPos(const std::string& joint) const { return btVector3(0, 0, 0); }

    // The HUD and the local player's sprint.
    virtual void setBlockSprint(bool block) {}
    virtual void setDispersionFraction(float fraction) {}
    virtual void setCrossHairAlpha(float alpha) {}
    virtual void setInteractionTextSuppressed(bool suppressed) {}
};
