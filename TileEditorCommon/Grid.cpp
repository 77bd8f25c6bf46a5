/*
 * Draws the editor grid from one line mesh whose vertices stay fixed while the instance moves.
 * setupGrid creates the buffers and registers the renderable; updateGrid then applies the stored
 * transform, sending the spacing to the constant buffer and the snapped position to the instance.
 * The setters change just the stored transform, so an edit shows at the next updateGrid. Without a
 * processor or resource manager the transform and spacing still work, but nothing is drawn.
 */
#include "TileEditorCommon/Grid.h"

#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace tilebuilder {

Grid::Grid(rend::RenderableProcessor* processor) : m_pProcessor(processor)
{
    if (m_pProcessor == nullptr && rend::g_vorlixRenderStateManager != nullptr)
        m_pProcessor = &rend::g_vorlixRenderStateManager->processor(0);
}

Grid::~Grid()
{
    // The processor holds a raw pointer, so the renderable is taken out before it is destroyed,
    // and the buffers its sub-mesh refers to go last. The processor must outlive the grid.
    if (m_renderable && m_pProcessor != nullptr) m_pProcessor->removeRenderable(m_renderable.get(), kPassMask);
    m_renderable.reset();
    if (ResourceManager* resources = g_vorlixResourceManager) {
        if (m_pVertexBuffer != nullptr) resources->deleteBuffer(m_pVertexBuffer);
        if (m_pConstants != nullptr) resources->deleteBuffer(m_pConstants);
    }
}

// The output needs room for 24576 floats: 2048 values of i with four vertices each make 8192
// vertices of three floats.
void Grid::buildMesh(float* out)
{
    std::size_t v = 0;
    const auto put = [&](float x, float y) {
        out[v++] = x;
        out[v++] = y;
        out[v++] = 0.1f;
    };
    for (int i = -kHalfExtent; i < kHalfExtent; ++i) {
        const float e = (i % 2 == 0) ? 1024.0f : 1025.0f;
        put(-1024.0f, float(i));
        put(e, float(i));
        put(float(i), -1024.0f);
        put(float(i), e);
    }
}

Vec3f Grid::followPosition(const GridTransform& t, float cx, float cy)
{
    const float spacing = float(int(t.scale.x));
    // A block is 0.25 units, so this is one grid interval in world units: spacing 16 gives 4.
    const float step = spacing * 0.25f;
    // The cast cuts toward zero: with step 4, 10.5 becomes 8 and -10.5 becomes -8. A scale x
    // between -1 and 1 gives step 0, which must not be divided by.
    const auto snap = [step](float v) { return step != 0.0f ? float(int(v / step)) * step : 0.0f; };
    const glm::quat q(t.rotation.w, t.rotation.x, t.rotation.y, t.rotation.z);
    const glm::mat3 m = glm::mat3_cast(q);
    // The third row of the rotation matrix.
    const glm::vec3 n(m[0][2], m[1][2], m[2][2]);
    // Finds the axis with the largest component; the camera offset goes to the other two. No
    // rotation gives (0, 0, 1), hence axis 2: x and y follow the camera and z stays. On a tie the
    // lower axis wins.
    int dominant = 0;
    if (std::fabs(n.y) > std::fabs(n.x)) {
        dominant = std::fabs(n.z) > std::fabs(n.y) ? 2 : 1;
    } else {
        dominant = std::fabs(n.z) > std::fabs(n.x) ? 2 : 0;
    }
    const Vec3f& p = t.position;
    if (dominant == 0) return {p.x, p.y + snap(cy), p.z + snap(cx)};
    if (dominant == 1) return {p.x + snap(cx), p.y, p.z + snap(cy)};
    return {p.x + snap(cx), p.y + snap(cy), p.z};
}

