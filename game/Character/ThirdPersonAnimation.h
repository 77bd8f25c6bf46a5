#pragma once
// What a character does with its tool as others see it: the tool model in the hand, one-shot
// use animations of the three built-in hand tools, animations and bone rotations a tool drives
// by name, renderables a scripted tool supplies, and the third-person camera a tool asks for.
// Main thread only: tools hand their wishes over in their synchronize step, never from the
// simulation chore, because the pose reads the same skeleton.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class SkeletonAnimation;
struct AnimatedCharacterShared;

class ThirdPersonAnimation {
public:
    struct ToolUseRecord {
        std::int32_t slot = 0;
        std::string useAnimation;
        std::string crouchedUseAnimation;
    };
    struct BoneAdjustment {
        std::string boneName;
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        float weight = 0.0f;
    };

    static constexpr std::int32_t kSmallhammerSlot = 10;
    static constexpr std::int32_t kImpactdriverSlot = 11;
    static constexpr std::int32_t kCrowbarSlot = 12;
    static constexpr std::int32_t kFirstToolRenderableSlot = 13;
    // A scripted tool's renderables come from mod content: at most this many per tool, and at
    // most kMaxRenderableSlots distinct paths per character, so a script cannot grow the mesh
    // without bound.
    static constexpr std::size_t kMaxToolRenderables = 16;
    static constexpr std::size_t kMaxRenderableSlots = 128;

    explicit ThirdPersonAnimation(std::shared_ptr<AnimatedCharacterShared> shared);

    void loadToolModels(std::uint32_t renderFlags);
    // -1: no tool. The same id again changes nothing.
    void setTool(std::int32_t toolId);
    void playToolUse(ToolUseRecord& record);
    // Returns the weight the tool takes from locomotion, 0..1.
    float update(float dt);
    // locomotionWeight: 1 while crouching.
    void applyMasks(float locomotionWeight);
    void setToolModelsVisible(bool visible);
    void applyBoneAdjustments(float twist);

    // The callers pass these on only while their tool id equals equippedToolId.
    // weight -1 only moves the animation's time.
    void setAnimationWeight(const std::string& name, float time, float weight);
    void setBoneRotation(const std::string& boneName, const glm::vec3& eulerDegrees, float weight);
    void setCameraAdjustment(const glm::vec3& offset, float weight, float distance, float fieldOfView);
    // Only while the caller's tool id equals renderableToolId.
    void setToolColor(const glm::vec4& color);
    // Paths must be content paths ("$..." without ".."); others are refused with an error.
    void setToolRenderables(std::int32_t toolId, const std::vector<std::string>& paths);

    float useTime = 0.0f;
    float useWeight = 0.0f;
    ToolUseRecord smallhammerUse;
    ToolUseRecord impactdriverUse;
    ToolUseRecord crowbarUse;
    ToolUseRecord* currentUse = nullptr;
    float cameraDistance = 0.0f;
    float cameraFieldOfView = 55.0f;
    float cameraWeight = 0.0f;
    // In the character's yaw frame.
    glm::vec3 cameraOffset{0.0f};
    bool cameraActive = false;
    std::unordered_map<std::string, std::int32_t> renderableSlots;
    std::int32_t nextSlot = 0;
    std::vector<std::int32_t> toolRenderables;
    std::vector<SkeletonAnimation*> activeAnimations;
    std::vector<BoneAdjustment> boneAdjustments;
    float toolBlend = 0.0f;
    std::vector<SkeletonAnimation*> fadingAnimations;
    bool toolModelsVisible = false;
    std::int32_t equippedToolId = 0;
    std::int32_t renderableToolId = 0;
    std::shared_ptr<AnimatedCharacterShared> shared;
    std::uint32_t renderFlags = 0;

private:
    void showToolRenderables(bool visible);
    void endUse();
};
