/*
 * Turns a material type and a list of block vertices into a single drawable sub-mesh and registers
 * it with a RenderableProcessor. setupMaterial creates the sub-mesh and fills in its shader,
 * constants and textures, while setVertices or buildBlockMesh makes the vertex buffer.
 * addToRenderer joins the two by handing the buffer to the sub-mesh, so it comes after both. The
 * render type chosen by setupMaterial also decides the pass mask used for adding and removing.
 */
#include "VorlixCommon/renderer/BasicRenderable.h"

#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace rend {

namespace {

// One cube face as two triangles. Vertices 0 to 2 form the first; vertices 3 and 5 repeat 2 and 0
// to close the second.
struct BlockFace {
    std::uint32_t code;
    // Signs of the six vertices' x, y, z.
    std::int8_t signs[6][3];
};

// On every face the cross product of the first two edges points out of the cube. Reordering the
// vertices of a triangle can turn it to face inwards.
constexpr BlockFace kBlockFaces[6] = {
    {FaceCode::NegativeZ, {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}}},
    {FaceCode::PositiveX, {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {1, 1, -1}}},
    {FaceCode::NegativeX, {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}}},
    {FaceCode::PositiveZ, {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}}},
    {FaceCode::NegativeY, {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
    {FaceCode::PositiveY, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}}},
};

}  // namespace

bool basicMaterialInfo(std::uint32_t type, BasicMaterialInfo& info)
{
    static constexpr std::uint8_t kTilings[5] = {1, 2, 4, 8, 16};
    if (type <= 14) {
        static constexpr std::uint8_t kRenderTypes[3] = {1, 4, 3};
        // The quotient picks the render type and the remainder the tiling: type 7 gives 7 / 5 = 1,
        // render type 4, and 7 % 5 = 2, tiling 4.
        info = {kRenderTypes[type / 5], kTilings[type % 5]};
        return true;
    }
    if (type == 15 || type == 16) {
        info = {2, 8};
        return true;
    }
    return false;
}

std::uint32_t renderTypePassMask(std::uint32_t renderType)
{
    switch (renderType) {
    case 1:
        return 0x82;
    case 2:
        return 0x208000;
    case 3:
        return 0x31000;
    case 4:
        return 0x204;
    default:
        return 0;
    }
}

std::array<BlockVertex, 36> blockMeshVertices(std::uint32_t attribute, std::uint32_t colour)
{
    std::array<BlockVertex, 36> vertices{};
    std::size_t next = 0;
    for (const BlockFace& face : kBlockFaces) {
        // Six faces of six vertices fill the 36 entries exactly. A sign of -1 becomes -0.25, so
        // the cube's edge is 0.5 long.
        for (const auto& sign : face.signs)
            vertices[next++] = {0.25f * sign[0], 0.25f * sign[1], 0.25f * sign[2], 4, face.code, attribute, colour};
    }
    return vertices;
}

BasicRenderable::BasicRenderable(RenderableProcessor* processor) : m_pProcessor(processor) {}

BasicRenderable::~BasicRenderable()
{
    // The processor was given the address of m_renderable, so it is taken out before that member
    // and its buffers go.
    removeFromRenderer();
    PipelineState::destroy(m_pTilingBuffer);
    PipelineState::destroy(m_pVertexState);
}

