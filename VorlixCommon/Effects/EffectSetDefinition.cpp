/*
 * Turns a JSON effect-set entry into an EffectSetDefinition and samples the parameter curves such
 * a set carries. parseEffectSet reads the parameter list before the curves and parts, because both
 * refer to parameters by hashed name and are checked against it. Values travel as TaggedValue, so
 * the tag set when a value is made decides how numberOf and the blending read its bits. Malformed
 * fields are logged and replaced by defaults, and reading goes on. A curve sorts its points as
 * they are added, and evaluate depends on that order.
 */
#include "VorlixCommon/Effects/EffectSetDefinition.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>
#include <json/json.h>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"

// The set reader reports as the effect manager, which owns it.
#define EFFECT_SET_ERROR(...) ::logErrorAt("EffectManager", __LINE__, 0u, __VA_ARGS__)
#define EFFECT_SET_WARNING(...) ::logWarningAt("EffectManager", __LINE__, 0u, __VA_ARGS__)

// Stores the float's bit pattern, not a converted integer: 1.0 is held as 0x3F800000 and needs a
// bit cast to read back, as in numberOf.
TaggedValue makeNumberValue(float value)
{
    TaggedValue tagged;
    tagged.tag = EffectValueTag::Number;
    tagged.setU32(0, std::bit_cast<std::uint32_t>(value));
    return tagged;
}

TaggedValue makeColourValue(std::uint32_t rgba)
{
    TaggedValue tagged;
    tagged.tag = EffectValueTag::Colour;
    tagged.setU32(0, rgba);
    return tagged;
}

float numberOf(const TaggedValue& value)
{
    if (value.tag == EffectValueTag::Number)
        return std::bit_cast<float>(value.u32(0));
    if (value.tag == EffectValueTag::Colour)
        return static_cast<float>(value.u32(0));
    // Tag 1 converts a 16-bit integer by value, whereas tags 2 to 6 have their first word
    // reinterpreted as a float. Tags not handled here give 0.
    if (value.tag == 1)
        return static_cast<float>(value.u16());
    if (value.tag >= 2 && value.tag <= 6)
        return std::bit_cast<float>(value.u32(0));
    return 0.0f;
}

// Packs the colour as 0xRRGGBBAA with alpha fixed at 255: "#ff8000" becomes 0xFF8000FF. Text
// shorter than six characters, counting a leading '#', gives opaque white.
std::uint32_t colourFromEffectText(const std::string& text)
{
    if (text.size() < 6)
        return 0xFFFFFFFFu;
    std::size_t at = 0;
    while (at < text.size() && text[at] == '#')
        ++at;
    std::uint32_t rgb = 0;
    // At most six digits are taken, so an alpha pair after them is ignored. The first non-hex
    // character ends the number, and the digits read so far stay in the low bits: "12zzzz" gives
    // 0x000012FF.
    for (std::size_t i = at; i < text.size() && i < at + 6; ++i) {
        const char c = text[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = std::uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = std::uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = std::uint32_t(c - 'A' + 10);
        else
            break;
        rgb = rgb * 16 + digit;
    }
    return (rgb << 8) | 0xFFu;
}

// Both vectors must have unit length, since their dot product is used directly as the cosine of
// the angle.
glm::quat quatFromTo(const glm::vec3& from, const glm::vec3& to)
{
    const float d = glm::dot(from, to);
    if (d >= 1.0f - 1e-6f)
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Near a half turn 1 + d approaches zero, and the general formula below would divide by an s
    // close to 0.
    if (d <= -1.0f + 1e-6f) {
        // Opposite: a half turn about any axis perpendicular to `from`.
        glm::vec3 axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), from);
        // When `from` lies along X, its cross product with X vanishes and cannot be normalised, so
        // Y supplies the perpendicular.
        if (glm::dot(axis, axis) < 1e-12f)
            axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), from);
        axis = glm::normalize(axis);
        return glm::quat(0.0f, axis.x, axis.y, axis.z);
    }
    const glm::vec3 c = glm::cross(from, to);
    // s is twice the cosine of half the angle, so s / 2 is w, and the cross product over s is the
    // axis times the sine of half the angle. For a 90 degree turn d is 0, s is 1.414, and w and
    // the vector part's length are both 0.707.
    const float s = std::sqrt((1.0f + d) * 2.0f);
    return glm::normalize(glm::quat(s * 0.5f, c.x / s, c.y / s, c.z / s));
}

