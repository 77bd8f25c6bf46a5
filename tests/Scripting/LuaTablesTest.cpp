// vd.json, vd.noise, vd.util and the colour conversions.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "Scripting/ScriptTestSupport.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Scripting/ColorConversion.h"
#include "VorlixCommon/Scripting/LuaScriptUtil.h"
#include "VorlixCommon/Scripting/ScriptNoise.h"

namespace {

using scripttest::ScriptWorld;

// Checks the script helpers with rows that pair an input with the result it must give. JSON text
// is pushed to Lua directly, and Lua values are also saved to a file in the world's data folder
// and opened again. Noise is compared with a hash written out here or held to its bounds, and
// colours are converted between text, packed words and floats. Where Lua judges a result, the
// value is stored in the global v or used in an expression, and eval returns the answer as text.
TEST(LuaJson, DocumentsBecomeTables)
{
    struct Case {
        const char* json;
        const char* check;
    };
    const std::vector<Case> cases = {
        {"{}", "type(v) == 'table' and next(v) == nil"},
        {"[]", "type(v) == 'table' and next(v) == nil"},
        {"[[1, 2], [3]]", "v[1][2] == 2 and v[2][1] == 3 and #v == 2"},
        {"{\"a\": null, \"b\": false}", "v.a == nil and v.b == false"},
        {"{\"big\": 4294967295, \"neg\": -5, \"real\": 0.25, \"s\": \"t\"}",
         "v.big == 4294967295 and v.neg == -5 and v.real == 0.25 and v.s == 't'"},
        {"5", "v == 5"},
    };
    ScriptWorld world;
    lua_State* L = world.vm->state();
    for (const Case& c : cases) {
        Json::Value root;
        std::string errors;
        ASSERT_TRUE(parseJsonText(c.json, root, errors)) << c.json;
        ASSERT_TRUE(LuaScriptUtil::pushJson(L, root)) << c.json;
        lua_setglobal(L, "v");
        EXPECT_EQ(world.eval(c.check), "true") << c.json;
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaJson, SaveThenOpen)
{
    struct Case {
        const char* value;
        const char* document;  // compact form of what was written
        const char* check;      // on the value read back
    };
    // Numbers are saved as reals, so 1 is written as 1.0, and a value that is not a table is
    // wrapped in an array. An empty table has no keys to tell an array from an object: under a
    // name it is written as [], while as the first array element here it becomes null and reads
    // back as nil.
    const std::vector<Case> cases = {
        {"{a = 1, b = 'x'}", "{\"a\":1.0,\"b\":\"x\"}", "v.a == 1 and v.b == 'x'"},
        {"{1, 2, 3}", "[1.0,2.0,3.0]", "v[1] == 1 and v[3] == 3"},
        {"5", "[5.0]", "v[1] == 5"},
        {"{inner = {}}", "{\"inner\":[]}", "type(v.inner) == 'table'"},
        {"{{}, true}", "[null,true]", "v[1] == nil and v[2] == true"},
    };
    ScriptWorld world;
    for (const Case& c : cases) {
        ASSERT_TRUE(world.runGame(std::string("vd.json.save(") + c.value + ", '$GAME_DATA/out.json')"))
            << world.console.dump();
        Json::Value root;
        std::string errors;
        // The file is parsed and written again in compact form, so the comparison does not depend
        // on how save lays out its text.
        ASSERT_TRUE(parseJsonText(readTextFile((world.root() / "Data" / "out.json").string()), root, errors));
        Json::StreamWriterBuilder compact;
        compact["indentation"] = "";
        EXPECT_EQ(Json::writeString(compact, root), c.document) << c.value;
        ASSERT_TRUE(world.runGame("v = vd.json.open('$GAME_DATA/out.json')")) << world.console.dump();
        EXPECT_EQ(world.eval(c.check), "true") << c.value;
    }
}

TEST(LuaJson, RefusedFilesAndValues)
{
    ScriptWorld world;
    world.write("$GAME_DATA", "bad.json", "{ \"a\": ");
    // E9 is a letter in Latin-1, but followed by a dot it is not a valid UTF-8 sequence. The JSON
    // around it is well formed, so only the encoding can be at fault.
    world.write("$GAME_DATA", "latin.json", "{\"cellData\":[{\"path\":\"$TILE_a/caf\xE9.tile\"}]}");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vd.json.open('$GAME_DATA/bad.json')", "Failed to parse file '$GAME_DATA/bad.json':\n"},
        {"vd.json.open('$GAME_DATA/latin.json')", "Failed to parse file '$GAME_DATA/latin.json': it is not UTF-8 text"},
        {"vd.json.open('/etc/passwd')", "Invalid path '/etc/passwd'"},
        {"vd.json.save({}, '$GAME_DATA/../escape.json')", "Invalid path '$GAME_DATA/../escape.json'"},
        {"vd.json.save({}, 'relative.json')", "Invalid path 'relative.json'"},
        {"vd.json.save({1, a = 2}, '$GAME_DATA/mixed.json')", "Cannot save JSON: a table mixes named and numbered keys"},
        {"local t = {} t.t = t vd.json.save(t, '$GAME_DATA/loop.json')", "Cannot save JSON: tables nested too deeply"},
        {"vd.json.save({}, '$GAME_DATA/no/such/folder/x.json')", "Failed to write file '$GAME_DATA/no/such/folder/x.json'"},
    };
    for (const auto& [statement, message] : cases) {
        // pcall returns false and then the message, and select(2, ...) passes on the message.
        const std::string error = world.eval("select(2, pcall(function() " + statement + " end))");
        EXPECT_NE(error.find("]:1: " + message), std::string::npos) << statement << ": " << error;
    }
    // $GAME_DATA is the Data folder under the root, so one step up would have put the file here.
    EXPECT_FALSE(std::filesystem::exists(world.root() / "escape.json"));
}

TEST(LuaNoise, FixedValues)
{
    // The integer hash, written out so that a change of any step shows.
    const auto wang = [](std::uint32_t k) {
        k = (k << 15) + ~k;
        // The cast makes the shift copy the sign bit. An unsigned shift would give another hash
        // for values with the top bit set.
        k ^= std::uint32_t(std::int32_t(k) >> 12);
        k *= 5u;
        k ^= std::uint32_t(std::int32_t(k) >> 4);
        k *= 2057u;
        k ^= std::uint32_t(std::int32_t(k) >> 16);
        return k;
    };
    EXPECT_EQ(ScriptNoise::intNoise2d(0, 0, 0), std::int32_t(wang(wang(wang(0)))));
    // The order shows here: y is hashed first, x is added and hashed, then the seed. With 0, 0, 0
    // the additions vanish, so the line above could not tell.
    EXPECT_EQ(ScriptNoise::intNoise2d(3, -7, 11), std::int32_t(wang(wang(wang(std::uint32_t(-7)) + 3u) + 11u)));
    EXPECT_NE(ScriptNoise::intNoise2d(1, 2, 0), ScriptNoise::intNoise2d(2, 1, 0));
    // At lattice points value noise is the corner value itself.
    const std::uint32_t n = 0u + (1u << 30) + 57u * (0u + (1u << 30) + 5u) + 5u;
    // n joins both coordinates, each offset by 2^30, with the seed 5. The product with 57 passes
    // 32 bits and relies on unsigned wrapping.
    EXPECT_EQ(ScriptNoise::floatNoise2d(0.0f, 0.0f, 5), ScriptNoise::latticeValue(std::int32_t(n)));
    // A single octave is plain value noise with a shifted seed, with no scaling of its own.
    EXPECT_EQ(ScriptNoise::octaveNoise2d(0.3f, 0.7f, 1, 9), ScriptNoise::floatNoise2d(0.3f, 0.7f, 9 + 865425));
    EXPECT_EQ(ScriptNoise::simplex1d(0.0f), 0.0f);
    EXPECT_EQ(ScriptNoise::simplex2d(0.0f, 0.0f), 0.0f);
    // Steps of 0.37 reach negative inputs and points between the lattice. A NaN would fail as
    // well, since it compares as not less or equal.
    for (float x = -3.0f; x < 3.0f; x += 0.37f) {
        EXPECT_LE(std::fabs(ScriptNoise::simplex1d(x)), 1.0f) << x;
        EXPECT_LE(std::fabs(ScriptNoise::simplex2d(x, x * 0.5f)), 1.0f) << x;
        EXPECT_LE(std::fabs(ScriptNoise::floatNoise2d(x, -x, 3)), 1.0f) << x;
    }
    // Zero octaves raises no error but gives NaN, so a caller has to expect it.
    EXPECT_TRUE(std::isnan(ScriptNoise::octaveNoise2d(1.0f, 1.0f, 0, 0)));
}

TEST(LuaNoise, RandomFunctionsThroughScripts)
{
    ScriptWorld world;
    // Returns the first draw outside the range instead of 'ok', so a failure shows the number.
    // Both ends of the range are allowed.
    EXPECT_EQ(world.eval("(function() for i = 1, 200 do local r = vd.noise.randomRange(2, 3) "
                         "if r < 2 or r > 3 then return r end end return 'ok' end)()"),
              "ok");
    // With a deviation of 0 the random part vanishes and only the mean is left.
    EXPECT_EQ(world.eval("vd.noise.randomNormalDistribution(4, 0)"), "4");
    EXPECT_EQ(world.eval("(function() local d = vd.vec3.new(0, 3, 4) local s = vd.noise.gunSpread(d, 0) "
                         "return (s - d):length() < 1e-5 end)()"),
              "true");
    // The spread may turn the vector by up to 10 degrees but must keep its length, 5 for (0, 3,
    // 4). The dot product of the two unit vectors is the cosine of the angle, so it may not fall
    // below cos(10 degrees), about 0.985.
    EXPECT_EQ(world.eval("(function() local d = vd.vec3.new(0, 3, 4) local s = vd.noise.gunSpread(d, 10) "
                         "return math.abs(s:length() - 5) < 1e-4 and d:normalize():dot(s:normalize()) "
                         ">= math.cos(math.rad(10)) - 1e-5 end)()"),
              "true");
}

TEST(LuaUtil, Functions)
{
    // With crossed limits clamp gives the first one: 5 between 10 and 0 is 10. positiveModulo
    // takes the sign of the divisor, so 7 and -3 give 7 - 9 = -2. The smallest 32-bit integer with
    // -1 is a row because plain integer division overflows there.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vd.util.clamp(5, 10, 0)", "10"},
        {"vd.util.clamp(-1, 0, 1)", "0"},
        {"vd.util.clamp(0.5, 0, 1)", "0.5"},
        {"vd.util.lerp(2, 4, 0.25)", "2.5"},
        {"vd.util.bezier2(0, 1, 0, 0.5)", "0.5"},
        {"vd.util.bezier3(0, 1, 1, 0, 0.5)", "0.75"},
        {"vd.util.positiveModulo(-1, 3)", "2"},
        {"vd.util.positiveModulo(7, -3)", "-2"},
        {"vd.util.positiveModulo(-2147483648, -1)", "0"},
        {"vd.util.smoothstep(0, 2, 1)", "0.5"},
        {"vd.util.smoothstep(0, 2, 5)", "1"},
        {"vd.util.smootherstep(0, 1, 0.5)", "0.5"},
    };
    ScriptWorld world;
    for (const auto& [expression, result] : cases)
        EXPECT_EQ(world.eval(expression), result) << expression;
}

