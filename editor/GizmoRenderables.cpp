/*
 * Sets up and updates the three renderables that draw the move, rotate and scale gizmos. The
 * constructor creates them hidden, build gives each handle its shader, colour and geometry, and
 * buildRingOutline adds a circle to the rotate tool. addTo registers them with a processor, and
 * update then shows at most one tool and marks the hovered handle. Build must come before
 * buildRingOutline, which borrows the shader that build stored.
 */
#include "editor/GizmoRenderables.h"

#include <cmath>
#include <cstring>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/MeshResource.h"
#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/GLResource.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "editor/EditorRenderables.h"

namespace ordwright {

namespace {

// The handle of each part of a tool's mesh, in file order: move Z, X, Y; rotate Y, X, Z; scale
// Z, X, Y.
constexpr int kPartHandles[3][3] = {{2, 0, 1}, {4, 3, 5}, {8, 6, 7}};

bool isRing(int handle) { return handle >= 3 && handle <= 5; }

}  // namespace

GizmoRenderables::GizmoRenderables()
{
    for (int mode = 0; mode < 3; ++mode) {
        auto& tool = m_tools[std::size_t(mode)];
        tool = std::make_shared<rend::Renderable>(false, 1, 3);
        tool->m_name = kNames[mode];
        setVisible(*tool, false);
    }
}

GizmoRenderables::~GizmoRenderables()
{
    // The processor was given raw pointers to the tools, so they are withdrawn before the tools
    // are freed. A processor still registered here must therefore be alive.
    remove();
    rend::PipelineState::destroy(m_pRingOutline);
}

std::vector<float> GizmoRenderables::ringOutlineVertices()
{
    constexpr int kSegments = 64;
    std::vector<float> vertices;
    // Each segment has two ends of three floats: 64 x 6 = 384 floats, or 128 vertices of 12 bytes.
    vertices.reserve(kSegments * 6);
    for (int i = 0; i < kSegments; ++i) {
        for (int end = 0; end < 2; ++end) {
            // Both ends are written for each segment because a line list shares no vertices, so
            // neighbouring segments repeat their common point. Segment 16 starts at a quarter
            // turn, at about (0, 1, 0).
            const float a = float(i + end) / float(kSegments) * 2.0f * 3.14159265f;
            vertices.insert(vertices.end(), {std::cos(a), std::sin(a), 0.0f});
        }
    }
    return vertices;
}

void GizmoRenderables::buildRingOutline()
{
    // A second call must not append another outline to the rotate tool.
    if (m_pRingOutline != nullptr)
        return;
    const std::vector<float> vertices = ringOutlineVertices();
    m_pRingOutline = rend::createBufferState("PointBuffer", vertices.data(),
                                             static_cast<std::uint32_t>(vertices.size() * sizeof(float)), 12,
                                             rend::resource::BufferUsage_Immutable, rend::BIND_VERTEX_BUFFER);
    if (m_pRingOutline == nullptr)
        return;
    m_pRingOutline->addVertexElement("POSITION", 12, 0);
    m_pRingOutline->m_uDrawKind = rend::DRAW_LINES;
    std::vector<rend::SubMesh>& subMeshes = m_tools[1]->m_lods[0].subMeshes;
    // This reference points into the vector that push_back may reallocate below, so it is read
    // only before that.
    const rend::SubMesh& ring = subMeshes[0];
    rend::SubMesh outline;
    outline.shaderDesc = {"linesVS", "linesPS", {}, ring.shaderDesc.shaderResource};
    outline.passMask = kToolPass;
    const glm::vec4 grey(0.8f, 0.8f, 0.8f, 1.0f);
    outline.dataBlocks.assign(1, std::vector<std::uint8_t>(sizeof grey));
    std::memcpy(outline.dataBlocks[0].data(), &grey[0], sizeof grey);
    outline.vertexStream = m_pRingOutline;
    // The outline becomes sub-mesh 3. The loops in build and update stop at part 2 and leave it
    // alone.
    subMeshes.push_back(std::move(outline));
}

int GizmoRenderables::subMeshOf(int handle)
{
    if (handle < 0 || handle > 8)
        return -1;
    for (int part = 0; part < 3; ++part) {
        // Handle 3 belongs to row 1, {4, 3, 5}, and is found at part 1.
        if (kPartHandles[handle / 3][part] == handle)
            return part;
    }
    return -1;
}

std::vector<std::string> GizmoRenderables::definesFor(int handle, bool hovered)
{
    std::vector<std::string> defines;
    // A hovered ring gets both defines, and an arrow that is not hovered gets none.
    if (isRing(handle))
        defines.emplace_back("DISCARD_BEHIND_CENTER");
    if (hovered)
        defines.emplace_back("SELECTED");
    return defines;
}

glm::vec4 GizmoRenderables::colourOf(int handle)
{
    glm::vec4 colour(0.12f, 0.12f, 0.12f, 1.0f);
    // Each tool numbers its handles in the order X, Y, Z, so the remainder is the axis: handle 5
    // gives 2, the blue channel. The handle must not be negative.
    colour[handle % 3] = 0.95f;
    return colour;
}

void GizmoRenderables::build(const std::array<MeshResource*, 3>& meshes, TextureResource* texture,
                             ShaderResource* shader)
{
    for (int mode = 0; mode < 3; ++mode) {
        MeshResource* mesh = meshes[std::size_t(mode)];
        // Only a mesh that is present but too short is logged; a null mesh is passed over
        // silently. Both leave the vertex streams null.
        if (mesh != nullptr && mesh->m_vertexBuffers.size() < 3)
            LOG_ERROR("The gizmo's ", m_tools[std::size_t(mode)]->m_name,
                      " mesh has fewer than three parts: its handles are not drawn");
        for (int part = 0; part < 3; ++part) {
            const int handle = kPartHandles[mode][part];
            rend::SubMesh& subMesh = m_tools[std::size_t(mode)]->m_lods[0].subMeshes[std::size_t(part)];
            subMesh.shaderDesc = {"texturedToolVS", "texturedToolPS", definesFor(handle, false), shader};
            subMesh.textures.assign(1, texture);
            subMesh.passMask = kToolPass;
            const glm::vec4 colour = colourOf(handle);
            subMesh.dataBlocks.assign(1, std::vector<std::uint8_t>(sizeof colour));
            std::memcpy(subMesh.dataBlocks[0].data(), &colour[0], sizeof colour);
            // Cleared first so that building again with a missing mesh drops the earlier geometry.
            subMesh.vertexStream = nullptr;
            if (mesh == nullptr || mesh->m_vertexBuffers.size() < 3)
                continue;
            subMesh.vertexStream = mesh->m_vertexBuffers[std::size_t(part)];
            // A part without bounds in the mesh keeps the bounds its sub-mesh already had.
            if (std::size_t(part) < mesh->m_bounds.size()) {
                const MeshBounds& b = mesh->m_bounds[std::size_t(part)];
                const float bounds[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
                std::memcpy(subMesh.bounds, bounds, sizeof bounds);
            }
        }
    }
}

void GizmoRenderables::addTo(rend::RenderableProcessor& processor)
{
    // Adding to the same processor again does nothing, which prevents double registration. A
    // different processor first loses the old registration through remove.
    if (m_pProcessor == &processor)
        return;
    remove();
    m_pProcessor = &processor;
    for (auto& tool : m_tools)
        processor.addRenderable(tool.get(), kToolPass);
}

void GizmoRenderables::remove()
{
    if (m_pProcessor != nullptr) {
        for (auto& tool : m_tools)
            m_pProcessor->removeRenderable(tool.get(), kToolPass);
    }
    // Forgetting the processor makes a repeated remove harmless and lets addTo register again.
    m_pProcessor = nullptr;
}

void GizmoRenderables::update(int shownTool, int hoveredHandle, const Transform& gizmo)
{
    // Turns the tool number into a row index: 8 becomes 1, and a number outside 7 to 9 becomes -1,
    // which matches no mode and hides all three.
    const int shownMode = shownTool >= 7 && shownTool <= 9 ? shownTool - 7 : -1;
    for (int mode = 0; mode < 3; ++mode) {
        rend::Renderable& tool = *m_tools[std::size_t(mode)];
        setVisible(tool, mode == shownMode);
        // Hidden tools keep their old place and defines; both are refreshed in the call that shows
        // them.
        if (mode != shownMode)
            continue;
        tool.m_transforms[0] = gizmo;
        for (int part = 0; part < 3; ++part) {
            const int handle = kPartHandles[mode][part];
            // The defines are rebuilt for all three handles on each call, which also clears the
            // highlight of the handle hovered before.
            tool.m_lods[0].subMeshes[std::size_t(part)].shaderDesc.defines = definesFor(handle, handle == hoveredHandle);
        }
    }
}

}  // namespace ordwright
