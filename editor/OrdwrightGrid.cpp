/*
 * Keeps the placed grid's transform apart from the drawn one: update() works out position,
 * rotation and spacing from the first and writes them to the renderable and its constants.
 * initialize() makes the buffers once and enters the line pass. shutdown() only leaves the pass,
 * so initialize() can follow it again.
 */
#include "editor/OrdwrightGrid.h"

#include <cmath>
#include <vector>

#include "TileEditorCommon/Grid.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "editor/EditorRenderables.h"

namespace ordwright {

namespace {

// Mesh units are blocks.
constexpr float kBlock = 0.25f;

}  // namespace

OrdwrightGrid::OrdwrightGrid() : m_renderable(std::make_unique<rend::Renderable>(false, 1, 1))
{
    setVisible(*m_renderable, false);
}

OrdwrightGrid::~OrdwrightGrid()
{
    // Leaves the pass first, while the buffers that the renderable points to still exist.
    shutdown();
    deleteBuffer(m_pVertices);
    deleteBuffer(m_pConstants);
}

void OrdwrightGrid::initialize()
{
    m_constants[0] = 16.0f;
    m_constants[1] = 1024.0f;
    m_transform.setScale(glm::vec3(16.0f, 0.0f, 0.0f));
    if (m_pVertices == nullptr) {
        // The game's tile editor grid has the same mesh.
        std::vector<float> mesh(std::size_t(kVertexCount) * 3);
        tilebuilder::Grid::buildMesh(mesh.data());
        m_pVertices = createPositionBuffer("GridVertexBuffer", mesh.data(),
                                           static_cast<std::uint32_t>(mesh.size() * sizeof(float)), 12, true);
        if (g_vorlixResourceManager != nullptr)
            m_pConstants = g_vorlixResourceManager->createBuffer(m_constants, 16, 16, resource::BufferBinding_Constant,
                                                                 "GridCustomBuffer", rend::resource::BufferUsage_Dynamic);
    }
    rend::SubMesh& subMesh = m_renderable->m_lods[0].subMeshes[0];
    subMesh.shaderDesc = {"gridVS", "gridPS", {}, editorShader("gridVS", "gridPS")};
    subMesh.vertexStream = m_pVertices;
    // Without this a second initialize() would list the constant buffer twice.
    subMesh.constantBuffers.clear();
    if (m_pConstants != nullptr)
        subMesh.constantBuffers.push_back(m_pConstants);
    subMesh.passMask = kLinePass;
    m_renderable->m_transforms[0].setScale(glm::vec3(kBlock));
    enterLinePass(*m_renderable, m_pProcessor);
}

void OrdwrightGrid::shutdown()
{
    leaveLinePass(*m_renderable, m_pProcessor);
}

glm::vec3 OrdwrightGrid::followPosition(const Transform& grid, const glm::vec3& camera)
{
    // A spacing of 16 blocks gives steps of 4 units. A camera at 10.5 then shifts the mesh by 8,
    // and one at -10.5 by -8, because trunc rounds towards zero.
    const float step = float(static_cast<int>(grid.m_scale.x)) * kBlock;
    const glm::vec3 normal = grid.m_rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 a = glm::abs(normal);
    // Equal components go to the lower axis, as the comparisons are strict.
    int dominant = 0;
    if (a.y > a.x)
        dominant = a.z > a.y ? 2 : 1;
    else
        dominant = a.z > a.x ? 2 : 0;
    glm::vec3 at = grid.m_position;
    for (int axis = 0; axis < 3; ++axis) {
        // A scale x below 1 truncates to a step of 0, which would divide by zero; the mesh then
        // stays at the grid's origin.
        if (axis != dominant && step != 0.0f)
            at[axis] += std::trunc(camera[axis] / step) * step;
    }
    return at;
}

void OrdwrightGrid::update(const glm::vec3& camera)
{
    setVisible(*m_renderable, true);
    const float blocks = float(spacing());
    // The buffer is written only when the spacing changes; comparing floats exactly works because
    // both are whole numbers.
    if (blocks != m_constants[0]) {
        m_constants[0] = blocks;
        if (m_pConstants != nullptr && m_pConstants->m_buffer)
            m_pConstants->m_buffer->updateDynamic(m_constants, sizeof m_constants);
    }
    Transform& drawn = m_renderable->m_transforms[0];
    drawn.setPosition(followPosition(m_transform, camera));
    drawn.setRotation(m_transform.m_rotation);
}

bool OrdwrightGrid::isVisible() const { return m_renderable->m_uVisible != 0; }

void OrdwrightGrid::hide() { setVisible(*m_renderable, false); }

}  // namespace ordwright
