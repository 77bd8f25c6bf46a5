// The script value encoding byte for byte, round trips of every value kind, and damaged or
// hostile blobs refused without pushing anything.
#include <gtest/gtest.h>

#include <cstdio>

#include "Scripting/ScriptTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"

namespace {

using scripttest::ScriptWorld;

// Pins the script value encoding as hex text, so a blob can be compared byte by byte. encode runs
// a Lua expression and turns its serialised value into hex, while fromHex turns handwritten hex
// into bytes for Deserialize. A blob opens with the letters LUA and a 32-bit version 1, and values
// follow until the data ends. Deserialize returns how many values it pushed, or 0 with the stack
// left empty when it refuses the blob.
std::string toHex(const BitStream& stream)
{
    std::string hex;
    char byte[3];
    for (std::size_t i = 0; i < stream.getNumberOfBytesUsed(); ++i) {
        std::snprintf(byte, sizeof byte, "%02x", stream.getData()[i]);
        hex += byte;
    }
    return hex;
}

// Expects an even number of hex digits. A single digit left over at the end is dropped, and text
// that does not start as a hex number makes stoul throw.
std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Serialises the value of a Lua expression and returns the blob as hex.
std::string encode(ScriptWorld& world, const std::string& expression)
{
    lua_State* L = world.vm->state();
    // The ASSERT macros need a function that returns void, so this helper has to use EXPECT and
    // carries on after a failure.
    EXPECT_EQ(luaL_loadstring(L, ("return " + expression).c_str()), 0);
    EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
    BitStream stream;
    // Serialize reads the value at the top and leaves it there, hence the pop that follows.
    LuaObjectSerializer::Serialize(L, stream, -1);
    lua_pop(L, 1);
    return toHex(stream);
}

struct EncodingCase {
    const char* expression;
    const char* hex;  // after the 7 header bytes 4c554100000001
};

// Whole numbers take the shortest fitting form, high byte first: 100 is tag 08 and one byte, 1000
// is tag 07 and two, 100000 is tag 06 and four. Other numbers become a 32-bit float under tag 03,
// and so does 2147483648, which is one past the signed 32-bit range. -0.0 is written as the
// integer 0 and loses its sign. Functions and coroutines are written as nil.
TEST(LuaValueEncoding, EveryTagIsWrittenByteForByte)
{
    // A table is tag 05, a 32-bit count and one flag bit. With the bit set, the first index
    // follows once and then only the values, so {[5] = 1, [6] = 2} stores 5, 1, 2. With it clear,
    // keys are written as tagged values too. The single bit shifts what comes after it: in {7, 8,
    // 9} the bytes 84 03 84 hold the last bit of index 1, then tag 08 and the value 7.
    const std::vector<EncodingCase> cases = {
        {"nil", "01"},
        {"print", "01"},
        {"coroutine.create(print)", "01"},
        {"true", "0280"},
        {"false", "0200"},
        {"100", "0864"},
        {"-1", "08ff"},
        {"-128", "0880"},
        {"-0.0", "0800"},
        {"1000", "0703e8"},
        {"-300", "07fed4"},
        {"100000", "06000186a0"},
        {"-2147483648", "0680000000"},
        {"0.5", "033f000000"},
        {"1e10", "03501502f9"},
        {"2147483648", "034f000000"},
        {"'ab'", "04000000026162"},
        {"'a\\0b'", "0400000003610062"},
        {"{}", "050000000000"},
        {"{7, 8, 9}", "05000000038000000084038404040480"},
        {"{[5] = 1, [6] = 2}", "0500000002800000028400840100"},
        {"{x = 1}", "05000000010200000000bc040080"},
        // A numeric-string key is a named entry: its value must survive.
        {"{['1'] = 'v'}", "05000000010200000000988200000000bb00"},
        {"{true, false}", "050000000280000000814080"},
        {"vd.vec3.new(1, 2, 3)", "64000027133f8000004000000040400000"},
        {"vd.quat.new(0, 0, 0, 1)", "64000027140000000000000000000000003f800000"},
        {"vd.color.new(1, 0, 0.5, 1)", "64000027153f800000000000003f0000003f800000"},
        {"vd.uuid.new('5e1c7d2a-3b4f-4c8e-9a1d-7f2b6c0e4a91')", "6400002711914a0e6c2b7f1d9a8e4c4f3b2a7d1c5e"},
    };
    ScriptWorld world;
    // Strings carry a 32-bit length, so an embedded zero survives. Userdata is tag 64, a 32-bit
    // type id and the raw fields: the floats of a Vec3 go high byte first, while the sixteen bytes
    // of a uuid are written in reverse, from 91 back to 5e.
    for (const EncodingCase& c : cases)
        EXPECT_EQ(encode(world, c.expression), std::string("4c554100000001") + c.hex) << c.expression;
}

TEST(LuaValueEncoding, UserdataWithoutAKnownTypeIsWrittenAsNilWithAWarning)
{
    ScriptWorld world;
    lua_State* L = world.vm->state();
    // Has no metatable, so no type can be found for it and the warning reports type id -1.
    lua_newuserdata(L, 4);
    BitStream stream;
    LuaObjectSerializer::Serialize(L, stream, -1);
    lua_pop(L, 1);
    // The header and one nil tag: a reader still finds one value in this place, so values after it
    // keep their position.
    EXPECT_EQ(toHex(stream), "4c55410000000101");
    EXPECT_TRUE(world.console.contains(
        "Lua userdata type 'typeid -1' is not known to the LuaVM that tires to serialize it."));
}

TEST(LuaValueEncoding, ATableHoldingItselfIsCutOffInsteadOfRecursingForever)
{
    ScriptWorld world;
    const std::string hex = encode(world, "(function() local t = {} t.self = t return t end)()");
    // Getting here at all shows that the recursion ended. The console line then names the limit
    // that stopped it.
    EXPECT_FALSE(hex.empty());
    EXPECT_TRUE(world.console.contains("nested deeper than 64 levels"));
}

// Round trips: what was written reads back as an equal value (compared through the game's own
// Lua code, which knows how every kind compares).
TEST(LuaValueEncoding, EveryValueKindSurvivesARoundTrip)
{
    // Some rows guard one detail: 70000 bytes do not fit a 16-bit length, '\255' and the zero show
    // that strings are plain bytes, and the keys '1' and 1 must stay two entries.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nil", "v == nil"},
        {"true", "v == true"},
        {"false", "v == false"},
        {"-7", "v == -7"},
        {"1234", "v == 1234"},
        {"-123456", "v == -123456"},
        {"0.25", "v == 0.25"},
        {"1e10", "v == 10000000000 - 1024 + 1024 and math.abs(v - 1e10) < 1e3"},
        {"'a\\0b\\255'", "v == 'a\\0b\\255'"},
        {"string.rep('x', 70000)", "#v == 70000"},
        {"{}", "type(v) == 'table' and next(v) == nil"},
        {"{1, 2, 3}", "#v == 3 and v[1] == 1 and v[3] == 3"},
        {"{[-2] = 'a', [-1] = 'b'}", "v[-2] == 'a' and v[-1] == 'b'"},
        {"{[1] = 'a', [3] = 'c'}", "v[1] == 'a' and v[3] == 'c' and v[2] == nil"},
        {"{['1'] = 'v', [1] = 'w'}", "v['1'] == 'v' and v[1] == 'w'"},
        {"{a = {b = {c = true}}, [2.5] = 'x'}", "v.a.b.c == true and v[2.5] == 'x'"},
        {"vd.vec3.new(1.5, -2, 3)", "v == vd.vec3.new(1.5, -2, 3)"},
        {"vd.quat.new(0.1, 0.2, 0.3, 0.9)", "v == vd.quat.new(0.1, 0.2, 0.3, 0.9)"},
        {"vd.color.new(0.25, 0.5, 0.75, 1)", "v == vd.color.new(0.25, 0.5, 0.75, 1)"},
        {"vd.uuid.new('5e1c7d2a-3b4f-4c8e-9a1d-7f2b6c0e4a91')",
         "tostring(v) == '5e1c7d2a-3b4f-4c8e-9a1d-7f2b6c0e4a91'"},
        {"{pos = vd.vec3.new(1, 2, 3), list = {vd.uuid.new(), false}}",
         "v.pos.y == 2 and v.list[2] == false and tostring(v.list[1]):len() == 36"},
    };
    ScriptWorld world;
    lua_State* L = world.vm->state();
    for (const auto& [expression, check] : cases) {
        ASSERT_EQ(luaL_loadstring(L, ("return " + expression).c_str()), 0) << expression;
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << expression;
        BitStream out;
        LuaObjectSerializer::Serialize(L, out, -1);
        lua_pop(L, 1);
        // Reads a copy of the whole bytes, including unused bits at the end. Those are fewer than
        // the eight of a tag, so they must not count as a second value: true leaves seven spare
        // bits and still gives 1.
        BitStream in(out.getData(), out.getNumberOfBytesUsed());
        ASSERT_EQ(LuaObjectSerializer::Deserialize(L, in), 1) << expression;
        // Takes the value off the stack and makes it visible to the check as v. For nil it clears
        // the v of the row before.
        lua_setglobal(L, "v");
        EXPECT_EQ(world.eval(check), "true") << expression;
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST(LuaValueEncoding, AllValuesAfterTheHeaderArePushed)
{
    ScriptWorld world;
    lua_State* L = world.vm->state();
    // The header, then the number 5 (08 05), then the string 'hi' with length 2. Both values fill
    // whole bytes, so they can simply be joined.
    const std::vector<std::uint8_t> bytes = fromHex("4c554100000001" "0805" "04000000026869");
    BitStream in(bytes.data(), bytes.size());
    ASSERT_EQ(LuaObjectSerializer::Deserialize(L, in), 2);
    EXPECT_EQ(lua_tonumber(L, 1), 5);
    EXPECT_STREQ(lua_tostring(L, 2), "hi");
    lua_settop(L, 0);
}

struct HostileBlob {
    const char* name;
    const char* hex;
    const char* expectedLine;
};

// Data from a peer or a file: each blob is refused with one error line, nothing is pushed, and
// nothing is allocated for counts the data cannot hold.
TEST(LuaValueEncoding, HostileBlobsAreRefusedWithoutPushingAnything)
{
    // The bad keys are shifted by the flag bit. In nilKey the bits of 00 84 read as a clear flag
    // and tag 01, nil. In nanKey 01 bf e0 reads as a clear flag, tag 03 and a float starting 7fc0,
    // a NaN. Lua accepts neither as a table key, so they must be caught before the entry is
    // stored.
    const std::vector<HostileBlob> cases = {
        {"wrongMagic", "4c5542000000010801", "was given data that is not serlized Lua data."},
        {"shortMagic", "4c55", "was given data that is not serlized Lua data."},
        {"wrongVersion", "4c5541000000020801", "was given data with version: 2 but the current version is: 1"},
        {"shortVersion", "4c554100", "was given data with version: 0 but the current version is: 1"},
        {"hugeString", "4c55410000000104ffffffff41", "a string is longer than the data"},
        {"truncatedString", "4c55410000000104000000054142", "a string is longer than the data"},
        {"hugeTableCount", "4c55410000000105ffffffff00", "a table declares 4294967295 entries"},
        {"tableCountPastData", "4c5541000000010500010000000801", "a table declares 65536 entries"},
        {"truncatedTable", "4c554100000001050000000280000000840180", "a table entry runs past the end"},
        {"nilKey", "4c554100000001050000000100840080", "a table key is nil or not a number"},
        {"nanKey", "4c554100000001050000000101bfe00000040080", "a table key is nil or not a number"},
        {"weakReference", "4c5541000000016500000001", "a weak-table reference in data from outside"},
        {"unknownTag", "4c5541000000010908", "unknown tag 9"},
        {"tagZero", "4c554100000001000801", "unknown tag 0"},
        {"unknownUserdataType", "4c55410000000164000027ff00", "a userdata of an unknown type"},
        {"truncatedVec3", "4c5541000000016400002713000000", "a Vec3 runs past the end"},
        {"truncatedNumber", "4c554100000001060000", "a number runs past the end"},
        {"truncatedBoolean", "4c55410000000102", "a boolean runs past the end"},
    };
    for (const HostileBlob& blob : cases) {
        // A new world for each blob, so that a console line found below cannot come from an
        // earlier one.
        ScriptWorld world;
        lua_State* L = world.vm->state();
        const std::vector<std::uint8_t> bytes = fromHex(blob.hex);
        BitStream in(bytes.data(), bytes.size());
        const int pushed = LuaObjectSerializer::Deserialize(L, in);
        EXPECT_EQ(pushed, 0) << blob.name;
        EXPECT_TRUE(world.console.contains(blob.expectedLine)) << blob.name << "\n" << world.console.dump();
        EXPECT_EQ(lua_gettop(L), 0) << blob.name;
    }
}

TEST(LuaValueEncoding, NestingBeyondTheCapIsRefused)
{
    ScriptWorld world;
    lua_State* L = world.vm->state();
    // 200 tables each holding the next as its only array entry.
    std::vector<std::uint8_t> bytes = fromHex("4c554100000001");
    // Built with a BitStream because each flag bit moves the next table by one more bit, which
    // would be hard to write as hex.
    BitStream in;
    in.writeBytes(bytes.data(), bytes.size());
    // One level is the table tag, a count of 1, a set flag bit and the first index 1. Its only
    // value is whatever the next round writes.
    for (int i = 0; i < 200; ++i) {
        in.write(std::uint8_t(5));
        in.write(std::uint32_t(1));
        in.write(true);
        in.write(std::int32_t(1));
    }
    // The innermost value is nil, so the data itself is complete and only the depth can be the
    // reason for refusal.
    in.write(std::uint8_t(1));
    BitStream read(in.getData(), in.getNumberOfBytesUsed());
    EXPECT_EQ(LuaObjectSerializer::Deserialize(L, read), 0);
    EXPECT_TRUE(world.console.contains("tables nested deeper than 64 levels"));
    // The refusal happens with many tables half built, and they must be gone from the stack too.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaValueEncoding, WeakReferencesResolveOnlyInTrustedData)
{
    ScriptWorld world;
    lua_State* L = world.vm->state();
    // Weak tables do not drop strings, so the entry survives the pop below even if the collector
    // runs.
    lua_pushstring(L, "kept");
    const int index = world.vm->storeWeak();
    lua_pop(L, 1);
    BitStream blob;
    blob.writeBytes("LUA", 3);
    blob.write(std::uint32_t(1));
    // Tag 101 is the 65 of the weakReference row above. The number after it is an index into this
    // VM's own store and means nothing in another one.
    blob.write(std::uint8_t(101));
    blob.write(std::uint32_t(index));
    BitStream trusted(blob.getData(), blob.getNumberOfBytesUsed());
    ASSERT_EQ(LuaObjectSerializer::Deserialize(L, trusted, true), 1);
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    lua_pop(L, 1);
    // The same bytes without the third argument: by default a weak reference is refused, whether
    // or not its index exists.
    BitStream outside(blob.getData(), blob.getNumberOfBytesUsed());
    EXPECT_EQ(LuaObjectSerializer::Deserialize(L, outside), 0);
}

}  // namespace
