#pragma once
// The connect tool: the local player wires interactable parts to each other and to bearings.
// "Create" pressed on a bearing or a part selects it as the source, held it drags a line, released
// over a target it asks the server for a connection (message 154); "Attack" pressed and released
// on a driven bearing asks for the other turning direction. The tool never changes a connection
// itself; the server decides and replication brings the lists back.
//
// The working state is written on the simulation side only (update, onUse, onWorldStep);
// synchronize copies it into the render state, which the drawing and the next pick read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Network/RequestRecords.h"
#include "game/Tools/ClientToolBase.h"
#include "game/Tools/ConnectToolVisuals.h"

class AudioEventInterface;
class ControllerBase;
class Joint;

struct ConnectState {
    std::vector<std::int32_t> interactableIds;
    std::vector<std::int32_t> jointIds;
    bool visualsDirty = false;
    btVector3 rayStart{0, 0, 0};
    btVector3 rayEnd{0, 0, 0};
    std::vector<std::int32_t> candidateJoints;
    std::vector<std::int32_t> candidateInteractables;
    std::int32_t sourceJoint = -1;
    std::int32_t sourceInteractable = -1;
    std::int32_t targetJoint = -1;
    std::int32_t targetInteractable = -1;
    std::int32_t rotateJoint = -1;

    bool hasSource() const { return sourceJoint != -1 || sourceInteractable != -1; }
};

class ConnectTool : public ClientToolBase {
public:
    // Action bits of a connection request.
    enum : std::uint8_t {
        kOtherInteractable = 0x01,
        kOtherJoint = 0x02,
        kConnect = 0x10,
        kDisconnect = 0x20,
        kReverse = 0x40,
    };
    static constexpr float kPickDistanceSquared = 0.015625f;
    static constexpr float kPickWindow = 56.25f;
    static constexpr float kIdleSoundTime = 6.14f;
    static constexpr float kSoundOffsetFactor = 0.25f;
    // The attachment point of a bearing, in its frame A.
    static constexpr float kBearingAttachOffset = -0.125f;

    ConnectTool();
    ~ConnectTool() override;

    // ---- IToolImpl ------------------------------------------------------------------------------
    void initialize(const std::shared_ptr<Tool>& tool) override;
    void destroy() override;
    void synchronizedUpdate(float dt) override;
    void update(float dt) override;
    void synchronize() override;
    bool onToolStateEvent(const ToolStateEvent& event) override;
    void preRender(float dt) override;
    void preRenderUnequipped(float dt) override;
    void onWorldStep(float dt) override;
    bool onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& ray, float dt) override;
    void onUnequip() override;

    // Near the local player's character: position + 0.25 (d + d x u) with the view direction d
    // and the view up vector u; the origin without a local player.
    static Vec3f getToolSoundPosition();

    const ConnectState& workingState() const { return m_working; }
    const ConnectState& renderState() const { return m_render; }
    // The HUD offers "change direction" while the crosshair is on a bearing a non-sequence drives.
    bool showsDirectionHint() const { return m_bShowDirectionHint; }
    const ConnectVisuals& visuals() const { return m_visuals; }

    // World position of a bearing's attachment point; zero without body A or its proxy.
    static btVector3 jointWorldPosition(const Joint& joint);

private:
    std::int32_t pickJoint(float& best, const std::vector<std::int32_t>& ids) const;
    std::int32_t pickController(float& best, const std::vector<std::int32_t>& ids) const;
    void selectCandidates();
    void releaseWithSource();
    bool releaseFromDrivenBearing();
    void requestJointConnection(std::int32_t interactableId, std::int32_t jointId);
    bool requestLinkToggle(const std::shared_ptr<ControllerBase>& a, const std::shared_ptr<ControllerBase>& b);
    void requestControllerLink(std::int32_t sourceId, std::int32_t targetId);
    void reverseDirection();
    void queue(std::uint8_t action, std::int32_t interactableId, std::int32_t otherId) const;
    void playAtJoint(const char* event, const Joint& joint) const;
    void playAtController(const char* event, const ControllerBase& controller) const;
    void keyOffConnectSound();
    void buildThirdPersonTable();
    void buildFirstPersonTable();
    // Clip length from the skeleton of the hands showing the tool; 1 s when none answers.
    float clipDuration(const std::string& clip) const;

    std::int32_t m_iCreateState = 0;
    std::int32_t m_iAttackState = 0;
    ConnectState m_working;
    ConnectState m_render;
    std::shared_ptr<AudioEventInterface> m_connectSound;
    std::shared_ptr<AudioEventInterface> m_idleSound;
    ConnectVisuals m_visuals;
    bool m_bShowDirectionHint = false;
};
