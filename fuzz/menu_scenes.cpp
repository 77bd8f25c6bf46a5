// The menu's background scene file.
#include <cstdint>

#include "VorlixCommon/Framework/Exceptions.h"
#include "game/Menu/MenuScene.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        chooseMenuScene(fuzzsupport::asText(data, size), size > 0 ? data[0] : 0u);
    } catch (const VorlixException&) {
        // Text that is no scene file, or one without scenes, is refused with its message.
    }
    return 0;
}
