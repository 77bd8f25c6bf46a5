// Effect sets as read from their files: defaults, colours, curves, part kinds, parameter tables
// and directions; bad entries are logged and the rest of the set still reads.
#include <gtest/gtest.h>

#include <json/json.h>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/EffectSetDefinition.h"
#include "support/JsonText.h"
#include "support/TestSupport.h"

namespace {

// Compares where the rotation sends +Z and not the whole matrix, since a direction alone leaves
// the roll around it open.
glm::vec3 turnedPlusZ(const EffectPart& part) { return part.rotation * glm::vec3(0.0f, 0.0f, 1.0f); }

}  // namespace

TEST(EffectSetDatabase, ColourTextsBecomeRgbaWords)
{
    const struct {
        const char* text;
        std::uint32_t word;
    } cases[] = {
        {"ffffff", 0xFFFFFFFFu}, {"#ffffff", 0xFFFFFFFFu}, {"#ff8000", 0xFF8000FFu}, {"FF8000", 0xFF8000FFu},
        {"fff", 0xFFFFFFFFu},    {"ff800012", 0xFF8000FFu}, {"000000", 0x000000FFu}, {"", 0xFFFFFFFFu},
    };
    // The word holds red, green, blue and then alpha, and alpha is FF in every case: the last two
    // digits of "ff800012" are dropped. Letter case and a leading # make no difference, and an
    // empty text gives white.
    for (const auto& c : cases) EXPECT_EQ(colourFromEffectText(c.text), c.word) << c.text;
}

