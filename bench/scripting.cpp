// Cost of one prepared script call with three arguments (a number, a Vec3, a string) and one
// result through the VM's call protocol, against a plain protected call of the same function on
// the same state.
//
//   bench_scripting [calls per run]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "Timing.h"

namespace {

constexpr const char* kScript =
    "function onTick(dt, v, name) return dt + v.x + #name end";

template <typename Body>
double medianNanosecondsPerCall(int calls, Body body)
{
    for (int i = 0; i < calls / 10 + 1; ++i) body();  // warm-up, lets the JIT settle
    return 1e6 * bench::medianMilliseconds(0, 9, [&] {
        for (int i = 0; i < calls; ++i) body();
    }) / calls;
}

}  // namespace

int main(int argc, char** argv)
{
    const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200000;
    LuaVM vm;
    lua_State* L = vm.state();
    if (luaL_dostring(L, kScript) != 0) {
        std::fprintf(stderr, "script failed: %s\n", lua_tostring(L, -1));
        return 1;
    }
    double sink = 0;
    const double protocol = medianNanosecondsPerCall(calls, [&]() {
        vm.pushGlobalFunction("onTick");
        vm.pushNumber(0.025);
        pushVec3(L, {1.0f, 2.0f, 3.0f});
        vm.pushString("name");
        vm.call(1);
        sink += lua_tonumber(L, -1);
        lua_pop(L, 1);
    });
    const double raw = medianNanosecondsPerCall(calls, [&]() {
        lua_getglobal(L, "onTick");
        lua_pushnumber(L, 0.025);
        pushVec3(L, {1.0f, 2.0f, 3.0f});
        lua_pushlstring(L, "name", 4);
        lua_pcall(L, 3, 1, 0);
        sink += lua_tonumber(L, -1);
        lua_pop(L, 1);
    });
    std::printf("%-28s %12s %12s %8s\n", "call", "protocol_ns", "raw_pcall_ns", "ratio");
    std::printf("%-28s %12.1f %12.1f %8.2f\n", "onTick(number, Vec3, string)", protocol, raw, protocol / raw);
    return sink == 0 ? 1 : 0;
}
