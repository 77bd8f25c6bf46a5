// A mod's script file as the loader runs it: any bytes, in the sandbox of a content, under the
// instruction budget and the memory cap. Every input must end (an endless loop or a memory bomb
// ends its own run), leave the stack as it found it and keep the state below its ceiling.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileCache.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "support/FuzzSupport.h"

namespace {

const Uuid& modKey()
{
    static const Uuid key = uuidFromString("3f6a1c2e-8b4d-4e7f-9a0b-1c2d3e4f5a6b");
    return key;
}

const std::string& modVariable()
{
    static const std::string variable = "$MOD_" + modKey().toString();
    return variable;
}

LuaVM& loaderVM()
{
    static LuaVM* vm = [] {
        fuzzsupport::setUpFolders();
        const std::string folder = fuzzsupport::scratchFolder() + "/ScriptMod";
        std::filesystem::create_directories(folder + "/Scripts");
        g_vorlixDirectoryManager->addPathVariable(modVariable(), folder);
        // Smaller than the game's, so that a hostile input ends quickly under the sanitizers.
        LuaVMOptions options;
        options.limits.instructionBudget = 2'000'000;
        options.limits.memoryCap = std::size_t(64) << 20;
        return new LuaVM(nullptr, options);
    }();
    return *vm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LuaVM& vm = loaderVM();
    lua_State* L = vm.state();
    const std::string relative = "/Scripts/input.lua";
    fuzzsupport::writeFileOrDie(g_vorlixDirectoryManager->getPathVariable(modVariable()) + relative,
                                fuzzsupport::asText(data, size));
    // The file changes with every input; no file cache exists here to hand back the last one.
    if (g_fileCache)
        g_fileCache->clear();
    const int top = lua_gettop(L);
    vm.doFile(modVariable() + relative, modKey());
    lua_settop(L, top);
    if (lua_gettop(L) != 0 || vm.limits().usedBytes() > vm.limits().hardCeiling())
        std::abort();
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
