#pragma once
// The registry through which every drawable thing reaches the GPU: 32 pass lists, one per pass
// bit. Drawing a pass mask walks the lists of its bits from low to high, applies each bit's
// states, picks a level of detail per renderable or instance, culls against the view frustum,
// streams per-instance records and issues one instanced draw per sub-mesh through the renderer.
//
// Processor 0 draws the scene; processor 1 draws the interface's model previews. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "VorlixCommon/renderer/Frustum.h"
#include "VorlixCommon/renderer/Renderable.h"

namespace rend {

class RendererI;
class PipelineState;

// An object that draws itself in place of the processor (ground clutter, particles).
class CustomRenderCall {
public:
    virtual ~CustomRenderCall() = default;
    virtual void render(Renderable* renderable, const glm::mat4& view, const glm::mat4& projection,
                        std::uint32_t passMask, const std::vector<std::string>& defines) = 0;
};

class RenderableProcessor {
public:
    static constexpr std::uint32_t kPassCount = 32;
    static constexpr std::uint32_t kMaxLods = 8;
    static constexpr std::uint32_t kMaxSubMeshes = 64;
    static constexpr std::uint32_t kWorldConstantsSlot = 7;
    static constexpr std::uint32_t kDrawConstantsSlot = 8;

    // The two 64-byte constant buffers are made when a started device is current; without one
    // (the recording tests) the processor draws through the renderer alone.
    RenderableProcessor(RendererI* renderer, std::uint32_t index);
    virtual ~RenderableProcessor();
    RenderableProcessor(const RenderableProcessor&) = delete;
    RenderableProcessor& operator=(const RenderableProcessor&) = delete;

    // Appends the renderable to the list of every bit of the mask it is not yet in. An instanced
    // renderable beyond 8 levels of detail or 64 sub-meshes per level is refused (false, logged):
    // its instances would not fit the upload table.
    bool addRenderable(Renderable* renderable, std::uint32_t passMask);
    // Removes it from the lists of the mask's registered bits; the processor index becomes 0.
    std::uint32_t removeRenderable(Renderable* renderable, std::uint32_t passMask);
    // Drawn this frame = visible byte set, for every registered renderable.
    void updateVisibility();
    virtual void render(const glm::mat4& view, const glm::mat4& projection, std::uint32_t passMask,
                        const std::vector<std::string>& defines);

    // The first level whose distance is beyond the transform's; the last one beyond them all.
    std::uint32_t selectLod(const Transform& transform, const std::vector<float>& lodDistances) const;
    bool isSubMeshVisible(const SubMesh& subMesh, const glm::mat4& world, float scale) const;

    const std::vector<Renderable*>& list(std::uint32_t bit) const { return m_lists[bit]; }
    std::uint32_t index() const { return m_uIndex; }
    void setCameraPosition(const glm::vec3& position) { m_cameraPosition = position; }
    const glm::vec3& cameraPosition() const { return m_cameraPosition; }
    const Frustum& frustum() const { return m_frustum; }

private:
    struct InstanceUploadSlot {
        std::vector<std::uint8_t> records;
        PipelineState* buffer = nullptr;
        std::uint32_t stride = 0;
        std::uint32_t count = 0;
        bool open = false;
    };

    void drawPlain(Renderable& renderable, std::uint32_t bitValue, bool depthOnly,
                   const std::vector<std::string>& defines);
    void drawInstanced(Renderable& renderable, std::uint32_t bitValue, bool depthOnly,
                       const std::vector<std::string>& defines);
    // Copies the records into the slot's vertex buffer (grown when too small) and binds it as
    // stream 1; nothing without a device.
    void uploadInstances(InstanceUploadSlot& slot);
    void writeConstants(PipelineState* state, const void* data, std::uint32_t bytes, std::uint32_t slot);

    std::uint32_t m_uIndex = 0;
    glm::vec3 m_cameraPosition{0.0f};
    std::array<InstanceUploadSlot, kMaxLods * kMaxSubMeshes> m_uploads;
    PipelineState* m_pWorldConstants = nullptr;
    PipelineState* m_pDrawConstants = nullptr;
    std::array<std::vector<Renderable*>, kPassCount> m_lists;
    RendererI* m_pRenderer = nullptr;
    Frustum m_frustum;
};

}  // namespace rend
