/*
 * Turns a Lua value into a header and tagged bits, and turns such bits back into values on the Lua
 * stack. Writing goes through writeValue, which picks a tag by Lua type and recurses through
 * writeTable for keys and elements. Reading checks the header, then runs a Reader under lua_pcall
 * that takes one tag after another until none is left. The two halves must agree on tags, widths
 * and field order, so a format change needs both sides and a new kVersion, which the reader
 * compares exactly. Reading is all or nothing: at the first fault the values already pushed are
 * dropped and an error text is handed back.
 */
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"

#include <cmath>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaVM.h"

namespace {

void writeValue(lua_State* L, BitStream& stream, int index, LuaVM* vm, int depth);

// Picks the narrowest form that gives the same number back, by casting and comparing. 300 cast to
// int8 is 44, so that fails, and int16 holds it. 0.5 truncates to 0, matches no integer form and
// goes out as a 32-bit float, so a double such as 0.1 comes back rounded to float precision.
void writeNumber(BitStream& stream, double number)
{
    std::int32_t i = INT32_MIN;
    // Casting a double outside the int32 range is undefined, so the range is tested first. NaN and
    // out-of-range numbers leave i at INT32_MIN, which equals none of them in the tests below, and
    // they end up as Float.
    if (number >= -2147483648.0 && number < 2147483648.0)
        i = std::int32_t(number);
    if (number == double(std::int8_t(i))) {
        stream.write(std::uint8_t(LuaValueTag::Int8));
        stream.write(std::int8_t(i));
    } else if (number == double(std::int16_t(i))) {
        stream.write(std::uint8_t(LuaValueTag::Int16));
        stream.write(std::int16_t(i));
    } else if (number == double(i)) {
        stream.write(std::uint8_t(LuaValueTag::Int32));
        stream.write(i);
    } else {
        stream.write(std::uint8_t(LuaValueTag::Float));
        stream.write(float(number));
    }
}

bool isInt32Key(lua_State* L, int index, std::int64_t& key)
{
    // Only number keys: a numeric string key would be read back by its integer and lose its value.
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    const double number = lua_tonumber(L, index);
    // Infinities fail the range test and fractions such as 1.5 fail the trunc test; the negated
    // form also turns away NaN, for which both comparisons are false.
    if (!(number >= -2147483648.0 && number < 2147483648.0) || number != std::trunc(number))
        return false;
    key = std::int64_t(number);
    return true;
}

// Goes over the table twice: once to count entries and find the key range, once to write. The
// index must be absolute, because the pushes made here would shift a relative one. A table reached
// by two paths is written twice and comes back as two separate tables.
void writeTable(lua_State* L, BitStream& stream, int index, LuaVM* vm, int depth)
{
    std::uint32_t count = 0;
    bool array = true;
    std::int64_t smallest = 0, largest = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // Drops the value but keeps the key on top, where isInt32Key reads it and the next
        // lua_next needs it.
        lua_pop(L, 1);
        std::int64_t key = 0;
        if (!isInt32Key(L, -1, key)) {
            array = false;
        } else if (count == 0) {
            smallest = largest = key;
        } else {
            smallest = std::min(smallest, key);
            largest = std::max(largest, key);
        }
        ++count;
    }
    // Keys are distinct, so a range as wide as the count has no gaps. Keys 3, 4, 5 give 5 - 3 + 1
    // = 3 and form an array starting at 3; keys 1, 2, 4 give 4 against 3 entries and go out as
    // pairs. An empty table is written as pairs with count 0.
    array = array && count > 0 && largest - smallest + 1 == std::int64_t(count);
    stream.write(std::uint8_t(LuaValueTag::Table));
    stream.write(count);
    stream.write(array);
    if (array) {
        stream.write(std::int32_t(smallest));
        // The 64-bit counter lets the loop end when largest is INT32_MAX; a 32-bit one would
        // overflow on the last step.
        for (std::int64_t key = smallest; key <= largest; ++key) {
            lua_rawgeti(L, index, int(key));
            writeValue(L, stream, lua_gettop(L), vm, depth + 1);
            lua_pop(L, 1);
        }
        return;
    }
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        const int top = lua_gettop(L);
        // The key stays on the stack for lua_next and must not change type. writeValue keeps to
        // that by calling lua_tolstring only on real strings, since on a number it would convert
        // the key in place.
        writeValue(L, stream, top - 1, vm, depth + 1);
        writeValue(L, stream, top, vm, depth + 1);
        lua_pop(L, 1);
    }
}

