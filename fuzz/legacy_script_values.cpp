// Random bytes into the script value reader of the older API's machine, whose userdata types
// (characters, shapes, bodies, controllers, containers, harvestables, worlds) read their own
// payloads. Every input must leave the stack as it found it, and what was read must be writable.
#include <cstddef>
#include <cstdint>

#include "editor/legacyscript/LegacyLuaVM.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static LegacyLuaVM* vm = new LegacyLuaVM("server", nullptr);
    fuzzsupport::readAndRewriteScriptValues(vm->state(), data, size);
    return 0;
}
