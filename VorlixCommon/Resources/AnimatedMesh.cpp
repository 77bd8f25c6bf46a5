/*
 * Draws an animated mesh put together from several renderables that follow one skeleton.
 * Renderables are entered under ids, with the base under 0, and createSkeleton then ties the
 * active ones to the base's skeleton and gathers their animations. After that
 * updateShaderConstants, run for each frame, writes bone matrices and colours to the GPU buffers
 * and keeps the drawable sub-meshes registered with the render processor. Until a skeleton exists
 * it does nothing. Visibility, colour and transform can be set at any time, since they are stored
 * in the entries or the renderables.
 */
#include "VorlixCommon/Resources/AnimatedMesh.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonResource.h"
#include "VorlixCommon/renderer/GLResource.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace {

// One 4x4 float matrix: 16 values of 4 bytes. It is both the element size of the bone buffer and
// the factor for its length.
constexpr std::uint32_t kMatrixBytes = 64;

bool sameColor(const glm::vec4& a, const glm::vec4& b)
{
    // Exact: a colour nudged by any amount is uploaded; NaN never equals and is uploaded each frame.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The first level of detail speaks for the whole renderable. Null means no levels or no skeleton
// in the first.
const SkeletonResource* firstLodSkeleton(const rend::Renderable& renderable)
{
    return renderable.m_lods.empty() ? nullptr : renderable.m_lods.front().skeleton;
}

}  // namespace

AnimatedMesh::AnimatedMesh(Services services) : m_services(std::move(services)) {}

// The renderables are shared and may live on elsewhere, so they are hidden, taken out of the
// processor and stripped of this mesh's buffers. The pointers to the deleted buffers are
// afterwards only compared, not followed.
AnimatedMesh::~AnimatedMesh()
{
    setVisible(false);
    for (auto& item : m_subMeshes) {
        auto& entry = item.second;
        unregister(entry);
        if (m_services.resources != nullptr) {
            m_services.resources->deleteBuffer(entry.boneBuffer);
            m_services.resources->deleteBuffer(entry.colorBuffer);
        }
        // The sub-meshes keep pointers to the two buffers: a renderable that outlives this mesh
        // must not bind deleted ones.
        if (entry.renderable) {
            for (rend::RenderableLod& lod : entry.renderable->m_lods)
                for (rend::SubMesh& subMesh : lod.subMeshes)
                    subMesh.constantBuffers.erase(std::remove_if(subMesh.constantBuffers.begin(), subMesh.constantBuffers.end(),
                                                                 [&](rend::PipelineState* state) {
                                                                     return state != nullptr &&
                                                                            (state == entry.boneBuffer || state == entry.colorBuffer);
                                                                 }),
                                                  subMesh.constantBuffers.end());
        }
    }
    // The skeleton goes first because it was given a raw pointer to the animation set.
    m_skeleton.reset();
    m_animationSet.reset();
}

std::shared_ptr<rend::Renderable> AnimatedMesh::load(const std::string& path, const std::string& materials) const
{
    if (!m_services.loadRenderable) return nullptr;
    LoadOptions options;
    options.materialsPath = materials;
    return m_services.loadRenderable(path, options);
}

// The renderable needs at least one level of detail with a skeleton in the first, as that skeleton
// drives the whole mesh. Each failure returns before any member changes, so the mesh stays as it
// was.
bool AnimatedMesh::setBaseRenderable(const std::string& /*name*/, const std::string& path, const std::string& materials,
                                     std::uint32_t passMask, bool buildSkeleton)
{
    std::shared_ptr<rend::Renderable> renderable = load(path, materials);
    if (!renderable) return false;
    if (renderable->m_lods.empty()) {
        LOG_WARNING("Base renderble '", path, "' has no lods!");
        return false;
    }
    const SkeletonResource* skeleton = firstLodSkeleton(*renderable);
    if (skeleton == nullptr) {
        LOG_WARNING("Base renderble '", path, "' has no skeleton!");
        return false;
    }
    // Entry 0 is the base; one already there stays, as any id in use does.
    if (hasSubMesh(0)) {
        LOG_ERROR("Renderable has to be removed before replaced!");
        return false;
    }
    m_baseSkeletonResource = skeleton;
    addEntry(0, std::move(renderable), passMask);
    if (buildSkeleton) createSkeleton();
    return true;
}

