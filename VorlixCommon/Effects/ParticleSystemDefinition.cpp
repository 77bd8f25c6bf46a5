/*
 * Turns the JSON text of a particle definition into the emitter structures the engine runs.
 * Loading reads and parses the file, resets the target system, sizes its emitter list once and
 * then fills the emitters in place, recursing for sub-emitters. Small typed readers fetch the
 * values and put a default where one is missing or of the wrong type, so one bad value does not
 * stop the rest. Order matters within an emitter: rate and lifetime come before the quota, the
 * shape name before its parameters, and the cutoff defaults before the affectors. A finished
 * emitter is handed to the engine by reference, and emission mesh points belong to the shared
 * cache while emitters only point at them.
 */
#include "VorlixCommon/Effects/ParticleSystemDefinition.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <glm/gtc/quaternion.hpp>
#include <json/json.h>

#include "VorlixCommon/Constants/MathConstants.h"
#include "VorlixCommon/Constants/ParticleVocabulary.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/ParticleEngine.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"

// The reader belongs to the particle system manager and reports as it.
#define PARTICLE_DEF_ERROR(...) ::logErrorAt("ParticleSystemManager", __LINE__, 0u, __VA_ARGS__)

namespace {

// An unknown word is not reported; it quietly becomes the value passed as missing, so a misspelled
// mode in a definition looks the same as the default.
std::uint32_t lookUpParticleName(const std::string& text, const ParticleWordMap& map, std::uint32_t missing)
{
    const auto found = map.find(text);
    return found != map.end() ? static_cast<std::uint32_t>(found->second) : missing;
}

// The object test has to come first, because isMember is only valid on an object or null. A JSON
// null counts as absent, so "key": null selects the default without a report.
bool hasValue(const Json::Value& object, const char* key)
{
    return object.isObject() && object.isMember(key) && !object[key].isNull();
}

// Wrong types (a text where a number belongs) keep the default and are reported; the rest of the
// definition still reads.
float particleNumber(const Json::Value& object, const char* key, float fallback)
{
    if (!hasValue(object, key))
        return fallback;
    const Json::Value& value = object[key];
    // A boolean is accepted as a number: true reads as 1 and false as 0.
    if (value.isNumeric() || value.isBool())
        return value.asFloat();
    PARTICLE_DEF_ERROR("'", key, "' is not a number");
    return fallback;
}

// Whole numbers in range pass straight through. A fraction is cut toward zero, so 2.7 gives 2 and
// -2.7 gives -2.
std::int32_t particleInteger(const Json::Value& object, const char* key, std::int32_t fallback)
{
    if (!hasValue(object, key))
        return fallback;
    const Json::Value& value = object[key];
    if (value.isInt())
        return value.asInt();
    if (value.isNumeric()) {
        const double d = value.asDouble();
        // Converting a double outside the 32-bit range to an integer is undefined in C++, so the
        // range is tested before the cast; 3000000000 is reported and gives the fallback.
        if (d >= -2147483648.0 && d <= 2147483647.0)
            return static_cast<std::int32_t>(d);
    }
    PARTICLE_DEF_ERROR("'", key, "' is not an integer");
    return fallback;
}

std::string particleText(const Json::Value& object, const char* key, const char* fallback)
{
    if (!hasValue(object, key))
        return fallback;
    const Json::Value& value = object[key];
    if (value.isString())
        return value.asString();
    PARTICLE_DEF_ERROR("'", key, "' is not a text");
    return fallback;
}

// Unlike the number and text readers, a wrong type is not reported here; 1 or "true" gives the
// fallback, not true.
bool particleBool(const Json::Value& object, const char* key, bool fallback)
{
    if (!hasValue(object, key))
        return fallback;
    const Json::Value& value = object[key];
    return value.isBool() ? value.asBool() : fallback;
}

// The fallback applies only when the whole key is absent. Once the key is there, each missing
// component is 0: {"x": 2} with a fallback of {1, 1, 1} reads as {2, 0, 0}.
Vec3f particleVector(const Json::Value& object, const char* key, const Vec3f& fallback)
{
    if (!hasValue(object, key))
        return fallback;
    const Json::Value& v = object[key];
    return {particleNumber(v, "x", 0.0f), particleNumber(v, "y", 0.0f), particleNumber(v, "z", 0.0f)};
}

// The plain key wins over the "_min" and "_max" pair and sets both ends: "velocity": 3 gives {3,
// 3}. Without it, each end takes the fallback on its own, so "velocity_min": 0.5 alone with a
// fallback of 1 gives {0.5, 1}.
FloatRange particleRange(const Json::Value& object, const std::string& key, float fallback)
{
    if (hasValue(object, key.c_str())) {
        const float v = particleNumber(object, key.c_str(), fallback);
        return {v, v};
    }
    return {particleNumber(object, (key + "_min").c_str(), fallback),
            particleNumber(object, (key + "_max").c_str(), fallback)};
}

// "duration", "delay", "repeat_delay": only a number or a boolean replaces the default.
float particleTiming(const Json::Value& object, const char* key)
{
    if (!hasValue(object, key))
        return 0.0f;
    const Json::Value& value = object[key];
    return value.isNumeric() || value.isBool() ? value.asFloat() : 0.0f;
}

// Gives the emitter the points of a mesh file, from the cache if another emitter has already
// loaded the same path. Every way out without points sets the shape back to 0, a point, so that
// shape 4 is not left without a point list.
void readEmissionMesh(const Json::Value& p, ParticleSystemDesc& system, ParticleEmitter& emitter,
                      const ParticleReadContext& context)
{
    if (!hasValue(p, "emission_mesh") || !p["emission_mesh"].isString()) {
        emitter.shape = 0;
        return;
    }
    const std::string path = particleContentPath(system.folder, p["emission_mesh"].asString(), "emission_mesh");
    const std::uint64_t key = hashName64(path);
    // The scale is kept per emitter and not worked into the points, because the cached points are
    // shared by emitters that may ask for different scales.
    emitter.shapeParams = particleVector(p, "emission_mesh_scale", {1.0f, 1.0f, 1.0f});
    if (context.emissionMeshCache != nullptr) {
        const auto found = context.emissionMeshCache->find(key);
        if (found != context.emissionMeshCache->end()) {
            emitter.emissionPoints = found->second.get();
            return;
        }
    }
    // The emitter holds only a raw pointer, so without a cache nothing would own freshly loaded
    // points; the mesh is then not loaded at all.
    if (path.empty() || context.emissionMeshCache == nullptr) {
        emitter.shape = 0;
        return;
    }
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(expandEnginePath(path), aiProcess_Triangulate | aiProcess_GenNormals);
    // A failed import leaves no cache entry, so the next emitter that names this path tries the
    // file again.
    if (scene == nullptr) {
        emitter.shape = 0;
        return;
    }
    auto points = std::make_unique<EmissionMeshPoints>();
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        // Vertices are taken from each mesh as stored, without the transforms of the scene's
        // nodes. Positions are rotated and reduced to a quarter; normals get the rotation alone,
        // so their length stays as it was.
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const glm::vec3 position =
                rotationX90 * (glm::vec3(mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z) * 0.25f);
            glm::vec3 normal(0.0f, 0.0f, 1.0f);
            if (mesh->mNormals != nullptr)
                normal = rotationX90 * glm::vec3(mesh->mNormals[v].x, mesh->mNormals[v].y, mesh->mNormals[v].z);
            points->push_back({{position.x, position.y, position.z}, {normal.x, normal.y, normal.z}});
        }
    }
    // The raw pointer must be taken before the move empties points. It stays valid as long as the
    // cache keeps this entry, so the cache has to outlive the emitters that use it.
    emitter.emissionPoints = points.get();
    (*context.emissionMeshCache)[key] = std::move(points);
}

