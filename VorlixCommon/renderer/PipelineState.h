#pragma once
// One GPU buffer with what feeds it to the pipeline: its input layout (created on the first draw
// against the vertex stage of a permutation), how it is bound and drawn, and the name by which
// shaders know it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/renderer/GLResource.h"

namespace rend {

class GLShader;

enum PipelineBinding : std::uint32_t {
    BIND_CONSTANT_BUFFER = 0,
    BIND_VERTEX_BUFFER = 1,
    // Bound by the indexed draw itself.
    BIND_INDEX_BUFFER = 2,
};

enum PipelineDrawKind : std::uint32_t {
    DRAW_TRIANGLES = 1,
    DRAW_LINES = 2,
};

class PipelineState {
public:
    // A new, counted, empty state: no buffer, no layout, layout pending, draw kind triangles.
    static PipelineState* create();
    // Uncounts and deletes a state made by create.
    static void destroy(PipelineState* state);

    PipelineState() = default;
    ~PipelineState();
    PipelineState(const PipelineState&) = delete;
    PipelineState& operator=(const PipelineState&) = delete;

    void addVertexElement(const std::string& name, std::uint32_t size, std::uint32_t semanticIndex);
    void addVertexElements(const VertexElement& element);
    void setElements(const std::vector<VertexElement>& elements);
    // False (logged) when the permutation does not exist or its vertex stage is not built.
    bool createInputLayout(const ShaderDesc& description);

    void bind(std::uint32_t slot);
    void bindByName(GLShader* shader);
    void draw(std::uint32_t vertexCount);
    void drawInstanced(std::uint32_t instanceCount);
    void release();

    // Sets the name and its hash.
    void setName(const std::string& name);
    std::uint32_t vertexCount() const { return m_uSize / (m_uStride == 0 ? 1 : m_uStride); }

    std::unique_ptr<GLBuffer> m_buffer;
    std::unique_ptr<GLLayout> m_layout;
    bool m_bLayoutPending = true;
    std::vector<std::string> m_pendingNames;
    std::vector<std::uint32_t> m_pendingSizes;
    std::vector<std::uint32_t> m_pendingIndices;
    std::uint32_t m_uSize = 0;
    std::uint32_t m_uStride = 0;
    std::uint32_t m_uPendingSlot = 0;
    std::uint32_t m_uBinding = BIND_CONSTANT_BUFFER;
    std::uint32_t m_uDrawKind = DRAW_TRIANGLES;
    std::uint64_t m_uNameHash = 0;
    std::string m_name;

private:
    void handPendingToLayout(std::uint32_t slot);
};

}  // namespace rend