namespace {

// Absent -> fallback; null -> 0 (as the JSON library converts it); numbers and booleans convert;
// any other type keeps the fallback and is reported.
float effectSetNumber(const Json::Value& object, const char* key, float fallback)
{
    if (!object.isObject() || !object.isMember(key))
        return fallback;
    const Json::Value& value = object[key];
    if (value.isNull())
        return 0.0f;
    if (value.isNumeric() || value.isBool())
        return value.asFloat();
    EFFECT_SET_ERROR("'", key, "' is not a number");
    return fallback;
}

// A missing key or a wrong type gives the fallback, but an explicit null gives an empty text.
// Numbers are reported, not converted.
std::string effectSetText(const Json::Value& object, const char* key, const char* fallback)
{
    if (!object.isObject() || !object.isMember(key))
        return fallback;
    const Json::Value& value = object[key];
    if (value.isNull())
        return {};
    if (value.isString())
        return value.asString();
    EFFECT_SET_ERROR("'", key, "' is not a text");
    return fallback;
}

Vec3f effectSetVector(const Json::Value& object)
{
    return {effectSetNumber(object, "x", 0.0f), effectSetNumber(object, "y", 0.0f), effectSetNumber(object, "z", 0.0f)};
}

// Null counts as "no value given" and is not reported: a number becomes 0 and a colour is read
// from fallbackText. A wrong type is logged and gives 0 or opaque white.
TaggedValue colourOrNumber(bool colour, const Json::Value& value, const char* fallbackText)
{
    if (colour) {
        if (value.isString())
            return makeColourValue(colourFromEffectText(value.asString()));
        if (value.isNull())
            return makeColourValue(colourFromEffectText(fallbackText));
        EFFECT_SET_ERROR("A colour is not a text");
        return makeColourValue(0xFFFFFFFFu);
    }
    if (value.isNumeric() || value.isBool())
        return makeNumberValue(value.asFloat());
    if (!value.isNull())
        EFFECT_SET_ERROR("A parameter value is not a number");
    return makeNumberValue(0.0f);
}

EffectPartKind partKindOf(const std::string& type, const std::string& name)
{
    if (type == "particle")
        return EffectPartKind::Particle;
    if (type == "audio")
        return EffectPartKind::Audio;
    if (type == "pointLight")
        return EffectPartKind::PointLight;
    if (type == "spotLight")
        return EffectPartKind::SpotLight;
    if (type == "cameraShake")
        return EffectPartKind::CameraShake;
    if (type == "light") {
        EFFECT_SET_WARNING("Legacy light definition found! Please change type to\"pointLight\" or \"spotLight\"");
        return name == "Point" ? EffectPartKind::PointLight : EffectPartKind::SpotLight;
    }
    EFFECT_SET_ERROR("Unknown effect part: ", type);
    return EffectPartKind::None;
}

// Builds the rotation that carries +Z onto the direction; {1, 0, 0} gives a quarter turn about +Y.
// The length does not matter because it is divided out, which is why a zero vector has to leave
// early with the identity.
glm::mat3 rotationFromDirection(const Vec3f& d)
{
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
        assertFailed("dir != Vec3f::ZERO", "EffectManager", __LINE__);
        return glm::mat3(1.0f);
    }
    const glm::vec3 v(d.x, d.y, d.z);
    return glm::mat3_cast(quatFromTo(glm::vec3(0.0f, 0.0f, 1.0f), v * (1.0f / glm::length(v))));
}

}  // namespace

// The new point moves back past later times, with times and values swapped together so their
// indices keep matching. Adding 1 to times 0, 2 gives 0, 1, 2.
void ParameterCurve::addPoint(float time, const TaggedValue& value)
{
    times.push_back(time);
    values.push_back(value);
    std::size_t at = times.size() - 1;
    while (at > 0 && times[at - 1] > time) {
        std::swap(times[at - 1], times[at]);
        std::swap(values[at - 1], values[at]);
        --at;
    }
    // At an equal time the point added first wins and the new one is dropped. This keeps the
    // interval that evaluate divides by above zero.
    if (at > 0 && times[at - 1] == time) {
        times.erase(times.begin() + std::ptrdiff_t(at));
        values.erase(values.begin() + std::ptrdiff_t(at));
    }
}

