#pragma once
// Particle system definitions as read from a "particles.json" list and the definition files it
// names: emitters with their look, emission and affectors.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"

namespace Json {
class Value;
}

struct Particle;
struct ParticleEmitterInstance;
class IParticleEngine;

struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;
};

struct ParticleColorKey {
    float time = 0.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

struct ParticleScaleKey {
    float time = 0.0f;
    float scale = 0.0f;
};

// Changes particles over their lives; applied by the engine to every live particle each frame,
// after moving it and before collision, with the clamped but unscaled frame time.
class ParticleEngineAffector {
public:
    virtual ~ParticleEngineAffector() = default;
    virtual void apply(ParticleEmitterInstance& instance, Particle& particle, float dt) const = 0;
};

class TextureAnimatorAffector final : public ParticleEngineAffector {
public:
    void apply(ParticleEmitterInstance& instance, Particle& particle, float dt) const override;
    std::int32_t endRange = 0;
    std::int32_t startRange = 0;
    bool repeat = false;
    float fps = 0.0f;
    std::uint32_t mode = 0;    // 0 over life time, 1 over time, 2 random still frame
    std::uint32_t layout = 0;  // 0 sheet, 1 row, 2 column
};

class ScaleAffector final : public ParticleEngineAffector {
public:
    void apply(ParticleEmitterInstance& instance, Particle& particle, float dt) const override;
    std::vector<ParticleScaleKey> curve;
    std::uint32_t axis = 3;  // x, y, z, uniform
};

class VelocityAffector final : public ParticleEngineAffector {
public:
    void apply(ParticleEmitterInstance& instance, Particle& particle, float dt) const override;
    std::vector<ParticleScaleKey> curve;
    std::uint32_t axis = 3;
    float repeatTime = 1.0f;
    bool local = true;
    bool repeatOverTime = false;
};

class CutoffAffector final : public ParticleEngineAffector {
public:
    void apply(ParticleEmitterInstance& instance, Particle& particle, float dt) const override;
    std::vector<ParticleScaleKey> curve;
    float length = 1.0f;
    float fade = 0.0f;
};

class ColorAffector final : public ParticleEngineAffector {
public:
    void apply(ParticleEmitterInstance& instance, Particle& particle, float dt) const override;
    std::vector<ParticleColorKey> curve;
};

class RotationBySpeedAffector final : public ParticleEngineAffector {
public:
    void apply(ParticleEmitterInstance& instance, Particle& particle, float dt) const override;
    float speed = 0.0f;  // radians per second
    float rangeMin = 0.0f;
    float rangeMax = 0.0f;
};

struct ParticleMaterial {
    std::uint32_t sceneBlend = 1;
    std::string diffuse;
    float softParticlesBias = 0.0f;
    std::string mesh, meshDiffuse, normalMap, asgMap;
    bool alpha = false;
    bool shadows = true;
};

struct EmissionMeshPoint {
    Vec3f position;
    Vec3f normal;
};
using EmissionMeshPoints = std::vector<EmissionMeshPoint>;

// Set up by the engine when it prepares its resources.
struct ParticleMeshEntry;
struct ParticleEmitterRenderData {
    std::uint32_t technique = 0;
    // Mesh particles: the shared batch of the definition's mesh and textures (owned by the engine).
    ParticleMeshEntry* meshEntry = nullptr;
    std::array<float, 4> atlasRect{0.0f, 0.0f, 1.0f, 1.0f};  // u, v, width, height
    float textureLayer = 0.0f;
    std::uint64_t atlasImage = 0;  // the atlas key of the texture drawn
};

struct ParticleEmitter {
    std::uint32_t renderType = 0;  // 0 billboard, 1 mesh
    std::int32_t quota = 0;
    ParticleMaterial material;
    std::array<float, 3> size{1.0f, 1.0f, 0.0f};
    std::int32_t sort = 0;
    float sortOffset = 0.0f;
    std::uint32_t billboardType = 0;
    std::uint32_t billboardOrigin = 0;
    Vec3f billboardOrientation;
    std::int32_t textureRows = 1, textureColumns = 1;
    std::uint32_t params = 0;
    float emissionInterval = 1.0f;
    Vec3f position;
    std::uint32_t directionType = 0;
    Vec3f direction{0.0f, 0.0f, 1.0f};
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t emissionMode = 0;  // 0 default, 1 burst, 2 loop
    float delay = 0.0f, duration = 0.0f, repeatDelay = 0.0f;
    FloatRange timeToLive{1.0f, 1.0f}, velocity{1.0f, 1.0f}, friction, rotation, rotationSpeed;
    Vec3f rotationAxis{0.0f, 0.0f, 1.0f};
    FloatRange angle{1.0f, 1.0f};
    Vec3f sizeMin{1.0f, 1.0f, 1.0f}, sizeMax{1.0f, 1.0f, 1.0f};
    Vec3f forceVector;
    float glowStrength = 0.0f;
    FloatRange glowExposure, wind;
    std::uint32_t subEmitEvent = 0;  // 0 death, 1 birth
    std::uint32_t startColorMode = 0;
    std::uint32_t collision = 0;     // 0 none, 1 die, 2 bounce
    FloatRange bounce{0.5f, 0.5f};
    float lifetimeKeep = 1.0f;
    float colorFraction = 0.0f;
    std::vector<ParticleColorKey> startGradient;
    std::uint32_t shape = 0;  // point, box, circle, sphere, mesh, cone
    bool surface = false;
    Vec3f shapeParams;
    const EmissionMeshPoints* emissionPoints = nullptr;
    bool keepLocal = false;
    bool inheritVelocity = false;
    std::vector<std::unique_ptr<ParticleEngineAffector>> affectors;
    std::vector<ParticleEmitter> subEmitters;
    float timeScale = 1.0f;
    float cutoffLength = 10.0f;
    float cutoffFade = 0.01f;
    bool hasBirthSubEmitters = false, hasDeathSubEmitters = false, hidden = false;

    ParticleEmitterRenderData render;
};

struct ParticleSystemDesc {
    std::string folder;
    std::uint32_t paramsMask = 0;
    std::vector<ParticleEmitter> emitters;
};

struct ParticleSystemDefinition {
    std::string name;
    std::string path;
    std::string folder;
    std::uint64_t lastWriteTime = 0;
    ParticleSystemDesc system;
};

// What reading a definition needs beyond the file: the shared emission meshes and the engine that
// is told of every visible emitter (either may be null).
struct ParticleReadContext {
    std::map<std::uint64_t, std::unique_ptr<EmissionMeshPoints>>* emissionMeshCache = nullptr;
    IParticleEngine* engine = nullptr;
};

// A content path below the definition's folder: empty text stays empty; absolute paths, ".."
// parts and control characters are refused (logged, empty result) so data never reaches outside
// its folder.
std::string particleContentPath(const std::string& folder, const std::string& text, const char* key);

bool loadDefinitionFile(ParticleSystemDefinition& definition, const ParticleReadContext& context);
void parseSystem(ParticleSystemDesc& system, const std::string& folder, const Json::Value& root,
                 const ParticleReadContext& context);
void parseEmitter(const Json::Value& entry, ParticleSystemDesc& system, ParticleEmitter& emitter, float velocityScale,
                  float timeScale, float sizeScale, const ParticleReadContext& context);
std::unique_ptr<ParticleEngineAffector> parseAffector(const Json::Value& entry, ParticleEmitter& emitter);
void parseColorCurve(std::vector<ParticleColorKey>& curve, const Json::Value& array);
void parseScaleCurve(std::vector<ParticleScaleKey>& curve, const Json::Value& array);
