#include "editor/SelectionBoxes.h"

#include <algorithm>

#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "editor/EditorRenderables.h"

namespace ordwright {

namespace {

// The selection's colour: a warm yellow that stands out against sky and ground alike.
const glm::vec4 kBoxColour(1.0f, 0.8f, 0.1f, 1.0f);

}  // namespace

SelectionBoxes::SelectionBoxes() : m_renderable(makeInstancedCube())
{
    m_renderable->m_transforms.resize(kCapacity);
}

SelectionBoxes::~SelectionBoxes()
{
    remove();
    deleteBuffer(m_pVertices);
    deleteBuffer(m_pColour);
}

std::array<float, 72> SelectionBoxes::edgeVertices()
{
    std::array<float, 72> vertices{};
    std::size_t v = 0;
    // Each of the three axes has four edges along it, one from each corner of the square that
    // the other two axes span.
    for (int axis = 0; axis < 3; ++axis) {
        for (int corner = 0; corner < 4; ++corner) {
            for (float end : {-0.5f, 0.5f}) {
                float p[3];
                p[axis] = end;
                p[(axis + 1) % 3] = (corner & 1) ? 0.5f : -0.5f;
                p[(axis + 2) % 3] = (corner & 2) ? 0.5f : -0.5f;
                for (float c : p)
                    vertices[v++] = c;
            }
        }
    }
    return vertices;
}

void SelectionBoxes::build()
{
    if (m_pVertices == nullptr) {
        const std::array<float, 72> vertices = edgeVertices();
        m_pVertices = createPositionBuffer("LineVertexBuffer", vertices.data(), sizeof vertices, 12, true);
        m_pColour = createLineColour(kBoxColour);
    }
    attachCube(*m_renderable, m_pVertices, m_pColour);
    enterLinePass(*m_renderable, m_pProcessor);
}

void SelectionBoxes::remove()
{
    leaveLinePass(*m_renderable, m_pProcessor);
}

void SelectionBoxes::setBoxes(const std::vector<Transform>& boxes)
{
    const std::size_t count = std::min(boxes.size(), kCapacity);
    std::copy(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(count), m_renderable->m_transforms.begin());
    m_renderable->m_uInstanceCount = static_cast<std::uint32_t>(count);
}

std::uint32_t SelectionBoxes::count() const { return m_renderable->m_uInstanceCount; }

}  // namespace ordwright
