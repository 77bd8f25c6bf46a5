#pragma once
// Script values as bits: "LUA", u32 version 1, then tagged values (see the tag constants).
// Every multi-byte number is big-endian; booleans are single bits, so nothing after the first
// boolean is byte-aligned.
#include <lua.hpp>

#include <cstdint>
#include <string>

class BitStream;

namespace LuaValueTag {
enum : std::uint8_t {
    Nil = 1,
    Boolean = 2,
    Float = 3,
    String = 4,
    Table = 5,
    Int32 = 6,
    Int16 = 7,
    Int8 = 8,
    Userdata = 100,
    WeakRef = 101,
};
}

class LuaObjectSerializer {
public:
    static constexpr std::uint32_t kVersion = 1;
    // Tables nested deeper than this are refused on reading and written as nil, so neither a
    // table that holds itself nor a hostile blob can exhaust the C stack.
    static constexpr int kMaxDepth = 64;
    // Entries of one table a blob may declare.
    static constexpr std::uint32_t kMaxTableEntries = 1u << 20;

    // Writes the header and the value at the index (nothing for the value above the top).
    static void Serialize(lua_State* L, BitStream& stream, int index);
    // Checks the header, then pushes every value until no tag can be read, and returns how many
    // it pushed. Damaged data pushes nothing and is logged. Weak-table references (tag 101) are
    // honoured only for trusted data the VM wrote for itself; data from a peer or a file refers
    // to nothing in this VM.
    static int Deserialize(lua_State* L, BitStream& stream, bool trusted = false);
    // The same, for data a peer sent: nothing is logged; what was wrong with the data is put in
    // error, which stays empty when the data was good.
    static int Deserialize(lua_State* L, BitStream& stream, bool trusted, std::string& error);
};