// Writes the type id followed by whatever the descriptor's serialize adds. A type without a usable
// descriptor becomes Nil, so a value still stands in its place and later entries stay aligned.
void writeUserdata(lua_State* L, BitStream& stream, int index, LuaVM* vm)
{
    const std::int64_t typeId = luaTypeId(L, index);
    const LuaUserdataDescriptor* descriptor = vm ? vm->getUserdataDescriptor(typeId) : nullptr;
    if (!descriptor) {
        LOG_WARNING("Lua userdata type 'typeid ", typeId, "' is not known to the LuaVM that tires to serialize it.");
    } else if (!descriptor->serialize) {
        LOG_WARNING("Lua userdata type '", descriptor->name,
                    "' dos not have a serialize function and cant be serialized.");
    } else {
        stream.write(std::uint8_t(LuaValueTag::Userdata));
        stream.write(descriptor->typeId);
        descriptor->serialize(lua_touserdata(L, index), stream);
        return;
    }
    stream.write(std::uint8_t(LuaValueTag::Nil));
}

void writeValue(lua_State* L, BitStream& stream, int index, LuaVM* vm, int depth)
{
    // An index above the top writes no tag at all, so Serialize leaves a bare header, which reads
    // back as zero values rather than as one nil.
    if (index > lua_gettop(L))
        return;
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        stream.write(std::uint8_t(LuaValueTag::Boolean));
        stream.write(lua_toboolean(L, index) != 0);
        return;
    case LUA_TNUMBER:
        writeNumber(stream, lua_tonumber(L, index));
        return;
    case LUA_TSTRING: {
        std::size_t length = 0;
        // The explicit length keeps zero bytes inside a string, which a C string length would cut
        // off.
        const char* text = lua_tolstring(L, index, &length);
        stream.write(std::uint8_t(LuaValueTag::String));
        stream.writeBytes32(text, std::uint32_t(length));
        return;
    }
    case LUA_TTABLE:
        // The outermost table has depth 0, so 64 levels are written and the next becomes nil. This
        // also ends a table that holds itself. The stack slots are reserved per level because
        // writeTable keeps a key and a value on the stack while it recurses.
        if (depth >= LuaObjectSerializer::kMaxDepth || !lua_checkstack(L, 4)) {
            LOG_ERROR("LuaObjectSerializer::Serialize: tables nested deeper than ", LuaObjectSerializer::kMaxDepth,
                      " levels (or a table that holds itself) are written as nil.");
            stream.write(std::uint8_t(LuaValueTag::Nil));
            return;
        }
        writeTable(L, stream, index, vm, depth);
        return;
    case LUA_TUSERDATA:
        writeUserdata(L, stream, index, vm);
        return;
    case LUA_TNIL:
    case LUA_TLIGHTUSERDATA:
    case LUA_TFUNCTION:
    case LUA_TTHREAD:
        stream.write(std::uint8_t(LuaValueTag::Nil));
        return;
    default:
        stream.write(std::uint8_t(LuaValueTag::Nil));
        VORLIX_ASSERT(0 && "Unknown lua type ");
        return;
    }
}

// --- Reading ----------------------------------------------------------------------------------------

struct Reader {
    // State of one read, shared by the mutually recursive read methods. The first failure ends the
    // read, since each caller passes false upwards.
    lua_State* L;
    BitStream& stream;
    LuaVM* vm;
    bool trusted;
    std::string error;
    // Data from a peer: its faults go to error only.
    bool quiet = false;

    bool fail(const std::string& reason)
    {
        // Keeps the innermost reason: a string cut short inside a table also makes readTable fail
        // on the way out, and its vaguer message must not replace the first. Returning false lets
        // callers fail in one statement.
        if (error.empty())
            error = reason;
        return false;
    }

