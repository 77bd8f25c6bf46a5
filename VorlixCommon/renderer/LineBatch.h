#pragma once
// Thick, textured, coloured line segments drawn as one renderable: every line becomes six
// vertices (own end, other end, colour) that the thick-line vertex stage expands into a
// screen-facing quad. Registered with the scene processor under pass bit 5 (alpha-blended, into
// the frame target before the G-buffer).
#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

#include "VorlixCommon/renderer/Renderable.h"

class TextureResource;
class ShaderResource;

namespace rend {

class RenderableProcessor;
class PipelineState;

struct Line {
    glm::vec4 start{0.0f};
    glm::vec4 end{0.0f};
    glm::vec4 colour{0.0f};
};

class LineBatch {
public:
    static constexpr std::uint32_t kInitialCapacity = 4096;
    static constexpr std::uint32_t kVertexBytes = 48;
    static constexpr std::uint32_t kLineBytes = 6 * kVertexBytes;
    static constexpr std::uint32_t kPassMask = 0x20;

    LineBatch();
    ~LineBatch();
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    // The shader resource (thick_line, "mainVS"/"mainPS") and the line texture; the processor
    // the batch registers with on upload.
    void init(ShaderResource* shader, TextureResource* texture, RenderableProcessor* processor);
    // Doubles the vertex buffer first when it is full.
    void addLine(const Line& line);
    void clearLines() { m_lines.clear(); }
    // Drops the lines and leaves the processor (pass 0x20).
    void clear();
    // Writes the vertices and registers the renderable; with no lines nothing is written or
    // registered.
    void upload();

    // Vertex i of line n is floats [12 (6n + i) .. 12 (6n + i) + 11].
    static void buildVertices(const std::vector<Line>& lines, std::vector<float>& vertices);

    std::uint32_t capacity() const { return m_uCapacity; }
    std::uint32_t bufferBytes() const { return m_uCapacity * kLineBytes; }
    std::size_t lineCount() const { return m_lines.size(); }
    Renderable& renderable() { return m_renderable; }
    const std::vector<float>& vertices() const { return m_vertices; }

private:
    void createVertexBuffer();

    std::uint32_t m_uCapacity = 0;
    PipelineState* m_pVertexBuffer = nullptr;
    Renderable m_renderable{false, 1, 1};
    std::vector<Line> m_lines;
    std::vector<float> m_vertices;
    RenderableProcessor* m_pProcessor = nullptr;
};

}  // namespace rend
