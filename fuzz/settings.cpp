// The per-user settings file; a broken one must never keep the game from starting.
#include <cstdint>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Settings/GameSettings.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpFolders();
    fuzzsupport::writeFileOrDie(g_settingsFilePath, fuzzsupport::asText(data, size));
    GameSettings settings;
    settings.load();
    return 0;
}
