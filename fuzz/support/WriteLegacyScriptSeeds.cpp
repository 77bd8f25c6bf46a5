// Seeds of the older API's script values: each of its id types alone, all of them in one table,
// and a character cut inside its steam id.
#include <cstdint>
#include <string>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"
#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"
#include "support/SeedWriting.h"

namespace seeds {

void writeLegacyScriptValues()
{
    LegacyLuaVM vm("server", nullptr);
    lua_State* L = vm.state();
    const auto written = [&] {
        BitStream stream;
        LuaObjectSerializer::Serialize(L, stream, 1);
        lua_settop(L, 0);
        return bytesOf(stream);
    };
    pushLegacyCharacter(L, 7, 76561198000000001ull);
    const std::string character = written();
    save("legacy_script_values", "character", character);
    save("legacy_script_values", "character_cut", character.substr(0, character.size() - 3));
    legacy::pushIdUserdata(L, "Shape", -2);
    save("legacy_script_values", "shape", written());

    lua_newtable(L);
    int index = 1;
    for (const char* type : {"Body", "Controller", "Container", "Harvestable", "World"}) {
        legacy::pushIdUserdata(L, type, index * 11);
        lua_rawseti(L, 1, index++);
    }
    save("legacy_script_values", "all_types", written());
}

}  // namespace seeds