// Unlike the base, an added renderable may lack levels of detail or a skeleton. It then has zero
// bones, and updateShaderConstants does not upload it.
bool AnimatedMesh::addRenderable(std::uint32_t id, std::uint32_t passMask, bool buildSkeleton, const std::string& path,
                                 const std::string& materials)
{
    if (hasSubMesh(id)) {
        LOG_ERROR("Renderable has to be removed before replaced!");
        return false;
    }
    std::shared_ptr<rend::Renderable> renderable = load(path, materials);
    if (!renderable) return false;
    addEntry(id, std::move(renderable), passMask);
    if (buildSkeleton) createSkeleton();
    return true;
}

// Callers check that the id is free first: emplace would keep an existing entry and drop the new
// one, after its renderable had already been registered.
void AnimatedMesh::addEntry(std::uint32_t id, std::shared_ptr<rend::Renderable> renderable, std::uint32_t passMask)
{
    SubMeshEntry entry;
    const SkeletonResource* skeleton = firstLodSkeleton(*renderable);
    // Bones beyond kMaxBones are cut off. The table and the matrices get exactly this many
    // elements, because the skeleton later works on their raw pointers with this count.
    entry.boneCount = skeleton != nullptr ? std::min<std::uint32_t>(kMaxBones, std::uint32_t(skeleton->bindEntries().size())) : 0;
    entry.bindIndexTable.assign(entry.boneCount, 0);
    entry.boneMatrices.assign(entry.boneCount, glm::mat4(1.0f));
    entry.renderable = std::move(renderable);
    entry.passMask = passMask;
    entry.renderable->m_uVisible = m_visible ? 1 : 0;
    if (!entry.renderable->m_lods.empty() && m_services.processor != nullptr)
        m_services.processor->addRenderable(entry.renderable.get(), passMask);
    m_subMeshes.emplace(id, std::move(entry));
}

// Builds the binding anew for all active sub-meshes, so it has to run again after one is added.
// Without a base skeleton it only clears the bound flags, which stops the uploads.
void AnimatedMesh::createSkeleton()
{
    for (auto& [id, entry] : m_subMeshes) entry.bound = false;
    if (m_baseSkeletonResource == nullptr) return;
    // The old set stays alive until the skeleton has been switched to the new one; freeing it
    // earlier would leave the skeleton with a dangling pointer.
    std::unique_ptr<AnimationSet> previous = std::move(m_animationSet);
    m_animationSet = std::make_unique<AnimationSet>();
    if (!m_skeleton) m_skeleton = std::make_unique<Skeleton>();
    m_skeleton->setSkeletonResource(*m_baseSkeletonResource);
    for (auto& [id, entry] : m_subMeshes) {
        if (!entry.active) continue;
        if (!entry.renderable->m_lods.empty()) {
            const rend::RenderableLod& lod = entry.renderable->m_lods.front();
            if (lod.skeleton != nullptr && !entry.bindIndexTable.empty() && entry.boneCount > 0)
                m_skeleton->attachSkeletonResource(*lod.skeleton, entry.bindIndexTable.data(), entry.boneCount);
            // The level's own set is added without a name, the listed animations under theirs.
            if (lod.animationSet != nullptr) m_animationSet->addAnimations(*lod.animationSet, nullptr);
            for (const rend::NamedAnimation& named : lod.animations)
                if (named.animationSet != nullptr) m_animationSet->addAnimations(*named.animationSet, named.name.c_str());
        }
        entry.bound = true;
    }
    m_skeleton->setAnimationSet(m_animationSet.get());
    previous.reset();
}

// The mesh flag and each sub-mesh's own flag are combined, not overwritten. A sub-mesh hidden on
// its own therefore stays hidden when the mesh is switched off and on again.
void AnimatedMesh::setVisible(bool visible)
{
    m_visible = visible;
    for (auto& [id, entry] : m_subMeshes) entry.renderable->m_uVisible = (m_visible && entry.visible) ? 1 : 0;
}

void AnimatedMesh::setSubMeshVisible(std::uint32_t id, bool visible)
{
    auto found = m_subMeshes.find(id);
    if (found == m_subMeshes.end()) return;
    found->second.visible = visible;
    found->second.renderable->m_uVisible = (m_visible && visible) ? 1 : 0;
}

