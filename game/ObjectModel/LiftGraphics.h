#pragma once
// The model of one lift: the animated lift mesh at the lift's cell, its bone "Top" raised to the
// platform's height. The platform height follows the simulated level at the platform's own speed
// (the object manager moves it frame by frame). A newly placed empty lift plays its clip
// "my_animation" once; one placed with a creation on it does not. Main thread only.
#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"

class Lift;
class ManualSkeletonAnimation;
class SkeletonAnimation;

class LiftGraphics {
public:
    static constexpr const char* kModel = "$GAME_DATA/Character/tool_lift.rend";
    static constexpr const char* kMaterials = "$GAME_DATA/Character/Materials/charactermaterials.json";
    static constexpr std::uint32_t kRenderMask = 0x82;

    // Draws through the game's renderer; without services' loader no mesh is made.
    LiftGraphics();
    explicit LiftGraphics(AnimatedMesh::Services services);
    virtual ~LiftGraphics();
    LiftGraphics(const LiftGraphics&) = delete;
    LiftGraphics& operator=(const LiftGraphics&) = delete;

    // Keeps the weak self reference and loads the model.
    void initialize(const std::shared_ptr<LiftGraphics>& self);
    // An empty pointer lets go of the lift (removal) and hides the model.
    void setLift(const std::shared_ptr<Lift>& lift);
    const std::shared_ptr<Lift>& getLift() const { return m_lift; }
    void preRender(float dt);

    // In levels.
    float getHeight() const { return m_level; }
    void setHeight(float height) { m_level = height; }

    AnimatedMesh* getMesh() const { return m_mesh.get(); }
    SkeletonAnimation* getAnimation() const { return m_animation; }
    std::int32_t getTopBone() const { return m_iTopBone; }

    // Where the model of a lift at a cell stands: unscaled, unturned, cell x 0.25.
    static Transform placementOf(const Vec3i& cell);
    // The override of the bone "Top" for a platform height in levels.
    static glm::vec3 topOffset(float level) { return {0.0f, 0.0f, level * 0.25f}; }

private:
    AnimatedMesh::Services m_services;
    std::weak_ptr<LiftGraphics> m_self;
    std::shared_ptr<Lift> m_lift;
    float m_level = 0.0f;
    std::unique_ptr<AnimatedMesh> m_mesh;
    SkeletonAnimation* m_animation = nullptr;
    ManualSkeletonAnimation* m_topBoneAnimation = nullptr;
    std::int32_t m_iTopBone = -1;
};
