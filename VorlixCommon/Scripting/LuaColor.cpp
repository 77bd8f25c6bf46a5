// vd.color and the Color value.
#include <ostream>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/ColorConversion.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

namespace {

// Gives scripts a Color value of four floats, built from hex text, a packed integer or separate
// channel numbers. Scripts read and write its channels by property or function, and it can be sent
// through a bit stream. The arithmetic metamethods take their operands through checkColor, work on
// copies and return a new value through pushColor with every channel clamped to 0 to 1. The
// channel setters instead change the script's own value in place and store the number as given.
float clamp01(float value)
{
    if (value < 0.0f) return 0.0f;
    if (value > 1.0f) return 1.0f;
    return value;
}

LuaColor clamped(const LuaColor& c)
{
    return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)};
}

LuaColor fromColorF(const ColorF& c) { return {c.r, c.g, c.b, c.a}; }

void printColor(const void* data, std::ostream& out)
{
    const auto* c = static_cast<const LuaColor*>(data);
    out << "{<Color>, r = " << c->r << ", g = " << c->g << ", b = " << c->b << ", a = " << c->a << "}";
}

// The channel order r, g, b, a is the wire format; deserializeColor reads in the same order, so
// the two must change together.
void serializeColor(const void* data, BitStream& stream)
{
    const auto* c = static_cast<const LuaColor*>(data);
    stream.write(c->r);
    stream.write(c->g);
    stream.write(c->b);
    stream.write(c->a);
}

bool deserializeColor(lua_State* L, BitStream& stream)
{
    LuaColor c{};
    // Four 32-bit floats make 128 bits. Testing that first turns down a short stream before any
    // channel is read, and on failure nothing is pushed on the Lua stack.
    if (stream.getNumberOfUnreadBits() < 128 || !stream.read(c.r) || !stream.read(c.g) || !stream.read(c.b) ||
        !stream.read(c.a))
        return false;
    pushColor(L, c);
    return true;
}

const LuaUserdataDescriptor kColorDescriptor{"Color", LuaTypeId::Color, printColor, serializeColor, deserializeColor};

// Accepts one argument (text or packed integer) or three to four channel numbers. Two arguments
// pass the first range check but are stopped by the later minimum of three.
int colorNew(lua_State* L)
{
    luaCheckArgCountAtLeast(L, 1);
    luaCheckArgCountAtMost(L, 4);
    const int count = lua_gettop(L);
    if (count == 1) {
        // lua_type is used because lua_isstring is also true for numbers, which would send a
        // packed integer down the hex text path.
        if (lua_type(L, 1) == LUA_TSTRING)
            pushColor(L, fromColorF(colorFromHexText(lua_tostring(L, 1))));
        else
            pushColor(L, fromColorF(colorFromTextOrderWord(std::uint32_t(luaToInteger(L, 1)))));
        return 1;
    }
    luaCheckArgCountAtLeast(L, 3);
    const float alpha = luaIsAbsent(L, 4) ? 1.0f : luaToFiniteNumber(L, 4);
    // Channel numbers are clamped, so new(2, 0.5, -1) yields 1, 0.5, 0 with alpha 1.
    pushColor(L, clamped({luaToFiniteNumber(L, 1), luaToFiniteNumber(L, 2), luaToFiniteNumber(L, 3), alpha}));
    return 1;
}

template <float LuaColor::*Member>
int colorGet(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, checkColor(L, 1)->*Member);
    return 1;
}

// One instance per channel serves both the property table and the setR to setA functions. The
// exact count of two means a caller passes just the color and the number, without a property name.
template <float LuaColor::*Member>
int colorSet(lua_State* L)
{
    luaCheckArgCount(L, 2);
    LuaColor* c = checkColor(L, 1);
    c->*Member = luaToFiniteNumber(L, 2);
    return 0;
}

const LuaProperty kColorProperties[] = {{"r", colorGet<&LuaColor::r>, colorSet<&LuaColor::r>},
                                        {"g", colorGet<&LuaColor::g>, colorSet<&LuaColor::g>},
                                        {"b", colorGet<&LuaColor::b>, colorSet<&LuaColor::b>},
                                        {"a", colorGet<&LuaColor::a>, colorSet<&LuaColor::a>},
                                        {nullptr, nullptr, nullptr}};

