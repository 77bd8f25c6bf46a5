/*
 * Turns the editable surface into a vertex buffer and keeps it registered with a renderable
 * processor. follow() drives this: when the surface's revision differs from the one last built,
 * buildVertices() expands the indexed mesh into plain words and a new buffer replaces the old one.
 * Registration is handled separately, so a change of processor does not rebuild the mesh. The
 * sub-mesh points at the buffer throughout, which is why the renderable is unregistered before the
 * buffer is finally destroyed.
 */
#include "editor/SurfaceRenderable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/glm.hpp>

#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/Terrain/TiledPattern.h"
#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/GLResource.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "editor/TerrainSurface.h"

namespace ordwright {

namespace {

// The face code of an upward face in the basic material's vertex words.
constexpr std::uint32_t kUpFace = 2u << 27;

// Tints of the eight ground layers, in their slot order.
constexpr float kLayerTints[8][3] = {{0.52f, 0.62f, 0.30f}, {0.45f, 0.36f, 0.24f}, {0.60f, 0.58f, 0.55f},
                                     {0.40f, 0.30f, 0.20f}, {0.85f, 0.80f, 0.62f}, {0.30f, 0.45f, 0.22f},
                                     {0.50f, 0.50f, 0.52f}, {0.70f, 0.55f, 0.35f}};

// The vertex stream mixes floats with packed integers in one array of words, so floats go in as
// their bit pattern: 1.0f becomes 0x3F800000. memcpy does this without breaking the aliasing
// rules.
std::uint32_t floatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

// Creates the single detail level and its single sub-mesh up front, because follow() fills in
// exactly that one later.
SurfaceRenderable::SurfaceRenderable(ShaderResource* shader) : m_pShader(shader)
{
    m_renderable.m_lods.resize(1);
    m_renderable.m_lodDistances.resize(1, 0.0f);
    rend::SubMesh& subMesh = m_renderable.m_lods[0].subMeshes.emplace_back();
    subMesh.shaderDesc = {"mainVS", "mainDifAsgNor", {}, shader};
    subMesh.passMask = kGroundPass;
}

SurfaceRenderable::~SurfaceRenderable()
{
    remove();
    rend::PipelineState::destroy(m_pVertices);
}

// Clearing the pointer makes a second call do nothing, and lets the next follow() register again.
void SurfaceRenderable::remove()
{
    if (m_pProcessor != nullptr)
        m_pProcessor->removeRenderable(&m_renderable, kGroundPass);
    m_pProcessor = nullptr;
}

std::vector<std::uint32_t> SurfaceRenderable::buildVertices(const TerrainSurface& surface)
{
    const auto& vertices = surface.vertices();
    const auto& low = surface.weightsLow();
    const auto& high = surface.weightsHigh();
    const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, -0.3f, 0.85f));
    std::vector<std::uint32_t> words;
    // Seven words for each index: a quad of two triangles, 6 indices, takes 42. Shared vertices
    // are repeated.
    words.reserve(surface.indices().size() * (kStride / 4));
    for (std::uint32_t index : surface.indices()) {
        const TerrainSurface::Vertex& v = vertices[index];
        // The layer weights of the texel under the vertex tint its paint colour.
        const int tx = std::clamp(static_cast<int>(v.position.x), 0, surface.texelsX() - 1);
        // A vertex on the far edge lies one past the last texel: at y 64 on a map 64 texels high,
        // it reads row 63.
        const int ty = std::clamp(static_cast<int>(v.position.y), 0, surface.texelsY() - 1);
        const std::size_t texel = static_cast<std::size_t>(tx) + static_cast<std::size_t>(ty) * surface.texelsX();
        glm::vec3 tint(1.0f);
        float total = 0.0f;
        glm::vec3 mixed(0.0f);
        for (int layer = 0; layer < 8; ++layer) {
            const float w = float(layer < 4 ? low[texel][layer] : high[texel][layer - 4]) / 255.0f;
            mixed += w * glm::vec3(kLayerTints[layer][0], kLayerTints[layer][1], kLayerTints[layer][2]);
            total += w;
        }
        // Averages the layer tints and fades them in from white while the weights add up to less
        // than 1. Layer 0 alone at full weight gives a red factor of 0.52 / 0.6, about 0.87.
        // Without any weight the tint stays white and nothing is divided by zero.
        if (total > 0.0f)
            tint = glm::mix(glm::vec3(1.0f), mixed / total / 0.6f, std::min(1.0f, total));
        const float pattern = sampleTiledPattern64(static_cast<int>(v.position.x), static_cast<int>(v.position.y));
        const std::uint32_t darkened = TerrainSurface::darkenColour(v.colour, 0.5f * pattern);
        // A unit normal along the light gives 1.0; one at right angles to it or facing away keeps
        // 0.55.
        const float shade = 0.55f + 0.45f * std::max(0.0f, glm::dot(glm::vec3(v.normal), light));
        std::uint32_t packed = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            const float channel = float((darkened >> (8 * c)) & 0xFFu) * tint[c] * shade;
            // The clamp is needed because a tint can exceed 1: 0.85 / 0.6 is about 1.42.
            packed |= static_cast<std::uint32_t>(std::clamp(channel, 0.0f, 255.0f)) << (8 * c);
        }
        for (float f : {v.position.x, v.position.y, v.position.z, 1.0f})
            words.push_back(floatBits(f));
        words.push_back(kUpFace);
        words.push_back(0u);
        words.push_back(packed);
    }
    return words;
}

void SurfaceRenderable::follow(const TerrainSurface& surface, rend::RenderableProcessor& processor)
{
    // The flag forces the first build even if the surface's revision equals the initial 0.
    if (!m_bBuilt || surface.revision() != m_uRevision) {
        const std::vector<std::uint32_t> words = buildVertices(surface);
        rend::PipelineState::destroy(m_pVertices);
        m_pVertices = rend::createBufferState("TerrainSurfaceMesh", words.data(),
                                              static_cast<std::uint32_t>(words.size() * 4), kStride,
                                              rend::resource::BufferUsage_Immutable, rend::BIND_VERTEX_BUFFER);
        m_pVertices->addVertexElement("POSITION", 16, 0);
        // This element carries the face code, the zero word and the packed colour, not a
        // direction. Its 12 bytes and the 16 of the position make up kStride and must match the
        // order in which buildVertices() pushes its words.
        m_pVertices->addVertexElement("NORMAL", 12, 0);
        rend::SubMesh& subMesh = m_renderable.m_lods[0].subMeshes[0];
        subMesh.vertexStream = m_pVertices;
        const float size = 2.0f * float(surface.quadsX());
        // The height range is fixed, so sculpting does not change the box; width and depth are 2
        // units for each quad.
        const float bounds[6] = {0.0f, 0.0f, -1024.0f, size, 2.0f * float(surface.quadsY()), 1024.0f};
        std::copy(std::begin(bounds), std::end(bounds), subMesh.bounds);
        m_uRevision = surface.revision();
        m_bBuilt = true;
    }
    if (m_pProcessor != &processor) {
        remove();
        m_pProcessor = &processor;
        processor.addRenderable(&m_renderable, kGroundPass);
    }
}

}  // namespace ordwright
