#pragma once
// What a play session shows in the frame beside its creations (drawn by the client world's
// creation registry): the sky and the ground of the visible world. Made, updated and destroyed on
// the main thread while the frame's device is current.
#include <cstdint>
#include <memory>

#include <glm/vec4.hpp>

#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/renderer/BasicRenderable.h"

class World;

namespace rend {
class RenderableProcessor;
class SkyRenderable;
}  // namespace rend

class SessionScene {
public:
    // Colours as the block vertices carry them: red in the low byte.
    static constexpr std::uint32_t kGroundColour = 0x5AA064;  // (100, 160, 90)

    explicit SessionScene(rend::RenderableProcessor& processor);
    ~SessionScene();
    SessionScene(const SessionScene&) = delete;
    SessionScene& operator=(const SessionScene&) = delete;

    // The ground follows the world's terrain (none without a world or while it has no ground).
    void update(const World* world);

    bool showsGround() const { return m_bGroundAdded; }

private:
    void updateGround(const World* world);

    rend::RenderableProcessor& m_processor;
    ShaderResource m_blockShader{"$GAME_DATA/Shaders/glsl/basic_material.glsl"};
    std::unique_ptr<rend::SkyRenderable> m_sky;
    rend::BasicRenderable m_ground;
    // The ground's rectangle (min x, min y, max x, max y) and height it was built for.
    glm::vec4 m_groundRectangle{0.0f};
    float m_fGroundHeight = 0.0f;
    bool m_bGroundAdded = false;
};
