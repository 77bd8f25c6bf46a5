// A terrain asset mod whose list or first asset set is the input (the first byte picks which),
// checked, loaded twice and unloaded as a session and the editors do.
#include <cstdint>
#include <filesystem>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    fuzzsupport::setUpFolders();
    static UserGeneratedContentManager registry;
    fuzzsupport::InputReader input(data, size);
    const char* file = input.take<std::uint8_t>() % 2 == 0 ? "Sets/rocks.json" : "Database/assetsets.json";
    const std::string folder = g_modsFolder + "/FuzzAssets";
    std::error_code error;
    fs::remove_all(folder, error);
    fs::copy(std::string(VORLIX_DATA_DIR) + "/../tests/fixtures/content/FixtureAssets", folder, fs::copy_options::recursive, error);
    fuzzsupport::writeFileOrDie(folder + "/" + file, input.takeBytes(size));
    if (auto content = registry.loadContentFolder(folder)) {
        auto mod = std::static_pointer_cast<UserGeneratedContentAssetMod>(content);
        mod->addToSession();
        mod->addToSession();
        mod->removeFromSession();
        registry.removeContent(content);
        content->removeDirectoryKey();
    }
    return 0;
}
