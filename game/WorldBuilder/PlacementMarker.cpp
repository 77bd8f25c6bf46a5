#include "game/WorldBuilder/PlacementMarker.h"

#include <array>

#include <glm/geometric.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/renderer/BuiltInGeometry.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/WorldBuilderMath.h"

namespace worldbuilder {
namespace {

constexpr float kCubeHalf = PlacementMarker::kCubeSide * 0.5f;
// The camera's near plane: a corner closer than this cannot be projected.
constexpr float kOutlineNearPlane = 1.0f;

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
    if (m_pProcessor == nullptr) return;
    m_pCube = rend::createCubeVertexBuffer(kCubeHalf, kCubeHalf, kCubeHalf);
    rend::SubMesh& subMesh = m_box.m_lods[0].subMeshes[0];
    subMesh.vertexStream = m_pCube;
    const float bounds[6] = {-kCubeHalf, -kCubeHalf, -kCubeHalf, kCubeHalf, kCubeHalf, kCubeHalf};
    std::copy(bounds, bounds + 6, subMesh.bounds);
    subMesh.shaderDesc.vertexEntry = "visualizationVS";
    subMesh.shaderDesc.pixelEntry = m_pPixelEntry;
    subMesh.shaderDesc.defines = {"NORMALS"};
    m_shader = std::make_unique<ShaderResource>(visualization::kShaderPath);
    for (const char* entry : {kGoodPixelEntry, kBadPixelEntry}) m_shader->addPermutation("visualizationVS", entry, {"NORMALS"});
    subMesh.shaderDesc.shaderResource = m_shader.get();
    if (rend::GLDevice* device = rend::GLDevice::getCurrent(); device != nullptr && device->isStarted())
        device->finishShaderCompiles();
    m_pProcessor->addRenderable(&m_box, kPasses);
}

PlacementMarker::~PlacementMarker()
{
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
    const float across = float(size) * kCellSize / kCubeSide;
    node.setScale(glm::vec3(across, across, 2.0f * kHalfHeight / kCubeSide));
    m_box.m_uVisible = 1;
}

void PlacementMarker::hide() { m_box.m_uVisible = 0; }

std::vector<glm::vec2> computeAreaOutline(const EditorWorld& world, const Vec3f& corner, std::int32_t size,
                                          std::int32_t width, std::int32_t height)
{
    const float side = float(size) * kCellSize;
    const std::array<glm::vec3, 4> corners = {glm::vec3(corner.x, corner.y, corner.z),
                                              glm::vec3(corner.x + side, corner.y, corner.z),
                                              glm::vec3(corner.x + side, corner.y + side, corner.z),
                                              glm::vec3(corner.x, corner.y + side, corner.z)};
    const Vec3f eyeValue = world.cameraPosition();
    const glm::vec3 eye(eyeValue.x, eyeValue.y, eyeValue.z);
    const glm::vec3 forward = glm::normalize(-glm::vec3(world.offset.x, world.offset.y, world.offset.z));
    const auto depth = [&](const glm::vec3& point) { return glm::dot(point - eye, forward) - kOutlineNearPlane; };

    std::vector<glm::vec3> kept;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const glm::vec3& point = corners[i];
        const float d = depth(point);
        if (d >= 0.0f) {
            kept.push_back(point);
            continue;
        }
        for (const glm::vec3& other : {corners[(i + 3) % 4], corners[(i + 1) % 4]}) {
            const float otherDepth = depth(other);
            if (otherDepth > 0.0f) kept.push_back(point + (other - point) * (d / (d - otherDepth)));
        }
    }
    if (!kept.empty() && kept.size() < 3) {
        LOG_ERROR("Assertion failed: returnPositions.size() == 0 || returnPositions.size() >= 3");
        kept.clear();
    }
    std::vector<glm::vec2> pixels;
    pixels.reserve(kept.size());
    for (const glm::vec3& point : kept) pixels.push_back(world.projectToScreen({point.x, point.y, point.z}, width, height));
    return pixels;
}

}  // namespace worldbuilder