// The meaning of the three shapeParams slots depends on the shape: for a circle they hold radius
// and angle, for a box width, height and depth. They are zeroed first, so a point or a shape that
// uses fewer slots carries no leftovers. The shape must already be set by the caller.
void readShape(const Json::Value& p, ParticleSystemDesc& system, ParticleEmitter& emitter,
               const ParticleReadContext& context)
{
    emitter.shapeParams = {};
    emitter.surface = particleBool(p, "surface", false);
    switch (emitter.shape) {
    case 1:
        emitter.shapeParams = {particleNumber(p, "box_width", 0.0f), particleNumber(p, "box_height", 0.0f),
                               particleNumber(p, "box_depth", 0.0f)};
        break;
    case 2:
        emitter.shapeParams = {particleNumber(p, "radius", 0.0f), particleNumber(p, "circle_angle", 0.0f), 0.0f};
        break;
    case 3:
        emitter.shapeParams = {particleNumber(p, "sphere_radius", 0.0f), 0.0f, 0.0f};
        break;
    case 4:
        readEmissionMesh(p, system, emitter, context);
        break;
    case 5:
        emitter.shapeParams = {particleNumber(p, "cone_radius", 0.0f), particleNumber(p, "cone_angle", 0.0f), 0.0f};
        break;
    default:
        break;
    }
}

