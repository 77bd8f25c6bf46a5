// The content names kept in ugccache.json, read at start-up and written back at the end.
#include <cstdint>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpFolders();
    fuzzsupport::writeFileOrDie(g_contentCacheFilePath, fuzzsupport::asText(data, size));
    UserGeneratedContentManager registry;
    registry.initialize();
    registry.getCachedName({0, uuidFromString("e3a25e5b-0cb0-4a16-ab3a-3c5d0a8a1f40")});
    registry.getCachedName({});
    registry.shutdown();
    return 0;
}