    // Pushes exactly one value on success, nothing on failure.
    bool readValue(std::uint8_t tag, int depth)
    {
        // Covers the most that one level holds at once, a table with its key and value, before
        // anything is pushed.
        if (!lua_checkstack(L, 4))
            return fail("no stack space left");
        switch (tag) {
        case LuaValueTag::Nil:
            lua_pushnil(L);
            return true;
        case LuaValueTag::Boolean: {
            bool value = false;
            if (!stream.read(value))
                return fail("a boolean runs past the end");
            lua_pushboolean(L, value ? 1 : 0);
            return true;
        }
        case LuaValueTag::Float: {
            float value = 0;
            if (!stream.read(value))
                return fail("a number runs past the end");
            lua_pushnumber(L, value);
            return true;
        }
        case LuaValueTag::Int32: {
            std::int32_t value = 0;
            if (!stream.read(value))
                return fail("a number runs past the end");
            lua_pushnumber(L, value);
            return true;
        }
        case LuaValueTag::Int16: {
            std::int16_t value = 0;
            if (!stream.read(value))
                return fail("a number runs past the end");
            lua_pushnumber(L, value);
            return true;
        }
        case LuaValueTag::Int8: {
            std::int8_t value = 0;
            if (!stream.read(value))
                return fail("a number runs past the end");
            lua_pushnumber(L, value);
            return true;
        }
        case LuaValueTag::String: {
            std::vector<std::uint8_t> bytes;
            if (!stream.readBytes32(bytes))
                return fail("a string is longer than the data");
            lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return true;
        }
        case LuaValueTag::Table:
            return readTable(depth);
        case LuaValueTag::Userdata:
            return readUserdata();
        case LuaValueTag::WeakRef: {
            std::uint32_t index = 0;
            if (!stream.read(index))
                return fail("a reference runs past the end");
            if (!trusted || !vm)
                return fail("a weak-table reference in data from outside");
            // Pushes the weak table, then its entry, then removes the table from beneath, so one
            // value remains. An index without an entry gives nil.
            lua_rawgeti(L, LUA_REGISTRYINDEX, vm->getWeakTableRef());
            lua_rawgeti(L, -1, int(index));
            lua_remove(L, -2);
            return true;
        }
        default:
            return fail("unknown tag " + std::to_string(tag));
        }
    }

    bool readTable(int depth)
    {
        if (depth >= LuaObjectSerializer::kMaxDepth)
            return fail("tables nested deeper than " + std::to_string(LuaObjectSerializer::kMaxDepth) + " levels");
        std::uint32_t count = 0;
        bool array = false;
        if (!stream.read(count) || !stream.read(array))
            return fail("a table header runs past the end");
        // Every value takes at least one 8-bit tag, every entry a key and a value: a count the
        // remaining bits cannot hold is refused before anything is allocated for it.
        const std::size_t bitsPerEntry = array ? 8 : 16;
        // The cap is tested first, which keeps the multiplication small (at most 1048576 * 16) and
        // the later casts to int positive.
        if (count > LuaObjectSerializer::kMaxTableEntries ||
            std::size_t(count) * bitsPerEntry > stream.getNumberOfUnreadBits())
            return fail("a table declares " + std::to_string(count) + " entries");
        if (array) {
            std::int32_t first = 0;
            if (!stream.read(first))
                return fail("a table header runs past the end");
            lua_createtable(L, int(count), 0);
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint8_t tag = 0;
                if (!stream.read(tag) || !readValue(tag, depth + 1)) {
                    // The failed readValue left nothing behind, so only the unfinished table has
                    // to go.
                    lua_pop(L, 1);
                    return fail("a table entry runs past the end");
                }
                // The key is added up in double, so a first key near INT32_MAX cannot overflow.
                // With first 3 the entries get keys 3, 4, 5. The insert then puts the key below
                // the value, the order lua_rawset expects.
                lua_pushnumber(L, double(first) + double(i));
                lua_insert(L, -2);
                lua_rawset(L, -3);
            }
            return true;
        }
        lua_createtable(L, 0, int(count));
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t tag = 0;
            if (!stream.read(tag) || !readValue(tag, depth + 1)) {
                lua_pop(L, 1);
                return fail("a table key runs past the end");
            }
            // lua_rawset raises an error for a nil or NaN key, so both are caught here and
            // reported as damaged data. The pop removes the key and the table.
            if (lua_isnil(L, -1) || (lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1)))) {
                lua_pop(L, 2);
                return fail("a table key is nil or not a number");
            }
            if (!stream.read(tag) || !readValue(tag, depth + 1)) {
                lua_pop(L, 2);
                return fail("a table value runs past the end");
            }
            lua_rawset(L, -3);
        }
        return true;
    }

    bool readUserdata()
    {
        std::uint32_t typeId = 0;
        if (!stream.read(typeId))
            return fail("a userdata type runs past the end");
        const LuaUserdataDescriptor* descriptor = vm ? vm->getUserdataDescriptor(typeId) : nullptr;
        if (!descriptor) {
            if (!quiet)
                LOG_WARNING("Lua userdata type 'typeid ", typeId,
                            "' is not known to the LuaVM that tires to deserialized it.");
        } else if (!descriptor->deserialize) {
            if (quiet)
                return fail(std::string("a ") + descriptor->name + " that cannot be read");
            LOG_WARNING("Lua userdata type '", descriptor->name,
                        "' does not have a deserialize function and can't be deserialized.");
        } else {
            // The type's deserialize must keep the same bargain as readValue, one value pushed on
            // success and none on failure, because the callers pop fixed counts.
            return descriptor->deserialize(L, stream) || fail(std::string("a ") + descriptor->name + " runs past the end");
        }
        // The payload's length is known only to its type, so nothing after it can be found.
        if (!descriptor)
            return fail("a userdata of an unknown type");
        lua_pushnil(L);
        return true;
    }
};

