#pragma once
// What a play session shows in the frame: the sky, the ground of the visible world and every
// block of the session's bodies in that world, the blocks drawn as one instanced block mesh whose
// instances follow the bodies' interpolated poses. Made, updated and destroyed on the main thread
// while the frame's device is current.
#include <cstdint>
#include <memory>

#include <glm/vec4.hpp>

#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/renderer/BasicRenderable.h"

class GOMBase;
class World;

namespace rend {
class RenderableProcessor;
class SkyRenderable;
}  // namespace rend

class SessionScene {
public:
    // Colours as the block vertices carry them: red in the low byte.
    static constexpr std::uint32_t kGroundColour = 0x5AA064;  // (100, 160, 90)
    static constexpr std::uint32_t kBlockColour = 0x4678C8;   // (200, 120, 70)

    explicit SessionScene(rend::RenderableProcessor& processor);
    ~SessionScene();
    SessionScene(const SessionScene&) = delete;
    SessionScene& operator=(const SessionScene&) = delete;

    // The ground follows the world's terrain (none without a world or while it has no ground);
    // the blocks are the block shapes of the registry's bodies in that world.
    void update(const World* world, const GOMBase* registry);

    std::uint32_t blockCount() const { return m_uBlockCount; }
    bool showsGround() const { return m_bGroundAdded; }

private:
    void updateGround(const World* world);
    void updateBlocks(const World* world, const GOMBase* registry);

    rend::RenderableProcessor& m_processor;
    ShaderResource m_blockShader{"$GAME_DATA/Shaders/glsl/basic_material.glsl"};
    std::unique_ptr<rend::SkyRenderable> m_sky;
    rend::BasicRenderable m_ground;
    rend::BasicRenderable m_blocks;
    // The ground's rectangle (min x, min y, max x, max y) and height it was built for.
    glm::vec4 m_groundRectangle{0.0f};
    float m_fGroundHeight = 0.0f;
    std::uint32_t m_uBlockCount = 0;
    bool m_bGroundAdded = false;
    bool m_bBlocksAdded = false;
};
