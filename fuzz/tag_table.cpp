// Language tag files, read from disk as a language mod would ship them.
#include <cstdint>

#include "VorlixCommon/Framework/TagTable.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzzsupport::scratchFolder() + "/tags.txt";
    fuzzsupport::writeFileOrDie(path, fuzzsupport::asText(data, size));
    TagTable table;
    if (table.load(path)) (void)table.lookup(u"MENU_PLAY");
    return 0;
}
