#include "game/Session/SessionScene.h"

#include <array>

#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/SkyRenderable.h"

namespace {

// The block mesh spans +-0.25 on every axis.
constexpr float kBlockMeshHalf = 0.25f;
// Side of one terrain cell in world units, as the world builds its ground slab over the cell bounds.
constexpr float kTerrainCellSize = 64.0f;

const std::vector<std::string> kGroundDefines = {"CUSTOM_TILING"};
const std::vector<std::string> kBlockDefines = {"CUSTOM_TILING", "INSTANCE_MATRIX"};

// Both passes a basic-material block is drawn in: the G-buffer and the shadow map.
void compilePasses(ShaderResource& shader, const std::vector<std::string>& defines)
{
    for (const char* pass : {"GBUFFER", "SHADOW_PASS"}) {
        std::vector<std::string> all = defines;
        all.emplace_back(pass);
        shader.addPermutation("mainVS", "mainDifAsgNor", all);
    }
}

glm::quat toQuat(const btQuaternion& q) { return glm::quat(q.getW(), q.getX(), q.getY(), q.getZ()); }

}  // namespace

SessionScene::SessionScene(rend::RenderableProcessor& processor) : m_processor(processor), m_ground(&processor), m_blocks(&processor)
{
    compilePasses(m_blockShader, kGroundDefines);
    compilePasses(m_blockShader, kBlockDefines);
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();

    m_sky = std::make_unique<rend::SkyRenderable>();
    m_sky->addTo(processor);

    m_ground.setupMaterial(0, &m_blockShader);

    m_blocks.setupMaterial(0, &m_blockShader);
    m_blocks.buildBlockMesh(0, kBlockColour);
    rend::Renderable& blocks = m_blocks.renderable();
    blocks.m_uFlags |= rend::RENDERABLE_INSTANCED | rend::RENDERABLE_INSTANCE_MATRIX;
    blocks.m_lods[0].subMeshes[0].shaderDesc.defines = kBlockDefines;
}

SessionScene::~SessionScene()
{
    if (m_sky)
        m_sky->remove();
    if (m_bGroundAdded)
        m_ground.removeFromRenderer();
    if (m_bBlocksAdded)
        m_blocks.removeFromRenderer();
}

void SessionScene::update(const World* world, const GOMBase* registry)
{
    updateGround(world);
    updateBlocks(world, registry);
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
    const float height = world->getTerrainGenerators().front()->getHeightAt((rectangle.x + rectangle.z) * 0.5f,
                                                                           (rectangle.y + rectangle.w) * 0.5f);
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

void SessionScene::updateBlocks(const World* world, const GOMBase* registry)
{
    rend::Renderable& blocks = m_blocks.renderable();
    std::uint32_t count = 0;
    if (world != nullptr && registry != nullptr) {
        const auto& bodies = registry->getBodyMap();
        for (std::uint32_t b = 0; b < bodies.count(); ++b) {
            const std::shared_ptr<RigidBody>& body = bodies.valueAt(b);
            if (!body || body->getWorldId() != world->getWorldId())
                continue;
            const btTransform bodyPose = body->getInterpolatedTransform();
            for (const RigidBody::ShapePtr& shape : body->getShapes()) {
                if (!shape || !shape->isBlock() || !shape->getShape())
                    continue;
                const btTransform pose = bodyPose * shape->getLocalTransform();
                if (blocks.m_transforms.size() <= count)
                    blocks.m_transforms.resize(count + 1);
                Transform& transform = blocks.m_transforms[count++];
                const btVector3& origin = pose.getOrigin();
                transform.setPosition(glm::vec3(origin.x(), origin.y(), origin.z()));
                transform.setRotation(toQuat(pose.getRotation()));
                transform.setScale(shape->getShape()->getHalfExtents() / kBlockMeshHalf);
            }
        }
    }
    blocks.m_uInstanceCount = count;
    m_uBlockCount = count;
    if (count > 0 && !m_bBlocksAdded) {
        m_blocks.addToRenderer();
        m_bBlocksAdded = true;
    } else if (count == 0 && m_bBlocksAdded) {
        m_blocks.removeFromRenderer();
        m_bBlocksAdded = false;
    }
}
