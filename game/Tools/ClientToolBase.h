#pragma once
// The base of every tool behaviour on a peer. It keeps the tool's equip state (from state events
// and from the tool box), two animation controllers (the holder's third-person model and the
// local first-person hands), and reaches the models that show the tool, each access guarded so a
// tool only ever drives models that currently show it.
//
// The controllers advance in update (simulation chore) on their own records only; their weights
// reach the skeletons in synchronize, on the main thread, where the models are posed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <optional>

#include <glm/vec3.hpp>

#include "VorlixCommon/Tools/IToolImpl.h"
#include "VorlixCommon/Tools/ScriptToolPresentation.h"
#include "game/Character/ToolAnimationController.h"

class AnimatedCharacterShared;
class Character;
class CharacterGraphics;
class FirstPersonHands;
class ThirdPersonAnimation;

// One row of a tool's animation table: a role, its clip, and what the row changes of the record
// made for the clip. looping forces the flag on; off keeps the clip's own. shown starts the role
// at full weight (a pick-up that must not fade in from nothing).
struct ToolAnimationRow {
    const char* role;
    const char* clip;
    const char* next = "";
    float nextBlend = 0.2f;
    bool looping = false;
    bool shown = false;
};

class ClientToolBase : public IToolImpl, public ScriptToolPresentation {
public:
    // Renderables one tool may name for a view.
    static constexpr std::size_t kMaxToolRenderables = 16;

    ClientToolBase();
    ~ClientToolBase() override;

    // ---- IToolImpl ------------------------------------------------------------------------------
    void initialize(const std::shared_ptr<Tool>& tool) override;
    void destroy() override {}
    void synchronizedUpdate(float dt) override {}
    void update(float dt) override {}
    // Hands the controllers' weights to the models.
    void synchronize() override;
    bool onToolStateEvent(const ToolStateEvent& event) override;
    void setScriptRef(std::int32_t ref) override {}
    std::int32_t getScriptRef() const override { return kNoScriptRef; }
    void preRender(float dt) override {}
    void preRenderEquipping(float dt) override {}
    void preRenderUnequipped(float dt) override {}
    void onWorldStep(float dt) override {}
    bool onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& ray, float dt) override
    {
        return true;
    }
    bool onToggle(bool reverse) override { return true; }
    bool onReload() override { return false; }
    void onEquip() override { m_bEquipped = true; }
    void onUnequip() override { m_bEquipped = false; }

    // ---- Operations (also the script API's) --------------------------------------------------------
    const std::shared_ptr<Tool>& getTool() const { return m_tool; }
    std::uint32_t getId() const;
    std::int32_t getOwnerPlayerId() const;
    bool isLocal() const;
    bool isEquipped() const { return m_bEquipped; }
    bool isStateEquipped() const { return m_bStateEquipped; }
    bool isBlockingSprint() const { return m_bBlockSprint; }
    void setBlockSprint(bool block) override { m_bBlockSprint = block; }
    float getDispersionFraction() const { return m_fDispersionFraction; }
    void setDispersionFraction(float fraction) override { m_fDispersionFraction = fraction; }
    float getCrossHairAlpha() const { return m_fCrossHairAlpha; }
    void setCrossHairAlpha(float alpha) override { m_fCrossHairAlpha = alpha; }
    bool isInteractionTextSuppressed() const { return m_bInteractionTextSuppressed; }
    void setInteractionTextSuppressed(bool suppressed) override { m_bInteractionTextSuppressed = suppressed; }

    // ---- Requests of the tool's script -------------------------------------------------------------
    // They change what is drawn, so they wait for the next synchronize (main thread); the reads
    // answer from the holder's last tick.
    void updateAnimation(const std::string& name, float time, float weight) override;
    bool setMovementAnimation(const std::string& state, const std::string& name) override;
    void updateMovementAnimation(float time, float weight) override;
    std::optional<AnimationInfo> getAnimationInfo(const std::string& name) const override;
    void updateJoint(const std::string& joint, const btVector3& angles, float weight) override;
    void updateCamera(float distance, float fieldOfView, const btVector3& offset, float weight) override;
    bool queueTpRenderables(const std::vector<std::string>& paths) override;
    void updateFpAnimation(const std::string& name, float time, float weight, bool looping) override;
    std::optional<AnimationInfo> getFpAnimationInfo(const std::string& name) const override;
    bool queueFpRenderables(const std::vector<std::string>& paths) override;
    void updateFpCamera(float fieldOfView, const btVector3& offset, float weight, float bob) override;
    bool isInFirstPersonView() const override;
    bool isCrouching() const override;
    bool isSprinting() const override;
    bool isOnGround() const override;
    btVector3 getPosition() const override;
    btVector3 getDirection() const override;
    btVector3 getMovementVelocity() const override;
    btVector3 getRelativeMoveDirection() const override;
    float getMovementSpeedFraction() const override;
    btVector3 getTpJointPos(const std::string& joint) const override;
    btVector3 getTpJointDir(const std::string& joint) const override;
    btVector3 getFpJointPos(const std::string& joint) const override;

    // Renderable paths for the holder's model and the local hands. A path the tool may not name
    // (see allowsRenderablePath) refuses the whole list with an error; more than 16 are refused.
    bool setTpRenderables(const std::vector<std::string>& paths);
    bool setFpRenderables(const std::vector<std::string>& paths);

    // Sends {valid, this tool, state} to every peer; this one hears it back in its next frame.
    void sendToolState(const std::string& state) const;
    // The same event to this behaviour at once.
    void raiseToolState(const std::string& state);

    // The record of a clip (initial values otherwise): its name, and its length and looping flag
    // from the skeleton that shows this tool in that view when the skeleton has the clip.
    ToolAnimationController::ToolAnimation makeTpAnimation(const std::string& clip) const
    {
        return makeAnimation(ToolAnimationController::View::ThirdPerson, clip);
    }
    ToolAnimationController::ToolAnimation makeFpAnimation(const std::string& clip) const
    {
        return makeAnimation(ToolAnimationController::View::FirstPerson, clip);
    }
    // Enters a table into the controller, each row's record made for its clip in the controller's
    // view; a row replaces a role already held.
    void enterAnimations(ToolAnimationController& controller, const std::vector<ToolAnimationRow>& rows) const;
    // The first-person sprint roles: into (next the idle role, next blend 0), idle (looping) and
    // exit (next "idle", next blend 0).
    void setupSprintAnimations(const std::string& intoRole, const std::string& idleRole, const std::string& exitRole,
                               const std::string& intoClip, const std::string& idleClip, const std::string& exitClip);

    ToolAnimationController& thirdPerson() { return m_thirdPerson; }
    ToolAnimationController& firstPerson() { return m_firstPerson; }
    // Advance the controllers (simulation chore): the third person while the tool is equipped
    // according to the state events, the first person only for the local player's tools.
    void updateTpAnimations(float dt);
    void updateFpAnimations(float dt);

