#include "game/Session/SessionScene.h"

#include "VorlixCommon/World/World.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/SkyRenderable.h"

namespace {

// Side of one terrain cell in world units, as the world builds its ground slab over the cell bounds.
constexpr float kTerrainCellSize = 64.0f;

const std::vector<std::string> kGroundDefines = {"CUSTOM_TILING"};

// Both passes a basic-material block is drawn in: the G-buffer and the shadow map.
void compilePasses(ShaderResource& shader, const std::vector<std::string>& defines)
{
    for (const char* pass : {"GBUFFER", "SHADOW_PASS"}) {
        std::vector<std::string> all = defines;
        all.emplace_back(pass);
        shader.addPermutation("mainVS", "mainDifAsgNor", all);
    }
}

}  // namespace

SessionScene::SessionScene(rend::RenderableProcessor& processor) : m_processor(processor), m_ground(&processor)
{
    compilePasses(m_blockShader, kGroundDefines);
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();

    m_sky = std::make_unique<rend::SkyRenderable>();
    m_sky->addTo(processor);

    m_ground.setupMaterial(0, &m_blockShader);
}

SessionScene::~SessionScene()
{
    if (m_sky)
        m_sky->remove();
    if (m_bGroundAdded)
        m_ground.removeFromRenderer();
}

void SessionScene::update(const World* world)
{
    updateGround(world);
}

void SessionScene::updateGround(const World* world)
{
    if (world == nullptr || !world->hasGround() || world->getTerrainGenerators().empty()) {
        if (m_bGroundAdded)
            m_ground.removeFromRenderer();
        m_bGroundAdded = false;
        return;
    }
    const terrain::CellBounds& cells = world->getCellBounds();
    const float size = kTerrainCellSize;
    const glm::vec4 rectangle(float(cells.minX) * size, float(cells.minY) * size, float(cells.maxX + 1) * size,
                              float(cells.maxY + 1) * size);
    const float height = world->getTerrainGenerators().front()->getHeightInterpolated(
        (rectangle.x + rectangle.z) * 0.5f, (rectangle.y + rectangle.w) * 0.5f, 0);
    if (m_bGroundAdded && rectangle == m_groundRectangle && height == m_fGroundHeight)
        return;
    const auto up = rend::FaceCode::PositiveZ;
    const float x0 = rectangle.x, y0 = rectangle.y, x1 = rectangle.z, y1 = rectangle.w;
    const rend::BlockVertex quad[6] = {
        {x0, y0, height, 4, up, 0, kGroundColour}, {x1, y0, height, 4, up, 0, kGroundColour},
        {x1, y1, height, 4, up, 0, kGroundColour}, {x1, y1, height, 4, up, 0, kGroundColour},
        {x0, y1, height, 4, up, 0, kGroundColour}, {x0, y0, height, 4, up, 0, kGroundColour},
    };
    if (m_bGroundAdded)
        m_ground.removeFromRenderer();
    m_ground.setVertices(quad, 6);
    m_ground.renderable().m_lods[0].subMeshes[0].shaderDesc.defines = kGroundDefines;
    m_ground.addToRenderer();
    m_groundRectangle = rectangle;
    m_fGroundHeight = height;
    m_bGroundAdded = true;
}
