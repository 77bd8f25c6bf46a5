/*
 * Turns particle definitions into GPU resources and live particles into draws. prepareResources
 * comes first for the definitions: it packs the billboard textures, then gives each billboard
 * emitter a technique number and each mesh emitter a shared batch. attachRenderer may run before
 * or after it, because both upload the technique table. From then on renderParticles follows the
 * slot numbers in the draw lists to the particles themselves. Mesh particles take another path:
 * touchMeshEntry empties a batch once, addMeshInstance fills it, and renderParticles never touches
 * it.
 */
#include "VorlixCommon/Effects/InstancedParticleEngine.h"

// The particle engine's drawing: the texture atlas and technique table its definitions share, and
// the render call that copies live particles into the instance buffer and draws them by blend mode.

#include <algorithm>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"
#include "VorlixCommon/renderer/RenderableDefinition.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "VorlixCommon/renderer/PassStates.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/TextureArrayAtlasPacker.h"

// Works once: when the renderable exists, a further call returns at once and the first processor
// and pass mask stay in force. Start the device before calling, because a later call will not make
// the buffers.
void InstancedParticleEngine::attachRenderer(rend::RenderableProcessor* processor, std::uint32_t passMask)
{
    if (m_renderable)
        return;
    // Must be read before the next statement replaces a null argument with the scene's processor.
    m_bSceneProcessor = processor == nullptr;
    if (processor == nullptr && rend::g_vorlixRenderStateManager != nullptr)
        processor = &rend::g_vorlixRenderStateManager->processor(0);
    m_pProcessor = processor;
    m_uPassMask = passMask;
    // Without a device both buffers stay null, yet the renderable is still made and registered;
    // renderParticles then returns before it draws.
    if (rend::startedDevice() != nullptr) {
        // Room for 65536 records of 80 bytes, 5,242,880 bytes in all. The elements below add up to
        // one record: four of 16, then 8, 4 and 4. renderParticles copies raw bytes, so a change
        // to the first 80 bytes of Particle needs the same change here and in kInstanceBytes.
        m_pInstanceBuffer = rend::createBufferState("ParticleInstanceBuffer", nullptr, kDrawListCapacity * kInstanceBytes,
                                                    kInstanceBytes, rend::resource::BufferUsage_Dynamic, rend::BIND_VERTEX_BUFFER);
        // The instance record is the particle's head, element after element in input slot 1.
        m_pInstanceBuffer->setElements({{"CD", 16, 0, 1, false},
                                        {"CD", 16, 1, 1, false},
                                        {"CD", 16, 2, 1, false},
                                        {"CD", 16, 3, 1, false},
                                        {"GLOW", 8, 0, 1, false},
                                        {"CUTOFF", 4, 0, 1, false},
                                        // The packed colour's four bytes, lowest first (alpha).
                                        {"COLOR", 4, 0, 1, false, rend::ElementFormat::UNorm8x4}});
        // 256 techniques of 48 bytes make 12,288 bytes, the most uploadTechniques may write.
        m_pTechniqueBuffer = rend::createBufferState("CB_TECHNIQUEDATA", nullptr, kMaxTechniques * sizeof(ParticleTechnique),
                                                     sizeof(ParticleTechnique), rend::resource::BufferUsage_Dynamic,
                                                     rend::BIND_CONSTANT_BUFFER);
        m_pTechniqueBuffer->setName("CB_TECHNIQUEDATA");
    }
    m_renderable = std::make_unique<rend::Renderable>(false, 1, 1);
    rend::SubMesh& subMesh = m_renderable->m_lods[0].subMeshes[0];
    subMesh.shaderDesc.vertexEntry = "mainVS";
    subMesh.shaderDesc.pixelEntry = "mainPS";
    // May stay null here; renderParticles asks for the shader again on each call until it gets
    // one.
    subMesh.shaderDesc.shaderResource = g_vorlixResourceManager != nullptr
        ? g_vorlixResourceManager->getShader(MaterialManager::materialShaderPath(kShaderName))
        : nullptr;
    subMesh.textures.assign(3, nullptr);
    subMesh.textures[0] = m_atlas->m_pTexture;
    subMesh.constantBuffers.assign(1, m_pTechniqueBuffer);
    m_renderable->m_pCustomRenderCall = &m_renderCall;
    // Sends the techniques gathered while there was no buffer; uploadTechniques returned early for
    // those.
    uploadTechniques();
    if (m_pProcessor != nullptr)
        m_pProcessor->addRenderable(m_renderable.get(), m_uPassMask);
    // Batches made before this call took their processor from meshProcessor, which could only
    // offer the scene's or null. They move to the attached one here.
    for (auto& [key, entry] : m_meshEntries)
        entry->batch->m_pProcessor = m_pProcessor;
    for (auto& [id, entry] : m_shapeMeshEntries)
        entry->batch->m_pProcessor = m_pProcessor;
}

