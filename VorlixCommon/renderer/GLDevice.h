#pragma once
// The one device record through which the engine talks to the GPU (OpenGL 4.5 core, entry
// points through libepoxy), and the only owner of GL state: every draw, bind, clear and state
// change of the renderer and of the GUI goes through it.
//
// Decisions that every shader and caller relies on:
// - Clip space: glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE) once at start-up. Depth runs from
//   0 to 1 and is reversed (cleared to 0, GREATER is nearer); row 0 of every render target is its
//   top row, so render targets read like loaded images and texture coordinate (0, 0) is the
//   top-left texel. Front faces are counter-clockwise as the viewer sees them.
// - The back buffer is a texture of the device's own; present() copies it to the window's (or
//   the headless context's) framebuffer upside down, since that framebuffer keeps GL's
//   bottom-up rows.
// - Texture slots: pixel-stage slot n is texture unit n (0-15), vertex-stage slot n is unit
//   16 + n. Shaders declare layout(binding = unit).
// - Samplers: units 0-12 get sampler states 0-12 (RenderStates.h), units 13-15 none. A shader
//   stage may pick another sampler state for a unit with a line "#pragma sampler_state(unit,
//   slot)"; the device binds it while that stage is set and puts the default back afterwards.
// - Constant buffers: uniform blocks with layout(std140, binding = n); slot n is binding point n
//   for both stages. Slots 5 (projection), 6 (view) and 8 (lights) are fixed; other blocks are
//   found by name through the program's reflection.
// - Vertex attributes: fixed locations per semantic (attributeLocation in GLResource.h).
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/renderer/GLResource.h"
#include "VorlixCommon/renderer/GLShader.h"
#include "VorlixCommon/renderer/GLTexture.h"
#include "VorlixCommon/renderer/RenderStates.h"
#include "VorlixCommon/renderer/ShaderCompiler.h"

namespace platform::gpu {
class GpuContext;
}

namespace rend {

enum class PrimitiveTopology : std::uint8_t { TriangleList, TriangleStrip, LineList };

enum ClearFlags : std::uint32_t {
    CLEAR_DEPTH = 1,
    CLEAR_STENCIL = 2,
};

struct BufferDescription {
    std::uint32_t size = 0;
    std::uint32_t stride = 0;
    std::uint32_t usage = resource::BufferUsage_Default;
};

// Start-up and wrapper results: 1 success, negative failures.
namespace DeviceResult {
enum : std::int32_t {
    Success = 1,
    NoDevice = -3,
    NoBackBuffer = -6,
    NoBackBufferView = -7,
    TextureCreationFailed = -8,
    MapFailed = -9,
    BufferCreationFailed = -13,
    RenderTargetViewFailed = -14,
};
}

class GLDevice {
public:
    // The new record becomes the process-wide current device.
    GLDevice();
    ~GLDevice();
    GLDevice(const GLDevice&) = delete;
    GLDevice& operator=(const GLDevice&) = delete;

    static GLDevice* getCurrent();

    // Starts the device on the context (current on this thread): hardware report, clip control,
    // back buffer, state tables and samplers. Bit 0 of the display mode asks for full screen,
    // which the window decides here. Returns a DeviceResult.
    std::int32_t create(platform::gpu::GpuContext* context, std::uint32_t displayMode,
                        std::uint16_t width, std::uint16_t height);
    // New back buffer of that size, cleared to white and not bound. 1, -6 or -7.
    std::int32_t resize(std::uint32_t width, std::uint32_t height);
    void present();
    bool isStarted() const { return m_bStarted; }

    // GPU frame timing: one frame in five or more is measured, and read five frames later.
    void beginFrameTiming();
    void endFrameTiming();
    // Below five frames since the measurement: true, output untouched.
    bool readGpuFrameTime(float& milliseconds);

    // Creation wrappers.
    std::int32_t createBuffer(const void* initialData, GLBuffer& target, const BufferDescription& description);
    std::int32_t mapBuffer(void** data, std::uint32_t* rowPitch, GLBuffer& buffer, bool discard);

    // Context operations.
    void setRenderTargets(GLRendertarget* const* targets, std::uint32_t count, const DepthStencilView* depth);
    void bindBackBuffer();
    // The colour targets and depth view bound now (the back buffer counts as no targets).
    const std::vector<GLRendertarget*>& getBoundRenderTargets() const { return m_boundTargets; }
    void setViewport(float x, float y, float width, float height, float minDepth = 0.0f, float maxDepth = 1.0f);
    // Stage 1 vertex, 2 pixel; at most 16 resources. Null entries unbind their slot; other
    // stages bind nothing.
    void setShaderResources(GLResource* const* resources, std::uint32_t count, std::uint32_t stage,
                            std::uint32_t firstSlot);
    // Null (or a stage still compiling or failed) sets no program for that stage.
    void setVertexShader(GLShader* shader);
    void setPixelShader(GLShader* shader);
    // A slot with kStorageBinding set is a storage block's binding point, any other a uniform
    // block's; shader reflection marks them so.
    static constexpr std::uint32_t kStorageBinding = 0x80000000u;
    void setConstantBuffer(std::uint32_t slot, GLBuffer* buffer);
    void setVertexBuffer(std::uint32_t slot, GLBuffer* buffer, std::uint32_t stride);
    void setInputLayout(GLLayout* layout);
    // A buffer or layout being destroyed leaves the device's bindings.
    void forgetBuffer(std::uint32_t buffer);
    void forgetLayout(const GLLayout* layout);
    GLLayout* getInputLayout() const { return m_pLayout; }
    std::uint32_t getVertexBuffer(std::uint32_t slot) const { return slot < kVertexSlots ? m_vertexBuffers[slot].buffer : 0; }
    void setPrimitiveTopology(PrimitiveTopology topology);
    PrimitiveTopology getPrimitiveTopology() const { return m_topology; }
    bool setBlendState(std::uint32_t mode);
    void setBlendState(const BlendState& state);
    bool setDepthStencilState(std::uint32_t stencilReference, std::uint32_t mode);
    void setRasterizerState(const RasterizerState& state);
    // Scissor rectangle in pixels from the top-left corner; a width of 0 turns it off.
    void setScissor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void draw(std::uint32_t vertexCount, std::uint32_t startVertex);
    void drawInstanced(std::uint32_t vertexCount, std::uint32_t instanceCount, std::uint32_t startVertex,
                       std::uint32_t startInstance);
    // The first indexCount 16-bit indices of the buffer, as a triangle list.
    void drawIndexedInstanced(const GLBuffer& indices, std::uint32_t indexCount, std::uint32_t instanceCount);

