#pragma once
// The play session's registry and scheduler of particle systems: definitions found by 64-bit
// name keys, 4096 handle slots, one-shot requests from any thread started on the main thread
// (each owner's counted until its system ends), and every running system's clock and transform
// handed to the particle engine each frame.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "VorlixCommon/Effects/ParticleEngine.h"
#include "VorlixCommon/Effects/ParticleSystemDefinition.h"
#include "VorlixCommon/Framework/MathTypes.h"

struct ParticleSystemRequest {
    std::string name;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::map<std::uint64_t, TaggedValue> params;
    // Who asked for it (0: nobody in particular); counted as that owner's until the system ends.
    std::uint64_t owner = 0;
};

enum ParticleSystemState : std::uint32_t {
    ParticleSystemState_Stopping = 0,
    ParticleSystemState_Playing = 1,
    ParticleSystemState_Removed = 2,
    ParticleSystemState_Idle = 3,
};

struct ActiveParticleSystem {
    ParticleSystemHandle handle;
    std::uint32_t state = ParticleSystemState_Idle;
    float elapsed = 0.0f;
    float duration = 0.0f;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t updateCount = 0;
    std::uint64_t owner = 0;
};

class ParticleSystemManager {
public:
    static constexpr std::uint32_t kMaxSystems = 4096;
    using Hook = void (*)(ParticleSystemHandle* handle);

    ParticleSystemManager();
    ~ParticleSystemManager();
    ParticleSystemManager(const ParticleSystemManager&) = delete;
    ParticleSystemManager& operator=(const ParticleSystemManager&) = delete;

    // Session set-up: the engine, then the game's own definitions.
    void initialize();
    // The engine draws through the scene's renderable processor.
    void attachRenderer();
    // The loading step: the engine prepares the resources of the registered emitters.
    void loadResources();
    bool areResourcesLoaded() const { return m_bEngineResourcesPrepared; }
    void setViewMatrix(const glm::mat4& view);
    void cleanup() { unloadParticles(); }

    void loadParticles();
    void loadParticleList(const std::string& folder, const std::string& prefix);
    void unloadParticles();
    void setEngine(std::unique_ptr<IParticleEngine> engine) { m_engine = std::move(engine); }
    IParticleEngine* engine() const { return m_engine.get(); }

    // Any thread.
    bool hasParticleSystem(const std::string& name) const;
    void createParticleSystem(const std::string& name, const glm::vec3& position, const glm::quat& rotation,
                              const std::map<std::uint64_t, TaggedValue>& params = {}, std::uint64_t owner = 0);
    // The owner's systems asked for and not ended yet: queued, or running until their last
    // emitter is done (a request that starts nothing ends at once).
    std::uint32_t ownedSystems(std::uint64_t owner) const;
    // The owner's queued requests are dropped; its running systems stop emitting at the next
    // pre-render and end once their particles have.
    void stopOwnedSystems(std::uint64_t owner);

    // Main thread.
    void synchronize();
    void preRender(const Vec3f& wind, float dt);
    ParticleSystemHandle spawnParticleSystem(std::uint64_t key, const glm::vec3& position, const glm::quat& rotation,
                                             const std::map<std::uint64_t, TaggedValue>& params, float duration);
    void setParticleSystemTransform(ParticleSystemHandle handle, bool restart, const glm::vec3& position,
                                    const glm::quat& rotation);
    void setKeyText(std::uint64_t key, const std::string& text) { m_keyTexts[key] = text; }

    Hook onParticleSystemUpdate = nullptr;
    Hook onParticleSystemRemoved = nullptr;

    const std::vector<std::unique_ptr<ParticleSystemDefinition>>& definitions() const { return m_definitions; }
    const ActiveParticleSystem& activeSystem(std::uint16_t index) const { return m_activeSystems[index]; }
    const ParticleSystemInstance& instance(std::uint16_t index) const { return m_instances[index]; }
    const std::vector<ParticleSystemHandle>& active() const { return m_active; }

    void removeStoppedParticleSystems();
    void createQueuedParticleSystems();
    void updateParticleSystems(float dt);

private:
    bool instantiateParticleSystem(std::uint64_t key, std::uint16_t index,
                                   const std::map<std::uint64_t, TaggedValue>& params);
    std::uint16_t allocateIndex();
    // With m_mutex held.
    void releaseOwned(std::uint64_t owner);
    void dropRequestsOf(std::vector<ParticleSystemRequest>& requests, std::uint64_t owner);
    // Main thread: what stopOwnedSystems asked since the last pre-render.
    void applyOwnerStops();

    mutable std::mutex m_mutex;
    std::vector<ParticleSystemRequest> m_queue;
    std::vector<ParticleSystemRequest> m_pending;
    // Under m_mutex: systems not ended by owner, and owners stopped since the last pre-render.
    std::unordered_map<std::uint64_t, std::uint32_t> m_owned;
    std::vector<std::uint64_t> m_ownerStops;
    std::uint16_t m_uNextFresh = 0;
    std::vector<std::uint16_t> m_freedIndices;  // oldest first
    std::uint16_t m_uAllocationCounter = 0;
    std::vector<ParticleSystemHandle> m_active;
    std::unique_ptr<ParticleSystemInstance[]> m_instances;
    std::unique_ptr<ActiveParticleSystem[]> m_activeSystems;
    std::vector<std::unique_ptr<ParticleSystemDefinition>> m_definitions;
    std::map<std::uint64_t, ParticleSystemDefinition*> m_definitionsByKey;
    std::map<std::uint64_t, std::unique_ptr<EmissionMeshPoints>> m_emissionMeshCache;
    std::unique_ptr<IParticleEngine> m_engine;
    std::map<std::uint64_t, std::string> m_keyTexts;
    bool m_bEngineResourcesPrepared = false;
};

extern ParticleSystemManager* g_vorlixParticleSystemManager;