void Grid::setupGrid()
{
    m_parameters[0] = 16.0f;
    m_parameters[1] = 1024.0f;
    m_transform.scale = {16.0f, 1.0f, 0.0f};
    ResourceManager* resources = g_vorlixResourceManager;
    if (resources == nullptr || m_pProcessor == nullptr) return;
    std::vector<float> mesh(std::size_t(kVertexCount) * 3);
    buildMesh(mesh.data());
    if (m_pVertexBuffer == nullptr) {
        m_pVertexBuffer = resources->createBuffer(mesh.data(), std::uint32_t(mesh.size() * sizeof(float)), 12,
                                                  resource::BufferBinding_Vertex, "GridVertexBuffer",
                                                  rend::resource::BufferUsage_Default);
        m_pVertexBuffer->addVertexElement("POSITION", 12, 0);
        m_pVertexBuffer->m_uDrawKind = rend::DRAW_LINES;
    }
    if (m_pConstants == nullptr)
        m_pConstants = resources->createBuffer(m_parameters, 16, 16, resource::BufferBinding_Constant, "GridCustomBuffer",
                                               rend::resource::BufferUsage_Dynamic);
    const std::string path = MaterialManager::engineShaderPath("editor_grid");
    ShaderResource* shader = resources->getShader(path);
    if (shader == nullptr) {
        shader = resources->addShaderWithPermutations({{"gridVS"}, {"gridPS"}}, {}, path);
        if (rend::GLDevice* device = rend::GLDevice::getCurrent()) device->finishShaderCompiles();
    }
    // A repeated call reuses the buffers but makes a new renderable, so the old one must leave the
    // processor before the assignment below destroys it.
    if (m_renderable) m_pProcessor->removeRenderable(m_renderable.get(), kPassMask);
    m_renderable = std::make_unique<rend::Renderable>(false, 1, 1);
    rend::SubMesh& subMesh = m_renderable->m_lods[0].subMeshes[0];
    subMesh.vertexStream = m_pVertexBuffer;
    subMesh.shaderDesc.shaderResource = shader;
    subMesh.shaderDesc.vertexEntry = "gridVS";
    subMesh.shaderDesc.pixelEntry = "gridPS";
    subMesh.constantBuffers = {m_pConstants};
    // The bounds are in mesh units, before the 0.25 scale, and reach 1025 because lines at odd i
    // end there.
    for (int a = 0; a < 3; ++a) {
        subMesh.bounds[a] = -1025.0f;
        subMesh.bounds[3 + a] = 1025.0f;
    }
    m_renderable->m_transforms[0].setScale(glm::vec3(0.25f));
    m_pProcessor->addRenderable(m_renderable.get(), kPassMask);
}

bool Grid::isVisible() const { return m_renderable && m_renderable->m_uVisible != 0; }

void Grid::remove()
{
    if (m_renderable) m_renderable->m_uVisible = 0;
}

void Grid::updateGrid(float cameraX, float cameraY)
{
    const float spacing = float(int(m_transform.scale.x));
    // Both sides are whole numbers, so a scale x going from 16.2 to 16.9 causes no buffer write.
    if (spacing != m_parameters[0]) {
        m_parameters[0] = spacing;
        ++m_uConstantWrites;
        if (m_pConstants != nullptr && m_pConstants->m_buffer) m_pConstants->m_buffer->updateDynamic(m_parameters, 16);
    }
    if (!m_renderable) return;
    // Each update shows the grid again, so remove() lasts only until the next call.
    m_renderable->m_uVisible = 1;
    const Vec3f at = followPosition(m_transform, cameraX, cameraY);
    Transform& instance = m_renderable->m_transforms[0];
    instance.setPosition({at.x, at.y, at.z});
    const Quatf& r = m_transform.rotation;
    instance.setRotation(glm::quat(r.w, r.x, r.y, r.z));
    instance.setScale(glm::vec3(0.25f));
}

const std::string* Grid::getName(int)
{
    static const std::string name = "Grid";
    return &name;
}

Transform Grid::getTransform(int)
{
    Transform t;
    t.setPosition({m_transform.position.x, m_transform.position.y, m_transform.position.z});
    t.setRotation(glm::quat(m_transform.rotation.w, m_transform.rotation.x, m_transform.rotation.y, m_transform.rotation.z));
    t.setScale({m_transform.scale.x, m_transform.scale.y, m_transform.scale.z});
    return t;
}

void Grid::setTransform(int, const Transform& t)
{
    m_transform.position = {t.m_position.x, t.m_position.y, t.m_position.z};
    // Quatf is filled in the order x, y, z, w, while the glm::quat constructor takes w first.
    m_transform.rotation = {t.m_rotation.x, t.m_rotation.y, t.m_rotation.z, t.m_rotation.w};
    m_transform.scale = {t.m_scale.x, t.m_scale.y, t.m_scale.z};
}

}  // namespace tilebuilder
