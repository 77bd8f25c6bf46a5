#pragma once
// One GPU buffer with what feeds it to the pipeline: its input layout (created on the first draw
// against the vertex stage of a permutation), how it is bound and drawn, and the name by which
// shaders know it. A vertex stream drawn in more than one way (a part's mesh is drawn instanced in
// the world and in the tooltip, and plain as the build ghost) keeps one layout per way it is fed.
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
    // The layout holding exactly these elements, made the first time they are asked for (the
    // first one becomes m_layout and clears the pending flag). The pending lists are left as they
    // are, so the stream's own elements stay known for the next way it is drawn. Null (logged)
    // when a new layout is needed and the shader has no built vertex stage.
    GLLayout* layoutFor(const std::vector<VertexElement>& elements, GLShader* shader);
    // The stream's own elements as a plain draw feeds them: those handed over whole, then the
    // pending ones in input slot 0.
    void appendOwnElements(std::vector<VertexElement>& elements) const;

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
    // Layouts for other ways of feeding the stream than m_layout's.
    std::vector<std::unique_ptr<GLLayout>> m_otherLayouts;
    // Elements handed over whole before the first draw, kept once that draw's layout replaced them.
    std::vector<VertexElement> m_givenElements;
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