// Three spellings are tried in order: "size" for one fixed size, "size_min" with "size_max" for a
// uniform range, then width, height and depth ranges per axis. The defaults are scaled too: with
// sizeScale 0.5 and only "width": 4 given, both ends become {2, 0.5, 0.5}.
void readSize(const Json::Value& p, ParticleEmitter& emitter, float sizeScale)
{
    if (hasValue(p, "size")) {
        const float s = particleNumber(p, "size", 1.0f);
        emitter.sizeMin = emitter.sizeMax = {s, s, s};
    } else if (hasValue(p, "size_min")) {
        const float lo = particleNumber(p, "size_min", 0.0f), hi = particleNumber(p, "size_max", 0.0f);
        emitter.sizeMin = {lo, lo, lo};
        emitter.sizeMax = {hi, hi, hi};
    } else {
        const FloatRange w = particleRange(p, "width", 1.0f), h = particleRange(p, "height", 1.0f),
                         d = particleRange(p, "depth", 1.0f);
        emitter.sizeMin = {w.min, h.min, d.min};
        emitter.sizeMax = {w.max, h.max, d.max};
    }
    for (Vec3f* v : {&emitter.sizeMin, &emitter.sizeMax}) {
        v->x *= sizeScale;
        v->y *= sizeScale;
        v->z *= sizeScale;
    }
}

}  // namespace

// Folder and text are joined without adding a separator, so the folder must end with its own:
// "Fx/" and "fire.tga" give "Fx/fire.tga".
std::string particleContentPath(const std::string& folder, const std::string& text, const char* key)
{
    if (text.empty())
        return {};
    // A colon in second place refuses drive prefixes, both "C:/a.tga" and "C:a.tga".
    bool escapes = text.front() == '/' || text.front() == '\\' || text.front() == '$' || hasControlCharacter(text) ||
                   (text.size() > 1 && text[1] == ':');
    std::size_t start = 0;
    // Compares whole path parts, split at either kind of slash, so "a/../b" is refused while
    // "a..b" passes. The bound includes text.size() because a path ending in a slash has a last,
    // empty part; the step past the end then stops the loop.
    while (!escapes && start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            escapes = true;
        start = end + 1;
    }
    if (escapes) {
        PARTICLE_DEF_ERROR("'", key, "' leaves the particle folder: '", printablePath(text), "'");
        return {};
    }
    return folder + text;
}

