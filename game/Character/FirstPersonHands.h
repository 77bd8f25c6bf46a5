#pragma once
// The local player's first-person model: arms, hands and the held tool, drawn in the
// first-person pass. The client tools pose it with their clips; three built-in use clips play on
// it by themselves; every frame it sways with the mouse look and the movement input, bobs with
// the walking speed and shakes with the camera. It also carries the camera adjustment the
// current tool asks for, which the camera rig fades in and out.
//
// Main thread only: the skeleton is posed and uploaded in preRender, and the tools' clip updates
// reach it from their synchronise step, never from the chore that runs beside the renderer.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "VorlixCommon/Resources/AnimatedMesh.h"

class Character;

class FirstPersonHands {
public:
    static constexpr const char* kMaterials = "$GAME_DATA/Character/Materials/charactermaterials.json";
    static constexpr const char* kBaseModel = "$GAME_DATA/Character/Char_Male/Animations/char_male_fp.rend";
    // The first-person pass.
    static constexpr std::uint32_t kPassMask = 0x8;
    // Sub-mesh ids: 1 arms, 2 hands, 3 small hammer, 4 impact driver, 5 crowbar, 6 and up the
    // tools' own models.
    static constexpr std::int32_t kArms = 1;
    static constexpr std::int32_t kHands = 2;
    static constexpr std::int32_t kSmallHammer = 3;
    static constexpr std::int32_t kImpactDriver = 4;
    static constexpr std::int32_t kCrowbar = 5;
    static constexpr std::int32_t kFirstToolSubMesh = 6;
    // Script tools name their own models: one tool shows at most this many, and the hands keep
    // at most this many tool models loaded, so a tool cannot grow the model without bound.
    static constexpr std::size_t kMaxModelsPerTool = 8;
    static constexpr std::size_t kMaxToolModels = 64;

    // What the sway and bob read of the character.
    struct Motion {
        std::uint8_t movementFlags = 0;
        bool crouching = false;
        // Unit heading while moving, zero otherwise.
        glm::vec3 moveDirection{0.0f};
        // Seconds since the character left the ground.
        float airTime = 0.0f;
    };
    static Motion motionOf(const Character& character);

    // The mesh services the game draws with: the scene processor and the resource manager, and
    // the renderable loader with the material set.
    static AnimatedMesh::Services gameServices();

    explicit FirstPersonHands(AnimatedMesh::Services services);
    virtual ~FirstPersonHands();
    FirstPersonHands(const FirstPersonHands&) = delete;
    FirstPersonHands& operator=(const FirstPersonHands&) = delete;

    // Loads the base model, the arms, the hands and the three built-in tools, all hidden.
    void initialize();
    // The tool's first-person models; only the equipped tool's, and only once per tool change.
    void setToolRenderables(std::int32_t toolId, const std::vector<std::string>& paths);
    // The per-model parameter of every model of the shown tool (the paint tool's colour).
    void setToolParameter(const glm::vec4& parameter);
    void setCameraAdjustment(const glm::vec3& offset, float fieldOfView, float weight, float swayWeight);
    // Events 1, 2 and 5: the small hammer, impact driver and crowbar use clips; others nothing.
    void playUseAnimation(std::int32_t event);
    void preRender(float dt);
    // look: (yaw, pitch, 0) this frame; input: the camera-space movement vector times dt.
    void updateSway(const glm::vec3& look, const glm::vec3& input, const Character& character, float dt);
    void updateSway(const glm::vec3& look, const glm::vec3& input, const Motion& motion, float dt);

    // The local player's side.
    void setFirstPersonVisible(bool visible) { m_firstPersonVisible = visible; }
    bool isFirstPersonVisible() const { return m_firstPersonVisible; }
    void setEquippedToolId(std::int32_t toolId) { m_equippedToolId = toolId; }
    void clearCameraAdjustment() { m_cameraSet = false; }
    void setShake(float shake) { m_shake = shake; }
    bool isSkeletonRequested() const { return m_skeletonRequest; }
    // Rebuilds the mesh's skeleton when asked for and clears the request.
    void serveSkeletonRequest();
    // The client tools' side: they set their clips on the skeleton, then mark the hands posed.
    void setReady(bool ready) { m_ready = ready; }

    // Read by the camera rig.
    float getCameraFieldOfView() const { return m_cameraFieldOfView; }
    float getCameraWeight() const { return m_cameraWeight; }
    const glm::vec3& getCameraOffset() const { return m_cameraOffset; }
    float getCameraBlend() const { return m_cameraBlend; }
    // cameraBlend x cameraWeight, at most 1.
    float getFirstPersonCameraWeight() const;

    const std::shared_ptr<AnimatedMesh>& getMesh() const { return m_mesh; }
    bool isReady() const { return m_ready; }
    bool isCameraSet() const { return m_cameraSet; }
    float getSwayWeight() const { return m_swayWeight; }
    float getBobPhase() const { return m_bobPhase; }
    float getBobAmplitude() const { return m_bobAmplitude; }
    const glm::vec3& getSwayOffset() const { return m_swayOffset; }
    const glm::vec3& getSwayVelocity() const { return m_swayVelocity; }
    float getShake() const { return m_shake; }
    std::int32_t getShownToolId() const { return m_shownToolId; }
    const std::vector<std::int32_t>& getToolSubMeshes() const { return m_toolSubMeshes; }
    std::int32_t getUseSubMesh() const { return m_useSubMesh; }
    const std::string& getUseAnimation() const { return m_useAnimation; }
    // The last model offset updateSway gave, before the 0.25 scale: sway, bob and shake.
    const glm::vec3& getSwayTotal() const { return m_swayTotal; }

private:
    // The visibility, the running use clip and the skeleton's pose of this frame.
    void poseModel(float dt);
    void startUseAnimation(std::int32_t subMesh, const std::string& name);
    void showToolModels(bool shown);
    void setSubMeshVisible(std::int32_t id, bool visible);

    AnimatedMesh::Services m_services;
    float m_cameraFieldOfView = 55.0f;
    float m_cameraWeight = 0.0f;
    glm::vec3 m_cameraOffset{0.0f};
    bool m_cameraSet = false;
    float m_cameraBlend = 0.0f;
    float m_swayWeight = 1.0f;
    bool m_firstPersonVisible = false;
    bool m_ready = false;
    bool m_skeletonRequest = false;
    float m_bobPhase = 0.0f;
    float m_bobAmplitude = 0.0f;
    glm::vec3 m_swayOffset{0.0f};
    glm::vec3 m_swayVelocity{0.0f};
    float m_shake = 0.0f;
    std::int32_t m_equippedToolId = -1;
    std::int32_t m_shownToolId = -1;
    std::shared_ptr<AnimatedMesh> m_mesh;
    std::map<std::string, std::int32_t> m_toolModelCache;
    std::int32_t m_nextSubMeshId = kFirstToolSubMesh;
    std::vector<std::int32_t> m_toolSubMeshes;
    bool m_hammerToggle = false;
    bool m_driverToggle = false;
    bool m_crowbarToggle = false;
    std::int32_t m_useSubMesh = 0;
    std::string m_useAnimation;
    glm::vec3 m_swayTotal{0.0f};
};
