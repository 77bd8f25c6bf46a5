// An inventory item description file, as the game's and the mods' language folders hold it.
#include <cstdint>

#include "game/Session/Managers/InventoryItemDescriptions.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzzsupport::scratchFolder() + "/inventoryDescriptions.json";
    fuzzsupport::writeFileOrDie(path, fuzzsupport::asText(data, size));
    InventoryItemDescriptions descriptions("English");
    descriptions.loadFile(path, "Mod");
    descriptions.getTitle(uuidFromString("e3a25e5b-0cb0-4a16-ab3a-3c5d0a8a1f40"));
    descriptions.getDescription(Uuid());
    return 0;
}
