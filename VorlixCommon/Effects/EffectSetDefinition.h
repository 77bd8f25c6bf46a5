#pragma once
// Effect sets: named recipes of particle systems, sounds, lights and camera shakes placed around
// a point, with parameters that curves may animate. Read from "effectsets.json" and the set files
// it lists; names are kept only as their hashName64 keys.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/renderer/TaggedValue.h"

namespace Json {
class Value;
}

// Tags the effect system gives its own parameter values.
namespace EffectValueTag {
enum : std::uint8_t {
    Colour = 2,  // u32 0xRRGGBBFF
    Number = 3,  // float bits in the u32
};
}

TaggedValue makeNumberValue(float value);
TaggedValue makeColourValue(std::uint32_t rgba);
// The number of a float value, the colour word of a colour value reinterpreted otherwise.
float numberOf(const TaggedValue& value);

// "#ff8000" -> 0xFF8000FF. Leading '#' are skipped and at most six hex digits read; a text shorter
// than six characters (counted with its '#') is opaque white.
std::uint32_t colourFromEffectText(const std::string& text);

// The shortest-arc rotation that turns `from` onto `to` (both unit length).
glm::quat quatFromTo(const glm::vec3& from, const glm::vec3& to);

enum class EffectPartKind : std::uint32_t {
    Particle = 0,
    Audio = 1,
    PointLight = 2,
    SpotLight = 3,
    CameraShake = 4,
    None = 5,
};

struct ParameterCondition {
    std::uint32_t comparison = 2;  // 0 greater, 1 less, 2 equal
    float value = 0.0f;
    std::string name;
    std::map<std::uint64_t, std::vector<ParameterCondition>> nested;
};

using ParameterBindings = std::map<std::uint64_t, std::vector<ParameterCondition>>;

struct ParameterCurve {
    std::vector<float> times;
    std::vector<TaggedValue> values;
    TaggedValue base;
    float loop = 0.0f;

    // Keeps times ascending; of two points at one time the first given stays.
    void addPoint(float time, const TaggedValue& value);
    // Curve value at t: looping when the period exceeds the float epsilon, the base before the
    // first point, the last value after the last, blended in between. An empty curve gives its
    // base.
    TaggedValue evaluate(float t) const;
};

// Linear blend of two parameter values: colours channel by channel, numbers directly; any
// other tag logs an error and keeps a.
TaggedValue blendParameterValues(const TaggedValue& a, const TaggedValue& b, float t);

struct EffectPart {
    EffectPartKind kind = EffectPartKind::None;
    std::string name;
    Vec3f offset;
    glm::mat3 rotation{1.0f};
    float delay = 0.0f;
    float duration = -1.0f;
    bool attached = true;
    std::map<std::uint64_t, std::string> parameterNames;
    ParameterBindings bindings;
};

struct EffectSetDefinition {
    std::map<std::uint64_t, TaggedValue> parameters;
    std::map<std::uint64_t, ParameterCurve> curves;
    std::vector<EffectPart> parts;
    std::uint32_t maxInstances = 16384;
};

// Reads one set object. Errors are logged (under the source name "EffectManager") and the rest
// of the set still reads.
EffectSetDefinition parseEffectSet(const Json::Value& entry);
ParameterBindings parseParameterBindings(const Json::Value& object,
                                         const std::map<std::uint64_t, TaggedValue>& parameters);