void BasicRenderable::setupMaterial(std::uint32_t type, ShaderResource* basicMaterialShader)
{
    m_renderable.m_lods.resize(1);
    m_renderable.m_lodDistances.resize(1, 0.0f);
    m_renderable.m_lods[0].subMeshes.resize(1);
    SubMesh& subMesh = m_renderable.m_lods[0].subMeshes[0];
    subMesh.shaderDesc.shaderResource = basicMaterialShader;
    subMesh.shaderDesc.vertexEntry = "mainVS";
    subMesh.shaderDesc.defines.clear();
    subMesh.passMask = 0xFFFFFFFFu;

    // The visualisations return early: they get one constant buffer entry, no tiling buffer and no
    // textures, and m_uTiling keeps its value.
    if (type == 15 || type == 16) {
        m_uRenderType = 2;
        subMesh.shaderDesc.pixelEntry = type == 15 ? "visualizationValid" : "visualizationInvalid";
        subMesh.constantBuffers.resize(1);
        return;
    }
    BasicMaterialInfo info{};
    // For an unknown type both members keep their values. On a fresh object that is render type 0,
    // whose pass mask is 0, and tiling 8.
    if (basicMaterialInfo(type, info)) {
        m_uRenderType = info.renderType;
        m_uTiling = info.tiling;
    }
    if (m_uRenderType == 3) {
        subMesh.shaderDesc.pixelEntry = "glass";
        subMesh.shaderDesc.defines = {"ENV_MAP", "CUSTOM_TILING"};
        subMesh.passMask = 0x31000;
    } else {
        subMesh.shaderDesc.pixelEntry = "mainDifAsgNor";
        subMesh.shaderDesc.defines = {"CUSTOM_TILING"};
        if (m_uRenderType == 4)
            subMesh.shaderDesc.defines.push_back("ALPHA");
    }
    subMesh.constantBuffers.resize(2);

    PipelineState::destroy(m_pTilingBuffer);
    // The scale is 4 / tiling: tiling 1 gives 4.0, tiling 16 gives 0.25. The three zeros pad the
    // constants to 16 bytes.
    m_tilingConstants = {4.0f / static_cast<float>(m_uTiling), 0.0f, 0.0f, 0.0f};
    m_pTilingBuffer = createBufferState("CB_TILING", m_tilingConstants.data(), 16, 4, resource::BufferUsage_Default,
                                        BIND_CONSTANT_BUFFER);
    subMesh.constantBuffers[1] = m_pTilingBuffer;

    // Always three entries, so a class without arrays unbinds what the previous draw left.
    const ShapeManager* shapes = g_vorlixShapeManager;
    if (shapes != nullptr)
        setTextures(shapes->getBlockDifTexture(m_uTiling), shapes->getBlockAsgTexture(m_uTiling),
                    shapes->getBlockNorTexture(m_uTiling));
    else
        setTextures(nullptr, nullptr, nullptr);
}

void BasicRenderable::setTextures(TextureResource* diffuse, TextureResource* asg, TextureResource* normal)
{
    // Reaches only sub-meshes that exist, so setupMaterial has to run first.
    for (RenderableLod& lod : m_renderable.m_lods) {
        for (SubMesh& subMesh : lod.subMeshes)
            subMesh.textures = {diffuse, asg, normal};
    }
}

void BasicRenderable::buildBlockMesh(std::uint32_t attribute, std::uint32_t colour)
{
    const auto vertices = blockMeshVertices(attribute, colour);
    setVertices(vertices.data(), vertices.size());
}

void BasicRenderable::setVertices(const BlockVertex* vertices, std::size_t count)
{
    m_vertices.assign(vertices, vertices + count);
    // The old buffer is replaced even when the size is unchanged. The sub-mesh receives the new
    // one only in addToRenderer, so call that after each change of geometry.
    PipelineState::destroy(m_pVertexState);
    const auto bytes = static_cast<std::uint32_t>(count * sizeof(BlockVertex));
    m_pVertexState = createBufferState("BasicRenderable", nullptr, bytes, sizeof(BlockVertex), resource::BufferUsage_Dynamic,
                                       BIND_VERTEX_BUFFER);
    // The 28-byte vertex is split in two: the first 16 bytes carry the position and instance
    // value, the other 12 the face code, attribute and colour as raw bits.
    m_pVertexState->addVertexElement("POSITION", 16, 0);
    m_pVertexState->addVertexElement("NORMAL", 12, 0);
    if (m_pVertexState->m_buffer)
        m_pVertexState->m_buffer->updateDynamic(m_vertices.data(), bytes);
}

void BasicRenderable::addToRenderer()
{
    if (!m_renderable.m_lods.empty() && !m_renderable.m_lods[0].subMeshes.empty())
        m_renderable.m_lods[0].subMeshes[0].vertexStream = m_pVertexState;
    if (m_pProcessor != nullptr)
        m_pProcessor->addRenderable(&m_renderable, renderTypePassMask(m_uRenderType));
}

void BasicRenderable::removeFromRenderer()
{
    // The mask is worked out again from m_uRenderType, so the render type must still be the one
    // used when adding.
    if (m_pProcessor != nullptr)
        m_pProcessor->removeRenderable(&m_renderable, renderTypePassMask(m_uRenderType));
}

}  // namespace rend