TaggedValue blendParameterValues(const TaggedValue& a, const TaggedValue& b, float t)
{
    if (a.tag == EffectValueTag::Colour) {
        const std::uint32_t ca = a.u32(0), cb = b.u32(0);
        std::uint32_t out = 0;
        // Channels are blended separately so that none carries into its neighbour. The result is
        // truncated: 0 to 255 at t = 0.5 gives 127.
        for (int shift = 24; shift >= 0; shift -= 8) {
            const float fa = float((ca >> shift) & 0xFFu) * 0.003921569f;
            const float fb = float((cb >> shift) & 0xFFu) * 0.003921569f;
            const float c = (fb - fa) * t + fa;
            out |= (std::uint32_t(std::int64_t(c * 255.0f)) & 0xFFu) << shift;
        }
        return makeColourValue(out);
    }
    if (a.tag == EffectValueTag::Number)
        return makeNumberValue((numberOf(b) - numberOf(a)) * t + numberOf(a));
    LOG_ERROR("Unimplemeted blending");
    return a;
}

TaggedValue ParameterCurve::evaluate(float t) const
{
    if (times.empty() || values.size() != times.size())
        return base;
    // A loop length of 0 means no wrapping. With a loop of 2, t = 5 is sampled at 1.
    if (loop > 1.1920929e-07f)
        t = std::fmod(t, loop);
    const int count = int(times.size());
    int index = count - 1;
    float fraction = 0.0f;
    // The search runs over intervals, the last of which starts at count - 2. With times 0, 1, 3
    // and t = 2, mid 0 is too early, then mid 1 matches with fraction 0.5. A single point leaves
    // hi at -1 and skips the search.
    int lo = 0, hi = count - 2;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (t < times[std::size_t(mid)]) {
            hi = mid - 1;
        } else if (t < times[std::size_t(mid) + 1]) {
            index = mid;
            fraction = (t - times[std::size_t(mid)]) / (times[std::size_t(mid) + 1] - times[std::size_t(mid)]);
            break;
        } else {
            lo = mid + 1;
        }
    }
    // If no interval matched, index is still the last point, so the comparison tells t before the
    // first point, which gives base, from t at or after the last. A hit exactly on a point has
    // fraction 0 and returns its value unblended.
    if (fraction <= 0.0f || index == count - 1)
        return t < times[std::size_t(index)] ? base : values[std::size_t(index)];
    return blendParameterValues(values[std::size_t(index)], values[std::size_t(index) + 1], fraction);
}

ParameterBindings parseParameterBindings(const Json::Value& object,
                                         const std::map<std::uint64_t, TaggedValue>& parameters)
{
    ParameterBindings bindings;
    if (!object.isObject())
        return bindings;
    for (const std::string& name : object.getMemberNames()) {
        const std::uint64_t key = hashName64(name);
        if (parameters.count(key) == 0) {
            EFFECT_SET_ERROR("[EffectSystem] A part wants to use a parameter not defined in parameterList!");
            continue;
        }
        // Indexing creates the entry, so a parameter without conditions is still bound, with an
        // empty list.
        std::vector<ParameterCondition>& list = bindings[key];
        const Json::Value& conditions = object[name];
        if (!conditions.isArray() && !conditions.isObject())
            continue;
        // Iterating a JSON object visits its member values, so keyed conditions are read like
        // array elements.
        for (const Json::Value& element : conditions) {
            ParameterCondition condition;
            const std::string comparison = effectSetText(element, "condition", "equal");
            // Unrecognised comparison text ends up as 2, the code for "equal", without a message.
            condition.comparison = comparison == "greater" ? 0u : comparison == "less" ? 1u : 2u;
            condition.value = effectSetNumber(element, "value", 0.0f);
            condition.name = effectSetText(element, "name", "");
            if (element.isObject() && element.isMember("parameters"))
                condition.nested = parseParameterBindings(element["parameters"], parameters);
            list.push_back(std::move(condition));
        }
    }
    return bindings;
}

