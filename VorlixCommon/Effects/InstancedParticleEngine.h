#pragma once
// The particle engine behind IParticleEngine: 65536 particle slots and 4096 emitter instances,
// allocated once; blocks of 2 x quota slots handed out first fit; each frame an instance reads
// its live particles from one half of its block and writes the survivors and the new particles
// into the other. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "VorlixCommon/Effects/ParticleEngine.h"
#include "VorlixCommon/renderer/ParticleDrawList.h"

namespace rend {
class BillboardBatch;
class RenderableProcessor;
}

class InstancedParticleEngine final : public IParticleEngine {
public:
    static constexpr std::uint32_t kDrawListCapacity = 65536;

    InstancedParticleEngine();
    ~InstancedParticleEngine() override;

    void clearAllEmitters() override;
    void clearTextureAtlas() override {}
    void clearRegisteredEmitters() override { m_registered.clear(); }
    void registerEmitter(ParticleEmitter& emitter) override { m_registered.push_back(&emitter); }
    void prepareResources() override;
    void startParticleSystem(ParticleSystemInstance& instance, const ParticleSystemDesc& system) override;
    void update(float dt, const glm::vec3& wind) override;
    void setCamera(const glm::mat4& view) override { m_view = view; }

    // Draws through the renderable processor (the scene's when none is given) from the next
    // update on.
    void attachRenderer(rend::RenderableProcessor* processor = nullptr);

    ParticleRandom& random() { return m_random; }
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

private:
    ParticleEmitterInstance* allocateInstance(std::uint32_t slots);
    void freeInstance(ParticleEmitterInstance* instance);
    ParticleEmitterInstance* startEmitter(const ParticleEmitter& emitter, ParticleSystemInstance& system);
    void emit(ParticleEmitterInstance& instance, Particle* destination, std::uint32_t& count, std::uint32_t survivors,
              std::uint32_t destinationStart);
    void drawBillboards();

    glm::mat4 m_view{1.0f};
    glm::vec3 m_wind{0.0f};
    ParticleRandom m_random;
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
    std::unique_ptr<rend::BillboardBatch> m_batch;
};

std::unique_ptr<IParticleEngine> createParticleEngine();