// Only the pass mask matters here; the matrices and defines handed in are not used.
void ParticleRenderCall::render(rend::Renderable*, const glm::mat4&, const glm::mat4&, std::uint32_t passMask,
                                const std::vector<std::string>&)
{
    m_pEngine->renderParticles(passMask);
}

// Fills the buffer in the order opaque, blended, subtract, multiply, then draws consecutive ranges
// of it. The copy order and the draw order must stay the same, since a range is known only by its
// start and count.
void InstancedParticleEngine::renderParticles(std::uint32_t passMask)
{
    // Registered under more than one pass, the particles are still drawn once.
    std::uint32_t lastPass = 0;
    // Each round isolates the lowest set bit and then clears it, so the last value kept is the
    // highest bit. For 0x42000 the rounds give 0x2000 and then 0x40000, and the particles are
    // drawn in pass 0x40000.
    for (std::uint32_t bits = m_uPassMask; bits != 0; bits &= bits - 1)
        lastPass = bits & (~bits + 1);
    if ((passMask & lastPass) == 0)
        return;
    // Reset after the pass test, so a call for another pass leaves the last count readable. With
    // no particles it stays 0.
    m_uLastDrawCalls = 0;
    const std::uint32_t blended = m_blended.count();
    const std::uint32_t total = m_uOpaqueCount + blended + m_uSubtractCount + m_uMultiplyCount;
    if (total == 0)
        return;
    rend::GLDevice* device = rend::startedDevice();
    if (device == nullptr || m_pInstanceBuffer == nullptr || !m_pInstanceBuffer->m_buffer || !m_renderable)
        return;
    rend::SubMesh& subMesh = m_renderable->m_lods[0].subMeshes[0];
    // The shader may have been registered after the engine attached.
    if (subMesh.shaderDesc.shaderResource == nullptr && g_vorlixResourceManager != nullptr)
        subMesh.shaderDesc.shaderResource = g_vorlixResourceManager->getShader(MaterialManager::materialShaderPath(kShaderName));
    // The submesh lives from frame to frame, so without this the define would be added again on
    // each call. It also lets a changed shadow setting pick another permutation.
    subMesh.shaderDesc.defines.clear();
    if (rend::g_vorlixRenderStateManager != nullptr && rend::g_vorlixRenderStateManager->settings().shadowQuality > 0)
        subMesh.shaderDesc.defines.push_back("PARTICLES_SHADOWS");
    rend::GLShader* shader = subMesh.shaderDesc.shaderResource != nullptr
        ? subMesh.shaderDesc.shaderResource->getPermutation(subMesh.shaderDesc)
        : nullptr;
    // An unusable permutation skips this call only; the next one looks it up again.
    if (shader == nullptr || !shader->isUsable())
        return;
    device->setVertexShader(shader);
    device->setPixelShader(shader);
    // Read afresh from the atlas because clearTextureAtlas does not update the submesh's pointer.
    subMesh.textures[0] = m_atlas->m_pTexture;
    // Slots 1 and 2 (the scene depth and the shadow map) are the frame's, bound by the renderer
    // around the pass; only the atlas is ours.
    rend::GLResource* atlas = subMesh.textures[0] != nullptr ? subMesh.textures[0]->getCurrentTexture() : nullptr;
    device->setShaderResources(&atlas, 1, 2, 0);
    if (m_pTechniqueBuffer != nullptr)
        m_pTechniqueBuffer->bindByName(shader);

    // The heads of the listed particles, group after group, straight into the mapped buffer.
    std::uint8_t* out = static_cast<std::uint8_t*>(m_pInstanceBuffer->m_buffer->map(nullptr));
    if (out == nullptr)
        return;
    // Copies only the leading 80 bytes of the particle, the part the input layout describes, and
    // moves on to the next record.
    const auto copy = [&](std::uint32_t slotIndex) {
        std::memcpy(out, &m_particles[slotIndex], kInstanceBytes);
        out += kInstanceBytes;
    };
    for (std::uint32_t i = 0; i < m_uOpaqueCount; ++i)
        copy(m_opaque[i]);
    // List order is kept: instances are blended in the order they stand in the buffer, so sorting
    // or grouping them here would change the picture.
    for (std::uint32_t i = 0; i < blended; ++i)
        copy(m_blended[i].item);
    for (std::uint32_t i = 0; i < m_uSubtractCount; ++i)
        copy(m_subtract[i]);
    for (std::uint32_t i = 0; i < m_uMultiplyCount; ++i)
        copy(m_multiply[i]);
    m_pInstanceBuffer->m_buffer->unmap();

    // The layout is made at the first draw that needs it, when the shader description is complete.
    // If that fails nothing is drawn.
    if (m_pInstanceBuffer->m_bLayoutPending && !m_pInstanceBuffer->createInputLayout(subMesh.shaderDesc))
        return;
    // Slot 1 is the input slot named in the element list of attachRenderer.
    m_pInstanceBuffer->bind(1);
    device->setPrimitiveTopology(rend::PrimitiveTopology::TriangleStrip);
    std::uint32_t start = 0;
    // Four strip vertices make one quad per instance, and start is the first instance of the
    // range. With 3 opaque, 5 blended, 2 subtract and 4 multiply particles the calls draw 8 from
    // 0, 2 from 8 and 4 from 10.
    const auto draw = [&](std::uint32_t count) {
        if (count == 0)
            return;
        device->drawInstanced(4, count, 0, start);
        start += count;
        ++m_uLastDrawCalls;
    };
    // Opaque and blended particles share one draw under the blend state already set for the pass,
    // so no state changes between them.
    draw(m_uOpaqueCount + blended);
    if (m_uSubtractCount > 0) {
        device->setBlendState(rend::subtractBlendState());
        draw(m_uSubtractCount);
    }
    if (m_uMultiplyCount > 0) {
        device->setBlendState(rend::multiplyBlendState());
        draw(m_uMultiplyCount);
    }
    // Puts the pass's own blend state back, but only when one of the two groups above replaced it.
    if (m_uSubtractCount > 0 || m_uMultiplyCount > 0)
        device->setBlendState(rend::passStateRow(lastPass).blendMode);
    // Leaves triangle lists and an empty texture slot behind, so draws that follow do not inherit
    // the strip or the atlas.
    device->setPrimitiveTopology(rend::PrimitiveTopology::TriangleList);
    rend::GLResource* none = nullptr;
    device->setShaderResources(&none, 1, 2, 0);
}