protected:
    // The clip's record for a view; tools with their own clip lengths answer here.
    virtual ToolAnimationController::ToolAnimation makeAnimation(ToolAnimationController::View view,
                                                                 const std::string& clip) const;
    // Built-in tools name their own data; a path must be a content path without "..".
    virtual bool allowsRenderablePath(const std::string& path) const;
    // The holder's graphics and the local hands, guarded as the operations need them.
    std::shared_ptr<CharacterGraphics> ownerGraphics() const;
    std::shared_ptr<ThirdPersonAnimation> thirdPersonShowingThis() const;
    std::shared_ptr<FirstPersonHands> handsShowingThis() const;

private:
    bool checkRenderables(const std::vector<std::string>& paths) const;
    std::shared_ptr<Character> ownerCharacter() const;
    // The script's requests since the last synchronize, carried out there.
    void applyScriptRequests();

    struct TimedClip {
        std::string name;
        float time = 0.0f;
        float weight = -1.0f;
        bool looping = false;
    };
    struct JointRequest {
        std::string joint;
        glm::vec3 angles{0.0f};
        float weight = 0.0f;
    };
    struct CameraRequest {
        float distance = 0.0f;
        float fieldOfView = 0.0f;
        glm::vec3 offset{0.0f};
        float weight = 0.0f;
        float bob = 1.0f;
    };
    struct ScriptRequests {
        std::vector<TimedClip> tpClips;
        std::optional<TimedClip> movement;
        std::vector<JointRequest> joints;
        std::optional<CameraRequest> tpCamera;
        std::optional<std::vector<std::string>> tpRenderables;
        std::vector<TimedClip> fpClips;
        std::optional<CameraRequest> fpCamera;
        std::optional<std::vector<std::string>> fpRenderables;
    };
    ScriptRequests m_requests;

    ToolAnimationController m_thirdPerson{ToolAnimationController::View::ThirdPerson};
    ToolAnimationController m_firstPerson{ToolAnimationController::View::FirstPerson};
    std::shared_ptr<Tool> m_tool;
    bool m_bBlockSprint = false;
    bool m_bStateEquipped = false;
    bool m_bEquipped = false;
    float m_fDispersionFraction = 0.0f;
    float m_fCrossHairAlpha = 1.0f;
    bool m_bInteractionTextSuppressed = false;
};
