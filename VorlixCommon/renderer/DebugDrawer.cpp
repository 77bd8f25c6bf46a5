/*
 * Collects debug shapes as coloured line segments and draws them all in one call. The set methods
 * keep shapes by name, and render() turns every kept shape into lines again each time, while lines
 * added directly through the draw methods last for one render() only. Every shape ends in
 * drawLine, which appends to m_vertices; flush() uploads and draws that list, and render() then
 * empties it. Nothing reaches the screen until init() has made the vertex buffer and named the
 * shader.
 */
#include "VorlixCommon/renderer/DebugDrawer.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/GLShader.h"
#include "VorlixCommon/renderer/PipelineState.h"

DebugDrawer::~DebugDrawer() { rend::PipelineState::destroy(m_pVertexState); }

void DebugDrawer::init(ShaderResource* shader)
{
    m_shaderDesc.vertexEntry = "mainVS";
    m_shaderDesc.pixelEntry = "mainPS";
    m_shaderDesc.shaderResource = shader;
    // A repeated init gives up the earlier state before making a new one.
    rend::PipelineState::destroy(m_pVertexState);
    m_pVertexState = rend::createBufferState("DebugDrawer", nullptr, kBufferBytes, sizeof(Vertex),
                                             rend::resource::BufferUsage_Dynamic, rend::BIND_VERTEX_BUFFER);
    m_pVertexState->m_uDrawKind = rend::DRAW_LINES;
    m_pVertexState->addVertexElement("POSITION", 16, 0);
    m_pVertexState->addVertexElement("TEXCOORD", 16, 0);
    // A shader still compiling leaves the layout pending: the first draw that finds it ready
    // makes it.
    rend::GLShader* built = shader != nullptr ? shader->getPermutation(m_shaderDesc) : nullptr;
    if (m_pVertexState->m_buffer && built != nullptr && built->m_status[0] == rend::ShaderStatus::Ready)
        m_pVertexState->createInputLayout(m_shaderDesc);
}

void DebugDrawer::drawLine(const glm::vec3& start, const glm::vec3& end, const glm::vec4& colour)
{
    // Room for both ends or neither: vertices are read in pairs, so a lone one would shift every
    // later line. Once the list is full, further lines are dropped until render() empties it.
    if (m_vertices.size() + 2 > kMaxVertices)
        return;
    const glm::vec4 opaque(colour.r, colour.g, colour.b, 1.0f);
    m_vertices.push_back({glm::vec4(start, 0.0f), opaque});
    m_vertices.push_back({glm::vec4(end, 0.0f), opaque});
}

void DebugDrawer::drawArrow(const glm::vec3& start, const glm::vec3& end, const glm::vec4& colour)
{
    const glm::vec3 shaft = end - start;
    // A shaft shorter than about 1.2e-7 has no usable direction, and normalize would divide by
    // zero for one of no length.
    if (glm::dot(shaft, shaft) < 1.4210855e-14f)
        return;
    drawLine(start, end, colour);
    const glm::vec3 d = glm::normalize(shaft);
    const glm::vec3 xAxis(1, 0, 0), yAxis(0, 1, 0);
    // The cross product below needs an axis that is not parallel to d: for d along x this picks y.
    // The length test then swaps the axis if d turns out parallel to the pick after all.
    glm::vec3 reference = (glm::dot(d, d) != 1.0f || d == xAxis) ? yAxis : xAxis;
    if (glm::length(glm::cross(d, reference)) < 1e-6f)
        reference = reference == xAxis ? yAxis : xAxis;
    // Points sideways and back from the tip. For d = (0, 0, 1) the reference is x, the cross
    // product (0, 1, 0) and w (0, 1, -0.75), so each head line runs 0.075 back and 0.1 outwards,
    // however long the shaft is.
    const glm::vec3 w = glm::cross(d, reference) - 0.75f * d;
    for (float angle : {0.17453292f, 2.268928f, 4.363323f}) {
        const float along = glm::dot(d, w);
        // Turns w about d: the part along d stays and the part across it rotates. The angles are
        // 10, 130 and 250 degrees, 120 apart, which spreads the three head lines evenly.
        const glm::vec3 rotated = (w - d * along) * std::cos(angle) + d * along + glm::cross(d, w) * std::sin(angle);
        drawLine(end, end + 0.1f * rotated, colour);
    }
}