// Keys keep the order of the file and are neither sorted nor clamped here.
void parseColorCurve(std::vector<ParticleColorKey>& curve, const Json::Value& array)
{
    curve.clear();
    if (!array.isArray())
        return;
    for (const Json::Value& element : array) {
        ParticleColorKey key;
        key.time = particleNumber(element, "time", 0.0f);
        // An element that is not an object or has no color still adds a key, with every channel at
        // 0, alpha included.
        const Json::Value color = element.isObject() ? element["color"] : Json::Value();
        key.r = particleNumber(color, "r", 0.0f);
        key.g = particleNumber(color, "g", 0.0f);
        key.b = particleNumber(color, "b", 0.0f);
        key.a = particleNumber(color, "a", 0.0f);
        curve.push_back(key);
    }
}

// Appends without clearing, unlike the color version. The affectors below call it with the empty
// curve of a newly made object.
void parseScaleCurve(std::vector<ParticleScaleKey>& curve, const Json::Value& array)
{
    if (!array.isArray())
        return;
    for (const Json::Value& element : array)
        curve.push_back({particleNumber(element, "time", 0.0f), particleNumber(element, "scale", 0.0f)});
}

// Makes the affector named by the entry, or returns null for one that is disabled or unknown; the
// caller leaves nulls out of its list. The enabled test comes before the names are compared, so a
// disabled entry with an unknown name is not reported.
std::unique_ptr<ParticleEngineAffector> parseAffector(const Json::Value& entry, ParticleEmitter& emitter)
{
    const std::string name = particleText(entry, "name", "");
    if (!particleBool(entry, "enabled", true))
        return nullptr;
    const Json::Value points = entry.isObject() ? entry["control_point"] : Json::Value();
    if (name == "TextureAnimator") {
        auto a = std::make_unique<TextureAnimatorAffector>();
        a->endRange = particleInteger(entry, "end_texture_coords_range", 0);
        a->startRange = particleInteger(entry, "start_texture_coords_range", 0);
        a->repeat = particleBool(entry, "repeat", false);
        a->fps = particleNumber(entry, "fps", 0.0f);
        // A random start frame overrides whatever "mode" says.
        if (particleBool(entry, "texture_start_random", false))
            a->mode = 2;
        else
            a->mode = lookUpParticleName(particleText(entry, "mode", "over_life_time"),
                                         particleSpriteAnimationMap, 0);
        a->layout = lookUpParticleName(particleText(entry, "animation", "sheet"), particleSheetLayoutMap, 0);
        return a;
    }
    if (name == "Scale") {
        auto a = std::make_unique<ScaleAffector>();
        // An axis the map does not hold scales uniformly.
        a->axis = lookUpParticleName(particleText(entry, "axis", "uniform-scale"),
                                     particleScaleAxisMap, 3);
        parseScaleCurve(a->curve, points);
        return a;
    }
    if (name == "Velocity") {
        auto a = std::make_unique<VelocityAffector>();
        a->axis = lookUpParticleName(particleText(entry, "axis", "uniform"), particleAxisMap, 3);
        a->local = particleBool(entry, "local", true);
        a->repeatOverTime = particleBool(entry, "repeat_over_time", false);
        a->repeatTime = particleNumber(entry, "repeat_time", 1.0f);
        parseScaleCurve(a->curve, points);
        return a;
    }
    if (name == "Cutoff") {
        auto a = std::make_unique<CutoffAffector>();
        a->length = particleNumber(entry, "length", 1.0f);
        a->fade = particleNumber(entry, "fade", 0.0f);
        // Raises zero, negative and tiny fades to a small positive value; the negated comparison
        // also catches NaN. The default of 0 therefore ends up as 0.00001.
        if (!(a->fade > 0.00001f))
            a->fade = 0.00001f;
        parseScaleCurve(a->curve, points);
        // The emitter gets a copy of length and fade, so with several Cutoff entries the last
        // enabled one decides the emitter's values.
        emitter.cutoffLength = a->length;
        emitter.cutoffFade = a->fade;
        return a;
    }
    if (name == "Color") {
        auto a = std::make_unique<ColorAffector>();
        parseColorCurve(a->curve, points);
        return a;
    }
    if (name == "RotationBySpeed") {
        auto a = std::make_unique<RotationBySpeedAffector>();
        // Definitions give degrees per second and the affector stores radians: 90 becomes about
        // 1.5708.
        a->speed = particleNumber(entry, "speed", 0.0f) * 0.017453292f;
        const Json::Value range = entry.isObject() ? entry["range"] : Json::Value();
        a->rangeMin = particleNumber(range, "min", 0.0f);
        a->rangeMax = particleNumber(range, "max", 0.0f);
        if (a->rangeMax == a->rangeMin)
            a->rangeMax += 1.1920929e-07f;
        return a;
    }
    PARTICLE_DEF_ERROR("Failed to allocate affector : '", name, "'");
    return nullptr;
}