struct ColorCase {
    std::string text;
    float r, g, b, a;
};

TEST(ColorConversions, FromHexText)
{
    // Six digits mean full alpha, and a seventh and eighth set it: 80 is 128 of 255. Digits past
    // the eighth are ignored, so 0000ff00ff is blue with alpha 0.
    const std::vector<ColorCase> cases = {
        {"ff0000", 1, 0, 0, 1},
        {"#ff0000", 1, 0, 0, 1},
        {"##00ff00", 0, 1, 0, 1},
        {"#ff000080", 1, 0, 0, 128 / 255.0f},
        {"FF0000", 1, 0, 0, 1},
        {"fff", 1, 1, 1, 1},
        {"", 1, 1, 1, 1},
        {"0000ff00ff", 0, 0, 1, 0},
    };
    for (const ColorCase& c : cases) {
        const ColorF color = colorFromHexText(c.text);
        EXPECT_FLOAT_EQ(color.r, c.r) << c.text;
        EXPECT_FLOAT_EQ(color.g, c.g) << c.text;
        EXPECT_FLOAT_EQ(color.b, c.b) << c.text;
        EXPECT_FLOAT_EQ(color.a, c.a) << c.text;
    }
}

TEST(ColorConversions, WordsAndHexText)
{
    // Red is the lowest byte here: 80FF0000 is alpha 80, blue FF, green and red 0. The text order
    // further down starts with red in the highest byte instead.
    const ColorF byteOrder = colorFromByteOrderWord(0x80FF0000u);
    EXPECT_EQ(byteOrder.r, 0.0f);
    EXPECT_EQ(byteOrder.b, 1.0f);
    EXPECT_FLOAT_EQ(byteOrder.a, 128 / 255.0f);
    const ColorF textOrder = colorFromTextOrderWord(0xFF000080u);
    EXPECT_EQ(textOrder.r, 1.0f);
    EXPECT_FLOAT_EQ(textOrder.a, 128 / 255.0f);
    EXPECT_EQ(colorToHexText({0.5f, 0.5f, 0.5f, 0.5f}), "7f7f7f7f");
    // Nothing is clamped and only the low byte is kept: 2 x 255 = 510 is 1fe and gives fe. In the
    // next line -255 gives 01 in the same way.
    EXPECT_EQ(colorToHexText({2.0f, 0.0f, 1.0f, 1.0f}), "fe00ffff");
    EXPECT_EQ(colorToHexText({-1.0f, 0.0f, 0.0f, 1.0f}), "010000ff");
    // Dividing by 255 and multiplying back must return the same byte although the fraction is cut
    // off, so a result just under a whole number would show here.
    for (std::uint32_t word : {0u, 0x12345678u, 0xFFFFFFFFu, 0x80FF00AAu}) {
        // Eight hex digits and the terminating zero.
        char text[9];
        std::snprintf(text, sizeof text, "%08x", word);
        EXPECT_EQ(colorToHexText(colorFromTextOrderWord(word)), text);
    }
}

}  // namespace
