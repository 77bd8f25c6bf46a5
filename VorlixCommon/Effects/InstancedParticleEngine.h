#pragma once
// The particle engine behind IParticleEngine: 65536 particle slots and 4096 emitter instances,
// allocated once; blocks of 2 x quota slots handed out first fit; each frame an instance reads
// its live particles from one half of its block and writes the survivors and the new particles
// into the other. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "VorlixCommon/Effects/ParticleEngine.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/renderer/ParticleDrawList.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

class TextureArrayAtlasPacker;

namespace rend {
class MeshInstanceBatch;
class PipelineState;
class Renderable;
}

// The batch that draws the mesh particles of one mesh and texture set (or of one shape).
struct ParticleMeshEntry {
    ParticleMeshEntry();
    ~ParticleMeshEntry();
    // Half the diagonal of the mesh's bounding box.
    float radius = 0.0f;
    // Nil for a mesh named by a definition.
    Uuid shape;
    std::unique_ptr<rend::MeshInstanceBatch> batch;
};

// One entry of the technique table the particle shader reads ("CB_TECHNIQUEDATA"): what every
// billboard of one combination of settings shares.
struct ParticleTechnique {
    std::uint32_t billboardType = 0;
    float orientation[3] = {0.0f, 0.0f, 0.0f};
    float anchor[2] = {0.5f, 0.5f};
    std::uint32_t blendMode = 0;
    float softParticle = 0.0f;
    std::uint32_t shadows = 0;
    float cutoffLength = 10.0f;
    float cutoffFade = 0.01f;
    float textureLayer = 0.0f;
};
static_assert(sizeof(ParticleTechnique) == 48, "the shader reads three words of four per technique");

class InstancedParticleEngine;

// Draws the engine's billboards when the renderer reaches the engine's renderable.
class ParticleRenderCall final : public rend::CustomRenderCall {
public:
    explicit ParticleRenderCall(InstancedParticleEngine* engine) : m_pEngine(engine) {}
    void render(rend::Renderable* renderable, const glm::mat4& view, const glm::mat4& projection,
                std::uint32_t passMask, const std::vector<std::string>& defines) override;

private:
    InstancedParticleEngine* m_pEngine;
};

// The closest hit of a segment for colliding particles: true with the hit's unit normal.
using ParticleRayTest = std::function<bool(const glm::vec3& from, const glm::vec3& to, glm::vec3& normal)>;
// The instanced renderable of a shape's network id for mesh particles that take their mesh from
// their system: empty when there is none; otherwise the shape's uuid and bounding radius are set.
using ParticleShapeSource =
    std::function<std::shared_ptr<rend::Renderable>(std::uint16_t networkId, Uuid& shape, float& radius)>;

class InstancedParticleEngine final : public IParticleEngine {
public:
    static constexpr std::uint32_t kDrawListCapacity = 65536;
    static constexpr std::uint32_t kMaxTechniques = 256;
    static constexpr std::uint32_t kInstanceBytes = 80;
    // The forward passes the billboards are registered under; they are drawn once a frame, in
    // the last of them (after glass).
    static constexpr std::uint32_t kParticlePasses = 0x42000;
    static constexpr const char* kShaderName = "$GAME_DATA/Shaders/hlsl/particles.hlsl";
    static constexpr const char* kMissingTexture = "$GAME_DATA/Particles/Textures/missing_tex.tga";
    static constexpr const char* kMissingMesh = "$GAME_DATA/Particles/Mesh/missing_mesh.fbx";
    static constexpr const char* kMeshShaderName = "$GAME_DATA/Shaders/hlsl/instanced_object_parts.hlsl";
    static constexpr const char* kEmptyTexture = "$GAME_DATA/Textures/empty.tga";

    InstancedParticleEngine();
    ~InstancedParticleEngine() override;

    void clearAllEmitters() override;
    void clearTextureAtlas() override;
    void clearRegisteredEmitters() override { m_registered.clear(); }
    void registerEmitter(ParticleEmitter& emitter) override { m_registered.push_back(&emitter); }
    void prepareResources() override;
    void startParticleSystem(ParticleSystemInstance& instance, const ParticleSystemDesc& system) override;
    void update(float dt, const glm::vec3& wind) override;
    void setCamera(const glm::mat4& view) override { m_view = view; }

    // Makes the GPU objects (on a started device) and registers the engine's renderable with the
    // processor (the scene's when none is given) under the pass mask.
    void attachRenderer(rend::RenderableProcessor* processor = nullptr, std::uint32_t passMask = kParticlePasses);
    // The render call's work: fills the instance buffer from the draw lists and draws them, at
    // most four draws. Only the call whose mask holds the highest registered pass draws.
    void renderParticles(std::uint32_t passMask);