// Carries arguments into the protected call and the error text out, as lua_pcall passes only Lua
// values. It lives in the caller's frame for the length of the call.
struct DeserializeCall {
    BitStream* stream;
    bool trusted;
    int pushed;
    std::string error;
    bool quiet = false;
};

int deserializeProtected(lua_State* L)
{
    auto* call = static_cast<DeserializeCall*>(lua_touserdata(L, 1));
    // Removes the argument so that the stack holds nothing but the values read, which are then
    // returned as results.
    lua_pop(L, 1);
    Reader reader{L, *call->stream, LuaVM::fromState(L), call->trusted, {}, call->quiet};
    int pushed = 0;
    std::uint8_t tag = 0;
    while (call->stream->read(tag)) {
        if (!reader.readValue(tag, 0)) {
            // Takes back the values already read, so a fault in the third value also withdraws the
            // first two. The call still ends normally, so the caller has to look at the error text
            // as well as the status.
            lua_pop(L, pushed);
            call->error = reader.error;
            return 0;
        }
        ++pushed;
    }
    call->pushed = pushed;
    return pushed;
}

}  // namespace

void LuaObjectSerializer::Serialize(lua_State* L, BitStream& stream, int index)
{
    // Turns a relative index into an absolute one before anything is pushed: with 5 values on the
    // stack, -1 becomes 5. Pseudo-indices, at LUA_REGISTRYINDEX and below, are left as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    stream.writeBytes("LUA", 3);
    stream.write(kVersion);
    writeValue(L, stream, index, LuaVM::fromState(L), 0);
}

namespace {
int deserializeValues(lua_State* L, BitStream& stream, bool trusted, bool quiet, std::string& error)
{
    error.clear();
    char magic[3] = {};
    if (!stream.readBytes(magic, 3) || magic[0] != 'L' || magic[1] != 'U' || magic[2] != 'A') {
        error = "data that is not serlized Lua data.";
        return 0;
    }
    std::uint32_t version = 0;
    if (!stream.read(version) || version != LuaObjectSerializer::kVersion) {
        error = logConcat("data with version: ", version, " but the current version is: ", LuaObjectSerializer::kVersion);
        return 0;
    }
    // Run protected: running out of memory inside the state must not bring the program down.
    DeserializeCall call{&stream, trusted, 0, {}, quiet};
    // Taken before the function is pushed. lua_pcall removes the function and its argument, so
    // what lies above this mark afterwards is the results.
    const int top = lua_gettop(L);
    lua_pushcfunction(L, deserializeProtected);
    lua_pushlightuserdata(L, &call);
    if (lua_pcall(L, 1, LUA_MULTRET, 0) != 0) {
        // The message is copied before lua_settop, as its memory belongs to the Lua value about to
        // be dropped. An error object that is no string gives a null pointer, hence the fallback
        // text.
        call.error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error inside the state";
        lua_settop(L, top);
    }
    if (!call.error.empty()) {
        lua_settop(L, top);
        error = "damaged data: " + call.error + ".";
        return 0;
    }
    return lua_gettop(L) - top;
}
}  // namespace

int LuaObjectSerializer::Deserialize(lua_State* L, BitStream& stream, bool trusted)
{
    std::string error;
    const int count = deserializeValues(L, stream, trusted, false, error);
    if (!error.empty())
        LOG_ERROR("LuaObjectSerializer::Deserialize was given ", error);
    return count;
}

int LuaObjectSerializer::Deserialize(lua_State* L, BitStream& stream, bool trusted, std::string& error)
{
    return deserializeValues(L, stream, trusted, true, error);
}
