#pragma once
// The frame device on the GL device: the screen targets as textures of the sizes and formats the
// manager asks for, the four-slice shadow map, the frame's constant blocks, and the full-screen
// passes, each one GLSL file with a vertex stage that needs no vertex buffer.
#include <array>
#include <memory>

#include "VorlixCommon/renderer/FrameDevice.h"
#include "VorlixCommon/renderer/GLShader.h"
#include "VorlixCommon/renderer/GLTexture.h"

class DebugDrawer;

namespace rend {

class GLRenderer;
class GLDevice;
class LightRenderer;
class PipelineState;

// A colour texture with its render-target view: a screen target, or a caller's own frame target
// that the final image of a frame lands in.
struct FrameTarget {
    std::unique_ptr<GLTexture> texture;
    std::unique_ptr<GLRendertarget> view;
};

class GLFrameDevice final : public FrameDevice {
public:
    // Constant block slots the pass shaders declare.
    static constexpr std::uint32_t kShadowSlot = 9;
    static constexpr std::uint32_t kTexelSlot = 10;
    static constexpr std::uint32_t kFrameSlot = 12;

    // The renderer must be started; it outlives the device.
    explicit GLFrameDevice(GLRenderer& renderer);
    ~GLFrameDevice() override;
    GLFrameDevice(const GLFrameDevice&) = delete;
    GLFrameDevice& operator=(const GLFrameDevice&) = delete;

    void createTarget(const TargetSpec& spec) override;
    void releaseScreenTargets() override;
    void createShadowMap(std::uint32_t size) override;
    void resizeBackBuffer(std::uint32_t width, std::uint32_t height) override;
    void setVSync(bool on) override;
    // A caller's target must have the screen targets' size (it shares their depth buffer);
    // another size is refused with an error.
    bool setCallerTarget(FrameTarget* target) override;
    void writeFrameConstants(const FrameConstants& constants) override;
    void writeShadowConstants(const std::array<glm::mat4, 4>& viewProjections, const glm::vec4& splits) override;
    void setTexelConstants(TargetId target) override;
    void setViewport(std::uint32_t width, std::uint32_t height) override;
    void clearColour(TargetId target, const glm::vec4& colour) override;
    void clearDepthStencil(TargetId target, std::uint32_t slice, bool clearDepth, std::uint8_t stencil) override;
    void setTargets(const std::vector<TargetId>& colour, TargetId depth, std::uint32_t depthSlice = 0) override;
    void setTextures(const std::vector<TargetId>& textures, std::uint32_t firstSlot = 0) override;
    void unbindTextures(std::uint32_t count, std::uint32_t firstSlot = 0) override;
    void fullScreenPass(PostPass pass, std::uint32_t blend, std::uint32_t depthStencil,
                        std::uint32_t reference) override;
    void drawScene(RenderableProcessor& processor, const glm::mat4& view, const glm::mat4& projection,
                   std::uint32_t passMask, const std::vector<std::string>& defines) override;
    std::uint32_t queuedLightCount() override;
    void drawLightVolumes() override;
    void drawDebug() override;
    void bindBackBuffer() override;

    // The texture behind a target (null when it was not made); for reading results back.
    GLTexture* texture(TargetId id) const;

    // An RGBA8 target a caller can hand to the frame; null when the device could not make it.
    static std::unique_ptr<FrameTarget> createFrameTarget(std::uint32_t width, std::uint32_t height);

    // The frame's point and spot lights and its debug lines; either may be null (nothing drawn).
    // Neither is owned.
    void setLightRenderer(LightRenderer* lights) { m_pLights = lights; }
    void setDebugDrawer(DebugDrawer* drawer) { m_pDebugDrawer = drawer; }
    DebugDrawer* debugDrawer() const { return m_pDebugDrawer; }

private:
    using Target = FrameTarget;
    static constexpr std::size_t kTargetCount = static_cast<std::size_t>(TargetId::CallerTarget);

    Target* find(TargetId id);
    // The pass's shader, compiled on first use; null when it failed (logged once by the compiler).
    GLShader* passShader(PostPass pass);
    // Writes a constant block (made on first use) and binds it at its slot.
    void writeBlock(PipelineState*& block, const char* name, const void* data, std::uint32_t bytes, std::uint32_t slot);

    GLRenderer& m_renderer;
    GLDevice& m_device;
    std::array<Target, kTargetCount> m_targets;
    std::array<std::unique_ptr<GLShader>, static_cast<std::size_t>(PostPass::Count)> m_passShaders;
    PipelineState* m_pFrameBlock = nullptr;
    PipelineState* m_pShadowBlock = nullptr;
    PipelineState* m_pTexelBlock = nullptr;
    FrameTarget* m_pCallerTarget = nullptr;
    LightRenderer* m_pLights = nullptr;
    DebugDrawer* m_pDebugDrawer = nullptr;
};

}  // namespace rend
