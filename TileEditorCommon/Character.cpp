/*
 * Shows one preview figure through an animated mesh that may be absent. The services are settled
 * at construction, initialize loads the model hidden, setTransform places and reveals it, and
 * preRender poses it while it is visible. Ids are ignored, since there is one figure.
 */
#include "TileEditorCommon/Character.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/RenderableLoader.h"

namespace tilebuilder {

namespace {

AnimatedMesh::Services frameServices()
{
    AnimatedMesh::Services services;
    // Empty services mean no renderer; initialize recognises this by the unset loadRenderable and
    // creates no mesh.
    if (rend::g_vorlixRenderStateManager == nullptr || g_vorlixResourceManager == nullptr) return services;
    services.processor = &rend::g_vorlixRenderStateManager->processor(0);
    services.resources = g_vorlixResourceManager;
    services.loadRenderable = [](const std::string& path, const AnimatedMesh::LoadOptions& options) {
        std::shared_ptr<RenderableMetaData> meta;
        return RenderableUtil::loadRenderable(path, meta, false, RenderableLoadOptions{options.materialsPath});
    };
    return services;
}

}  // namespace

// Without given services the globals are read now, so a renderer created after this constructor is
// not picked up.
Character::Character(std::unique_ptr<AnimatedMesh::Services> services)
    : m_services(services ? std::move(services) : std::make_unique<AnimatedMesh::Services>(frameServices()))
{
}

Character::~Character()
{
    if (m_mesh) m_mesh->setVisible(false);
}

void Character::initialize()
{
    m_name = "Character";
    m_bVisible = false;
    if (!m_services->loadRenderable || m_mesh) return;
    m_mesh = std::make_unique<AnimatedMesh>(*m_services);
    if (!m_mesh->setBaseRenderable("", kModel, kMaterials, kPassMask, true)) {
        LOG_ERROR("The preview character's model could not be loaded: ", kModel);
        // Dropping the mesh leaves the same state as having no renderer, which the other methods
        // handle by testing the pointer.
        m_mesh.reset();
        return;
    }
    m_mesh->setVisible(false);
}

void Character::setTransform(int, const Transform& transform)
{
    m_transform = transform;
    m_transform.setScale(glm::vec3(kScale));
    m_transform.m_uDirty = 1;
    // Set even without a mesh, so the figure counts as placed and keeps its transform.
    m_bVisible = true;
    if (m_mesh) {
        m_mesh->setInstanceData(m_transform);
        m_mesh->setVisible(true);
    }
}

// The transform is kept; the next setTransform shows the figure again.
void Character::remove(int)
{
    m_bVisible = false;
    if (m_mesh) m_mesh->setVisible(false);
}

void Character::preRender()
{
    Skeleton* skeleton = m_mesh ? m_mesh->getSkeleton() : nullptr;
    if (skeleton == nullptr || !m_bVisible) return;
    Transform placement = m_mesh->getTransform();
    // The skeleton must be posed before the constants are updated, or the renderer would get the
    // previous pose.
    skeleton->updateAnimations(placement.getMatrix());
    m_mesh->updateShaderConstants();
}

}  // namespace tilebuilder
