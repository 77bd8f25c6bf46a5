/*
 * Turns a TerrainSurface into one renderable: an unindexed vertex stream with the pattern shading
 * baked in, two textures of material weights and three shared ground texture arrays. update
 * creates whatever is missing and then uploads all vertices and weights again on every call; when
 * the grid's size has changed, it first calls release to start over. It reads the normals and
 * triangle split left by the surface's rebuild, so that has to run first.
 */
#include "TileEditorCommon/TerrainSurfaceMesh.h"

#include <vector>

#include "TileEditorCommon/TerrainSurface.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/TextureResource.h"
#include "VorlixCommon/Terrain/Client/Terrain3Surface.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/TextureFormats.h"

namespace tilebuilder {

namespace {
// Sixteen floats: position, normal, texture coordinates and shaded colour, four each. The vertex
// elements and the fill loop in update must agree with it.
constexpr std::uint32_t kVertexSize = 64;
const char* const kShaderName = "editor_terrain";
}  // namespace

TerrainSurfaceMesh::TerrainSurfaceMesh(rend::RenderableProcessor* processor) : m_pProcessor(processor)
{
    // Without a given processor the render state manager's first one is used. If that is missing
    // too, the pointer stays null and update does nothing.
    if (m_pProcessor == nullptr && rend::g_vorlixRenderStateManager != nullptr)
        m_pProcessor = &rend::g_vorlixRenderStateManager->processor(0);
}

TerrainSurfaceMesh::~TerrainSurfaceMesh() { release(); }

void TerrainSurfaceMesh::release()
{
    // The processor is told to drop the renderable before it is destroyed, and the renderable goes
    // before the buffer and textures its submesh points to.
    if (m_renderable && m_bRegistered && m_pProcessor != nullptr) m_pProcessor->removeRenderable(m_renderable.get(), kPassMask);
    m_bRegistered = false;
    m_renderable.reset();
    if (ResourceManager* resources = g_vorlixResourceManager) {
        if (m_pVertexBuffer != nullptr) resources->deleteBuffer(m_pVertexBuffer);
        if (m_pWeightsLow != nullptr) resources->destroySystemTexture(m_pWeightsLow);
        if (m_pWeightsHigh != nullptr) resources->destroySystemTexture(m_pWeightsHigh);
    }
    // Cleared so that a second release frees nothing twice and the next update creates new ones.
    // The ground texture arrays are kept, because they do not depend on the grid's size.
    m_pVertexBuffer = nullptr;
    m_pWeightsLow = m_pWeightsHigh = nullptr;
    m_uVertexBytes = 0;
}

void TerrainSurfaceMesh::update(const TerrainSurface& surface)
{
    ResourceManager* resources = g_vorlixResourceManager;
    if (resources == nullptr || m_pProcessor == nullptr) return;
    const std::vector<std::uint32_t>& indices = surface.indices();
    // One vertex per index, so a 64 x 64 metre tile needs 32 * 32 * 6 = 6144 vertices, or 393216
    // bytes.
    const std::uint32_t bytes = std::uint32_t(indices.size()) * kVertexSize;
    if (bytes == 0) return;
    // The byte count alone cannot tell 32 x 64 quads from 64 x 32, so the texel dimensions are
    // compared as well.
    if (m_uVertexBytes != bytes || surface.texelsPerRow() != m_texelsX || surface.texelRows() != m_texelsY) release();

    ShaderResource* shader = resources->getShader(MaterialManager::engineShaderPath(kShaderName));
    if (shader == nullptr) {
        shader = resources->addShaderWithPermutations({{"mainVS"}, {"mainPS"}}, {"GBUFFER"},
                                                      MaterialManager::engineShaderPath(kShaderName));
        if (rend::GLDevice* device = rend::GLDevice::getCurrent()) device->finishShaderCompiles();
    }
    // The three arrays are loaded together, so one null test covers them all.
    if (m_pDiffuse == nullptr) {
        const std::uint32_t side = terrain::Terrain3Surface::kGroundTextureSize;
        m_pDiffuse = resources->loadTextureArray(terrain::Terrain3Surface::groundLayerPaths("_dif"), side, side, rend::BC3);
        m_pAsg = resources->loadTextureArray(terrain::Terrain3Surface::groundLayerPaths("_asg"), side, side, rend::BC3);
        m_pNormal = resources->loadTextureArray(terrain::Terrain3Surface::groundLayerPaths("_nor"), side, side, rend::BC5);
    }
    if (m_pVertexBuffer == nullptr) {
        m_pVertexBuffer = resources->createBuffer(nullptr, bytes, kVertexSize, resource::BufferBinding_Vertex,
                                                  "TerrainSurfaceMesh", rend::resource::BufferUsage_Dynamic);
        // Four elements of 16 bytes, in the order the fill loop writes them: position, normal,
        // texture coordinates, shaded colour.
        m_pVertexBuffer->addVertexElement("POSITION", 16, 0);
        m_pVertexBuffer->addVertexElement("TEXCOORD", 16, 0);
        m_pVertexBuffer->addVertexElement("TEXCOORD", 16, 1);
        m_pVertexBuffer->addVertexElement("TEXCOORD", 16, 2);
        m_uVertexBytes = bytes;
        m_texelsX = surface.texelsPerRow();
        m_texelsY = surface.texelRows();
        m_pWeightsLow = resources->createSystemTexture(std::uint32_t(m_texelsX), std::uint32_t(m_texelsY), 1,
                                                       SystemTextureKind::Default, "Terrain Material texture");
        m_pWeightsHigh = resources->createSystemTexture(std::uint32_t(m_texelsX), std::uint32_t(m_texelsY), 1,
                                                        SystemTextureKind::Default, "Terrain Material texture");
    }

    // One expanded vertex per index: the first twelve values, then the shaded colour as four
    // floats from the highest byte down.
    std::vector<float> data(std::size_t(bytes / 4));
    // Starts inverted, so the first vertex sets both ends of the bounds.
    float minimum[3] = {1e30f, 1e30f, 1e30f}, maximum[3] = {-1e30f, -1e30f, -1e30f};
    const auto& vertices = surface.vertices();
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const TerrainSurface::Vertex& v = vertices[indices[i]];
        float* out = &data[i * 16];
        for (int k = 0; k < 4; ++k) {
            out[k] = v.position[k];
            out[4 + k] = v.normal[k];
            out[8 + k] = v.uv[k];
        }
        const std::uint32_t shaded = surface.shadedVertexColour(indices[i]);
        // Red is the low byte and therefore comes last: 0x804020FF is written as 128, 64, 32 and
        // 255, each divided by 255.
        for (int k = 0; k < 4; ++k) out[12 + k] = float((shaded >> (24 - 8 * k)) & 0xFF) / 255.0f;
        for (int a = 0; a < 3; ++a) {
            minimum[a] = std::min(minimum[a], v.position[a]);
            maximum[a] = std::max(maximum[a], v.position[a]);
        }
    }
    if (m_pVertexBuffer->m_buffer) m_pVertexBuffer->m_buffer->updateDynamic(data.data(), bytes);
    // Bytes per texture row, at four one-byte weights per texel: 65 texels make 260.
    const std::uint32_t pitch = std::uint32_t(m_texelsX) * 4;
    if (m_pWeightsLow != nullptr && m_pWeightsLow->getCurrentTexture() != nullptr)
        m_pWeightsLow->getCurrentTexture()->update(surface.texelsLow().data(), pitch, 0, 0);
    if (m_pWeightsHigh != nullptr && m_pWeightsHigh->getCurrentTexture() != nullptr)
        m_pWeightsHigh->getCurrentTexture()->update(surface.texelsHigh().data(), pitch, 0, 0);