// Emitters keep the image keys and frames they were given; the next prepareResources assigns new
// ones.
void InstancedParticleEngine::clearTextureAtlas() { m_atlas->clear(); }

// Goes over the emitters twice, because a texture's place is known only after all of them have
// been added and the atlas is built. Mesh emitters are passed over both times.
void InstancedParticleEngine::buildTextureAtlas()
{
    m_atlas->clear();
    std::uint64_t missing = 0;
    bool missingAdded = false;
    for (ParticleEmitter* emitter : m_registered) {
        if (emitter->renderType != 0)
            continue;
        const std::string& path = emitter->material.diffuse;
        std::uint64_t key = 0;
        if (!path.empty() && pathExists(path))
            key = m_atlas->addTexture(path);
        if (key == 0) {
            if (!missingAdded)
                missing = m_atlas->addTexture(kMissingTexture);
            missingAdded = true;
            key = missing;
        }
        emitter->render.atlasImage = key;
    }
    // The layers are made on the device; without one the frames keep the whole texture.
    const bool built = rend::startedDevice() != nullptr && g_vorlixResourceManager != nullptr &&
        m_atlas->getImageCount() > 0 && m_atlas->build();
    for (ParticleEmitter* emitter : m_registered) {
        if (emitter->renderType != 0)
            continue;
        // An emitter whose key is still 0 takes the whole-texture frame on layer 0 even when the
        // build succeeded.
        if (built && emitter->render.atlasImage != 0) {
            const AtlasTextureInfo info = m_atlas->getTextureInfo(emitter->render.atlasImage);
            emitter->render.atlasRect = {info.u, info.v, info.width, info.height};
            // The layer is part of the technique, so prepareResources must build the atlas before
            // it forms technique keys.
            emitter->render.textureLayer = float(info.layer);
        } else {
            emitter->render.atlasRect = {0.0f, 0.0f, 1.0f, 1.0f};
            emitter->render.textureLayer = 0.0f;
        }
    }
    if (m_renderable)
        m_renderable->m_lods[0].subMeshes[0].textures[0] = m_atlas->m_pTexture;
}