// Fills one emitter and then its place in the whole: it adds to the system's parameter mask and
// registers with the engine. Emission values come from the first element of the "emitter" array,
// or from the emitter object itself when there is none; further elements are ignored. The three
// scales are passed unchanged to sub-emitters.
void parseEmitter(const Json::Value& e, ParticleSystemDesc& system, ParticleEmitter& emitter, float velocityScale,
                  float timeScale, float sizeScale, const ParticleReadContext& context)
{
    if (!e.isObject()) {
        PARTICLE_DEF_ERROR("An emitter is not an object");
        emitter.hidden = true;
        return;
    }
    // A hidden emitter stops here: its other fields keep their defaults, its sub-emitters are not
    // read and the engine is not told of it.
    emitter.hidden = particleBool(e, "hidden", false);
    if (emitter.hidden)
        return;

    if (hasValue(e, "sub") && e["sub"].isArray()) {
        const Json::Value& subs = e["sub"];
        // Sized once before the loop, since each sub-emitter is registered by reference while it
        // sits in this vector; growing the vector later would move the elements.
        emitter.subEmitters.resize(subs.size());
        for (Json::ArrayIndex i = 0; i < subs.size(); ++i) {
            parseEmitter(subs[i], system, emitter.subEmitters[i], velocityScale, timeScale, sizeScale, context);
            const ParticleEmitter& sub = emitter.subEmitters[i];
            // Hidden sub-emitters must not set the flags below: their event is still the default 0
            // and would count as a death emitter.
            if (sub.hidden)
                continue;
            if (sub.subEmitEvent == 1)
                emitter.hasBirthSubEmitters = true;
            else if (sub.subEmitEvent == 0)
                emitter.hasDeathSubEmitters = true;
        }
    }

    // Technique.
    emitter.renderType = lookUpParticleName(particleText(e, "particle", "billboard"), particleRenderTypeMap, 0);
    const std::int32_t quotaAsked = particleInteger(e, "visual_particle_quota", 1);
    if (emitter.renderType == 0)
        emitter.size = {particleNumber(e, "default_particle_width", 1.0f), particleNumber(e, "default_particle_height", 1.0f),
                        particleNumber(e, "default_particle_depth", 0.0f)};
    else
        emitter.size = {particleNumber(e, "default_mesh_width", 1.0f), particleNumber(e, "default_mesh_height", 1.0f),
                        particleNumber(e, "default_mesh_depth", 0.0f)};
    emitter.billboardType =
        lookUpParticleName(particleText(e, "billboard_type", "world"), particleOrientationMap, 0);
    emitter.sort = particleInteger(e, "sort", 0);
    emitter.sortOffset = particleNumber(e, "sort_offset", 0.0f);
    emitter.billboardOrigin = lookUpParticleName(
        particleText(e, "billboard_origin", "center"),
        particleAnchorMap,
        0);
    emitter.billboardOrientation = particleVector(e, "billboard_orientation", {});
    // Keeps the sheet at one row and one column or more, whatever the file says.
    emitter.textureRows = std::max(1, particleInteger(e, "texture_coords_rows", 1));
    emitter.textureColumns = std::max(1, particleInteger(e, "texture_coords_columns", 1));
    emitter.timeScale = timeScale;

    // Material.
    const Json::Value& m = hasValue(e, "material") ? e["material"] : e;
    // The render type decides which texture keys are read; the other set keeps its defaults. The
    // keys may sit in a "material" object or directly on the emitter.
    if (emitter.renderType == 1) {
        emitter.material.mesh = particleContentPath(system.folder, particleText(m, "mesh", "Mesh/cube.fbx"), "mesh");
        emitter.material.meshDiffuse = particleContentPath(system.folder, particleText(m, "mesh_diffuse", ""), "mesh_diffuse");
        emitter.material.normalMap = particleContentPath(system.folder, particleText(m, "normal_map", ""), "normal_map");
        emitter.material.asgMap = particleContentPath(system.folder, particleText(m, "ASG_map", ""), "ASG_map");
        emitter.material.alpha = particleBool(m, "alpha", false);
    } else {
        emitter.material.diffuse =
            particleContentPath(system.folder, particleText(m, "diffuse", "Textures/missing_tex.tga"), "diffuse");
        emitter.material.sceneBlend = lookUpParticleName(particleText(m, "scene_blend", "addative"),
                                                         particleBlendModeMap,
                                                         1);
        emitter.material.shadows = particleBool(m, "shadows", true);
        // Read from the emitter itself even when the other values come from a nested "material".
        // The default of 512 comes out at about 682.7.
        emitter.material.softParticlesBias = particleNumber(e, "soft_particles_bias", 512.0f) * 0.0006667111f * 1999.9f;
    }

    // Emission.
    const Json::Value& p = hasValue(e, "emitter") && e["emitter"].isArray() && !e["emitter"].empty() ? e["emitter"][0] : e;
    // Negative values become 0 before the unsigned cast; otherwise -1 would turn into a mask with
    // all 32 bits set and spread into the system's mask.
    emitter.params = static_cast<std::uint32_t>(std::max(0, particleInteger(p, "params", 0)));
    emitter.colorFraction = particleNumber(p, "color_fraction", 0.0f);
    emitter.subEmitEvent = lookUpParticleName(particleText(p, "sub_emit", "death"), particleLifeEventMap, 0);
    emitter.shape = lookUpParticleName(particleText(p, "type", "point"),
                                       particleEmitterShapeMap, 0);
    // The mode is read from the outer emitter object but the gradient from the emission part, and
    // the gradient is parsed only for mode 1.
    emitter.startColorMode = lookUpParticleName(particleText(e, "start_color", "solid"), particleColorModeMap, 0);
    if (emitter.startColorMode == 1 && hasValue(p, "gradient") && p["gradient"].isObject())
        parseColorCurve(emitter.startGradient, p["gradient"]["control_point"]);
    float rate = particleNumber(p, "emission_rate", 1.0f);
    if (!(rate >= 0.0f)) {
        // A negative rate would make a negative quota that sizes the engine's buffers.
        PARTICLE_DEF_ERROR("'emission_rate' is negative; the emitter emits nothing");
        rate = 0.0f;
    }
    // A rate of 20 gives an interval of 0.05. A rate of 0 gives infinity instead of a division by
    // zero, and the quota below then comes out as 0 as well.
    emitter.emissionInterval = rate > 0.0f ? 1.0f / rate : std::numeric_limits<float>::infinity();
    emitter.surface = particleBool(p, "surface", false);
    emitter.timeToLive = particleRange(p, "time_to_live", 1.0f);
    emitter.angle = particleRange(p, "angle", 1.0f);
    emitter.velocity = particleRange(p, "velocity", 1.0f);
    emitter.velocity.min *= velocityScale;
    emitter.velocity.max *= velocityScale;
    emitter.friction = particleRange(p, "friction", 0.0f);
    emitter.wind = particleRange(p, "wind", 0.0f);
    // Only a real true switches glow on; the number 1 does not. With glow on, a missing strength
    // is 0 and a missing exposure is 1, while with glow off both are 0.
    if (hasValue(p, "glow") && p["glow"].isBool() && p["glow"].asBool()) {
        const Json::Value& strength = p["glow_strength"];
        emitter.glowStrength = strength.isNumeric() || strength.isBool() ? strength.asFloat() : 0.0f;
        emitter.glowExposure = particleRange(p, "glow_exposure", 1.0f);
    } else {
        emitter.glowStrength = 0.0f;
        emitter.glowExposure = {};
    }
    readSize(p, emitter, sizeScale);
    emitter.duration = particleTiming(p, "duration");
    emitter.delay = particleTiming(p, "delay");
    emitter.repeatDelay = particleTiming(p, "repeat_delay");
    emitter.emissionMode =
        lookUpParticleName(particleText(p, "emission_mode", "default"), particleEmissionModeMap, 0);
    emitter.collision = lookUpParticleName(particleText(p, "collision", "none"), particleCollisionMap, 0);
    emitter.bounce = particleRange(p, "bounce", 0.5f);
    emitter.lifetimeKeep = 1.0f - particleNumber(p, "lifetime_loss", 0.0f);
    emitter.rotation = particleRange(p, "rotation", 0.0f);
    emitter.rotationSpeed = particleRange(p, "rotation_speed", 0.0f);
    Vec3f axis = particleVector(p, "rotation_axis", {0.0f, 0.0f, 1.0f});
    // The axis is stored at unit length: {0, 3, 4} becomes {0, 0.6, 0.8}. A zero vector cannot be
    // normalised and falls back to the z axis. The direction below is stored just as given.
    const float axisLength = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (axisLength > 0.0f)
        axis = {axis.x / axisLength, axis.y / axisLength, axis.z / axisLength};
    else
        axis = {0.0f, 0.0f, 1.0f};
    emitter.rotationAxis = axis;
    emitter.direction = particleVector(p, "direction", {0.0f, 0.0f, 1.0f});
    emitter.position = particleVector(p, "position", {});
    emitter.forceVector = particleVector(p, "force_vector", {});
    emitter.directionType = lookUpParticleName(particleText(p, "direction_type", "constant"),
                                               particleParameterSourceMap, 0);
    // Without a "color" the emitter keeps opaque white. With one, missing channels are 0, so {"r":
    // 1} has an alpha of 0.
    if (hasValue(p, "color")) {
        const Json::Value& c = p["color"];
        emitter.color = {particleNumber(c, "r", 0.0f), particleNumber(c, "g", 0.0f), particleNumber(c, "b", 0.0f),
                         particleNumber(c, "a", 0.0f)};
    }
    emitter.keepLocal = particleBool(p, "keep_local", false);
    emitter.inheritVelocity = particleBool(p, "inherit_velocity", false);

    // Bits are only ever added here, by sub-emitters too, which is why parseSystem zeroes the mask
    // before it reads any emitter.
    system.paramsMask |= emitter.params;
    // Has to follow the lookup of the shape name, and may set the shape back to 0 when the
    // emission mesh cannot be used.
    readShape(p, system, emitter, context);

    // Quota: the asked budget, bounded by what the rate and lifetime can fill, and by 4096.
    const double byRate = std::ceil(double(emitter.timeToLive.max) * double(rate));
    // Adds five percent of the rate, rounded up, twice as headroom. With a lifetime of 2 and a
    // rate of 10, byRate is 20, the margin is 1 and fill is 22, so an asked quota of 50 is cut to
    // 22 and one of 5 stays 5.
    const double margin = std::ceil(double(rate) * 0.05);
    const double fill = std::min(byRate, 1e9) + 2.0 * std::min(margin, 1e9);
    // Both parts of fill are capped at 1e9 beforehand, so the conversion to a 64-bit integer
    // cannot overflow however large the rate is. A negative lifetime ends up as 0.
    std::int64_t quota = std::min<std::int64_t>(quotaAsked, std::int64_t(std::max(0.0, fill)));
    quota = std::min<std::int64_t>(quota, 4096);
    emitter.quota = static_cast<std::int32_t>(std::max<std::int64_t>(quota, 0));

    // Must come before the affector loop, because a Cutoff affector overwrites these two values.
    emitter.cutoffLength = 10.0f;
    emitter.cutoffFade = 0.01f;
    emitter.affectors.clear();
    // "effects" is read only when "affector" is absent or null. If neither exists, the lookup
    // yields a null value and the array test skips the loop.
    const Json::Value& affectors = hasValue(e, "affector") ? e["affector"] : e["effects"];
    if (affectors.isArray()) {
        for (const Json::Value& entry : affectors)
            if (auto affector = parseAffector(entry, emitter))
                emitter.affectors.push_back(std::move(affector));
    }

    // Comes last so that the engine sees the complete emitter, quota and affectors included.
    // Sub-emitters were registered during the recursion above, before their parent.
    if (context.engine != nullptr)
        context.engine->registerEmitter(emitter);
}

