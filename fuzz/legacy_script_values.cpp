// Random bytes into the script value reader of the older API's machine, whose userdata types
// (characters, shapes, bodies, controllers, containers, harvestables, worlds) read their own
// payloads. Every input must leave the stack as it found it, and what was read must be writable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"
#include "editor/legacyscript/LegacyLuaVM.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static LegacyLuaVM* vm = new LegacyLuaVM("server", nullptr);
    lua_State* L = vm->state();
    BitStream stream(data, size);
    const int pushed = LuaObjectSerializer::Deserialize(L, stream);
    if (pushed != lua_gettop(L))
        std::abort();
    for (int i = 1; i <= pushed; ++i) {
        BitStream out;
        LuaObjectSerializer::Serialize(L, out, i);
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