// Writes the whole table from its start each time; five techniques are 240 bytes. prepareResources
// stops adding at kMaxTechniques, which keeps the copy inside the buffer. Does nothing without a
// buffer, and attachRenderer calls it again once there is one.
void InstancedParticleEngine::uploadTechniques()
{
    if (m_pTechniqueBuffer == nullptr || !m_pTechniqueBuffer->m_buffer || m_techniques.empty())
        return;
    m_pTechniqueBuffer->m_buffer->updateDynamic(m_techniques.data(),
                                                std::uint32_t(m_techniques.size() * sizeof(ParticleTechnique)));
}

// ---- Mesh particles ------------------------------------------------------------------------------

ParticleMeshEntry::ParticleMeshEntry() : batch(std::make_unique<rend::MeshInstanceBatch>()) {}
// Defined here because the header only declares MeshInstanceBatch, and unique_ptr needs the
// complete type to delete it.
ParticleMeshEntry::~ParticleMeshEntry() = default;

void InstancedParticleEngine::forEachMeshBatch(const std::function<void(const rend::MeshInstanceBatch&)>& function) const
{
    for (const auto& [key, entry] : m_meshEntries)
        function(*entry->batch);
    for (const auto& [id, entry] : m_shapeMeshEntries)
        function(*entry->batch);
}

// The attached processor comes first, then the scene's, then null. A batch made before
// attachRenderer is given the attached one there.
rend::RenderableProcessor* InstancedParticleEngine::meshProcessor() const
{
    if (m_pProcessor != nullptr)
        return m_pProcessor;
    return rend::g_vorlixRenderStateManager != nullptr ? &rend::g_vorlixRenderStateManager->processor(0) : nullptr;
}

// Takes over the renderable and leaves radius and shape at their defaults for the caller to set.
std::unique_ptr<ParticleMeshEntry> InstancedParticleEngine::makeMeshEntry(std::shared_ptr<rend::Renderable> renderable,
                                                                          std::uint32_t passMask)
{
    auto entry = std::make_unique<ParticleMeshEntry>();
    entry->batch->m_pProcessor = meshProcessor();
    entry->batch->m_uPassMask = passMask;
    entry->batch->setRenderable(std::move(renderable));
    // The particles' matrices are world matrices: the shader's transform slot 0 is the identity.
    entry->batch->setSubMeshResource(g_vorlixTransformManager != nullptr ? g_vorlixTransformManager->getBufferState()
                                                                         : nullptr);
    return entry;
}

