#pragma once
// One running copy of an effect set: its parts start after their delays and live for their
// durations, driven by parameters that curves animate and holders change while it runs. Free
// (placed by position, velocity and rotation) or hosted (following an interactable part). The
// simulation side writes only the fields under "written by the handle" (under the handle's lock);
// everything else is the main thread's.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Effects/EffectSetDefinition.h"
#include "VorlixCommon/Effects/ParticleEngine.h"

class AudioEventInterface;

using EffectParameterMap = std::map<std::uint64_t, TaggedValue>;

struct EffectPartState {
    EffectPart part;
    std::string currentName;
    std::map<ParticleSystemHandle, std::string> lingering;
    glm::mat3 rotation{1.0f};
    glm::vec3 translation{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 instanceOffset{0.0f};
    glm::mat3 offsetRotation{1.0f};
    float elapsed = 0.0f;

    bool expired() const { return part.duration >= 0.0f && elapsed > part.duration; }
    glm::vec3 worldPosition() const;
    glm::quat worldRotation() const;
};

// A point or spot light a running effect shows this frame.
struct EffectLight {
    bool spot = false;
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    glm::vec3 colour{1.0f};
    float radius = 0.0f;
    float outerAngle = 0.0f, innerAngle = 0.0f;
};

class EffectInstance {
public:
    EffectInstance(std::uint64_t setKey, EffectParameterMap parameters, const Vec3f& position, const Vec3f& velocity,
                   const glm::quat& rotation);
    EffectInstance(std::uint64_t setKey, EffectParameterMap parameters, std::int32_t hostId,
                   const Vec3f& offsetPosition, const glm::quat& offsetRotation);

    std::uint64_t getNameHash() const { return m_uNameHash; }
    std::int32_t getHostId() const { return m_iHostId; }
    void initialize(const EffectSetDefinition& definition);
    void update(bool particlesEnabled, float dt);
    bool isFinished() const;
    void synchronize();
    bool onParticleSystemUpdate(ParticleSystemHandle handle);
    bool onParticleSystemRemoved(ParticleSystemHandle handle);

    // ---- Written by the handle during the simulation step --------------------------------------
    std::uint8_t m_kill = 0;
    std::uint8_t m_stop = 0;
    std::uint8_t m_moved = 0;
    glm::vec3 m_position{0.0f};
    glm::vec3 m_velocity{0.0f};
    glm::quat m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_offsetPosition{0.0f};
    glm::quat m_offsetRotation{1.0f, 0.0f, 0.0f, 0.0f};
    EffectParameterMap m_pendingParameters;

    // ---- Main thread -----------------------------------------------------------------------------
    const EffectParameterMap& parameters() const { return m_parameters; }
    const glm::vec3& renderPosition() const { return m_renderPosition; }
    std::size_t particlePartCount() const { return m_particleParts.size(); }
    std::size_t cameraShakePartCount() const { return m_cameraShakeParts.size(); }
    std::size_t lightPartCount() const { return m_lightParts.size(); }
    ParticleSystemHandle particleHandle(std::size_t index) const { return m_particleParts[index].first; }

    // The lights of every running effect this frame; the renderer takes them (at most 256 each).
    static std::vector<EffectLight>& frameLights();

private:
    std::string resolveParticleName(const EffectPart& part) const;
    std::string resolveConditions(const ParameterBindings& bindings, std::string name) const;
    float parameterNumber(std::uint64_t key);
    void followHost();
    void placePart(EffectPartState& state) const;
    ParticleSystemHandle startParticleSystem(const EffectPartState& state, const std::string& name);
    void stopParts(bool now);

    std::uint64_t m_uNameHash = 0;
    std::int32_t m_iHostId = -1;
    float m_fTime = 0.0f;
    bool m_bStarted = false;
    bool m_bStopping = false;
    glm::vec3 m_renderPosition{0.0f};
    glm::vec3 m_renderVelocity{0.0f};
    glm::quat m_renderRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_renderOffsetPosition{0.0f};
    glm::quat m_renderOffsetRotation{1.0f, 0.0f, 0.0f, 0.0f};
    EffectParameterMap m_parameters;
    std::map<std::uint64_t, ParameterCurve> m_curves;
    std::vector<EffectPart> m_effectParts;
    std::vector<std::pair<ParticleSystemHandle, EffectPartState>> m_particleParts;
    std::vector<std::pair<std::shared_ptr<AudioEventInterface>, EffectPartState>> m_audioParts;
    std::vector<EffectPartState> m_lightParts;
    std::vector<EffectPartState> m_cameraShakeParts;
};
