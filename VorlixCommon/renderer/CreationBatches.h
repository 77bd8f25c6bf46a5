#pragma once
// What the creation registry asks of one world's instanced drawing: shape instances under 32-bit
// ids following a body's transform slot, the bodies' block grids, pose values and uv frames, one
// visibility switch for the whole world and one upload per frame. The renderer's batch manager
// answers it in the game; tests record the calls.
#include <cstdint>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "VorlixCommon/Framework/Uuid.h"

class ShapeGridData;

// One instance: the shape, its place and turn within its owner body, its colour (0xAABBGGRR as
// the shape database stores it).
struct CreationInstance {
    Uuid shape;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t colour = 0xFFFFFFFFu;
};

class CreationBatches {
public:
    virtual ~CreationBatches() = default;
    virtual void setVisible(bool visible) = 0;
    virtual void addShapeGridData(std::uint32_t bodyId, bool rebuild, const std::shared_ptr<ShapeGridData>& grid) = 0;
    virtual void removeShapeGridData(std::uint32_t bodyId) = 0;
    // The instance follows the owner's transform slot; nothing happens while the owner has none.
    virtual void addGraphicsProxy(std::uint32_t id, std::uint32_t ownerId, const CreationInstance& instance) = 0;
    virtual void removeShape(std::uint32_t id) = 0;
    virtual void setPoseWeight(std::uint32_t id, std::uint32_t animIndex, float weight) = 0;
    // Only this instance's record changes, not the other instances of its shape.
    virtual void setUvFrame(std::uint32_t id, std::uint32_t frame) = 0;
    virtual void update() = 0;
};