// Finds or makes the batch for an emitter's mesh, textures and alpha setting. Emitters with equal
// settings share one batch. The emitter's pointer is reset first, so each early return leaves it
// null rather than pointing at the earlier batch.
void InstancedParticleEngine::prepareMeshEntry(ParticleEmitter& emitter)
{
    // The emitter may be about to move to another batch, so the instances in the old one are
    // dropped first.
    if (emitter.render.meshEntry != nullptr)
        emitter.render.meshEntry->batch->clear(false);
    emitter.render.meshEntry = nullptr;
    ResourceManager* resources = g_vorlixResourceManager;
    if (resources == nullptr)
        return;
    const ParticleMaterial& material = emitter.material;
    std::string meshName = material.mesh;
    MeshResource* mesh = !meshName.empty() && pathExists(meshName)
                             ? resources->loadMesh(renderable_definition::kDefaultVertexLayout, meshName)
                             : nullptr;
    // A mesh that loads without vertex buffers counts as absent. The name changes along with the
    // mesh, so the key describes what is really drawn and emitters that fall back can share a
    // batch.
    if (mesh == nullptr || mesh->m_vertexBuffers.empty()) {
        meshName = kMissingMesh;
        mesh = pathExists(meshName) ? resources->loadMesh(renderable_definition::kDefaultVertexLayout, meshName) : nullptr;
    }
    // The key names the mesh and each texture, "NULL" for one that is not there.
    std::string key = meshName;
    TextureResource* textures[3] = {};
    const std::string* names[3] = {&material.meshDiffuse, &material.normalMap, &material.asgMap};
    for (int i = 0; i < 3; ++i) {
        const std::string& name = *names[i];
        const bool present = !name.empty() && pathExists(name);
        textures[i] = resources->loadTexture(present ? name : std::string(kEmptyTexture), 7, 0);
        // A blank name and a name whose file is absent both load the empty texture but add
        // different text to the key, so they get separate batches.
        key += name.empty() ? std::string(kEmptyTexture) : present ? name : std::string("NULL");
    }
    // Alpha changes both the pass mask and a shader define, so the two variants cannot share a
    // batch.
    if (material.alpha)
        key += "ALPHA";
    if (mesh == nullptr)
        return;
    const std::uint64_t hash = hashName64(key);
    auto found = m_meshEntries.find(hash);
    if (found == m_meshEntries.end()) {
        const std::uint32_t passMask = material.alpha ? renderable_definition::kPassMaskAlpha : renderable_definition::kPassMaskOpaque;
        auto renderable = std::make_shared<rend::Renderable>(true);
        renderable->m_lods.emplace_back();
        renderable->m_lodDistances.push_back(0.0f);
        ShaderResource* shader = resources->getShader(MaterialManager::materialShaderPath(kMeshShaderName));
        glm::vec3 low(0.0f), high(0.0f);
        // A part needs both a buffer and a bounds entry; the shorter list ends the loop.
        for (std::size_t i = 0; i < mesh->m_vertexBuffers.size() && i < mesh->m_bounds.size(); ++i) {
            if (mesh->m_vertexBuffers[i] == nullptr)
                continue;
            const MeshBounds& bounds = mesh->m_bounds[i];
            const glm::vec3 a(bounds.min.x, bounds.min.y, bounds.min.z), b(bounds.max.x, bounds.max.y, bounds.max.z);
            // The first usable part replaces the zero start values; otherwise the origin would
            // always count as part of the box. One part from 2 to 4 on each axis gives a radius of
            // about 1.73, where a box from 0 would give 3.46. The test needs the submesh list as
            // it was before this part is added.
            low = renderable->m_lods[0].subMeshes.empty() ? a : glm::min(low, a);
            high = renderable->m_lods[0].subMeshes.empty() ? b : glm::max(high, b);
            rend::SubMesh subMesh;
            subMesh.vertexStream = mesh->m_vertexBuffers[i];
            subMesh.shaderDesc = {"mainVS", "mainDif", {}, shader};
            if (material.alpha)
                subMesh.shaderDesc.defines.push_back("ALPHA");
            subMesh.textures.assign(std::begin(textures), std::end(textures));
            subMesh.passMask = passMask;
            renderable->m_lods[0].subMeshes.push_back(std::move(subMesh));
        }
        // Nothing is stored for a mesh without usable parts, so the emitter has no batch and a
        // later call tries again.
        if (renderable->m_lods[0].subMeshes.empty())
            return;
        std::unique_ptr<ParticleMeshEntry> entry = makeMeshEntry(std::move(renderable), passMask);
        entry->radius = 0.5f * glm::length(high - low);
        found = m_meshEntries.emplace(hash, std::move(entry)).first;
    }
    // The map owns the entry through a unique_ptr, so this raw pointer stays good while the map
    // grows.
    emitter.render.meshEntry = found->second.get();
}

