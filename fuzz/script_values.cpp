// Random bytes into the script value reader, as a peer's script data or a save's blob would
// arrive. The VM is made once; every input must leave its stack as it found it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"
#include "VorlixCommon/Scripting/LuaVM.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static LuaVM* vm = new LuaVM();
    lua_State* L = vm->state();
    BitStream stream(data, size);
    const int pushed = LuaObjectSerializer::Deserialize(L, stream);
    if (pushed != lua_gettop(L))
        std::abort();
    // Whatever was read must be writable again.
    for (int i = 1; i <= pushed; ++i) {
        BitStream out;
        LuaObjectSerializer::Serialize(L, out, i);
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
