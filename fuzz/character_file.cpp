// The per-user character file.
#include <cstdint>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "support/FuzzSupport.h"

// Puts the input at the character file's path and loads it from there; the load's result is
// ignored, so rejected text is fine.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpFolders();
    fuzzsupport::writeFileOrDie(g_characterFilePath, fuzzsupport::asText(data, size));
    std::string text;
    (void)loadCharacterJson(text);
    return 0;
}
