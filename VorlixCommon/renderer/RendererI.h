#pragma once
// The renderer back end through which the frame pipeline and other drawing code start the device,
// set the camera, bind targets and textures, and draw sub-meshes.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "VorlixCommon/renderer/Renderable.h"

namespace platform::gpu {
class GpuContext;
}

namespace rend {

class RendererI {
public:
    virtual ~RendererI() = default;
    // The window's (or a headless) GL context, current on this thread.
    virtual bool init(platform::gpu::GpuContext* window, std::uint32_t width, std::uint32_t height,
                      bool startOverlay) = 0;
    virtual void clear(float red, float green, float blue) = 0;
    virtual void setVSync(std::uint32_t interval) = 0;
    virtual void present() = 0;
    virtual void beginFrameTiming() = 0;
    virtual void endFrameTiming() = 0;
    virtual bool getGpuFrameTime(float& milliseconds) = 0;
    virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
    virtual void setViewMatrix(const glm::mat4& view) = 0;
    virtual void setProjectionMatrix(const glm::mat4& projection) = 0;
    virtual void setWireframe(bool on) = 0;
    // 0 triangle list, 1 triangle strip; other values change nothing.
    virtual void setPrimitiveTopology(std::uint32_t topology) = 0;
    virtual void setViewport(float x, float y, float width, float height) = 0;
    virtual void copyToBackBuffer(RenderTargetRecord* target) = 0;
    virtual void bindBackBuffer() = 0;
    virtual void setRenderTargets(RenderTargetRecord* const* targets, std::uint32_t count, TextureResource* depth,
                                  std::uint32_t depthSlice) = 0;
    virtual void setTextures(TextureResource* const* textures, std::uint32_t count, std::uint32_t stage,
                             std::uint32_t firstSlot) = 0;
    virtual void clearShaderResources(std::uint32_t count, std::uint32_t stage, std::uint32_t firstSlot) = 0;
    virtual void drawInstanced(Renderable* renderable, SubMesh* subMesh, std::uint32_t instanceCount,
                               const std::vector<std::string>& extraDefines, bool depthOnly) = 0;
};

}  // namespace rend
