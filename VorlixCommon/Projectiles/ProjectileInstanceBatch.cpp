/*
 * Collects one kind's instances for a frame and copies them into a renderer batch when there is
 * one. A frame goes clear, addInstance for each projectile, then build; the first build that finds
 * a renderer and a resource manager also loads the mesh. Ids and instance data sit in two parallel
 * vectors, so they must grow together.
 */
#include "VorlixCommon/Projectiles/ProjectileInstanceBatch.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/RenderableLoader.h"
#include "VorlixCommon/renderer/TransformManager.h"

ProjectileInstanceBatch::ProjectileInstanceBatch(std::string meshPath) : m_meshPath(std::move(meshPath)) {}

// Defined here because the header only forward-declares the mesh batch, and unique_ptr needs the
// full type to delete it.
ProjectileInstanceBatch::~ProjectileInstanceBatch() = default;

void ProjectileInstanceBatch::clear()
{
    m_ids.clear();
    m_instances.clear();
    m_built = false;
    if (m_drawn) m_drawn->clear(false);
}

void ProjectileInstanceBatch::build()
{
    // Set before the checks below, so the data counts as built even when nothing can be drawn.
    m_built = true;
    if (!m_loadTried) loadDrawing();
    if (!m_drawn) return;
    // Keeps a second build without a clear in between from adding the same ids twice.
    m_drawn->clear(false);
    for (std::size_t i = 0; i < m_instances.size(); ++i) {
        m_drawn->addInstance(m_ids[i]);
        m_drawn->setInstance(m_ids[i], &m_instances[i]);
    }
    m_drawn->build();
}

// m_loadTried stays set, so a later build does not load the mesh again.
void ProjectileInstanceBatch::releaseDrawing() { m_drawn.reset(); }

void ProjectileInstanceBatch::loadDrawing()
{
    // Only a running renderer can load meshes; a process without one (the tests' sessions, a
    // server) keeps the instance data alone and looks again at the next build.
    rend::RenderableProcessor* processor =
        m_processor != nullptr ? m_processor
        : rend::g_vorlixRenderStateManager != nullptr ? &rend::g_vorlixRenderStateManager->processor(0)
                                                : nullptr;
    if (processor == nullptr || g_vorlixResourceManager == nullptr) return;
    // Set before loading, so that a mesh that fails is not loaded and logged again every frame.
    m_loadTried = true;
    if (m_meshPath.empty()) return;
    RenderableLoadOptions options;
    options.materialListPath = kMaterialsPath;
    std::shared_ptr<RenderableMetaData> meta;
    std::shared_ptr<rend::Renderable> renderable = RenderableUtil::loadRenderable(m_meshPath, meta, true, options);
    if (!renderable || renderable->m_lods.empty() || renderable->m_lods[0].subMeshes.empty()) {
        LOG_ERROR("Projectile mesh '", m_meshPath, "' did not load: the kind is not drawn");
        return;
    }
    m_drawn = std::make_unique<rend::MeshInstanceBatch>();
    m_drawn->m_pProcessor = processor;
    m_drawn->m_uPassMask = kPassMask;
    m_drawn->setRenderable(std::move(renderable));
    // The instance matrices are world matrices: the shader's transform slot 0 is the identity.
    m_drawn->setSubMeshResource(g_vorlixTransformManager != nullptr ? g_vorlixTransformManager->getBufferState()
                                                                    : nullptr);
}
