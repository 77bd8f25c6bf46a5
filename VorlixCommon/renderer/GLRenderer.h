#pragma once
// The renderer back end over the GL device: device start-up and its messages, the camera's two
// constant buffers (slot 5 projection, slot 6 view, each the matrix and its inverse), GPU frame
// timing and sub-mesh drawing.
#include <memory>

#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RendererI.h"

namespace rend {

constexpr std::uint32_t kProjectionSlot = 5;
constexpr std::uint32_t kViewSlot = 6;

class GLRenderer final : public RendererI {
public:
    GLRenderer() = default;
    ~GLRenderer() override;

    bool init(platform::gpu::GpuContext* window, std::uint32_t width, std::uint32_t height, bool startOverlay) override;
    void clear(float red, float green, float blue) override;
    void setVSync(std::uint32_t interval) override;
    void present() override;
    void beginFrameTiming() override;
    void endFrameTiming() override;
    bool getGpuFrameTime(float& milliseconds) override;
    void resize(std::uint32_t width, std::uint32_t height) override;
    void setViewMatrix(const glm::mat4& view) override;
    void setProjectionMatrix(const glm::mat4& projection) override;
    void setWireframe(bool on) override;
    void setPrimitiveTopology(std::uint32_t topology) override;
    void setViewport(float x, float y, float width, float height) override;
    void copyToBackBuffer(RenderTargetRecord* target) override;
    void bindBackBuffer() override;
    void setRenderTargets(RenderTargetRecord* const* targets, std::uint32_t count, TextureResource* depth,
                          std::uint32_t depthSlice) override;
    void setTextures(TextureResource* const* textures, std::uint32_t count, std::uint32_t stage,
                     std::uint32_t firstSlot) override;
    void clearShaderResources(std::uint32_t count, std::uint32_t stage, std::uint32_t firstSlot) override;
    void drawInstanced(Renderable* renderable, SubMesh* subMesh, std::uint32_t instanceCount,
                       const std::vector<std::string>& extraDefines, bool depthOnly) override;

    GLDevice* getDevice() const { return m_device.get(); }
    // The element list an instanced draw feeds the vertex stream with (exposed for its rules).
    static std::vector<VertexElement> composeInstancedElements(const Renderable& renderable, const SubMesh& subMesh);
    static void composeInstancedElements(const Renderable& renderable, const SubMesh& subMesh,
                                         std::vector<VertexElement>& elements);

private:
    PipelineState* makeCameraState(const char* name);
    void writeCamera(PipelineState* state, const glm::mat4& matrix, std::uint32_t slot);

    std::unique_ptr<GLDevice> m_device;
    float m_viewport[6] = {0, 0, 0, 0, 0, 1};
    PipelineState* m_pProjectionState = nullptr;
    PipelineState* m_pViewState = nullptr;
    bool m_bOverlay = false;
    // The elements of the draw being made, kept to spare an allocation a draw.
    std::vector<VertexElement> m_drawElements;
};

}  // namespace rend
