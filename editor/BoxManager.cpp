/*
 * Holds box transforms as the instance list of one cube renderable and draws them in the line
 * pass. initialize resets that list to one identity instance, makes the buffers if there are none
 * yet and joins the pass; shutdown leaves the pass but keeps the buffers, which the destructor
 * frees. Reads and writes by id go through slotOf, which turns an id into an index in the list.
 */
#include "editor/BoxManager.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/BuiltInGeometry.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "editor/EditorRenderables.h"

namespace ordwright {

namespace {

// Apart from the selection's yellow.
const glm::vec4 kBoxColour(0.2f, 0.6f, 1.0f, 1.0f);

}  // namespace

BoxManager::BoxManager() : m_renderable(makeInstancedCube()) {}

// Leaves the line pass before freeing the buffers, so the pass does not hold a renderable whose
// buffers are gone.
BoxManager::~BoxManager()
{
    shutdown();
    deleteBuffer(m_pVertices);
    deleteBuffer(m_pColour);
}

std::vector<float> BoxManager::cubeVertices(float halfX, float halfY, float halfZ)
{
    // The renderer's cube without its normals.
    const std::vector<float> withNormals = rend::cubeVertices(halfX, halfY, halfZ);
    std::vector<float> vertices;
    vertices.reserve(rend::kCubeVertexCount * 4);
    // Source vertices are seven floats apart and the first four are the position: vertex 2 copies
    // floats 14 to 17 and skips 18 to 20.
    for (std::size_t v = 0; v < rend::kCubeVertexCount; ++v)
        vertices.insert(vertices.end(), withNormals.begin() + std::ptrdiff_t(v * 7), withNormals.begin() + std::ptrdiff_t(v * 7 + 4));
    return vertices;
}

void BoxManager::initialize()
{
    m_slots.clear();
    m_renderable->m_transforms.assign(1, Transform{});
    m_renderable->m_uInstanceCount = 1;
    if (m_pVertices == nullptr) {
        const std::vector<float> vertices = cubeVertices(kHalfExtent, kHalfExtent, kHalfExtent);
        m_pVertices = createPositionBuffer("CubeVertexBuffer", vertices.data(),
                                           static_cast<std::uint32_t>(vertices.size() * sizeof(float)), 16, false);
        m_pColour = createLineColour(kBoxColour);
    }
    attachCube(*m_renderable, m_pVertices, m_pColour);
    enterLinePass(*m_renderable, m_pProcessor);
}

void BoxManager::shutdown()
{
    leaveLinePass(*m_renderable, m_pProcessor);
}

const std::vector<Transform>& BoxManager::instances() const { return m_renderable->m_transforms; }

// Checks the stored slot against the instance list too, so a result of 0 or more can index it
// directly. For -1, getTransform returns a default transform and setTransform does nothing.
int BoxManager::slotOf(int id)
{
    const auto found = m_slots.find(id);
    if (found == m_slots.end() || found->second < 0 ||
        found->second >= static_cast<int>(m_renderable->m_transforms.size())) {
        logInfo("Failed to find instance ", id);
        return -1;
    }
    return found->second;
}

Transform BoxManager::getTransform(int id)
{
    const int slot = slotOf(id);
    return slot < 0 ? Transform{} : m_renderable->m_transforms[static_cast<std::size_t>(slot)];
}

void BoxManager::setTransform(int id, const Transform& transform)
{
    const int slot = slotOf(id);
    if (slot >= 0)
        m_renderable->m_transforms[static_cast<std::size_t>(slot)] = transform;
}

}  // namespace ordwright