// Finds the batch for the shape whose 16-bit network id the system carries in its "Renderable"
// parameter. Entries are kept by id, so systems naming the same shape share one and the look-up is
// not repeated. A failed look-up is not kept, and the next call asks again.
ParticleMeshEntry* InstancedParticleEngine::shapeMeshEntry(const ParticleSystemInstance& system)
{
    const auto parameter = system.params.find(hashName64("Renderable"));
    if (parameter == system.params.end())
        return nullptr;
    const std::uint16_t id = parameter->second.u16();
    if (auto found = m_shapeMeshEntries.find(id); found != m_shapeMeshEntries.end())
        return found->second.get();
    Uuid shape;
    float radius = 0.0f;
    std::shared_ptr<rend::Renderable> renderable;
    // A source set by setShapeSource has no way to name a pass, so its batches use the opaque one.
    std::uint32_t passMask = renderable_definition::kPassMaskOpaque;
    if (m_shapeSource) {
        renderable = m_shapeSource(id, shape, radius);
    } else if (g_vorlixUuidNetworkMap != nullptr && g_vorlixShapeManager != nullptr) {
        shape = g_vorlixUuidNetworkMap->getUuid(UuidNetworkDomain_Shape, id);
        MinMaxBox bounds;
        passMask = 0;
        if (!shape.isNil())
            renderable = g_vorlixShapeManager->createInstancedRenderable(shape, bounds, passMask);
        // Half the box's diagonal: a box of 2 by 4 by 4 has a diagonal of 6 and a radius of 3. An
        // empty box leaves the radius at 0.
        if (!bounds.isEmpty())
            radius = 0.5f * glm::length(glm::vec3(bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y,
                                                  bounds.max.z - bounds.min.z));
    }
    if (!renderable)
        return nullptr;
    std::unique_ptr<ParticleMeshEntry> entry = makeMeshEntry(std::move(renderable), passMask);
    entry->radius = radius;
    entry->shape = shape;
    return m_shapeMeshEntries.emplace(id, std::move(entry)).first->second.get();
}

// Several emitters can share an entry, so only the first to reach it may clear it; a second clear
// would drop the instances the others have added. Call this before addMeshInstance. An entry
// counts as met for as long as it stays in m_touchedMeshes.
void InstancedParticleEngine::touchMeshEntry(ParticleMeshEntry& entry)
{
    if (std::find(m_touchedMeshes.begin(), m_touchedMeshes.end(), &entry) != m_touchedMeshes.end())
        return;
    entry.batch->clear(false);
    m_touchedMeshes.push_back(&entry);
}

// Builds the particle's world matrix and stores it with the packed colour under the particle's
// slot number. The particle keeps its quaternion as x, y, z, w while the glm constructor takes w
// first, hence the index order below.
void InstancedParticleEngine::addMeshInstance(ParticleMeshEntry& entry, const ParticleEmitter& emitter,
                                              const Particle& particle, std::uint32_t slotIndex)
{
    // Meshes are made lying on their back in quarter units: stand them up and scale them down.
    const glm::quat orientation(particle.orientation[3], particle.orientation[0], particle.orientation[1],
                                particle.orientation[2]);
    glm::vec3 axis(emitter.rotationAxis.x, emitter.rotationAxis.y, emitter.rotationAxis.z);
    const float axisLength = glm::length(axis);
    // A zero axis cannot be normalised without dividing by zero, so such an emitter spins its
    // meshes about Z.
    axis = axisLength > 0.0f ? axis / axisLength : glm::vec3(0.0f, 0.0f, 1.0f);
    // The rightmost rotation acts first: a quarter turn about X takes +Y to +Z, then comes the
    // particle's spin, then its orientation. Another order would tilt the spin axis.
    const glm::quat q = orientation * glm::angleAxis(particle.rotation, axis) *
        glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    // Scale acts first, then rotation, then translation, so the position is neither scaled nor
    // turned. A particle scale of 2 gives a factor of 0.5.
    const glm::mat4 world =
        glm::translate(glm::mat4(1.0f), glm::vec3(particle.position[0], particle.position[1], particle.position[2])) *
        glm::mat4_cast(q) *
        glm::scale(glm::mat4(1.0f), glm::vec3(particle.scale[0], particle.scale[1], particle.scale[2]) * 0.25f);
    // glm stores columns; after the transpose the 64 bytes run row by row, with the translation as
    // the last float of each of the first three rows.
    const glm::mat4 rows = glm::transpose(world);
    // Matrix and colour fill the first 68 bytes; the zero start value covers whatever the record
    // holds beyond them.
    std::uint8_t record[rend::MeshInstanceBatch::kRecordBytes] = {};
    std::memcpy(record, &rows[0][0], 64);
    std::memcpy(record + 64, &particle.colorPacked, 4);
    // The instance is added under its slot number before its record is written to that number.
    entry.batch->addInstance(slotIndex);
    entry.batch->setInstance(slotIndex, record);
}

