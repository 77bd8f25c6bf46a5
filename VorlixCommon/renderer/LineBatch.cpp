/*
 * Queues line segments on the CPU and turns them into one vertex buffer drawn by one renderable.
 * init comes first, since it sets the capacity and makes the buffer; addLine then queues, and
 * upload rewrites the vertices of all queued lines and registers the renderable. The buffer is
 * sized in lines and holds nothing that m_lines cannot rebuild.
 */
#include "VorlixCommon/renderer/LineBatch.h"

#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace rend {

LineBatch::LineBatch() = default;

LineBatch::~LineBatch()
{
    // Taken out under every pass bit before the buffer goes, because the processor was given a
    // pointer to this member.
    if (m_pProcessor != nullptr)
        m_pProcessor->removeRenderable(&m_renderable, 0xFFFFFFFFu);
    PipelineState::destroy(m_pVertexBuffer);
}

void LineBatch::init(ShaderResource* shader, TextureResource* texture, RenderableProcessor* processor)
{
    m_pProcessor = processor;
    m_uCapacity = kInitialCapacity;
    SubMesh& subMesh = m_renderable.m_lods[0].subMeshes[0];
    subMesh.shaderDesc.shaderResource = shader;
    subMesh.shaderDesc.vertexEntry = "mainVS";
    subMesh.shaderDesc.pixelEntry = "mainPS";
    subMesh.textures = {texture};
    createVertexBuffer();
}

// Old contents are not copied, as upload writes every line again. The sub-mesh must be pointed at
// the new buffer because the old one is destroyed here.
void LineBatch::createVertexBuffer()
{
    PipelineState::destroy(m_pVertexBuffer);
    m_pVertexBuffer = createBufferState("LineBatch", nullptr, bufferBytes(), kVertexBytes, resource::BufferUsage_Dynamic,
                                        BIND_VERTEX_BUFFER);
    m_pVertexBuffer->addVertexElement("POSITION", 16, 0);
    m_pVertexBuffer->addVertexElement("POSITION", 16, 1);
    m_pVertexBuffer->addVertexElement("COLOR", 16, 0);
    m_renderable.m_lods[0].subMeshes[0].vertexStream = m_pVertexBuffer;
}

void LineBatch::addLine(const Line& line)
{
    if (m_lines.size() >= m_uCapacity) {
        m_uCapacity *= 2;
        createVertexBuffer();
    }
    m_lines.push_back(line);
}

void LineBatch::clear()
{
    m_lines.clear();
    if (m_pProcessor != nullptr)
        m_pProcessor->removeRenderable(&m_renderable, kPassMask);
}

void LineBatch::buildVertices(const std::vector<Line>& lines, std::vector<float>& vertices)
{
    vertices.clear();
    vertices.reserve(lines.size() * 6 * 12);
    auto put = [&vertices](const glm::vec4& own, const glm::vec4& other, const glm::vec4& colour) {
        for (const glm::vec4* part : {&own, &other, &colour})
            vertices.insert(vertices.end(), {part->x, part->y, part->z, part->w});
    };
    // Two triangles per line: start, end, start, then start, end, end.
    for (const Line& line : lines) {
        put(line.start, line.end, line.colour);
        put(line.end, line.start, line.colour);
        put(line.start, line.end, line.colour);
        put(line.start, line.end, line.colour);
        put(line.end, line.start, line.colour);
        put(line.end, line.start, line.colour);
    }
}

void LineBatch::upload()
{
    if (m_lines.empty())
        return;
    buildVertices(m_lines, m_vertices);
    const auto bytes = static_cast<std::uint32_t>(m_vertices.size() * sizeof(float));
    if (m_pVertexBuffer != nullptr && m_pVertexBuffer->m_buffer)
        m_pVertexBuffer->m_buffer->updateDynamic(m_vertices.data(), bytes);
    // Limits the draw to the part just written: 10 lines give 60 vertices, whatever the capacity.
    m_renderable.m_lods[0].subMeshes[0].vertexCountOverride = static_cast<std::uint32_t>(m_lines.size() * 6);
    if (m_pProcessor != nullptr)
        m_pProcessor->addRenderable(&m_renderable, kPassMask);
}

}  // namespace rend
