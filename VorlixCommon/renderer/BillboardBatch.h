#pragma once
// Many camera-facing quads sharing one texture, drawn with one instanced draw: the markers of the
// connect tool and of the tile editor. The batch is itself an instanced renderable of one level
// and one sub-mesh; each frame its owner clears it, adds the billboards to show and calls update,
// which turns them into per-instance data blocks and registers the batch with the scene
// processor. Main thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "VorlixCommon/renderer/Renderable.h"

class TextureResource;

namespace rend {

class PipelineState;
class RenderableProcessor;

// One billboard as stored; the shader receives it as three 16-byte "CD" elements.
struct Billboard {
    float position[3] = {0.0f, 0.0f, 0.0f};
    // -1 for none; reaches the shader as a float.
    std::int32_t index = -1;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float size[2] = {0.0f, 0.0f};
    // Reaches the shader as a float.
    std::uint32_t param = 0;
    std::uint32_t pad = 0;
};
static_assert(sizeof(Billboard) == 48);

class BillboardBatch : public Renderable {
public:
    static constexpr std::uint32_t kInitialCapacity = 512;
    static constexpr const char* kShaderName = "$GAME_DATA/Shaders/hlsl/billboard.hlsl";

    BillboardBatch();
    ~BillboardBatch();

    // Once: instance elements, shader, quad geometry, texture and pass mask. With a transform
    // buffer the positions are relative to a custom transform ("TRANSFORM_BUFFER").
    void init(TextureResource* texture, std::uint32_t passMask, PipelineState* transformBuffer);
    void add(std::uint32_t id, const Billboard& billboard);
    // Drops the billboards and leaves the processor.
    void clear();
    // Turns the billboards into data blocks and registers with the processor.
    void update();

    std::uint32_t count() const { return m_uCount; }
    std::uint32_t capacity() const { return m_uCapacity; }
    const Billboard& billboard(std::uint32_t slot) const { return m_billboards[slot]; }
    std::uint32_t slotId(std::uint32_t slot) const { return m_slotIds[slot]; }
    std::uint32_t passMask() const { return m_uPassMask; }
    // The processor registered with; the scene processor when none is set.
    RenderableProcessor* m_pProcessor = nullptr;

private:
    RenderableProcessor* processor() const;
    void allocate(std::uint32_t capacity);

    std::map<std::uint32_t, std::uint32_t> m_idToSlot;
    std::unique_ptr<Billboard[]> m_billboards;
    std::unique_ptr<std::uint32_t[]> m_slotIds;
    std::uint32_t m_uCount = 0;
    std::uint32_t m_uCapacity = 0;
    std::uint32_t m_uPassMask = 0;
    PipelineState* m_pQuad = nullptr;
};

}  // namespace rend