// Works on the emitters registered so far. The technique keys are not cleared here, so numbers
// handed out by an earlier call keep their meaning and new combinations go on the end.
void InstancedParticleEngine::prepareResources()
{
    buildTextureAtlas();
    // Indexed by billboardOrigin, 0 to 8, with the centre first.
    static constexpr float kAnchors[9][2] = {{0.5f, 0.5f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f},
                                             {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.5f}, {1.0f, 0.5f}};
    // One technique per distinct combination of billboard settings, at most 256.
    for (ParticleEmitter* emitter : m_registered) {
        if (emitter->renderType == 1)
            prepareMeshEntry(*emitter);
        if (emitter->renderType != 0)
            continue;
        // Each value copied into the technique below must also be in this text; one left out would
        // let emitters with different settings share the first one's entry.
        std::ostringstream text;
        text << emitter->billboardType << emitter->material.sceneBlend << emitter->material.softParticlesBias
             << emitter->billboardOrientation.x << emitter->billboardOrientation.y << emitter->billboardOrientation.z
             << emitter->billboardOrigin << (emitter->material.shadows ? 1 : 0) << emitter->render.textureLayer
             << emitter->cutoffLength << emitter->cutoffFade;
        const std::uint64_t key = hashName64(text.str());
        const auto found = std::find(m_techniqueKeys.begin(), m_techniqueKeys.end(), key);
        // The position in the key list is the technique number. Keys and techniques are added in
        // pairs, so the same index fits both lists.
        if (found != m_techniqueKeys.end()) {
            emitter->render.technique = static_cast<std::uint32_t>(found - m_techniqueKeys.begin());
        } else if (m_techniqueKeys.size() < kMaxTechniques) {
            emitter->render.technique = static_cast<std::uint32_t>(m_techniqueKeys.size());
            m_techniqueKeys.push_back(key);
            ParticleTechnique technique;
            technique.billboardType = emitter->billboardType;
            technique.orientation[0] = emitter->billboardOrientation.x;
            technique.orientation[1] = emitter->billboardOrientation.y;
            technique.orientation[2] = emitter->billboardOrientation.z;
            // An origin past the table falls back to the centre: 2 gives (0, 0), while 9 gives
            // (0.5, 0.5).
            const std::uint32_t origin = emitter->billboardOrigin < 9 ? emitter->billboardOrigin : 0;
            technique.anchor[0] = kAnchors[origin][0];
            technique.anchor[1] = kAnchors[origin][1];
            technique.blendMode = emitter->material.sceneBlend;
            technique.softParticle = emitter->material.softParticlesBias;
            technique.shadows = emitter->material.shadows ? 1 : 0;
            technique.cutoffLength = emitter->cutoffLength;
            technique.cutoffFade = emitter->cutoffFade;
            technique.textureLayer = emitter->render.textureLayer;
            m_techniques.push_back(technique);
        } else {
            // With the table full, the emitter borrows the settings of technique 0 and an error is
            // logged for each such emitter. Combinations already in the table are still found.
            emitter->render.technique = 0;
            LOG_ERROR("The particle engine trys to load more tech then the max of: ", kMaxTechniques);
        }
    }
    // One upload after the loop covers each technique added above.
    uploadTechniques();
}