TEST(EffectSetDatabase, CurvePointsStaySortedAndTheFirstOfOneTimeWins)
{
    ParameterCurve curve;
    curve.addPoint(1.0f, makeNumberValue(10.0f));
    curve.addPoint(0.0f, makeNumberValue(0.0f));
    // A second point at time 1 is dropped and does not overwrite the first, so three points remain
    // out of four calls.
    curve.addPoint(1.0f, makeNumberValue(99.0f));
    curve.addPoint(0.5f, makeNumberValue(5.0f));
    ASSERT_EQ(curve.times, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    // Values run parallel to times, so index 2 is the point at time 1 after sorting, although it
    // was added first.
    EXPECT_FLOAT_EQ(numberOf(curve.values[2]), 10.0f);
}

TEST(EffectSetDatabase, CurvesEvaluateWithDefaultLoopAndBlend)
{
    ParameterCurve numbers;
    // The base is returned whenever no point has been reached: for an empty curve, and also before
    // the first point, where the first point's own value of 0 is not used.
    numbers.base = makeNumberValue(-1.0f);
    EXPECT_FLOAT_EQ(numberOf(numbers.evaluate(3.0f)), -1.0f) << "an empty curve gives its default";
    numbers.addPoint(0.5f, makeNumberValue(0.0f));
    numbers.addPoint(1.5f, makeNumberValue(10.0f));
    EXPECT_FLOAT_EQ(numberOf(numbers.evaluate(0.25f)), -1.0f) << "before the first point";
    // Halfway between the points at 0.5 and 1.5, so halfway from 0 to 10.
    EXPECT_FLOAT_EQ(numberOf(numbers.evaluate(1.0f)), 5.0f);
    EXPECT_FLOAT_EQ(numberOf(numbers.evaluate(7.0f)), 10.0f) << "after the last point";
    // With a loop of 2 the time wraps: 5 becomes 1, which gives 5 again and not the last point's
    // 10.
    numbers.loop = 2.0f;
    EXPECT_FLOAT_EQ(numberOf(numbers.evaluate(5.0f)), numberOf(numbers.evaluate(1.0f)));

    ParameterCurve colours;
    colours.addPoint(0.0f, makeColourValue(0x000000FFu));
    colours.addPoint(1.0f, makeColourValue(0xFFFFFFFFu));
    // Each channel is blended by itself and cut down to a whole number: half of 255 is 127.5,
    // which becomes 7F. Alpha is FF at both ends and stays so.
    EXPECT_EQ(colours.evaluate(0.5f).u32(0), 0x7F7F7FFFu);
}

TEST(EffectSetDatabase, SetDefaultsPartsAndParameters)
{
    testsupport::RecordingConsole console(testsupport::AssertMode::Record);
    // One set carries many faults at once, which shows that a bad entry costs neither its
    // neighbours nor the rest of the set. Names differing only in case, "color" and "Color", are
    // separate parameters.
    const Json::Value set = testsupport::parseJsonText(R"({
        "parameterList": {"color": "#ff8000", "Color": 2, "radius": 3, "Size": null},
        "parameterCurves": {"radius": {"loop": 1, "timeline": [{"time": 1, "value": 4}, {"time": 0, "value": 2}]},
                            "nothing": {"timeline": [{"time": 0, "value": 1}]}},
        "effectList": [
            {"type": "light", "name": "Point"},
            {"type": "light", "name": "Spot"},
            {"type": "sparkle", "name": "x", "delay": 0.5},
            {"type": "audio", "name": "Boom", "parameters": ["radius", "missing", "color"]},
            {"type": "particle", "name": "a", "attached": false, "offset": {"x": 1, "z": 2},
             "parameters": {"radius": [{"condition": "greater", "value": 2, "name": "b",
                                        "parameters": {"Color": [{"value": 2, "name": "c"}]}},
                                       {"value": 1, "name": "d"}],
                            "missing": [{"name": "e"}]}},
            {"type": "pointLight", "parameters": {"radius": []}}
        ]})");
    const EffectSetDefinition definition = parseEffectSet(set);

    EXPECT_EQ(definition.maxInstances, 16384u);
    EXPECT_EQ(definition.parameters.at(hashName64("color")).tag, EffectValueTag::Colour);
    EXPECT_EQ(definition.parameters.at(hashName64("color")).u32(0), 0xFF8000FFu);
    EXPECT_EQ(definition.parameters.at(hashName64("Color")).tag, EffectValueTag::Number)
        << "only the lower-case name is a colour text";
    // A null in the table does not remove the parameter: it is defined, as the number 0.
    EXPECT_FLOAT_EQ(numberOf(definition.parameters.at(hashName64("Size"))), 0.0f);
    const ParameterCurve& radius = definition.curves.at(hashName64("radius"));
    // The file lists time 1 before time 0, and reading sorts them. The curve's base is the 3 that
    // "radius" has in parameterList.
    EXPECT_EQ(radius.times, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(numberOf(radius.base), 3.0f);
    EXPECT_EQ(console.count("No paramater 'nothing' found in 'parameterList'"), 1);
    EXPECT_EQ(definition.curves.count(hashName64("nothing")), 1u) << "the curve is stored anyway";

    // All six entries become parts, the unknown kind included, so a part's index here equals its
    // place in the file.
    ASSERT_EQ(definition.parts.size(), 6u);
    EXPECT_EQ(definition.parts[0].kind, EffectPartKind::PointLight);
    EXPECT_EQ(definition.parts[1].kind, EffectPartKind::SpotLight);
    EXPECT_EQ(console.count("Legacy light definition found! Please change type to\"pointLight\" or \"spotLight\""), 2);
    EXPECT_EQ(definition.parts[2].kind, EffectPartKind::None) << "an unknown kind is kept";
    EXPECT_FLOAT_EQ(definition.parts[2].delay, 0.5f);
    // No duration in the file reads as -1, which cannot be mistaken for a real length of zero.
    EXPECT_FLOAT_EQ(definition.parts[2].duration, -1.0f);
    EXPECT_EQ(console.count("Unknown effect part: sparkle"), 1);

    const EffectPart& audio = definition.parts[3];
    // Three names were listed. "missing" is not in parameterList, so it is logged and left out.
    EXPECT_EQ(audio.parameterNames.size(), 2u);
    EXPECT_EQ(audio.parameterNames.at(hashName64("radius")), "radius");

    const EffectPart& particle = definition.parts[4];
    EXPECT_FALSE(particle.attached);
    EXPECT_EQ(particle.offset, (Vec3f{1.0f, 0.0f, 2.0f}));
    const auto& conditions = particle.bindings.at(hashName64("radius"));
    ASSERT_EQ(conditions.size(), 2u);
    // The named condition "greater" is stored as 0. The second condition names none and gets 2,
    // equality, so neither the comparison nor the nested table carries over from the entry before
    // it.
    EXPECT_EQ(conditions[0].comparison, 0u);
    EXPECT_EQ(conditions[0].nested.at(hashName64("Color")).front().name, "c");
    EXPECT_EQ(conditions[1].comparison, 2u) << "every condition starts from equality";
    EXPECT_TRUE(conditions[1].nested.empty());
    EXPECT_EQ(particle.bindings.count(hashName64("missing")), 0u);
    // Once for the list form in the audio part and once for the object form in the particle part.
    EXPECT_EQ(console.count("[EffectSystem] A part wants to use a parameter not defined in parameterList!"), 2);
    // From the pointLight entry, which gives its parameters as an object. The audio part's plain
    // list is accepted.
    EXPECT_EQ(console.count("[EffectSystem] A non-particle type part wants to use the object style parameter system"), 1);
    EXPECT_TRUE(console.asserts.empty());
}

TEST(EffectSetDatabase, BudgetsAndMissingEffectList)
{
    testsupport::RecordingConsole console(testsupport::AssertMode::Record);
    // An explicit 0 is kept as a budget of none and is not taken for an absent value.
    EXPECT_EQ(parseEffectSet(testsupport::parseJsonText(R"({"maxInstances": 0, "effectList": []})")).maxInstances, 0u);
    const EffectSetDefinition bare = parseEffectSet(testsupport::parseJsonText(R"({"maxInstances": 3})"));
    EXPECT_EQ(bare.maxInstances, 3u);
    EXPECT_TRUE(bare.parts.empty());
    // A set without effectList raises the assert but still returns with its budget of 3 and no
    // parts. The list has one entry, so the empty effectList parsed before it raised nothing.
    EXPECT_EQ(console.asserts, (std::vector<std::string>{"entry.isMember( \"effectList\" )"}));
    // A text where a number belongs is reported; the set still reads with the default.
    EXPECT_EQ(parseEffectSet(testsupport::parseJsonText(R"({"maxInstances": "many", "effectList": []})")).maxInstances, 16384u);
    EXPECT_GE(console.errorCount(), 1);
}

// The stored rotation turns +Z onto the part's direction (shortest arc).
TEST(EffectSetDatabase, DirectionsTurnPlusZOntoTheDirection)
{
    testsupport::RecordingConsole console(testsupport::AssertMode::Record);
    const EffectSetDefinition definition = parseEffectSet(testsupport::parseJsonText(R"({"effectList": [
        {"type": "particle"},
        {"type": "particle", "direction": {"z": 5}},
        {"type": "particle", "direction": {"y": 1}},
        {"type": "particle", "direction": {"z": -1}},
        {"type": "particle", "direction": {"x": 1, "y": 1}},
        {"type": "particle", "direction": {}}
    ]})"));
    // One entry for each part, in file order. Length does not matter, so a z of 5 acts like 1, and
    // x and y of 1 each become 0.7071. An absent direction and an empty one both leave +Z where it
    // is.
    const glm::vec3 expected[] = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, -1}, {0.70710677f, 0.70710677f, 0}, {0, 0, 1}};
    ASSERT_EQ(definition.parts.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const glm::vec3 turned = turnedPlusZ(definition.parts[i]);
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(turned[axis], expected[i][axis], 1e-5f) << "part " << i;
    }
    // Straight back is the special case of the shortest arc: the two directions are parallel, so
    // their cross product is zero and gives no axis to turn about.
    EXPECT_EQ(definition.parts[3].rotation[2][2], -1.0f) << "a half turn";
    // Only the empty direction object, which reads as a zero vector, raises the assert. The first
    // part has no direction key and raises none.
    EXPECT_EQ(console.asserts, (std::vector<std::string>{"dir != Vec3f::ZERO"}));
}