    ParticleRandom& random() { return m_random; }
    // Replaces the world's ray test (the physics of the current world) for colliding particles;
    // an empty function restores it.
    void setRayTest(ParticleRayTest rayTest) { m_rayTest = std::move(rayTest); }
    // Replaces the shape look-up (the network map and the shape manager) for mesh particles.
    void setShapeSource(ParticleShapeSource source) { m_shapeSource = std::move(source); }
    // Distinct mesh batches made for the definitions.
    std::size_t meshEntryCount() const { return m_meshEntries.size(); }
    // Every mesh batch, the definitions' and the shapes', for inspection.
    void forEachMeshBatch(const std::function<void(const rend::MeshInstanceBatch&)>& function) const;
    std::uint32_t usedInstances() const { return m_uUsedInstances; }
    std::uint32_t liveParticles() const;
    // The live particles of every emitter of a system, for inspection.
    std::vector<const Particle*> particlesOf(const ParticleSystemInstance& system) const;
    const rend::ParticleDrawList& blendedList() const { return m_blended; }
    std::uint32_t opaqueCount() const { return m_uOpaqueCount; }
    std::uint32_t subtractCount() const { return m_uSubtractCount; }
    std::uint32_t multiplyCount() const { return m_uMultiplyCount; }
    const Particle& slot(std::uint32_t index) const { return m_particles[index]; }
    std::uint32_t techniqueCount() const { return static_cast<std::uint32_t>(m_techniqueKeys.size()); }
    const std::vector<ParticleTechnique>& techniques() const { return m_techniques; }
    const TextureArrayAtlasPacker& atlas() const { return *m_atlas; }
    // Draw calls the last render made.
    std::uint32_t lastDrawCalls() const { return m_uLastDrawCalls; }

private:
    ParticleEmitterInstance* allocateInstance(std::uint32_t slots);
    void freeInstance(ParticleEmitterInstance* instance);
    ParticleEmitterInstance* startEmitter(const ParticleEmitter& emitter, ParticleSystemInstance& system);
    // New instances of the sub-emitters of the event (death 0, birth 1) for one particle; stops at
    // the first that does not fit.
    void startSubEmitters(ParticleEmitterInstance& instance, const Particle& particle, std::uint32_t event);
    void particleDies(ParticleEmitterInstance& instance, const Particle& particle);
    bool collide(const glm::vec3& from, const glm::vec3& to, glm::vec3& normal) const;
    const Particle* findParticle(const ParticleEmitterInstance& instance, std::uint32_t id) const;
    void emit(ParticleEmitterInstance& instance, Particle* destination, std::uint32_t& count, std::uint32_t survivors,
              std::uint32_t destinationStart);
    void buildTextureAtlas();
    void uploadTechniques();
    void prepareMeshEntry(ParticleEmitter& emitter);
    ParticleMeshEntry* shapeMeshEntry(const ParticleSystemInstance& system);
    std::unique_ptr<ParticleMeshEntry> makeMeshEntry(std::shared_ptr<rend::Renderable> renderable, std::uint32_t passMask);
    rend::RenderableProcessor* meshProcessor() const;
    // Empties the entry's batch the first time it is met in a frame.
    void touchMeshEntry(ParticleMeshEntry& entry);
    void addMeshInstance(ParticleMeshEntry& entry, const ParticleEmitter& emitter, const Particle& particle,
                         std::uint32_t slotIndex);

    glm::mat4 m_view{1.0f};
    glm::vec3 m_wind{0.0f};
    ParticleRandom m_random;
    ParticleRayTest m_rayTest;
    ParticleShapeSource m_shapeSource;
    std::map<std::uint64_t, std::unique_ptr<ParticleMeshEntry>> m_meshEntries;
    std::map<std::uint16_t, std::unique_ptr<ParticleMeshEntry>> m_shapeMeshEntries;
    std::vector<ParticleMeshEntry*> m_touchedMeshes;
    std::unique_ptr<Particle[]> m_particles;
    std::unique_ptr<ParticleEmitterInstance[]> m_instances;
    ParticleEmitterInstance m_sentinel;
    ParticleEmitterInstance* m_pLastAllocated = nullptr;
    std::uint32_t m_uSearchStart = 0;
    std::uint32_t m_uUsedInstances = 0;
    std::uint32_t m_uParticleId = 0;

    std::vector<std::uint32_t> m_opaque, m_subtract, m_multiply;
    std::uint32_t m_uOpaqueCount = 0, m_uSubtractCount = 0, m_uMultiplyCount = 0;
    rend::ParticleDrawList m_blended{kDrawListCapacity};

    std::vector<ParticleEmitter*> m_registered;
    std::vector<std::uint64_t> m_techniqueKeys;
    std::vector<ParticleTechnique> m_techniques;

    std::unique_ptr<TextureArrayAtlasPacker> m_atlas;
    std::unique_ptr<rend::Renderable> m_renderable;
    ParticleRenderCall m_renderCall{this};
    rend::RenderableProcessor* m_pProcessor = nullptr;
    bool m_bSceneProcessor = false;
    std::uint32_t m_uPassMask = 0;
    rend::PipelineState* m_pInstanceBuffer = nullptr;
    rend::PipelineState* m_pTechniqueBuffer = nullptr;
    std::uint32_t m_uLastDrawCalls = 0;
};

std::unique_ptr<IParticleEngine> createParticleEngine();