EffectSetDefinition parseEffectSet(const Json::Value& entry)
{
    EffectSetDefinition set;
    if (!entry.isObject()) {
        EFFECT_SET_ERROR("An effect set is not an object");
        return set;
    }
    // If execution continues past the assertion, the later lookup yields null and the set has no
    // parts.
    if (!entry.isMember("effectList"))
        assertFailed("entry.isMember( \"effectList\" )", "EffectManager", __LINE__);

    if (entry.isMember("maxInstances")) {
        const Json::Value& value = entry["maxInstances"];
        // A negative or too large number fails isUInt, so it is logged and the default limit
        // stays, whereas null sets 0.
        if (value.isUInt())
            set.maxInstances = value.asUInt();
        else if (value.isNull())
            set.maxInstances = 0;
        else
            EFFECT_SET_ERROR("'maxInstances' is not an unsigned number");
    }

    const Json::Value& parameterList = entry["parameterList"];
    if (parameterList.isObject()) {
        for (const std::string& name : parameterList.getMemberNames())
            set.parameters[hashName64(name)] = colourOrNumber(name == "color", parameterList[name], "");
    }

    const Json::Value& curves = entry["parameterCurves"];
    if (curves.isObject()) {
        for (const std::string& name : curves.getMemberNames()) {
            const std::uint64_t key = hashName64(name);
            const Json::Value& object = curves[name];
            ParameterCurve curve;
            const auto found = set.parameters.find(key);
            // A curve for an undefined parameter is logged but still stored, with 0 as its base.
            if (found == set.parameters.end()) {
                EFFECT_SET_ERROR("No paramater '", name, "' found in 'parameterList'");
                curve.base = makeNumberValue(0.0f);
            } else {
                curve.base = found->second;
            }
            curve.loop = effectSetNumber(object, "loop", 0.0f);
            const Json::Value& timeline = object.isObject() ? object["timeline"] : Json::Value();
            if (timeline.isArray()) {
                for (const Json::Value& point : timeline) {
                    const float time = effectSetNumber(point, "time", 0.0f);
                    const Json::Value value = point.isObject() && point.isMember("value") ? point["value"] : Json::Value();
                    // Points may be listed in any order, since addPoint sorts them. One without a
                    // value counts as 0, or as 0xFFFFFFFF for "color".
                    curve.addPoint(time, colourOrNumber(name == "color", value, "ffffff"));
                }
            }
            set.curves[key] = std::move(curve);
        }
    }

    const Json::Value& list = entry["effectList"];
    if (list.isArray()) {
        for (const Json::Value& element : list) {
            EffectPart part;
            part.name = effectSetText(element, "name", "");
            part.delay = effectSetNumber(element, "delay", 0.0f);
            // Leaving the duration out gives -1, but an explicit null gives 0.
            part.duration = effectSetNumber(element, "duration", -1.0f);
            if (element.isObject() && element["attached"].isBool())
                part.attached = element["attached"].asBool();
            // The name must be read before this, because the legacy "light" type picks its kind
            // from it. A part of unknown type gets kind None and is still added.
            part.kind = partKindOf(effectSetText(element, "type", ""), part.name);
            if (element.isObject() && element.isMember("offset"))
                part.offset = effectSetVector(element["offset"]);
            if (element.isObject() && element.isMember("direction"))
                part.rotation = rotationFromDirection(effectSetVector(element["direction"]));
            const Json::Value parameters = element.isObject() ? element["parameters"] : Json::Value();
            if (parameters.isObject()) {
                // The mismatch is only logged; the bindings are parsed for any kind of part.
                if (part.kind != EffectPartKind::Particle)
                    EFFECT_SET_ERROR("[EffectSystem] A non-particle type part wants to use the object style parameter system");
                part.bindings = parseParameterBindings(parameters, set.parameters);
            } else if (parameters.isArray()) {
                for (const Json::Value& name : parameters) {
                    const std::string text = name.isString() ? name.asString() : std::string();
                    const std::uint64_t key = hashName64(text);
                    if (set.parameters.count(key) != 0)
                        part.parameterNames[key] = text;
                    else
                        EFFECT_SET_ERROR("[EffectSystem] A part wants to use a parameter not defined in parameterList!");
                }
            }
            set.parts.push_back(std::move(part));
        }
    }
    return set;
}
