// The loading screen's hint file.
#include <cstdint>

#include "game/Gui/GuiLoadingScreen.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    parseLoadingTexts(fuzzsupport::asText(data, size));
    return 0;
}
