// A content folder's description.json, as the registry reads and registers it.
#include <cstdint>
#include <filesystem>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "support/FuzzSupport.h"

// Lays the input down as description.json beside minimal blueprint.json and w.json files, loads
// the folder through the registry and reads back fields of whatever was accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpFolders();
    // Static, so it outlives each input; accepted content is therefore removed again below, and
    // the next input's folder is not met by the previous one's entry.
    static UserGeneratedContentManager registry;
    const std::string folder = g_blueprintsFolder + "/fuzz";
    std::filesystem::create_directories(folder);
    fuzzsupport::writeFileOrDie(folder + "/description.json", fuzzsupport::asText(data, size));
    fuzzsupport::writeFileOrDie(folder + "/blueprint.json", "{}");
    fuzzsupport::writeFileOrDie(folder + "/w.json", "{}");
    if (auto content = registry.loadContentFolder(folder)) {
        // What passed the check reads without an exception.
        content->getContentId();
        content->getDependencies();
        content->getName();
        content->getDescriptionString("description");
        registry.removeContent(content);
        content->removeDirectoryKey();
        registry.dispatchContentRemoved();
    }
    return 0;
}
