// The per-user key binding file.
#include <cstdint>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Input/KeyBindings.h"
#include "support/FuzzSupport.h"

// Stores the input as the binding file and loads it into a fresh KeyBindings, falling back to the
// defaults when load reports failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpFolders();
    fuzzsupport::writeFileOrDie(g_keyBindingsFilePath, fuzzsupport::asText(data, size));
    KeyBindings bindings;
    if (!bindings.load()) bindings.setDefaults();
    return 0;
}
