#pragma once
// The particle engine: a fixed pool of particles and emitter instances simulated once per
// rendered frame on the main thread, and the system records the particle system manager shares
// with it.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "VorlixCommon/Effects/ParticleSystemDefinition.h"
#include "VorlixCommon/renderer/TaggedValue.h"

// Slot index in the low 16 bits, allocation number in the high 16 bits.
struct ParticleSystemHandle {
    std::uint16_t index = 0xFFFF;
    std::uint16_t allocation = 0;

    std::uint32_t bits() const { return std::uint32_t(index) | (std::uint32_t(allocation) << 16); }
    bool isValid() const { return index != 0xFFFF; }
    friend bool operator==(const ParticleSystemHandle&, const ParticleSystemHandle&) = default;
    friend bool operator<(const ParticleSystemHandle& a, const ParticleSystemHandle& b) { return a.bits() < b.bits(); }
};

// What the engine reads and writes of one running system.
struct ParticleSystemInstance {
    ParticleSystemInstance();
    std::uint32_t emitState = 1;  // 0 stop emitting, 1 emit, 2 removed
    std::int32_t liveCount = 0;   // emitters still running
    std::uint32_t serial = 0;
    std::uint64_t nameHash = 0;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 tint{1.0f};
    glm::vec3 deltaPosition{0.0f};
    glm::quat deltaRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::map<std::uint64_t, TaggedValue> params;
};

// One pool slot. The first 80 bytes are also a billboard's GPU instance record.
struct Particle {
    float position[3];
    float rotation;
    float uvOffset[2];
    float uvSize[2];
    float scale[3];
    std::uint32_t technique;
    float direction[3];
    float depth;
    float glowStrength;
    float glowExposure;
    float cutoff;
    std::uint32_t colorPacked;
    // Not drawn.
    float age;
    float lifetime;
    float velocity[3];
    float friction;
    float rotationSpeed;
    float baseSize[3];
    float windFactor;
    float baseColor[4];
    float color[4];
    float orientation[4];  // x, y, z, w
    std::uint32_t id;
    std::uint32_t random;
};
static_assert(offsetof(Particle, colorPacked) == 76, "the instance record is 80 bytes");
static_assert(offsetof(Particle, age) == 80, "private fields follow the instance record");

struct ParticleEmitterInstance {
    const ParticleEmitter* definition = nullptr;
    ParticleSystemInstance* system = nullptr;
    // Mesh particles whose mesh comes from the system's "Renderable" shape; null: the definition's.
    ParticleMeshEntry* meshEntry = nullptr;
    bool orphaned = false;
    glm::vec3 offset{0.0f};
    float time = 0.0f;
    float accumulator = 0.0f;
    std::uint32_t particleCount = 0;
    std::uint32_t parentParticleId = 0;
    ParticleEmitterInstance* parent = nullptr;
    std::vector<ParticleEmitterInstance*> children;
    std::uint32_t blockStart = 0, blockSize = 0, freeAfter = 0;
    ParticleEmitterInstance* next = nullptr;
    ParticleEmitterInstance* previous = nullptr;
    bool inUse = false;
    bool halfToggle = false;
};

// The engine's random numbers: uniform integers 0 .. 32767 from a seedable generator, so that
// ranges come out as the data means on every platform and tests can repeat a run.
class ParticleRandom {
public:
    explicit ParticleRandom(std::uint32_t seed = 1) : m_state(seed) {}
    void seed(std::uint32_t seed) { m_state = seed; }
    std::uint32_t next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 16) & 0x7FFFu;
    }
    float unit() { return float(next()) / 32767.0f; }
    float in(const FloatRange& range) { return range.min + (range.max - range.min) * unit(); }

private:
    std::uint32_t m_state;
};

// A billboard draw list entry for the blended list.
struct ParticleBlendRecord {
    std::uint32_t slot = 0;
    std::uint32_t serial = 0;
    std::int32_t sort = 0;
    double key = 0.0;
};

class IParticleEngine {
public:
    virtual ~IParticleEngine() = default;
    virtual void clearAllEmitters() = 0;
    virtual void clearTextureAtlas() = 0;
    virtual void clearRegisteredEmitters() = 0;
    virtual void registerEmitter(ParticleEmitter& emitter) = 0;
    virtual void prepareResources() = 0;
    virtual void startParticleSystem(ParticleSystemInstance& instance, const ParticleSystemDesc& system) = 0;
    virtual void update(float dt, const glm::vec3& wind) = 0;
    virtual void setCamera(const glm::mat4& view) = 0;
};

// Pool sizes.
inline constexpr std::uint32_t kParticlePoolSize = 65536;
inline constexpr std::uint32_t kParticleEmitterInstances = 4096;
