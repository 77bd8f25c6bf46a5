#pragma once
// What the frame asks of the GPU: screen targets, constant blocks, clears, target and texture
// bindings, full-screen passes and scene draws through a processor. The GL back end does the
// work; a recording one lets tests read the frame's sequence.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "VorlixCommon/renderer/FrameTargets.h"

namespace rend {

class RenderableProcessor;

// Six float4 at constant-buffer slot 12 for the whole frame.
struct FrameConstants {
    glm::vec4 sunDirectionInView;
    glm::vec4 cameraPosition;
    glm::vec4 time;
    glm::vec4 one;
    glm::vec4 clearColour;
    glm::vec4 nearFar;
};

class FrameDevice {
public:
    virtual ~FrameDevice() = default;

    // Targets.
    virtual void createTarget(const TargetSpec& spec) = 0;
    virtual void releaseScreenTargets() = 0;
    // Four slices of 32-bit depth, one per cascade; size 0 releases the map.
    virtual void createShadowMap(std::uint32_t size) = 0;
    virtual void resizeBackBuffer(std::uint32_t width, std::uint32_t height) = 0;
    virtual void setVSync(bool on) = 0;
    // The target TargetId::CallerTarget names for this frame (null when the frame has none).
    // False when the device cannot draw into it; the frame then goes to the back buffer.
    virtual bool setCallerTarget(FrameTarget* target) = 0;

    // Constant blocks: sun (slot 11) and frame (slot 12); shadow cascades (slot 9).
    virtual void writeFrameConstants(const FrameConstants& constants) = 0;
    virtual void writeShadowConstants(const std::array<glm::mat4, 4>& viewProjections, const glm::vec4& splits) = 0;
    // (width, height, 1 / width, 1 / height) of the target at slot 10.
    virtual void setTexelConstants(TargetId target) = 0;

    virtual void setViewport(std::uint32_t width, std::uint32_t height) = 0;
    virtual void clearColour(TargetId target, const glm::vec4& colour) = 0;
    // Depth to 0 (when clearDepth) and the stencil to the value, of one slice.
    virtual void clearDepthStencil(TargetId target, std::uint32_t slice, bool clearDepth, std::uint8_t stencil) = 0;
    virtual void setTargets(const std::vector<TargetId>& colour, TargetId depth, std::uint32_t depthSlice = 0) = 0;
    virtual void setTextures(const std::vector<TargetId>& textures, std::uint32_t firstSlot = 0) = 0;
    virtual void unbindTextures(std::uint32_t count, std::uint32_t firstSlot = 0) = 0;
    // Blend kind, depth-stencil kind (above 14 leaves it as it is) and stencil reference.
    virtual void fullScreenPass(PostPass pass, std::uint32_t blend, std::uint32_t depthStencil,
                                std::uint32_t reference) = 0;
    virtual void drawScene(RenderableProcessor& processor, const glm::mat4& view, const glm::mat4& projection,
                           std::uint32_t passMask, const std::vector<std::string>& defines) = 0;

    // Point and spot lights queued for this frame.
    virtual std::uint32_t queuedLightCount() = 0;
    // Writes the light constants (slot 8), draws the sphere and cone volumes and empties the queue.
    virtual void drawLightVolumes() = 0;
    virtual void drawDebug() = 0;
    virtual void bindBackBuffer() = 0;
};

}  // namespace rend
