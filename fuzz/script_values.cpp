// Random bytes into the script value reader, as a peer's script data or a save's blob would
// arrive. The VM is made once; every input must leave its stack as it found it.
#include <cstddef>
#include <cstdint>

#include "VorlixCommon/Scripting/LuaVM.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static LuaVM* vm = new LuaVM();
    fuzzsupport::readAndRewriteScriptValues(vm->state(), data, size);
    return 0;
}