void DebugDrawer::drawBox(const glm::vec3& a, const glm::vec3& b, const glm::vec4& colour)
{
    auto corner = [&](int i) { return glm::vec3((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z); };
    // Each edge joins two corners that differ in one axis bit.
    for (int i = 0; i < 8; ++i) {
        // Only the end whose bit is clear draws the edge, so the 12 edges come out once each:
        // corner 0 draws three, corner 7 none.
        for (int bit : {1, 2, 4}) {
            if ((i & bit) == 0)
                drawLine(corner(i), corner(i | bit), colour);
        }
    }
}

void DebugDrawer::drawTransform(const glm::mat4& matrix)
{
    // Column 3 is the origin and columns 0 to 2 are the axes. They are not normalised, so a scale
    // of 2 shows as an arrow of length 2.
    const glm::vec3 origin(matrix[3]);
    drawArrow(origin, origin + glm::vec3(matrix[0]), {1, 0, 0, 1});
    drawArrow(origin, origin + glm::vec3(matrix[1]), {0, 1, 0, 1});
    drawArrow(origin, origin + glm::vec3(matrix[2]), {0, 0, 1, 1});
}

void DebugDrawer::drawOctahedron(const glm::vec3& centre, const glm::vec4& colour, float radius)
{
    const glm::vec3 top = centre + glm::vec3(0, 0, radius), bottom = centre - glm::vec3(0, 0, radius);
    const glm::vec3 ring[4] = {centre + glm::vec3(radius, 0, 0), centre + glm::vec3(0, radius, 0),
                               centre - glm::vec3(radius, 0, 0), centre - glm::vec3(0, radius, 0)};
    for (const glm::vec3& point : ring) {
        drawLine(top, point, colour);
        drawLine(bottom, point, colour);
    }
}

void DebugDrawer::setArrow(const std::string& name, const glm::vec3& start, const glm::vec3& end, const glm::vec4& colour)
{
    m_arrows[name] = {start, end, colour};
}

void DebugDrawer::removeArrow(const std::string& name) { m_arrows.erase(name); }

void DebugDrawer::setBox(const std::string& name, const glm::vec3& corner, const glm::vec3& opposite, const glm::vec4& colour)
{
    m_boxes[name] = {corner, opposite, colour};
}

void DebugDrawer::setPoint(const std::string& name, const glm::vec3& position) { m_points[name] = position; }

void DebugDrawer::setTransform(const std::string& name, const glm::mat4& matrix) { m_transforms[name] = matrix; }

void DebugDrawer::setPyramid(const std::string& name, const glm::vec3& centre, float radius, const glm::vec4& colour)
{
    m_pyramids[name] = {centre, radius, colour};
}

void DebugDrawer::render()
{
    // The order decides what is lost when the list fills up: lines added before render() come
    // first, then boxes, points, arrows and transforms, with pyramids last.
    for (const auto& [name, box] : m_boxes)
        drawBox(box.start, box.end, box.colour);
    for (const auto& [name, point] : m_points) {
        drawArrow(point, point + glm::vec3(1, 0, 0), {1, 0, 0, 1});
        drawArrow(point, point + glm::vec3(0, 1, 0), {0, 1, 0, 1});
        drawArrow(point, point + glm::vec3(0, 0, 1), {0, 0, 1, 1});
    }
    for (const auto& [name, arrow] : m_arrows)
        drawArrow(arrow.start, arrow.end, arrow.colour);
    for (const auto& [name, matrix] : m_transforms)
        drawTransform(matrix);
    for (const auto& [name, pyramid] : m_pyramids)
        drawOctahedron(pyramid.centre, pyramid.colour, pyramid.radius);
    flush();
    // Emptied even when flush() returned early, or undrawn lines would pile up from frame to
    // frame.
    m_vertices.clear();
}

void DebugDrawer::flush()
{
    if (m_vertices.empty())
        return;
    // Counted ahead of the checks below, so both counters also move when there is no device or
    // usable shader and nothing is drawn.
    ++m_uDraws;
    m_uLastDrawVertices = static_cast<std::uint32_t>(m_vertices.size());
    rend::GLDevice* device = rend::GLDevice::getCurrent();
    if (device == nullptr || m_pVertexState == nullptr || !m_pVertexState->m_buffer ||
        m_shaderDesc.shaderResource == nullptr)
        return;
    // Without its shader (a missing or failed file) the lines are skipped.
    rend::GLShader* shader = m_shaderDesc.shaderResource->getPermutation(m_shaderDesc);
    if (shader == nullptr || !shader->isUsable())
        return;
    // Makes the layout that init() left pending because the shader was not ready then.
    if (m_pVertexState->m_bLayoutPending && !m_pVertexState->createInputLayout(m_shaderDesc))
        return;
    device->setVertexShader(shader);
    device->setPixelShader(shader);
    m_pVertexState->m_buffer->updateDynamic(m_vertices.data(),
                                            static_cast<std::uint32_t>(m_vertices.size() * sizeof(Vertex)));
    m_pVertexState->bind(0);
    m_pVertexState->draw(m_uLastDrawVertices);
}
