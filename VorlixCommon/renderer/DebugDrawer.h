#pragma once
// Coloured line overlays drawn on top of the finished frame: immediate lines added during a
// frame, and named items (boxes, points, arrows, transforms, pyramids) redrawn every frame until
// removed. One 8 MiB dynamic vertex buffer, one line-list draw per frame. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "VorlixCommon/Resources/ShaderResource.h"

namespace rend {
class PipelineState;
}

class DebugDrawer {
public:
    struct Vertex {
        glm::vec4 position;  // w = 0
        glm::vec4 colour;    // a = 1
    };
    static constexpr std::uint32_t kBufferBytes = 0x800000;
    static constexpr std::uint32_t kMaxVertices = kBufferBytes / sizeof(Vertex);

    DebugDrawer() = default;
    ~DebugDrawer();
    DebugDrawer(const DebugDrawer&) = delete;
    DebugDrawer& operator=(const DebugDrawer&) = delete;

    // The debugdrawer shader resource ("mainVS"/"mainPS"); without it (or without a device) the
    // drawer collects lines but draws nothing.
    void init(ShaderResource* shader);

    void drawLine(const glm::vec3& start, const glm::vec3& end, const glm::vec4& colour);
    void drawArrow(const glm::vec3& start, const glm::vec3& end, const glm::vec4& colour);
    void drawBox(const glm::vec3& corner, const glm::vec3& opposite, const glm::vec4& colour);
    // Arrows along the matrix's first three axes from its translation: red, green, blue.
    void drawTransform(const glm::mat4& matrix);
    void drawOctahedron(const glm::vec3& centre, const glm::vec4& colour, float radius);

    void setArrow(const std::string& name, const glm::vec3& start, const glm::vec3& end, const glm::vec4& colour);
    void removeArrow(const std::string& name);
    void setBox(const std::string& name, const glm::vec3& corner, const glm::vec3& opposite, const glm::vec4& colour);
    void setPoint(const std::string& name, const glm::vec3& position);
    void setTransform(const std::string& name, const glm::mat4& matrix);
    void setPyramid(const std::string& name, const glm::vec3& centre, float radius, const glm::vec4& colour);

    // Named items, then the frame's lines in one draw; the frame's list is emptied.
    void render();

    const std::vector<Vertex>& vertices() const { return m_vertices; }
    // Draws issued so far (one per render with lines).
    std::uint32_t drawCount() const { return m_uDraws; }
    std::uint32_t lastDrawVertexCount() const { return m_uLastDrawVertices; }

private:
    struct Segment {
        glm::vec3 start, end;
        glm::vec4 colour;
    };
    struct Pyramid {
        glm::vec3 centre;
        float radius;
        glm::vec4 colour;
    };
    void flush();

    std::map<std::string, Segment> m_boxes;
    std::map<std::string, glm::vec3> m_points;
    std::map<std::string, Segment> m_arrows;
    std::map<std::string, glm::mat4> m_transforms;
    std::map<std::string, Pyramid> m_pyramids;
    std::vector<Vertex> m_vertices;
    rend::PipelineState* m_pVertexState = nullptr;
    ShaderDesc m_shaderDesc;
    std::uint32_t m_uDraws = 0;
    std::uint32_t m_uLastDrawVertices = 0;
};
