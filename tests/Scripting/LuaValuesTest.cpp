// Argument checks, print forms and the Vec3, Quat, Color and Uuid values.
#include <gtest/gtest.h>

#include "Scripting/ScriptTestSupport.h"
#include "VorlixCommon/Scripting/LuaArgs.h"

namespace {

using scripttest::ScriptWorld;

// The error message of a call made from a Lua function (so the argument errors can name it),
// without the calling chunk's position that the state puts in front.
std::string errorOf(ScriptWorld& world, const std::string& statement)
{
    const std::string message = world.eval("select(2, pcall(function() " + statement + " end))");
    // The marker is six characters long, hence the + 6 below: '[string "..."]:1: Expected 3
    // arguments (got 2)' becomes 'Expected 3 arguments (got 2)'. A message without a position
    // comes back whole.
    const std::size_t position = message.find("\"]:1: ");
    return position == std::string::npos ? message : message.substr(position + 6);
}

// The call is run as a statement, not as an expression, which is why rows that only compute a
// value start with 'return'.
struct ArgCase {
    const char* call;
    const char* message;
};

// Arguments are not converted as Lua's own functions would do it: the string '3' is refused where
// a number is expected. 1e39 is finite as a Lua number but beyond the range of a float, so it is
// refused as not finite, together with nan and inf.
TEST(LuaArgumentChecks, MessagesNameTheProblem)
{
    // The counts in the messages follow the forms a function accepts. A colour takes one argument
    // or three to four, so none gives 'at least 1' while two give 'at least 3'. A uuid must be in
    // lower case, and the second refused one differs from a valid one only in its version digit, 1
    // for 4. In '2 * vec3' the number is the first operand of __mul, so argument 1 is blamed: the
    // scalar has to stand on the right.
    const std::vector<ArgCase> cases = {
        {"vd.vec3.new(1, 2)", "Expected 3 arguments (got 2)"},
        {"vd.vec3.new(1, 2, '3')", "bad argument #3 to 'new' (number expected, got string)"},
        {"vd.vec3.new(1, 2, 1e39)", "bad argument #3 to 'new' (finite number expected, got 1e+39)"},
        {"vd.vec3.new(0/0, 2, 3)", "bad argument #1 to 'new' (finite number expected, got nan)"},
        {"vd.vec3.length(vd.quat.new(0, 0, 0, 1))", "bad argument #1 to 'length' (Vec3 expected, got userdata)"},
        {"vd.color.new()", "Expected at least 1 arguments (got 0)"},
        {"vd.color.new(1, 2)", "Expected at least 3 arguments (got 2)"},
        {"vd.color.new(1, 2, 3, 4, 5)", "Expected at most 4 arguments (got 5)"},
        {"vd.color.new(true)", "bad argument #1 to 'new' (integer expected, got boolean)"},
        {"vd.uuid.new('a', 'b')", "Expected at most 1 arguments (got 2)"},
        {"vd.uuid.new(5)", "bad argument #1 to 'new' (string expected, got number)"},
        {"vd.uuid.new('5E1C7D2A-3B4F-4C8E-9A1D-7F2B6C0E4A91')",
         "invalid uuid '5E1C7D2A-3B4F-4C8E-9A1D-7F2B6C0E4A91'!"},
        {"vd.uuid.new('5e1c7d2a-3b4f-1c8e-9a1d-7f2b6c0e4a91')",
         "invalid uuid '5e1c7d2a-3b4f-1c8e-9a1d-7f2b6c0e4a91'!"},
        {"vd.util.positiveModulo('1', 2)", "bad argument #1 to 'positiveModulo' (integer expected, got string)"},
        {"vd.util.positiveModulo(5, 0)", "bad argument #2 to 'positiveModulo' (non-zero divisor expected)"},
        {"vd.noise.intNoise2d(1, 2, vd.vec3.new(0, 0, 0))",
         "bad argument #3 to 'intNoise2d' (integer expected, got Vec3)"},
        {"vd.noise.floatNoise2d(1, 2, newproxy())", "bad argument #3 to 'floatNoise2d' (integer expected, got userdata)"},
        {"vd.util.clamp(1, 2, math.huge)", "bad argument #3 to 'clamp' (finite number expected, got inf)"},
        {"vd.isServerMode(1)", "Expected 0 arguments (got 1)"},
        {"dofile('a', 'b')", "Expected 1 arguments (got 2)"},
        {"dofile(1)", "bad argument #1 to 'dofile' (string expected, got number)"},
        {"vd.json.open(5)", "bad argument #1 to 'open' (string expected, got number)"},
        {"local v = vd.vec3.new(1, 2, 3) v.x = 'a'", "bad argument #2 to '__newindex' (number expected, got string)"},
        {"local v = vd.vec3.new(1, 2, 3) v.q = 1", "Cannot modify member 'q' in userdata"},
        {"return 2 * vd.vec3.new(1, 2, 3)", "bad argument #1 to '__mul' (Vec3 expected, got number)"},
        {"return vd.vec3.new(1, 2, 3) * '2'", "bad argument #2 to '__mul' (number expected, got string)"},
    };
    ScriptWorld world;
    for (const ArgCase& c : cases)
        EXPECT_EQ(errorOf(world, c.call), c.message) << c.call;
}

// A guard raises a Lua error, so a refused function never reaches the push of 'ran'. The first
// flag is looked at before the others: with it off, clientThing fails although the same two
// remaining flags let it run in another row.
TEST(LuaArgumentChecks, SideGuards)
{
    ScriptWorld world;
    lua_State* L = world.vm->state();
    lua_register(L, "serverThing", [](lua_State* state) { serverOnly(state); lua_pushstring(state, "ran"); return 1; });
    lua_register(L, "clientThing", [](lua_State* state) { clientOnly(state); lua_pushstring(state, "ran"); return 1; });
    struct GuardCase {
        LuaCallContext context;
        const char* call;
        const char* result;
    };
    // serverThing needs all three flags, and the message tells which one is missing: the third
    // gives 'from client', the second 'from client callback'. clientThing is refused inside a
    // server callback even though the third flag is on.
    const std::vector<GuardCase> cases = {
        {{false, false, true}, "serverThing()", "Sandbox violation: callback while no sandbox is present."},
        {{true, true, true}, "serverThing()", "ran"},
        {{true, true, false}, "serverThing()", "Sandbox violation: calling server function from client."},
        {{true, false, true}, "serverThing()", "Sandbox violation: calling server function from client callback."},
        {{true, false, false}, "clientThing()", "ran"},
        {{true, true, true}, "clientThing()", "Sandbox violation: calling client function from server callback."},
        {{false, false, false}, "clientThing()", "Sandbox violation: callback while no sandbox is present."},
    };
    for (const GuardCase& c : cases) {
        // The guards read the context when they are called, so it is enough to overwrite it before
        // each row; the functions stay registered.
        world.vm->context() = c.context;
        EXPECT_EQ(world.eval("select(2, pcall(function() return " + std::string(c.call) + " end))"), c.result)
            << c.call;
    }
}

struct PrintCase {
    const char* arguments;
    const char* line;
};

// A string prints bare as an argument but quoted inside a table, so {1} and {'1'} can be told
// apart. List items go without keys, and other keys are written as name = or [key] =. Components
// of values show six significant digits, so 1 / 3 prints as 0.333333.
TEST(LuaPrint, ValuesPrintInTheirTextForms)
{
    // The table that holds itself prints the inner mention as the word 'table', which ends the
    // recursion; an ordinary nested table is written out. Userdata with no registered type, such
    // as newproxy(), still gets a text instead of raising an error.
    const std::vector<PrintCase> cases = {
        {"1, 'a', nil, true", "1 a nil true"},
        {"0.5, -2, 1e20", "0.5 -2 1e+20"},
        {"{1, 2}", "{1, 2}"},
        {"{'a', {x = 'y'}}", "{\"a\", {x = \"y\"}}"},
        {"{[2] = 'b'}", "{[2] = \"b\"}"},
        {"{[true] = 1}", "{[true] = 1}"},
        {"{}", "{}"},
        {"(function() local t = {} t.self = t return t end)()", "{self = table}"},
        {"vd.vec3.new(1, 2.5, -3)", "{<Vec3>, x = 1, y = 2.5, z = -3}"},
        {"vd.vec3.new(1 / 3, 0, 0)", "{<Vec3>, x = 0.333333, y = 0, z = 0}"},
        {"vd.quat.new(0, 0, 0, 1)", "{<Quat>, x = 0, y = 0, z = 0, w = 1}"},
        {"vd.color.new(1, 0, 0.5)", "{<Color>, r = 1, g = 0, b = 0.5, a = 1}"},
        {"vd.uuid.new('5e1c7d2a-3b4f-4c8e-9a1d-7f2b6c0e4a91')", "{<Uuid>, 5e1c7d2a-3b4f-4c8e-9a1d-7f2b6c0e4a91}"},
        {"{pos = vd.vec3.new(0, 0, 1)}", "{pos = {<Vec3>, x = 0, y = 0, z = 1}}"},
        {"newproxy()", "{<Undefined typeID:-1>, Unknown userdata}"},
        {"print", "function"},
    };
    for (const PrintCase& c : cases) {
        // Each row needs its own world because exactly one console line is expected, however many
        // arguments print was given.
        ScriptWorld world;
        ASSERT_TRUE(world.runGame(std::string("print(") + c.arguments + ")")) << world.console.dump();
        ASSERT_EQ(world.console.lines().size(), 1u) << c.arguments;
        EXPECT_EQ(world.console.lines()[0].text, c.line) << c.arguments;
        EXPECT_EQ(world.console.lines()[0].colour, 10);
        EXPECT_EQ(world.console.lines()[0].flags, 0x1000u);
    }
}

TEST(LuaPrint, DeveloperModePrintsOnTheLuaChannel)
{
    ScriptWorld world(LuaVMOptions{true, true});
    ASSERT_TRUE(world.runGame("print('x', vd.isHost, vd.version)"));
    ASSERT_EQ(world.console.lines().size(), 1u);
    // The version is compared in full, so this text has to change together with vd.version.
    EXPECT_EQ(world.console.lines()[0].text, "x true 0.3.1.397");
    EXPECT_EQ(world.console.lines()[0].flags, 0x800u);
}

TEST(LuaBaseFunctions, ClassCopiesTheBaseWhenCalled)
{
    ScriptWorld world;
    // class(Base) copies what Base holds at that moment. hello is therefore found in Derived,
    // while later, added to Base afterwards, is not. Redefining hello in Derived changes only its
    // own copy, so Base still answers 'base'.
    ASSERT_TRUE(world.runMod(R"(
        local Base = class()
        function Base.hello() return "base" end
        local Derived = class(Base)
        function Base.later() return "late" end
        local d = Derived()
        assert(d.hello() == "base" and d.later == nil)
        function Derived.hello() return "derived" end
        assert(Derived().hello() == "derived" and Base().hello() == "base")
    )")) << world.console.dump();
    // cleanTable has to empty the list part and the named keys alike. After overloadMetaMethods b
    // finds k through the __index of a's metatable, though b itself has no such field.
    EXPECT_TRUE(world.runGame("local t = {1, x = 2} cleanTable(t) assert(next(t) == nil)\n"
                              "local a = setmetatable({}, {__index = {k = 1}}) local b = {}\n"
                              "overloadMetaMethods(a, b) assert(b.k == 1)"))
        << world.console.dump();
}

// --- Values -----------------------------------------------------------------------------------------

struct ValueCase {
    const char* expression;
    const char* result;
};

// Multiplying two vectors works per component, so 3 * -1 gives z = -3, and '<' here is decided by
// z because x and y are equal. For opposite directions no single axis exists, and the half turn
// about y is the fixed choice. A quaternion of any length rotates as its unit form, so (0, 0, 2,
// 2) does not stretch the vector.
TEST(LuaValues, Arithmetic)
{
    // Colour constructors and operators clamp to 0..1, but writing a component does not: c.r = 2
    // reads back as 2. The text form takes the low byte of 255 times the value without rounding:
    // 0.5 gives 127.5 and so 7f, and 2 gives 510, which is 0x1fe, and so fe. An integer is read as
    // red, green, blue, alpha from the top byte down. Character 15 of a uuid is its version digit.
    // Assigning a value to a second name shares it, so w.x = 7 changes v as well.
    const std::vector<ValueCase> cases = {
        {"vd.vec3.new(1, 2, 3) * 2", "{<Vec3>, x = 2, y = 4, z = 6}"},
        {"vd.vec3.new(1, 2, 3) * vd.vec3.new(2, 0, -1)", "{<Vec3>, x = 2, y = 0, z = -3}"},
        {"vd.vec3.new(2, 4, 8) / 2", "{<Vec3>, x = 1, y = 2, z = 4}"},
        {"vd.vec3.new(1, 2, 3) + vd.vec3.new(1, 1, 1)", "{<Vec3>, x = 2, y = 3, z = 4}"},
        {"vd.vec3.new(1, 2, 3) - vd.vec3.new(1, 1, 1)", "{<Vec3>, x = 0, y = 1, z = 2}"},
        {"-vd.vec3.new(1, -2, 3)", "{<Vec3>, x = -1, y = 2, z = -3}"},
        {"vd.vec3.new(1, 0, 0) < vd.vec3.new(1, 0, 1)", "true"},
        {"vd.vec3.new(1, 0, 1) < vd.vec3.new(1, 0, 1)", "false"},
        {"vd.vec3.new(1, 0, 1) <= vd.vec3.new(1, 0, 1)", "true"},
        {"vd.vec3.new(1, 2, 3) == vd.vec3.new(1, 2, 3)", "true"},
        {"vd.vec3.new(3, 4, 0):length()", "5"},
        {"vd.vec3.new(3, 4, 0):length2()", "25"},
        {"vd.vec3.new(0, 0, 2):normalize()", "{<Vec3>, x = 0, y = 0, z = 1}"},
        {"vd.vec3.dot(vd.vec3.new(1, 2, 3), vd.vec3.new(4, 5, 6))", "32"},
        {"vd.vec3.new(1, 0, 0):cross(vd.vec3.new(0, 1, 0))", "{<Vec3>, x = 0, y = 0, z = 1}"},
        {"vd.vec3.lerp(vd.vec3.new(0, 0, 0), vd.vec3.new(2, 4, 6), 0.5)", "{<Vec3>, x = 1, y = 2, z = 3}"},
        {"vd.vec3.new(0, 1, 0).lerp", "nil"},
        {"vd.vec3.new(0, 1, 0).getRotation", "nil"},
        {"vd.vec3.getRotation(vd.vec3.new(1, 0, 0), vd.vec3.new(0, 1, 0))",
         "{<Quat>, x = 0, y = 0, z = 0.707107, w = 0.707107}"},
        {"vd.vec3.getRotation(vd.vec3.new(1, 0, 0), vd.vec3.new(-1, 0, 0))",
         "{<Quat>, x = 0, y = -1, z = 0, w = 0}"},
        {"vd.quat.new(0, 0, 0.70710678, 0.70710678) * vd.vec3.new(1, 0, 0)",
         "{<Vec3>, x = 0, y = 1, z = 0}"},
        {"vd.quat.new(0, 0, 2, 2) * vd.vec3.new(1, 0, 0)", "{<Vec3>, x = 0, y = 1, z = 0}"},
        {"vd.quat.new(1, 0, 0, 0) * vd.quat.new(0, 1, 0, 0)", "{<Quat>, x = 0, y = 0, z = 1, w = 0}"},
        {"vd.quat.new(0, 0, 0, 1) == vd.quat.new(0, 0, 0, 2)", "false"},
        {"vd.quat.new(0, 0, 0, 1) == vd.quat.new(1, 0, 0, 1)", "false"},
        {"vd.color.new(2, -1, 0.5)", "{<Color>, r = 1, g = 0, b = 0.5, a = 1}"},
        {"vd.color.new(0x00ff00ff)", "{<Color>, r = 0, g = 1, b = 0, a = 1}"},
        {"math.floor(vd.color.new('#ff000080').a * 255 + 0.5)", "128"},
        {"tostring(vd.color.new(0.5, 0.5, 0.5, 0.5))", "7f7f7f7f"},
        {"(function() local c = vd.color.new(0, 0, 0) vd.color.setR(c, 2) return tostring(c) end)()", "fe0000ff"},
        {"(function() local c = vd.color.new(0, 0, 0) c.r = 2 return c.r end)()", "2"},
        {"vd.color.new(0.75, 0.5, 0.25) + vd.color.new(0.5, 0.5, 0.5)", "{<Color>, r = 1, g = 1, b = 0.75, a = 1}"},
        {"vd.color.new(0.5, 0.5, 0.5) * 4", "{<Color>, r = 1, g = 1, b = 1, a = 1}"},
        {"tostring(vd.uuid.new(''))", "00000000-0000-0000-0000-000000000000"},
        {"vd.uuid.new('00000000-0000-0000-0000-000000000000') == vd.uuid.new('')", "true"},
        {"tostring(vd.uuid.new()):sub(15, 15)", "4"},
        {"vd.uuid.new() == vd.uuid.new()", "false"},
        {"(function() local v = vd.vec3.new(1, 2, 3) local w = v w.x = 7 return v.x end)()", "7"},
        {"vd.vec3.new(1, 2, 3)[1]", "nil"},
        {"vd.color.new(0, 0, 0).setR", "nil"},
    };
    // One world serves the whole table, so a row must not leave globals behind; those that need
    // variables wrap them in a function of their own.
    ScriptWorld world;
    for (const ValueCase& c : cases)
        EXPECT_EQ(world.eval(c.expression), c.result) << c.expression;
}

}  // namespace