// Empties the system before reading, so a root without a usable "system" leaves it with no
// emitters rather than with old ones.
void parseSystem(ParticleSystemDesc& system, const std::string& folder, const Json::Value& root,
                 const ParticleReadContext& context)
{
    system.folder = folder;
    system.paramsMask = 0;
    system.emitters.clear();
    Json::Value s = root.isObject() ? root["system"] : Json::Value();
    // "system" may be an object or an array, of which only the first element counts; an empty
    // array ends as null and returns below.
    if (s.isNull() || s.isArray())
        s = s.isArray() && !s.empty() ? s[0] : Json::Value();
    if (!s.isObject())
        return;
    const float scale = particleNumber(s, "scale", 1.0f);
    const float velocityScale = particleNumber(s, "scale_velocity", 1.0f);
    const float timeScale = particleNumber(s, "scale_time", 1.0f);
    // s is a local copy, so looking up a missing "technique", which adds a null member to a
    // non-const value, leaves the caller's root unchanged.
    const Json::Value& list = hasValue(s, "emitters") ? s["emitters"] : s["technique"];
    if (!list.isArray())
        return;
    // Sized once, because the engine receives references to these elements while the loop is still
    // running.
    system.emitters.resize(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
        parseEmitter(list[i], system, system.emitters[i], velocityScale, timeScale, scale, context);
}

// Returns false without touching definition.system if the file is missing, empty or not valid
// JSON, so emitters from an earlier read remain. True means only that the JSON could be read; the
// system may still have no emitters.
bool loadDefinitionFile(ParticleSystemDefinition& definition, const ParticleReadContext& context)
{
    if (!pathExistsFind(definition.path, definition.lastWriteTime))
        return false;
    const std::string text = readTextFile(definition.path);
    if (text.empty()) {
        PARTICLE_DEF_ERROR("Failed to read file : '", definition.path, "'");
        return false;
    }
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        PARTICLE_DEF_ERROR("Failed to parse : '", definition.path, "'");
        PARTICLE_DEF_ERROR(errors);
        return false;
    }
    try {
        // jsoncpp throws when a value is used as a type it cannot be converted to. By then some
        // emitters may be filled and registered and others not, which is why the handler hides the
        // list instead of clearing it.
        parseSystem(definition.system, definition.folder, root, context);
    } catch (const Json::Exception& error) {
        PARTICLE_DEF_ERROR("Failed to read : '", definition.path, "': ", error.what());
        // Emitters already handed to the engine stay where they are; none of them plays.
        for (ParticleEmitter& emitter : definition.system.emitters)
            emitter.hidden = true;
        return false;
    }
    return true;
}