    void clearBackBuffer(const float colour[4]);
    void clearRenderTargetView(GLRendertarget* target, const float colour[4]);
    void clearDepthStencilView(const DepthStencilView& view, std::uint32_t flags, float depth, std::uint8_t stencil);
    // Whole level 0 of every slice; the sizes and formats must match.
    void copyResource(GLTexture& destination, const GLTexture& source);
    void copyToBackBuffer(const GLTexture& source);

    // Sampler states (RenderStates.h).
    bool createSamplerStates();
    bool bindSamplerStates();
    void releaseSamplerStates();
    std::uint32_t getSamplerState(std::uint32_t slot) const { return slot < kSamplerStateCount ? m_samplers[slot] : 0; }

    // Shader stages (ShaderCompiler.h): queued to background tasks; finishShaderCompiles builds
    // the GL programs of every finished task on this thread, in queue order.
    std::int32_t compileShaderAsync(const std::string& file, const std::string& entry,
                                    const std::vector<std::string>& defines, std::uint32_t stage, GLShader* target);
    void finishShaderCompiles();
    // Drops the queued stages of a shader that is being destroyed.
    void forgetShader(GLShader* shader);
    // Builds one stage from a compile result; false (logged, stage marked failed) on failure.
    bool createShaderStage(ShaderCompileResult& result);
    bool supportsProgramBinaries() const { return m_iBinaryFormats > 0; }
    // What the driver's program binaries are only good for (a checksum of one fixed program's
    // binary), empty when it keeps none; the shader cache records it with each binary.
    std::string programBinaryIdentity();

    GLTexture* getBackBuffer() const { return m_backBuffer.get(); }
    GLRendertarget* getBackBufferView() const { return m_backBufferView.get(); }
    std::uint32_t getWidth() const { return m_uWidth; }
    std::uint32_t getHeight() const { return m_uHeight; }

    std::vector<std::string> m_adapterNames;
    std::uint32_t m_uSyncInterval = 0;
    // Textures are made on the main thread only.
    bool m_bConcurrentCreates = false;
    std::uint32_t m_uTimingFrameCount = 0;

private:
    // One queued stage: its task, the background run and the result it fills.
    struct PendingCompile {
        std::int32_t id = -1;
        ShaderCompileTask task;
        TaskHandle handle;
        std::shared_ptr<ShaderCompileResult> result;
    };

    bool makeBackBuffer(std::uint32_t width, std::uint32_t height, std::int32_t& result);
    void releaseBackBuffer();
    void applyVertexInput();
    void applySamplerOverrides(std::uint32_t stage, GLShader* shader);
    void attachTargets();

    platform::gpu::GpuContext* m_pContext = nullptr;
    bool m_bStarted = false;
    std::uint32_t m_uWidth = 0;
    std::uint32_t m_uHeight = 0;
    std::unique_ptr<GLTexture> m_backBuffer;
    std::unique_ptr<GLRendertarget> m_backBufferView;
    std::uint32_t m_uBackBufferFramebuffer = 0;
    std::uint32_t m_uTargetFramebuffer = 0;
    std::uint32_t m_uPipeline = 0;
    std::uint32_t m_uEmptyVertexArray = 0;
    std::uint32_t m_uStartQuery = 0;
    std::uint32_t m_uEndQuery = 0;
    std::uint32_t m_samplers[kSamplerStateCount] = {};
    // Units whose sampler a stage's annotation changed, per stage.
    std::vector<std::uint32_t> m_overriddenUnits[2];

    std::vector<GLRendertarget*> m_boundTargets;
    DepthStencilView m_boundDepth;
    bool m_bHasBoundDepth = false;
    GLLayout* m_pLayout = nullptr;
    struct VertexBinding {
        std::uint32_t buffer = 0;
        std::uint32_t stride = 0;
    };
    static constexpr std::uint32_t kVertexSlots = 16;
    VertexBinding m_vertexBuffers[kVertexSlots];
    PrimitiveTopology m_topology = PrimitiveTopology::TriangleList;
    std::int32_t m_iBinaryFormats = 0;
    std::int64_t m_iAppliedSyncInterval = -1;

    std::deque<std::unique_ptr<PendingCompile>> m_pendingCompiles;
};

// "OpenGL Error \"<call>\" failed. Error code: 0x<code>\n<text>" as an error line.
void logDeviceError(const char* call, std::uint32_t code, const char* file, int line);
// Logs and returns the first pending GL error after a call; 0 when there was none.
std::uint32_t checkGlError(const char* call, const char* file, int line);
#define REND_CHECK_GL(call) ::rend::checkGlError(call, VORLIX_LOG_FILE, __LINE__)

}  // namespace rend
