/*
 * Draws a box over the cells a tile would take, with one of two pixel shaders depending on whether
 * the spot is valid. The constructor builds one cube and registers it hidden with a renderable
 * processor; after that, show() only moves, scales and reveals it, and hide() clears its visible
 * flag. The box stays registered until the destructor, so neither call touches the processor.
 */
#include "game/WorldBuilder/PlacementMarker.h"

#include <array>

#include <glm/geometric.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/BuiltInGeometry.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/WorldBuilderMath.h"

namespace worldbuilder {
namespace {

constexpr float kCubeHalf = PlacementMarker::kCubeSide * 0.5f;

// Covers every level of detail, so the verdict looks the same whichever one is drawn.
void setMarkerPixelEntry(rend::Renderable& renderable, const char* entry)
{
    for (rend::RenderableLod& lod : renderable.m_lods)
        for (rend::SubMesh& subMesh : lod.subMeshes) subMesh.shaderDesc.pixelEntry = entry;
}

}  // namespace

PlacementMarker::PlacementMarker(rend::RenderableProcessor* processor) : m_pProcessor(processor)
{
    if (m_pProcessor == nullptr && rend::g_vorlixRenderStateManager != nullptr)
        m_pProcessor = &rend::g_vorlixRenderStateManager->processor(0);
    m_box.m_uVisible = 0;
    // Without a processor no cube is made or registered; show() and hide() then only change fields
    // of m_box.
    if (m_pProcessor == nullptr) return;
    m_pCube = rend::createCubeVertexBuffer(kCubeHalf, kCubeHalf, kCubeHalf);
    rend::SubMesh& subMesh = m_box.m_lods[0].subMeshes[0];
    subMesh.vertexStream = m_pCube;
    const float bounds[6] = {-kCubeHalf, -kCubeHalf, -kCubeHalf, kCubeHalf, kCubeHalf, kCubeHalf};
    std::copy(bounds, bounds + 6, subMesh.bounds);
    subMesh.shaderDesc.vertexEntry = "visualizationVS";
    subMesh.shaderDesc.pixelEntry = m_pPixelEntry;
    subMesh.shaderDesc.defines = {"NORMALS"};
    // Registered with the engine's shaders at renderer start-up, with both tile entries.
    subMesh.shaderDesc.shaderResource =
        g_vorlixResourceManager != nullptr ? g_vorlixResourceManager->getShader(visualization::kShaderPath) : nullptr;
    m_pProcessor->addRenderable(&m_box, kPasses);
}

PlacementMarker::~PlacementMarker()
{
    // Unregistered before the buffer is destroyed, because the registered submesh still points at
    // it. The passes must match those given to addRenderable.
    if (m_pProcessor != nullptr && m_pCube != nullptr) m_pProcessor->removeRenderable(&m_box, kPasses);
    if (m_pCube != nullptr) rend::PipelineState::destroy(m_pCube);
}

void PlacementMarker::show(const Vec3f& centre, std::int32_t size, bool valid)
{
    const char* entry = valid ? kGoodPixelEntry : kBadPixelEntry;
    if (entry != m_pPixelEntry) {
        m_pPixelEntry = entry;
        setMarkerPixelEntry(m_box, entry);
    }
    Transform& node = m_box.m_transforms[0];
    node.setPosition(glm::vec3(centre.x, centre.y, centre.z));
    // Dividing by the cube's side turns a wanted length into a scale: size 3 gives a box 3 *
    // kCellSize wide. The third axis reaches kHalfHeight either side of the centre, whatever the
    // size.
    const float across = float(size) * kCellSize / kCubeSide;
    node.setScale(glm::vec3(across, across, 2.0f * kHalfHeight / kCubeSide));
    m_box.m_uVisible = 1;
}

void PlacementMarker::hide() { m_box.m_uVisible = 0; }

}  // namespace worldbuilder
