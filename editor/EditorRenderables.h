#pragma once
// What the editor's line objects (selection boxes, boxes, the grid) share: their pass, the editor
// shader, the scene's renderable processor, and the buffers they are made of, kept by the resource
// manager. Without a started device or resource manager (tests) the renderables exist with their
// transforms but no GPU side, and nothing is registered.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

class ShaderResource;

namespace rend {
class PipelineState;
class Renderable;
class RenderableProcessor;
}  // namespace rend

namespace ordwright {

// Drawn by the frame against the scene's depth after post-processing, before the icons.
constexpr std::uint32_t kLinePass = 0x2000000;

// The editor shader with the permutation compiled; null without a started device.
ShaderResource* editorShader(const std::string& vertexEntry, const std::string& pixelEntry);
// The scene's processor of the frame; null without one.
rend::RenderableProcessor* scenePasses();
// Enters the renderable in the scene's line pass, leaving the one it was in first; `processor`
// remembers where it went, and is null again once it has left (or without a scene).
void enterLinePass(rend::Renderable& renderable, rend::RenderableProcessor*& processor);
void leaveLinePass(rend::Renderable& renderable, rend::RenderableProcessor*& processor);
// A buffer made through the resource manager: a vertex buffer of the positions (one element
// "POSITION" of the stride), or null without a resource manager.
rend::PipelineState* createPositionBuffer(const std::string& name, const float* data, std::uint32_t bytes,
                                          std::uint32_t stride, bool lines);
// The line colour the cube entries read ("CB_LINE_COLOUR", 16 bytes).
rend::PipelineState* createLineColour(const glm::vec4& colour);
void deleteBuffer(rend::PipelineState*& buffer);
// An instanced renderable of one sub-mesh drawn with cubeVS and linesPS in the line pass, each
// instance's matrix streamed per draw; its instance list and count are the owner's.
std::shared_ptr<rend::Renderable> makeInstancedCube();
// Gives its sub-mesh the vertices, the colour and the compiled shader.
void attachCube(rend::Renderable& renderable, rend::PipelineState* vertices, rend::PipelineState* colour);
// The processor copies the visible byte into the drawn flag every frame: both must agree.
void setVisible(rend::Renderable& renderable, bool visible);

}  // namespace ordwright