    // Made only after the buffer and textures exist, since the submesh stores their pointers.
    // release drops both together, so these never outlive what they point to.
    if (!m_renderable) {
        m_renderable = std::make_unique<rend::Renderable>(false, 1, 1);
        rend::SubMesh& subMesh = m_renderable->m_lods[0].subMeshes[0];
        subMesh.shaderDesc.shaderResource = shader;
        subMesh.shaderDesc.vertexEntry = "mainVS";
        subMesh.shaderDesc.pixelEntry = "mainPS";
        subMesh.textures = {m_pDiffuse, m_pAsg, m_pNormal, m_pWeightsLow, m_pWeightsHigh};
        subMesh.vertexStream = m_pVertexBuffer;
    }
    rend::SubMesh& subMesh = m_renderable->m_lods[0].subMeshes[0];
    // Refreshed on every update, because brush strokes change the heights: the minimum goes into
    // the first three values, the maximum into the last three.
    for (int a = 0; a < 3; ++a) {
        subMesh.bounds[a] = minimum[a];
        subMesh.bounds[3 + a] = maximum[a];
    }
    // If the processor refuses the renderable, the flag stays false and the next update tries
    // again.
    if (!m_bRegistered) m_bRegistered = m_pProcessor->addRenderable(m_renderable.get(), kPassMask);
}

}  // namespace tilebuilder