int colorIndex(lua_State* L) { return luaPropertyIndex(L, kColorProperties); }
int colorNewIndex(lua_State* L) { return luaPropertyNewIndex(L, kColorProperties); }

int colorAdd(lua_State* L)
{
    const LuaColor a = *checkColor(L, 1), b = *checkColor(L, 2);
    pushColor(L, clamped({a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}));
    return 1;
}

// Alpha is subtracted like the other channels, so the difference of two opaque colors has alpha 1
// - 1 = 0.
int colorSub(lua_State* L)
{
    const LuaColor a = *checkColor(L, 1), b = *checkColor(L, 2);
    pushColor(L, clamped({a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}));
    return 1;
}

// The left operand must be a Color, so color * 0.5 works and 0.5 * color raises an error. A number
// scales alpha too: an opaque color times 0.5 ends with alpha 0.5.
int colorMul(lua_State* L)
{
    const LuaColor a = *checkColor(L, 1);
    if (lua_isnumber(L, 2)) {
        const float s = luaToFiniteNumber(L, 2);
        pushColor(L, clamped({a.r * s, a.g * s, a.b * s, a.a * s}));
    } else {
        const LuaColor b = *checkColor(L, 2);
        pushColor(L, clamped({a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}));
    }
    return 1;
}

int colorDiv(lua_State* L)
{
    const LuaColor a = *checkColor(L, 1);
    if (lua_isnumber(L, 2)) {
        // Dividing by 0.5 multiplies by 2: a channel of 0.25 becomes 0.5, and an alpha of 1
        // becomes 2 and is clamped back to 1.
        const float inverse = 1.0f / luaToFiniteNumber(L, 2);
        pushColor(L, clamped({a.r * inverse, a.g * inverse, a.b * inverse, a.a * inverse}));
    } else {
        const LuaColor b = *checkColor(L, 2);
        pushColor(L, clamped({a.r / b.r, a.g / b.g, a.b / b.b, a.a / b.a}));
    }
    return 1;
}

// Compares the floats exactly, with no tolerance, so colors that print the same hex text can still
// be unequal.
int colorEq(lua_State* L)
{
    const LuaColor a = *checkColor(L, 1), b = *checkColor(L, 2);
    lua_pushboolean(L, a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a ? 1 : 0);
    return 1;
}

int colorToString(lua_State* L)
{
    const LuaColor c = *checkColor(L, 1);
    lua_pushstring(L, colorToHexText({c.r, c.g, c.b, c.a}).c_str());
    return 1;
}

const luaL_Reg kColorFunctions[] = {{"new", colorNew},
                                    {"getR", colorGet<&LuaColor::r>}, {"getG", colorGet<&LuaColor::g>},
                                    {"getB", colorGet<&LuaColor::b>}, {"getA", colorGet<&LuaColor::a>},
                                    {"setR", colorSet<&LuaColor::r>}, {"setG", colorSet<&LuaColor::g>},
                                    {"setB", colorSet<&LuaColor::b>}, {"setA", colorSet<&LuaColor::a>},
                                    {nullptr, nullptr}};

const luaL_Reg kColorMetamethods[] = {{"__newindex", colorNewIndex}, {"__index", colorIndex}, {"__add", colorAdd},
                                      {"__sub", colorSub}, {"__div", colorDiv}, {"__mul", colorMul},
                                      {"__eq", colorEq}, {"__tostring", colorToString}, {nullptr, nullptr}};

}  // namespace

LuaColor* pushColor(lua_State* L, const LuaColor& value)
{
    return pushLuaValue(L, LuaUserdataName::Color, value);
}

// Raises a Lua error for any other type instead of returning null. The pointer leads into memory
// owned by Lua, which is why colorSet can change the value through it.
LuaColor* checkColor(lua_State* L, int index)
{
    return static_cast<LuaColor*>(luaL_checkudata(L, index, LuaUserdataName::Color));
}

bool registerColorTable(LuaVM& vm)
{
    lua_State* L = vm.state();
    LUA_STACK_GUARD(L);
    vm.registerUserdataType(kColorDescriptor, kColorMetamethods, nullptr);
    luaL_register(L, "vd.color", kColorFunctions);
    // luaL_register leaves the function table on the stack; the pop restores the height the
    // function started with.
    lua_pop(L, 1);
    return true;
}