// Only stores the colour; the next upload sends it if it differs from the last one sent.
void AnimatedMesh::setSubMeshColor(std::uint32_t id, const glm::vec4& color)
{
    auto found = m_subMeshes.find(id);
    if (found != m_subMeshes.end()) found->second.color = color;
}

// Writes the first instance transform only, and skips renderables that have none.
void AnimatedMesh::setInstanceData(const Transform& transform)
{
    for (auto& [id, entry] : m_subMeshes)
        if (!entry.renderable->m_transforms.empty()) entry.renderable->m_transforms.front() = transform;
    m_transform = transform;
}

void AnimatedMesh::updateShaderConstants()
{
    if (!m_skeleton) return;
    for (auto& [id, entry] : m_subMeshes) {
        const rend::Renderable& renderable = *entry.renderable;
        // A sub-mesh that fails any of these conditions is taken out of the processor, and it
        // returns through upload once they all hold again.
        const bool drawable = entry.active && entry.bound && !renderable.m_lods.empty() &&
                              !renderable.m_lods.front().subMeshes.empty() && !entry.boneMatrices.empty() &&
                              !entry.bindIndexTable.empty() && entry.boneCount > 0;
        if (drawable) upload(entry);
        else unregister(entry);
    }
}

// The first call creates both buffers with the current data; later calls update them in place. For
// 20 bones the matrices take 20 * 64 = 1280 bytes. The colour is sent only when it has changed.
void AnimatedMesh::upload(SubMeshEntry& entry)
{
    const rend::RenderableLod& lod = entry.renderable->m_lods.front();
    if (lod.skeleton != nullptr)
        m_skeleton->writeBoneMatrices(&entry.boneMatrices.front()[0][0], lod.skeleton->bindEntries(), entry.bindIndexTable.data(),
                                      entry.boneCount);
    const std::uint32_t boneBytes = entry.boneCount * kMatrixBytes;
    if (entry.boneBuffer != nullptr && entry.colorBuffer != nullptr) {
        if (entry.boneBuffer->m_buffer) entry.boneBuffer->m_buffer->updateDynamic(entry.boneMatrices.data(), boneBytes);
        if (!sameColor(entry.color, entry.uploadedColor)) {
            if (entry.colorBuffer->m_buffer) entry.colorBuffer->m_buffer->updateDynamic(&entry.color[0], sizeof(glm::vec4));
            entry.uploadedColor = entry.color;
        }
    } else if (m_services.resources != nullptr) {
        entry.boneBuffer = m_services.resources->createBuffer(entry.boneMatrices.data(), boneBytes, kMatrixBytes,
                                                              resource::BufferBinding_Constant, "CB_BONES",
                                                              rend::resource::BufferUsage_Dynamic);
        entry.colorBuffer = m_services.resources->createBuffer(&entry.color[0], sizeof(glm::vec4), 0,
                                                               resource::BufferBinding_Constant, "CB_COLOR",
                                                               rend::resource::BufferUsage_Dynamic);
        entry.uploadedColor = entry.color;
        // Every level of detail gets the same two buffers, although the matrices come from the
        // first level's skeleton. This runs only on creation; repeating it would add the pointers
        // to the lists again.
        for (rend::RenderableLod& each : entry.renderable->m_lods)
            for (rend::SubMesh& subMesh : each.subMeshes) {
                subMesh.constantBuffers.push_back(entry.boneBuffer);
                subMesh.constantBuffers.push_back(entry.colorBuffer);
            }
    }
    // Done on each upload, so a sub-mesh that was unregistered in between is drawn again.
    if (m_services.processor != nullptr) m_services.processor->addRenderable(entry.renderable.get(), entry.passMask);
}

// Zero pass bits are taken to mean that the renderable is not registered. Removal uses the bits
// the renderable holds now, not the mask it was added with.
void AnimatedMesh::unregister(SubMeshEntry& entry)
{
    if (entry.renderable && entry.renderable->m_uPassBits != 0 && m_services.processor != nullptr)
        m_services.processor->removeRenderable(entry.renderable.get(), entry.renderable->m_uPassBits);
}
